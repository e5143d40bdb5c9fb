/*
 * Lays out the two players of a race in a box and leads on to the ball selection. Entering the
 * screen draws the background and box, then schedules one timer per player; each timer retries
 * until its picture exists and then stops itself. Both timers go through the same helper, which
 * adds the picture, the cut name and the level title. Leaving the screen stops the timers and
 * drops the children, so a later entry builds everything afresh.
 */
#include "races/CMCreateGamePopUp.h"

#include <cstdlib>

#include "engine/graphics/sprite.hpp"
#include "engine/graphics/sprite_frame.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu_item.hpp"
#include "online/CMCurrentGameData.h"
#include "races/RaceNavigation.h"
#include "races/RaceRules.h"
#include "shell/CMUtility.h"
#include "shell/User.h"

namespace {

constexpr const char* kUserKey = "addUserProfilePic";
constexpr const char* kOpponentKey = "addOpponentProfilePic";
constexpr engine::Vec2 kMiddle{0.5f, 0.5f};

}  // namespace

engine::Scene* CMCreateGamePopUp::createScene() {
    return sceneWith(create());
}

CMCreateGamePopUp* CMCreateGamePopUp::create() {
    auto* screen = new CMCreateGamePopUp();
    return engine::finishCreate(screen, screen->init());
}

void CMCreateGamePopUp::onEnter() {
    CMLayer::onEnter();
    // The name labels are placed by a frame of the create-race screen's sheet, which that screen
    // unloads as it leaves (before this one enters). It stays loaded for the next create-race
    // screen, which loads it again anyway.
    CMUtility::addSpriteSheet("PopUp");
    const engine::Size visible = CMUtility::getVisibleSize();
    const engine::Vec2 centre{visible.width / 2, visible.height / 2};
    addBackground("welcomeBg.jpeg", centre, this, 0, 0);
    box_ = addBackground("MenuBox.png", centre, this, 0, 1);
    // Without a box, or outside game type 1, the screen stays at its background: no timers are
    // scheduled and no button is added.
    if (box_ == nullptr || CMUtility::gameType != 1) return;
    box_->setScale(0.9f);
    const engine::Size bs = box_->getContentSize();
    createLabelWithBMFont("VS", {0.5f * bs.width, 0.55f * bs.height}, kVsTag, box_, 1.3f,
                          engine::Color3B::WHITE, kMiddle);
    // The two sides have their own keys, so one can finish and stop while the other is still
    // retrying.
    schedule([this](float dt) { addOpponentProfilePic(dt); }, kOpponentKey);
    schedule([this](float dt) { addUserProfilePic(dt); }, kUserKey);
    createMenuItemSpriteWithLabel(
        "UnPressed.png", "Pressed.png", "Continue", {0.5f * bs.width, 0.08f * bs.width}, kContinueTag,
        [this](engine::Ref* sender) { menuCallBack(sender); }, box_, kMiddle, 1.0f);
}

void CMCreateGamePopUp::onExit() {
    unschedule(kUserKey);
    unschedule(kOpponentKey);
    removeAllChildren();
    // The sprites were children of this layer or of its box, so the pointers are cleared together
    // with them; the null checks on box_ rely on this.
    box_ = userPicture_ = opponentPicture_ = nullptr;
    CMLayer::onExit();
}

engine::Sprite* CMCreateGamePopUp::addSide(const std::string& facebookId, float x, const std::string& name,
                                           int bestScore, int tag) {
    if (box_ == nullptr) return nullptr;
    const engine::Size bs = box_->getContentSize();
    engine::Sprite* picture = CMUtility::addFaceBookProfilePic(
        "profilePic.png", facebookId, {x * bs.width, 0.6f * bs.height}, box_, 1.3f, engine::Color3B::WHITE);
    if (picture == nullptr) return nullptr;
    picture->setTag(tag);
    addNameLabel(picture->getPosition(), race_rules::cutName(name, 13));
    // The level title passes through a value shared in CMUtility, so it has to be set from this
    // player's score right before it is read below; otherwise the other side's title could appear
    // here.
    CMUtility::setPlayerLevelStatus(bestScore);
    const engine::Size p = picture->getContentSize();
    // The negative height puts the title below the picture: for one 100 high, its top edge lies 30
    // under the bottom edge.
    createLabelWithBMFont(CMUtility::getPlayerLevelStatus(), {0.5f * p.width, -0.3f * p.height},
                          kLevelTitleTag, picture, 0.4f, engine::Color3B::WHITE, {0.5f, 1.0f});
    return picture;
}

void CMCreateGamePopUp::addUserProfilePic(float) {
    User* user = User::shared();
    userPicture_ = addSide(user->getUserFacebookId(), 0.25f, user->getUserName(),
                           CMUtility::getHighScoreScore(user->getUserID()), kUserPictureTag);
    // Nothing drawn (no picture frame): the next frame tries again.
    if (userPicture_ != nullptr) unschedule(kUserKey);
}

void CMCreateGamePopUp::addOpponentProfilePic(float) {
    CMCurrentGameData* game = CMCurrentGameData::shared();
    // The opponent's id is kept as text, and atoi turns text without a leading number into 0.
    opponentPicture_ = addSide(game->getopponentFacebookId(), 0.75f, game->getopponentUserName(),
                               CMUtility::getOpponentMaxScore(std::atoi(game->getopponentId().c_str())),
                               kOpponentPictureTag);
    if (opponentPicture_ != nullptr) unschedule(kOpponentKey);
}

void CMCreateGamePopUp::addNameLabel(engine::Vec2 position, const std::string& name) {
    if (box_ == nullptr) return;
    auto* frame = engine::SpriteFrameCache::current().findSpriteFrame("whiteBoxFbPic.png");
    // With the frame missing the offset is 0 and the name lands on the picture's centre instead of
    // below it.
    const float frameHeight = frame != nullptr ? frame->getOriginalSize().height : 0.0f;
    createLabelWithBMFont(name, {position.x, position.y - 0.8f * frameHeight}, kNameTag, box_,
                          race_rules::versusNameScale(name, CMUtility::isPad), engine::Color3B::WHITE,
                          kMiddle);
}

void CMCreateGamePopUp::menuCallBack(engine::Ref*) {
    CMUtility::playSound("Button03.ogg");
    // Either timer may still be retrying when the player continues, so both are stopped before the
    // screen changes.
    unschedule(kUserKey);
    unschedule(kOpponentKey);
    race_navigation::toBallSelection(kBallSelectionRaceMode);
}
