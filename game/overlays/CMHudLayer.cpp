/*
 * Builds the widgets once, in initLayer, and from then on only changes them as the game layer
 * calls in. The HUD and the run share gameLayer_->runState(): score, level and race time are read
 * from it, ink is consumed and zeroed, the unlock distance is written back, and frozen decides
 * which buttons answer. onEnter registers the foreground listener and the host selector, and
 * onExit takes both away before it drops the children and the pointers to them. For a run without
 * lives, addTimeLeftLabel builds the box, updateTimerLabel rewrites it as lives come back, and
 * menuCallBack turns a press into a scene change through RunExits.
 */
#include "overlays/CMHudLayer.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/action.hpp"
#include "engine/core/foreground.hpp"
#include "engine/core/log.hpp"
#include "engine/core/services.hpp"
#include "engine/graphics/particle_system.hpp"
#include "engine/graphics/plist.hpp"
#include "engine/graphics/progress_timer.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/sprite_frame.hpp"
#include "engine/services/audio.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu.hpp"
#include "engine/ui/menu_item.hpp"
#include "overlays/CMStartScreen.h"
#include "overlays/OverlayKit.h"
#include "overlays/RunExits.h"
#include "replay/ReplayRecorder.h"
#include "shell/CMHostBridge.h"
#include "shell/CMUtility.h"
#include "shell/LivesClock.h"
#include "shell/RaceClock.h"

