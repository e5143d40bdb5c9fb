/*
 * Runs the ball picker as a per-frame check over a scrolling table. Entering the screen loads the
 * sprite sheet, builds the box, the carousel and the play tab, and schedules the check; each frame
 * the check finds the ball in the middle, and a new selection swaps the background, the play tab
 * and the score label. Pressing Play stores the ball and either changes scene at once or counts
 * texture completions until the full set is in. Everything built on entry is dropped on exit, so
 * the raw node pointers hold only between the two.
 */
#include "menus/CMLevelSelectionScreen.h"

#include <algorithm>
#include <cstdio>

#include "base/MenuKit.h"
#include "engine/core/action_interval.hpp"
#include "engine/graphics/clipping_node.hpp"
#include "engine/graphics/plist.hpp"
#include "engine/graphics/progress_timer.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/texture_cache.hpp"
#include "engine/services/preferences.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu_item.hpp"
#include "menus/CMScreenLinks.h"
#include "menus/CMWelcomeScreen.h"
#include "shell/CMHostBridge.h"
#include "shell/CMUtility.h"
#include "shell/PrefKeys.h"
#include "shell/User.h"

namespace {

constexpr const char* kUnlockData = "BallUnlockData.plist";
constexpr const char* kCheckKey = "checkSelection";
constexpr float kLargeBallSmallest = 0.5f;
constexpr int kBallNineGamesWonCap = 7;
constexpr int kBallNineHighScore = 749;

// The format must take exactly one int. Text beyond 63 characters would be cut off.
std::string numbered(const char* format, int n) {
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// Where the play tab and the loading bar sit, as fractions of the background's height.
float playTabHeight() {
    return CMUtility::isPad ? 0.28f : 0.29f;
}
float loadingBarHeight() {
    return CMUtility::isPad ? 0.32f : 0.33f;
}

}  // namespace

CMLevelSelectionScreen* CMLevelSelectionScreen::create(int mode) {
    auto* screen = new CMLevelSelectionScreen(mode);
    return engine::finishCreate(screen, screen->init());
}

engine::Scene* CMLevelSelectionScreen::createScene(int mode) {
    return sceneWith(create(mode));
}

// Both bounds are exclusive fractions of the visible width. At a width of 1000 the window runs
// from 413 to 569, or from 392 to 620 on a pad.
bool CMLevelSelectionScreen::isInSelectionWindow(float worldX, float visibleWidth, bool pad) {
    const float low = (pad ? 0.392f : 0.413f) * visibleWidth;
    const float high = (pad ? 0.62f : 0.569f) * visibleWidth;
    return worldX > low && worldX < high;
}

// The list must hold exactly kPreloadCount names, because the run starts when that many textures
// have arrived: ten levels give two each and the first five one more, 25 in all.
std::vector<std::string> CMLevelSelectionScreen::preloadTextureNames() {
    std::vector<std::string> names;
    for (int level = 1; level <= kBallCount; ++level) {
        names.push_back(numbered("gameBackground_%d.jpeg", level));
        names.push_back(numbered("sky_%d.jpeg", level));
        if (level <= 5) names.push_back(numbered("spikes_%d.png", level));
    }
    return names;
}

// Reads the plist again on each call and gives 0 when it cannot be loaded.
int CMLevelSelectionScreen::unlockScoreFor(int ball) {
    const auto table = engine::loadPlistFile(CMUtility::getFilePathForLevelData(kUnlockData));
    if (!table) return 0;
    return (*table)["LevelsDict"][numbered("level_%d", ball)].asInt();
}

std::string CMLevelSelectionScreen::ballFrame(int ball) const {
    return ball > lastUnlocked_ ? "Grey.png" : numbered("Ball%d.png", ball);
}

void CMLevelSelectionScreen::onEnter() {
    CMLayer::onEnter();
    loaded_ = 0;
    started_ = false;
    selecting_ = false;
    // The sheet has to be in before buildBox, which makes its sprites from frame names, and
    // lastUnlocked_ has to be read before it too, since it decides which balls are grey.
    CMUtility::addSpriteSheet("Ball");
    selected_ = 1;
    lastUnlocked_ = CMUtility::getLastBallUnlocked();

    const engine::Size visible = CMUtility::getVisibleSize();
    background_ = addBackground(numbered("gameBackground_%d.jpeg", 1),
                                {visible.width / 2, visible.height / 2}, this, kBackgroundTag, -1);
    // Without a background there is nothing to lay out against: the check is not scheduled and the
    // other node pointers stay null, which onExit allows for.
    if (background_ == nullptr) return;
    // The play tab and the loading bar lie on the background but above the carousel, which would
    // otherwise take their touches: a node over the background's area, in front of the box.
    front_ = engine::Node::create();
    front_->setContentSize(background_->getContentSize());
    front_->setAnchorPoint({0.5f, 0.5f});
    front_->setPosition(background_->getPosition());
    addChild(front_, 10);
    buildBox();
    buildBaseTab();
    schedule([this](float dt) { checkSelection(dt); }, kCheckKey);
}

// Makes the clipped box, the carousel entries, the hidden large balls and last the table. Inside
// the box the table lies at 100, the large balls at 200 and the score label at 300, so a grown
// ball covers the carousel and the label stays readable over both.
void CMLevelSelectionScreen::buildBox() {
    const engine::Size bg = background_->getContentSize();
    engine::Sprite* stencil = engine::Sprite::create("MenuBox.png");
    box_ = engine::Sprite::create("MenuBox.png");
    if (stencil == nullptr || box_ == nullptr) return;
    // The stencil is the box's own picture at 98 percent, so whatever hangs on the box, the
    // scrolling carousel included, is cut off just inside its edge.
    stencil->setScale(0.98f);
    engine::ClippingNode* clip = engine::ClippingNode::create(stencil);
    clip->setAlphaThreshold(0.1f);
    clip->setInverted(false);
    clip->setPosition(bg.width / 2, 0.25f * bg.height);
    clip->setScale(0.9f);
    box_->setTag(kBoxTag);
    clip->addChild(box_);
    addChild(clip);

    const engine::Size visible = CMUtility::getVisibleSize();
    const engine::Size box = box_->getContentSize();
    entryRefs_.clear();
    entries_.assign(kEntryCount, nullptr);
    largeBalls_.assign(kBallCount, nullptr);
    for (int index = 0; index < kEntryCount; ++index) {
        engine::Sprite* sprite = nullptr;
        // Entries 0 and 11 are blank sprites that only have a size. They pad the ends so that the
        // first and last balls can be scrolled towards the middle.
        if (index == 0 || index == kEntryCount - 1) {
            sprite = engine::Sprite::create();
            const engine::Sprite* first =
                engine::Sprite::createWithSpriteFrameName(numbered("Ball%d.png", 1));
            sprite->setContentSize(
                {0.35f * box.width, first != nullptr ? first->getContentSize().height : 0});
        } else {
            sprite = engine::Sprite::createWithSpriteFrameName(ballFrame(index));
            if (sprite == nullptr) sprite = engine::Sprite::create();
            sprite->setScale(0.5f);
            // Sets the ball in the middle of its cell. For a picture 200 wide the cell is 120 wide
            // (see tableCellSizeForIndex), and the half-size ball, 100 wide, is centred at 60.
            sprite->setPosition(0.3f * sprite->getContentSize().width, 0.55f * visible.height);
            if (index >= 3 && index > lastUnlocked_) {
                const engine::Size size = sprite->getContentSize();
                addBackgroundWithSpriteFrame("LevelLock.png", {size.width / 2, size.height / 2}, sprite,
                                             kLockTag, 1);
            }
        }
        sprite->setTag(index);
        // entryRefs_ owns the sprite while it moves between cells; entries_ is the plain pointer
        // view of the same sprites, with index equal to ball number.
        entryRefs_.emplace_back(sprite);
        entries_[static_cast<std::size_t>(index)] = sprite;
    }
    for (int ball = 1; ball <= kBallCount; ++ball) {
        // The tag carries the ball number, 1003 for ball 3, and checkSelection reads the selection
        // back from it. The vector is indexed from 0, so ball 3 sits in slot 2.
        engine::Sprite* large = addBackgroundWithSpriteFrame(
            ballFrame(ball), {box.width / 2, 0.6f * box.height}, box_, kLargeBallTagBase + ball, 200);
        if (large == nullptr) continue;
        large->setVisible(false);
        large->setScale(kLargeBallSmallest);
        if (ball > lastUnlocked_) {
            const engine::Size size = large->getContentSize();
            addBackgroundWithSpriteFrame("LevelLock.png", {size.width / 2, size.height / 2}, large, kLockTag,
                                         1);
        }
        largeBalls_[static_cast<std::size_t>(ball - 1)] = large;
    }

    auto callback = [this](engine::Ref* sender) { menuCallBack(sender); };
    addBackItem(createMenuItemSprite("Close.png", "Close.png", {0.95f * box.width, 0.9f * box.height},
                                     kCloseTag, callback, box_));
    createLabelWithBMFont("Choose Ball", {box.width / 2, (CMUtility::isPad ? 0.95f : 0.9f) * box.height}, 0,
                          box_, 0.7f, engine::Color3B::WHITE, {0.5f, 0.5f});

    // Comes after the entries are filled, because this screen is the table's data source and
    // answers its questions about sizes and cells from entries_.
    table_ = engine::TableView::create(this, box);
    table_->setDirection(engine::ScrollDirection::horizontal);
    table_->setVerticalFillOrder(engine::VerticalFillOrder::topDown);
    table_->setPosition(0, -0.15f * box.height);
    table_->setDelegate(this);
    box_->addChild(table_, 100);
    table_->reloadData();
}

// Also called by changeBackground for each new selection, so whether Play shows is decided afresh
// from selected_.
void CMLevelSelectionScreen::buildBaseTab() {
    const engine::Size bg = background_->getContentSize();
    auto callback = [this](engine::Ref* sender) { menuCallBack(sender); };
    engine::MenuItemSprite* play =
        createMenuItemSprite("LevelTextBase.png", "LevelTextBase.png",
                             {bg.width / 2, playTabHeight() * bg.height}, kPlayTag, callback, front_);
    if (play == nullptr) return;
    const engine::Size size = play->getContentSize();
    createLabelWithBMFont("Play", {size.width / 2, size.height / 2}, kPlayCaptionTag, play, 0.45f,
                          engine::Color3B::WHITE, {0.5f, 0.5f});
    if (mode_ == 2 && selected_ > lastUnlocked_) play->setVisible(false);
}

// Works as a latch: the first ball found in the window sets selecting_ and keeps the selection
// until it leaves. If ball 4 is selected and ball 5 enters too, ball 5 waits. When ball 4 leaves,
// ball 5 can take over in the same pass, as it comes later in the loop; ball 3 would have to wait
// for the next frame.
void CMLevelSelectionScreen::checkSelection(float) {
    if (table_ == nullptr) return;
    const engine::Size visible = CMUtility::getVisibleSize();
    for (int ball = 1; ball <= kBallCount; ++ball) {
        engine::TableViewCell* cell = table_->cellAtIndex(ball);
        engine::Sprite* large = largeBall(ball);
        engine::Sprite* carouselEntry = entry(ball);
        if (cell == nullptr || large == nullptr) continue;
        // The tested point lies a quarter of the picture's width past the cell's left edge, 50 for
        // a picture 200 wide.
        const float x = cell->convertToWorldSpace({0, 0}).x + 0.25f * carouselEntry->getContentSize().width;
        const bool centred = isInSelectionWindow(x, visible.width, CMUtility::isPad);
        if (centred && !selecting_) {
            // One full turn takes five seconds. The spin is started only when the selection is
            // taken, not each frame, so actions do not pile up on the sprite.
            large->runAction(engine::RepeatForever::create(engine::RotateBy::create(5.0f, 360.0f)));
            selecting_ = true;
            selected_ = large->getTag() - kLargeBallTagBase;
            changeBackground();
        }
        // Two narrow cells can share the window; the large ball is the selection's alone.
        if (centred && ball == selected_) {
            large->setVisible(true);
            carouselEntry->setVisible(false);
            growOverSlot(ball);
            continue;
        }
        large->stopAllActions();
        large->setVisible(false);
        carouselEntry->setVisible(true);
        // Shrinks out of sight by 0.1 a frame, so a ball that comes back soon resumes from a
        // middling size, while one left alone starts again from about 0.5.
        if (large->getScale() > kLargeBallSmallest) large->setScale(large->getScale() - 0.1f);
        // The selection is over once its ball has left the window: the next one to come in takes it.
        if (ball == selected_) selecting_ = false;
    }
}

namespace {

// A picture's centre and radius on screen: the carousel and the large balls are round pictures.
struct Disc {
    engine::Vec2 centre;
    float radius = 0;
};

// The large balls spin, so the radius is measured along the picture's own x axis.
Disc discOf(const engine::Sprite* sprite) {
    const engine::Size size = sprite->getContentSize();
    const engine::Vec2 centre = sprite->convertToWorldSpace({size.width / 2, size.height / 2});
    // The edge point turns and scales with the sprite, so its distance from the centre stays the
    // radius at any angle. The world positions also take in the scale of the parents.
    const engine::Vec2 edge = sprite->convertToWorldSpace({size.width, size.height / 2});
    return {centre, centre.distance(edge)};
}

}  // namespace

void CMLevelSelectionScreen::growOverSlot(int ball) {
    engine::Sprite* large = largeBall(ball);
    const Disc slot = discOf(entry(ball));
    // The ball is moved first, because clearScaleOf measures from where it stands.
    large->setPositionX(box_->convertToNodeSpace(slot.centre).x);
    if (engine::Node* requirement = box_->getChildByTag(kRequirementTag))
        requirement->setPositionX(large->getPositionX());
    const float most = clearScaleOf(ball);
    // Growth is gradual, 0.05 a frame, but a limit that drops is applied at once. With a limit of
    // 0.8, a ball at 0.78 goes to 0.8; if scrolling cuts the limit to 0.4, it falls to the floor
    // of 0.5.
    if (large->getScale() < most) large->setScale(std::min(large->getScale() + 0.05f, most));
    if (large->getScale() > most) large->setScale(std::max(most, kLargeBallSmallest));
}

float CMLevelSelectionScreen::clearScaleOf(int ball) const {
    const engine::Sprite* large = largeBall(ball);
    const Disc shown = discOf(large);
    // Dividing out the current scale gives a radius that does not depend on how far the ball has
    // grown. The scale must not be zero; the growing and shrinking steps keep it near 0.5 or
    // above.
    const float radiusAtFullScale = shown.radius / large->getScale();
    float most = 1.0f;
    for (const int beside : {ball - 1, ball + 1}) {
        // Spacers and hidden entries set no limit, as there is no picture there to cover.
        if (beside < 1 || beside > kBallCount || !entry(beside)->isVisible()) continue;
        const Disc neighbour = discOf(entry(beside));
        // Room is the distance from the large ball's centre to the neighbour's near edge. With
        // centres 100 apart, a neighbour radius of 30 and a full-scale radius of 100, room is 70
        // and the limit 0.7. Room can turn negative when the neighbour lies over the centre;
        // growOverSlot's floor deals with that.
        const float room = shown.centre.distance(neighbour.centre) - neighbour.radius;
        most = std::min(most, room / radiusAtFullScale);
    }
    return most;
}

// Relies on selected_ being set already: the picture, the score label and the play tab all follow
// from it.
void CMLevelSelectionScreen::changeBackground() {
    if (box_ != nullptr) {
        box_->removeChildByTag(kRequirementTag);
        box_->removeChildByTag(kRequirementExtraTag);
    }
    const bool locked = selected_ > lastUnlocked_;
    const std::string image =
        locked ? "LockedBackground.jpeg" : numbered("gameBackground_%d.jpeg", selected_);
    if (locked && mode_ == 1) showUnlockRequirement();
    front_->removeChildByTag(kPlayTag);
    front_->removeChildByTag(kPlayReplacementTag);
    buildBaseTab();
    // If the picture cannot be loaded, the previous background stays.
    if (engine::Texture* texture = engine::TextureCache::current().addImage(image))
        background_->setTexture(texture);
}

void CMLevelSelectionScreen::showUnlockRequirement() {
    // Only the next ball to unlock gets a label. With 4 as the last unlocked ball, ball 5 shows
    // its score and ball 6 shows none.
    if (!(selected_ > lastUnlocked_ && selected_ - 1 <= lastUnlocked_) || box_ == nullptr) return;
    engine::Sprite* large = largeBall(selected_);
    if (large == nullptr) return;
    engine::Color3B colour = engine::Color3B::WHITE;
    if (selected_ == 9) {
        // This writes to the stored count: showing ball 9 while it is next in line brings a count
        // above 7 down to 7. The label turns green from a high score of 750.
        CMUtility::setGameWon(std::min(CMUtility::getGameWon(), kBallNineGamesWonCap));
        if (CMUtility::getHighScoreScore(User::shared()->getUserID()) > kBallNineHighScore)
            colour = {34, 144, 50};
    }
    const float width = large->getContentSize().width;
    engine::Label* label =
        createLabelWithBMFont(numbered("Score : %d", unlockScoreFor(selected_)),
                              {large->getPositionX(), large->getPositionY() - 0.6f * width}, kRequirementTag,
                              box_, 0.6f, colour, {0.5f, 0.5f});
    label->setAlignment(engine::TextHAlignment::center);
    // The line width is in the label's own units, so its scale is divided out. For a ball picture
    // 200 wide and a label scale of 0.6, the limit is 500, which shows as 300.
    label->setMaxLineWidth(1.5f * width / label->getScale());
    box_->reorderChild(label, 300);
}

void CMLevelSelectionScreen::menuCallBack(engine::Ref* sender) {
    // Once a run is starting, further presses do nothing, Close included, so the scene change
    // cannot be asked for twice.
    if (started_) return;
    MenuKit::playButtonSound();
    const int tag = static_cast<engine::Node*>(sender)->getTag();
    if (tag == kCloseTag) {
        CMScreenLinks::replaceWith(CMWelcomeScreen::createScene());
        return;
    }
    // A locked ball gets the button sound but no run; the check asks CMUtility rather than the
    // copy in lastUnlocked_.
    if (tag != kPlayTag || !CMUtility::getBallUnlocked(selected_)) return;
    CMUtility::setCurrentBallUsed(selected_);
    if (CMUtility::gameType != 0) {
        started_ = true;
        CMScreenLinks::replaceWith(CMScreenLinks::gameScene(selected_));
        return;
    }
    // Dragging is switched off because selected_ is read again when the last texture arrives and
    // should still be the ball stored above.
    table_->setTouchEnabled(false);
    started_ = true;
    startLoading();
}

// The bar is put up before the first request, so completions find it. It is only decoration: if
// its pictures are missing, loading goes on without it.
void CMLevelSelectionScreen::startLoading() {
    const engine::Size bg = background_->getContentSize();
    engine::Sprite* base = addBackgroundWithSpriteFrame(
        "Bar0.png", {bg.width / 2, loadingBarHeight() * bg.height}, front_, kLoadingBaseTag, 10);
    if (base != nullptr) {
        loadingBar_ =
            engine::ProgressTimer::create(engine::Sprite::createWithSpriteFrameName("progressBar2.png"));
        if (loadingBar_ != nullptr) {
            loadingBar_->setType(engine::ProgressTimer::Type::bar);
            // Anchored at the left and changing only in x, the bar fills from left to right.
            loadingBar_->setMidpoint({0, 0.5f});
            loadingBar_->setBarChangeRate({1, 0});
            loadingBar_->setPercentage(0);
            const engine::Size size = base->getContentSize();
            loadingBar_->setPosition(size.width / 2, size.height / 2);
            base->addChild(loadingBar_, 1, kLoadingBarTag);
        }
    }
    // The completions keep the screen alive; one that arrives after the screen left does nothing.
    engine::RefPtr<CMLevelSelectionScreen> self(this);
    for (const std::string& name : preloadTextureNames()) {
        engine::TextureCache::current().addImageAsync(
            name, [self](engine::Texture* texture) { self->textureLoaded(texture); });
    }
}

// Each texture adds 4 percent: after 24 the bar stands at 96, and the 25th starts the run.
// isRunning turns away completions that outlive the screen's time on stage.
void CMLevelSelectionScreen::textureLoaded(engine::Texture* texture) {
    // A texture that could not be loaded leaves the bar short, and the run does not start.
    if (texture == nullptr || !isRunning()) return;
    ++loaded_;
    const float percent = 100.0f * static_cast<float>(loaded_) / kPreloadCount;
    if (loadingBar_ != nullptr) loadingBar_->setPercentage(percent);
    if (loaded_ == kPreloadCount) CMScreenLinks::replaceWith(CMScreenLinks::gameScene(selected_));
}

void CMLevelSelectionScreen::onExit() {
    unschedule(kCheckKey);
    CMUtility::removeSpriteSheet("Ball");
    if (CMUtility::getMusicValue() != 0.0f) CMUtility::preloadEffect("gameplay.ogg");
    MenuKit::prefs().setBool(PrefKey::kDisableMenuItemTouch, false);
    MenuKit::leaveServer(this);
    CMHostBridge::removeSelectorGroup("CMLevelSelectionScreen");
    // The table is cut off from this screen before the entries go, so it has no data source or
    // delegate to call while it is being torn down.
    if (table_ != nullptr) {
        table_->setDataSource(nullptr);
        table_->setDelegate(nullptr);
    }
    table_ = nullptr;
    box_ = nullptr;
    background_ = nullptr;
    front_ = nullptr;
    loadingBar_ = nullptr;
    largeBalls_.clear();
    entries_.clear();
    // The tree goes before entryRefs_, so the entries stay alive until no cell holds them.
    removeAllChildren();
    entryRefs_.clear();
    CMLayer::onExit();
}

// ---- Carousel -----------------------------------------------------------------------------------

long CMLevelSelectionScreen::numberOfCellsInTableView(engine::TableView*) {
    return kEntryCount;
}

engine::Size CMLevelSelectionScreen::tableCellSizeForIndex(engine::TableView*, long idx) {
    if (idx < 0 || idx >= static_cast<long>(entries_.size())) return {};
    const engine::Size size = entries_[static_cast<std::size_t>(idx)]->getContentSize();
    if (idx == 0 || idx == kEntryCount - 1) return size;
    // Ball cells are narrower than the picture because the ball is drawn at half size: 120 for a
    // picture 200 wide, which leaves 10 on either side. Spacers keep their full width.
    return {0.6f * size.width, size.height};
}

engine::Size CMLevelSelectionScreen::cellSizeForTable(engine::TableView*) {
    const engine::Sprite* first = engine::Sprite::createWithSpriteFrameName(numbered("Ball%d.png", 1));
    if (first == nullptr) return {};
    return {0.6f * first->getContentSize().width, first->getContentSize().height};
}

engine::TableViewCell* CMLevelSelectionScreen::tableCellAtIndex(engine::TableView* table, long idx) {
    engine::TableViewCell* cell = table->dequeueCell();
    if (cell == nullptr) cell = engine::TableViewCell::create();
    // A reused cell may still hold another ball. Children are detached without cleanup, since the
    // same sprites go back into cells later.
    cell->removeAllChildrenWithCleanup(false);
    if (idx >= 0 && idx < static_cast<long>(entries_.size())) {
        engine::Sprite* sprite = entries_[static_cast<std::size_t>(idx)];
        // The sprite may still sit in the cell that showed it last, and a node can have only one
        // parent. entryRefs_ keeps it alive in between.
        sprite->removeFromParentAndCleanup(false);
        cell->addChild(sprite);
    }
    cell->setTag(static_cast<int>(idx));
    return cell;
}

// ---- Server -------------------------------------------------------------------------------------

void CMLevelSelectionScreen::serverResponseComplete(int) {
    // The response's number is ignored, so whichever request completes takes the waiting screen
    // down.
    CMUtility::removeWatingScreen(this);
}

void CMLevelSelectionScreen::serverListenerResponseFaliure(int) {
    CMUtility::removeWatingScreen(this);
    removeAllChildren();
    MenuKit::showFailure(this, "No Internet Connection", "You must connect to network to get saved progress");
}