namespace {

// onEnter registers the host selector under this group name and onExit removes the whole group by
// it, so both must use the same name.
constexpr const char* kHostGroup = "CMHudLayer";
// Action tags, not child tags: they mark the bar's blink and the score box's widening.
constexpr int kBarBlinkTag = 7001;
constexpr int kScoreBoxScaleTag = 7002;
const engine::Color3B kRaceClockColour{63, 28, 8};
const engine::Vec2 kCentre{0.5f, 0.5f};

// The pattern must hold exactly one int conversion, as the literals in this file do. Text beyond
// 63 characters is cut off, not overrun.
std::string format(const char* pattern, int value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

}  // namespace

CMHudLayer* CMHudLayer::initWithGameLayer(RunControl* gameLayer) {
    auto* layer = new CMHudLayer();
    return engine::finishCreate(layer, layer->initLayer(gameLayer));
}

// The score box is built before the race clock, because buildRaceClock places itself by scoreBox_.
// The clock exists only for gameType 1; in other runs raceClock_ stays null and updateRaceClock
// does nothing.
bool CMHudLayer::initLayer(RunControl* gameLayer) {
    if (!CMLayer::init()) return false;
    gameLayer_ = gameLayer;
    buildScoreBox();
    if (CMUtility::gameType == 1) buildRaceClock();
    buildHealthBar();
    return true;
}

void CMHudLayer::buildScoreBox() {
    const engine::Size visible = CMUtility::getVisibleSize();
    const float s = CMUtility::getScaleFactor();
    engine::Sprite* box = engine::Sprite::createWithSpriteFrameName("ScoreBox.png");
    // Without its sprite frame the HUD goes on with no score box, and the score label and pause
    // button are left out with it. Later code therefore checks scoreBox_ and looks the label up by
    // tag.
    if (box == nullptr) return;
    const engine::Size boxSize = box->getContentSize();
    // With the anchor on the left edge, the widening in updateScoreLabel stretches the box to the
    // right and leaves its left edge in place.
    box->setAnchorPoint({0.0f, 0.5f});
    box->setPosition(0.1f * boxSize.width, visible.height - 0.6f * boxSize.height);
    addChild(box, 0, kScoreBoxTag);
    scoreBox_ = box;

    const engine::Vec2 at = box->getPosition();
    createLabelWithBMFont("Score:", {at.x + 0.38f * boxSize.width, at.y}, kScoreCaptionTag, this, s,
                          engine::Color3B::WHITE, kCentre);
    engine::Label* value = createLabelWithBMFont(format("%d", gameLayer_ ? gameLayer_->runState().score : 0),
                                                 {at.x + 0.65f * boxSize.width, at.y}, kScoreValueTag, this,
                                                 s, engine::Color3B::WHITE, kCentre);
    // Anchored left so that added digits grow to the right, into the widened box, and not back
    // over the caption.
    value->setAnchorPoint({0.0f, 0.5f});

    // The back button pauses the run through this button.
    addBackItem(createMenuItemSprite(
        "pauseIcon.png", "pauseIcon.png", {0.25f * boxSize.width, visible.height - 1.7f * boxSize.height},
        kPauseButtonTag, [this](engine::Ref* sender) { menuCallBack(sender); }, this));
}

void CMHudLayer::buildRaceClock() {
    const engine::Size visible = CMUtility::getVisibleSize();
    // The clock's centre goes one unscaled box height below the box's centre. With no score box
    // the height counts as 0 and the clock sits at the top edge of the visible area.
    const float boxHeight = scoreBox_ ? scoreBox_->getContentSize().height : 0.0f;
    const float boxY = scoreBox_ ? scoreBox_->getPositionY() : visible.height;
    raceClock_ = createLabelWithBMFont(formatRaceClock(gameLayer_ ? gameLayer_->runState().raceSeconds : 0),
                                       {0.9f * visible.width, boxY - boxHeight}, kRaceClockTag, this,
                                       CMUtility::getScaleFactor(), kRaceClockColour, kCentre);
}

void CMHudLayer::buildHealthBar() {
    const engine::Size visible = CMUtility::getVisibleSize();
    engine::Sprite* bar = engine::Sprite::createWithSpriteFrameName("Bar0.png");
    if (bar == nullptr) return;
    const engine::Size barSize = bar->getContentSize();
    bar->setPosition(visible.width - 0.55f * barSize.width, visible.height - 0.7f * barSize.height);
    addChild(bar, 0, kBarTag);
    bar_ = bar;

    // The fill empties from the right: midpoint at the left edge, only the width changes.
    engine::ProgressTimer* progress =
        engine::ProgressTimer::create(engine::Sprite::createWithSpriteFrameName("progressBar2.png"));
    if (progress != nullptr) {
        // The percentage starts at 100, a full bar. The timer is a child of the bar sprite, so its
        // position is the middle of the bar in the bar's own coordinates and it moves and scales
        // with it.
        progress->setType(engine::ProgressTimer::Type::bar);
        progress->setPercentage(100.0f);
        progress->setMidpoint({0.0f, 1.0f});
        progress->setBarChangeRate({1.0f, 0.0f});
        progress->setPosition(barSize.width / 2, barSize.height / 2);
        bar->addChild(progress, 0, kProgressTimerTag);
        progress_ = progress;
    }
    addSpriteFromSpriteSheet("thunder.png", OverlayKit::inNode(bar, 0.98f, 0.5f), 0, bar, kCentre);
}

// Uses gameLayer_ unchecked: pauseOnReturn and menuCallBack have both tested it for null before
// they call.
void CMHudLayer::pauseRun() {
    gameLayer_->dismissStartScreen();
    gameLayer_->addPauseLayer(kPausedPopUpPauseMenu);
}

void CMHudLayer::pauseOnReturn() {
    // Only a run in play: one held still (paused, over, on the lives box, waiting for its first
    // tap) has nothing going on that the player could have missed.
    if (gameLayer_ == nullptr || gameLayer_->runState().frozen || gameLayer_->runState().startScreenShown)
        return;
    pauseRun();
}

void CMHudLayer::onEnter() {
    CMLayer::onEnter();
    // The listener captures this, so its id is kept for onExit to remove it; a listener left
    // behind would call into a HUD that has gone.
    returnListener_ = engine::Foreground::current().listen([this] { pauseOnReturn(); });
    // Back to one digit and a threshold of 10. A run that opens with a score of 150 then catches
    // up one step per update: the first raises the count to 2, the second to 3.
    digits_ = ScoreDigits{};
    CMHostBridge::addSelector(
        kHostGroup, "AdNetworkCalled",
        [](engine::Node*, const engine::Value&) { CMUtility::afterAdcolony(); }, this);
    getUnlockDistanceForNextBall();
    blinkArmed_ = true;
    lowHealthTicks_ = 0;
}

void CMHudLayer::onExit() {
    engine::Foreground::current().remove(returnListener_);
    returnListener_ = 0;
    CMHostBridge::removeSelectorGroup(kHostGroup);
    CMLayer::onExit();
    // The children are created in initLayer and not in onEnter, so a HUD that has left the stage
    // has nothing left to show. The pointers are cleared because removal may have freed what they
    // point to; the null checks in the update methods then make late calls harmless to them.
    removeAllChildren();
    scoreBox_ = nullptr;
    bar_ = nullptr;
    progress_ = nullptr;
    raceClock_ = nullptr;
    minutesLabel_ = nullptr;
    secondsLabel_ = nullptr;
}

// Moves at most one threshold per call, so shown and count are equal again after each call and the
// result is true exactly when a threshold was reached. A score of exactly 10 counts: 10 - 10 is 0,
// the count becomes 2 and the threshold 100. The threshold is a long long because the squares soon
// outgrow int; it stops at 10^16, which no int score can reach.
bool ScoreDigits::update(int score) {
    if (threshold - score <= 0) {
        count += 1;
        threshold *= threshold;
    }
    if (count <= shown) return false;
    shown += 1;
    return true;
}

// The extra width grows with the count and shrinks with the screen. For a count of 2 on a screen
// 1000 wide it is 0.5 * 2 / 30, about 0.033, so the scale is about 1.033. visibleWidth must not be
// 0.
float ScoreDigits::boxScaleX(int count, float visibleWidth) {
    return 1.0f + 0.5f * static_cast<float>(count) / (0.03f * visibleWidth);
}

int CMHudLayer::getDigitCount() {
    return digits_.count;
}

void CMHudLayer::updateScoreLabel(int score) {
    if (digits_.update(score) && scoreBox_ != nullptr) {
        // A widening still in progress is dropped first, so two ScaleTo actions never pull at the
        // box together. The new one starts from whatever width the box has reached, and the target
        // is absolute, so nothing is lost.
        scoreBox_->stopAllActions();
        const float scaleX = ScoreDigits::boxScaleX(digits_.count, CMUtility::getVisibleSize().width);
        engine::Action* widen = engine::ScaleTo::create(1.0f, scaleX, scoreBox_->getScaleY());
        widen->setTag(kScoreBoxScaleTag);
        scoreBox_->runAction(widen);
    }
    if (auto* value = dynamic_cast<engine::Label*>(getChildByTag(kScoreValueTag))) {
        value->setString(format("%d", score));
    }
}

// Gives 0 when the bar could not be built, the same answer as for an empty bar.
float CMHudLayer::getPercentage() const {
    return progress_ ? progress_->getPercentage() : 0.0f;
}

void CMHudLayer::setPercentage(float percentage) {
    if (progress_ != nullptr) progress_->setPercentage(percentage);
}

void CMHudLayer::updateProgressBar(int ink) {
    if (progress_ == nullptr) return;
    float percentage = progress_->getPercentage();
    // An empty bar is not drained further, but the code below still runs for it, so the warning
    // goes on at 0. With a visible width of 1000 a full bar is worth 8000 ink, so 400 ink takes 5
    // points off.
    if (percentage > 0.0f) {
        progress_->setPercentage(RunRules::drained(percentage, ink, CMUtility::getVisibleSize().width));
        percentage = progress_->getPercentage();
    }
    if (RunRules::lowHealth(percentage)) {
        if (RunRules::warningSounds(lowHealthTicks_)) CMUtility::playSound("LowHealthIndicator.ogg");
        // Counts the calls made with low health, not frames, and is what decides which calls sound
        // the warning. Recovery does not reset it; only onEnter does.
        lowHealthTicks_ += 1;
        // The blink is a repeating animation, so it is started once per low spell and not on each
        // call. The branch below arms it again as soon as the bar is out of the low range, stops
        // the animation and restores the plain frame it may have left changed.
        if (blinkArmed_ && bar_ != nullptr) {
            blinkArmed_ = false;
            CMUtility::playAnimation("Bar", 1, 0.2f, bar_, true, kBarBlinkTag);
        }
    } else {
        blinkArmed_ = true;
        if (bar_ != nullptr) {
            bar_->stopAllActions();
            bar_->setSpriteFrame("Bar0.png");
        }
    }
    // The ink has now been charged to the bar. Left standing, it would be charged again on the
    // next call together with the new ink.
    if (gameLayer_ != nullptr) gameLayer_->runState().ink = 0;
}

void CMHudLayer::resetProgress() {
    // Only the percentage changes here. A bar that was blinking goes on until the next
    // updateProgressBar finds it above the limit and stops it.
    setPercentage(100.0f);
    if (bar_ != nullptr) {
        const engine::Size size = bar_->getContentSize();
        if (auto* glow = CMUtility::playParticleEffect("ProgressBarEffect.plist", 0.0f,
                                                       {size.width / 2, size.height / 2})) {
            bar_->addChild(glow);
        }
    }
    engine::Node* ballSprite = gameLayer_ != nullptr ? gameLayer_->ballSprite() : nullptr;
    if (ballSprite != nullptr) {
        const engine::Size size = ballSprite->getContentSize();
        if (auto* glow = CMUtility::playParticleEffect("ProgressBarEffect.plist", 0.0f,
                                                       {size.width / 2, size.height / 2})) {
            ballSprite->addChild(glow);
        }
    }
}

// Reads the stored number of lives before the new one is written, because the clock needs both to
// see which step was taken.
void CMHudLayer::updateLifeLabel(int lives) {
    LivesClock::storeLivesAfterDeath(CMUtility::getNumberOfLives(), lives);
}

void CMHudLayer::updateRaceClock(int seconds) {
    if (raceClock_ != nullptr) raceClock_->setString(formatRaceClock(seconds));
}

std::string CMHudLayer::formatRaceClock(int seconds) {
    return RaceClock::format(seconds);
}

// Changes the run's distances only when the table loads and holds both this level and the next;
// otherwise they keep their values. It works from the level and score in the run state, so those
// must be up to date before the call.
void CMHudLayer::getUnlockDistanceForNextBall() {
    if (gameLayer_ == nullptr) return;
    const std::string path = CMUtility::getFilePathForLevelData(kUnlockTable);
    const auto table = engine::loadPlistFile(path);
    if (!table) return;
    const engine::PlistValue& levels = (*table)["LevelsDict"];
    const int level = gameLayer_->runState().level;
    // Builds keys such as "level_3". The pointer it returns points into the loaded table, so it
    // must not be kept beyond this method.
    const auto entry = [&levels](int n) -> const engine::PlistValue* {
        char key[32];
        std::snprintf(key, sizeof key, "%s%d", "level_", n);
        return levels.find(key);
    };
    const engine::PlistValue* current = entry(level);
    const engine::PlistValue* next = entry(level + 1);
    // The table covers levels 1 to 11; a gap is a fault of the resource file, and the run keeps
    // the distances it has rather than jumping to a made-up one.
    if (current == nullptr || next == nullptr) {
        engine::logFault("CMHudLayer", std::string(kUnlockTable) + ": no entry for level " +
                                           std::to_string(level) + " or " + std::to_string(level + 1));
        return;
    }
    // The two results differ: the unlock distance is the next entry itself, while the level's end
    // is the gap between the entries counted from the present score. With entries of 500 and 900
    // and a score of 520, the distance is 900 and the next level begins at 900 - 500 + 520 = 920.
    gameLayer_->runState().nextUnlockDistance = next->asInt();
    nextLevelScore_ = next->asInt() - current->asInt() + gameLayer_->runState().score;
}

// ---- The lives box -------------------------------------------------------------------------------

void CMHudLayer::addTimeLeftLabel() {
    // Holds the run and also switches menuCallBack to the box's own buttons, so the pause button
    // under the box stops answering. It is set even if the box's sprite is missing.
    if (gameLayer_ != nullptr) gameLayer_->runState().frozen = true;
    const engine::Size visible = CMUtility::getVisibleSize();
    engine::Sprite* box = OverlayKit::boxSprite("MenuBox.png");
    if (box == nullptr) return;
    box->setPosition(visible.width / 2, visible.height / 2);
    box->setScale(0.5f);
    addChild(box, 0, kLivesBoxTag);

    createLabelWithBMFont("New Life in", OverlayKit::inNode(box, 0.5f, 0.8f), kNewLifeLabelTag, box, 0.8f,
                          engine::Color3B::WHITE, kCentre);
    // The minutes end and the seconds begin at nearly the same point, through right and left
    // anchors, so the pair stays joined there when the digits change width.
    const engine::Vec2 timeAt = OverlayKit::inNode(box, 0.5f, 0.55f);
    minutesLabel_ =
        createLabelWithBMFont("", timeAt, kMinutesTag, box, 1.0f, engine::Color3B::WHITE, {1.0f, 0.5f});
    secondsLabel_ = createLabelWithBMFont("", {timeAt.x + 0.001f * visible.width, timeAt.y}, kSecondsTag, box,
                                          1.0f, engine::Color3B::WHITE, {0.0f, 0.5f});

    // The wait so far counts from the game-over time: the first second shows at once.
    const LivesState before = LivesClock::load();
    // The wait is started on a copy, because save takes the state as loaded along with the changed
    // one.
    LivesState after = before;
    LivesClock::beginNoLivesWait(after, LivesClock::now());
    LivesClock::save(before, after);
    // Comes after the box has its tag and both time labels exist, since updateTimerLabel finds the
    // box by tag and writes into those labels.
    if (gameLayer_ != nullptr) gameLayer_->updateGameLives(0.0f);

    // updateGameLives may already have turned the box into the "Continue" choice.
    if (box->getChildByTag(kContinueTag) == nullptr) {
        addLivesBoxButton(box, "Quit", 0.25f, kQuitTag);
        addLivesBoxButton(box, "Earn Life", 0.75f, kEarnLifeTag);
    }
}

// The x is a fraction of the box's width, 0.25 for the left button and 0.75 for the right; both
// sit at a quarter of its height.
void CMHudLayer::addLivesBoxButton(engine::Node* box, const std::string& caption, float x, int tag) {
    engine::MenuItemSprite* button = createMenuItemSpriteWithLabel(
        "GameOverButton.png", "GameOverButton.png", caption, OverlayKit::inNode(box, x, 0.25f), tag,
        [this](engine::Ref* sender) { menuCallBack(sender); }, box, kCentre, CMUtility::getScaleFactor());
    if (button != nullptr) button->setScale(1.7f);
}

// The lives are read from storage on each call, and they choose the box's form. With none, only
// the countdown moves: 4 minutes 7 seconds gives "04:" and "07". At one life the buttons change,
// at the maximum the hearts appear, and in between only the caption changes.
void CMHudLayer::updateTimerLabel(int minutes, int seconds) {
    auto* box = getChildByTag(kLivesBoxTag);
    if (box == nullptr) return;
    if (minutesLabel_ != nullptr) minutesLabel_->setString(format("%02d:", minutes));
    if (secondsLabel_ != nullptr) secondsLabel_->setString(format("%02d", seconds));
    auto* caption = dynamic_cast<engine::Label*>(box->getChildByTag(kNewLifeLabelTag));
    const int lives = CMUtility::getNumberOfLives();
    if (lives == 1) {
        if (caption != nullptr) caption->setString(format("You have %d life", lives));
        showLivesChoice();
    } else if (lives == LivesClock::kMaxLives) {
        if (caption != nullptr) caption->setString("All lives are fully charged");
        showFullLives();
    } else if (lives >= 2 && lives < LivesClock::kMaxLives) {
        if (caption != nullptr) caption->setString(format("You have %d lives", lives));
    }
}

// The box's buttons each sit in a one-item menu of the same tag (the base layer's menus).
void CMHudLayer::showLivesChoice() {
    // Not checked for null: updateTimerLabel, which calls this, has just found the box under the
    // same tag.
    auto* box = getChildByTag(kLivesBoxTag);
    if (box->getChildByTag(kQuitTag) != nullptr && box->getChildByTag(kEarnLifeTag) != nullptr) {
        box->removeChildByTag(kQuitTag);
        if (auto* menu = box->getChildByTag(kEarnLifeTag)) menu->removeChildByTag(kEarnLifeTag);
    }
    if (minutesLabel_ != nullptr) minutesLabel_->setVisible(false);
    if (secondsLabel_ != nullptr) secondsLabel_->setVisible(false);
    if (box->getChildByTag(kContinueTag) == nullptr) {
        addLivesBoxButton(box, "Continue", 0.25f, kContinueTag);
        addLivesBoxButton(box, "Quit", 0.75f, kQuitTag);
    }
}

void CMHudLayer::showFullLives() {
    auto* box = getChildByTag(kLivesBoxTag);
    if (minutesLabel_ != nullptr) minutesLabel_->setVisible(false);
    if (secondsLabel_ != nullptr) secondsLabel_->setVisible(false);
    const engine::Size boxSize = box->getContentSize();
    // The hearts run in a row from 8 % of the box's width, each one 1.1 drawn widths after the
    // last. A heart 50 wide at scale 0.8 is drawn 40 wide, so the step is 44.
    float x = 0.08f * boxSize.width;
    for (int i = 0; i < LivesClock::kMaxLives; ++i) {
        engine::Sprite* heart = engine::Sprite::createWithSpriteFrameName("healthPackYellow.png");
        if (heart == nullptr) return;
        heart->setScale(0.8f);
        heart->setPosition(x, 0.55f * boxSize.height);
        box->addChild(heart);
        x += 1.1f * heart->getContentSize().width * heart->getScaleX();
    }
}

void CMHudLayer::menuCallBack(engine::Ref* sender) {
    CMUtility::playSound("Button03.ogg");
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (node == nullptr || gameLayer_ == nullptr) return;
    const int tag = node->getTag();
    // The start screen is excepted because a run waiting for its first tap must still let the
    // pause button through to the second switch.
    if (gameLayer_->runState().frozen && !gameLayer_->runState().startScreenShown) {
        // The lives box (or the end of a run): only its own buttons answer.
        switch (tag) {
            case kQuitTag:
                RunExits::toWelcomeScreen();
                break;
            case kContinueTag:
                RunExits::toNewRun(gameLayer_->runState().ballIndex);
                break;
            case kEarnLifeTag:
                // The video is asked for only when adColonyCountValue allows it; otherwise the
                // press does nothing but click. The music is paused before the host is told, and
                // the host's "AdNetworkCalled" message later reaches the selector set in onEnter.
                if (CMUtility::adColonyCountValue()) {
                    if (auto* audio = engine::Services::current().tryGet<engine::Audio>())
                        audio->pauseMusic();
                    CMHostBridge::sendMessageWithParams("showAdColonyAd");
                }
                break;
            default:
                break;
        }
        return;
    }
    switch (tag) {
        case kPauseButtonTag:
            // The button's press is the player's input; a pause on coming back follows from the
            // foreground event the replay already holds.
            ReplayRecorder::note(Replay::EventKind::pause);
            pauseRun();
            break;
        case kQuitTag:
            RunExits::toWelcomeScreen();
            break;
        default:
            break;
    }
}

void CMHudLayer::serverResponseComplete(int) {}
void CMHudLayer::serverListenerResponseFaliure(int) {}
