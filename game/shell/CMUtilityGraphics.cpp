// CMUtility: the helpers that build nodes — sprite sheets, animations, particle effects, profile
// pictures, country flags, race result tints, alerts and the waiting overlay.

#include <algorithm>
#include <cctype>

#include "engine/core/action.hpp"
#include "engine/core/animation.hpp"
#include "engine/core/log.hpp"
#include "engine/core/services.hpp"
#include "engine/graphics/clipping_node.hpp"
#include "engine/graphics/particle_system.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/sprite_frame.hpp"
#include "engine/services/files.hpp"
#include "engine/ui/message_box.hpp"
#include "menus/CMCustomAlertView.h"
#include "menus/WatingScreen.h"
#include "online/CMFBProfilePicture.h"
#include "shell/CMUtility.h"
#include "shell/LivesClock.h"

void CMUtility::addSpriteSheet(const std::string& name) {
    engine::SpriteFrameCache::current().addSpriteFramesWithFile(name + ".plist", name + ".png");
}

void CMUtility::removeSpriteSheet(const std::string& name) {
    engine::SpriteFrameCache::current().removeSpriteFramesFromFile(name + ".plist");
}

bool CMUtility::adColonyCountValue() {
    bool refused = false;
    const bool allowed = LivesClock::videoAllowed(LivesClock::now(), &refused);
    if (refused) {
        constexpr const char* kTitle = "VideoAds Alert!";
        constexpr const char* kText = "Come back every hour to collect more lives!";
        if (engine::MessageBox::show(kTitle, kText) == nullptr) {
            engine::log(engine::LogLevel::info, "CMUtility", "%s %s (no screen to show it on)", kTitle,
                        kText);
        }
    }
    return allowed;
}

void CMUtility::playAnimation(const std::string& prefix, int frameCount, float delay, engine::Node* node,
                              bool forever, int tag) {
    if (node == nullptr) return;
    std::vector<engine::Ref*> frames;
    auto& cache = engine::SpriteFrameCache::current();
    for (int i = 0; i <= frameCount; ++i) {
        if (auto* frame = cache.getSpriteFrameByName(prefix + std::to_string(i) + ".png"))
            frames.push_back(frame);
    }
    if (frames.empty()) return;
    engine::ActionInterval* animate = engine::Animate::create(engine::Animation::create(frames, delay));
    engine::Action* action =
        forever ? static_cast<engine::Action*>(engine::RepeatForever::create(animate)) : animate;
    action->setTag(tag);
    node->runAction(action);
}

engine::ParticleSystem* CMUtility::playParticleEffect(const std::string& file, float duration,
                                                      engine::Vec2 position) {
    engine::ParticleSystem* effect = engine::ParticleSystem::create(file);
    if (effect == nullptr) return nullptr;
    effect->setPosition(position);
    effect->setDuration(duration);
    // An effect of a set duration leaves its parent once its last particle is gone: the glow of
    // every health pack taken and every burst of fireworks would otherwise stay in the scene,
    // empty, for as long as the screen lasts.
    effect->setAutoRemoveOnFinish(duration >= 0.0f);
    return effect;
}

int CMUtility::showResult(engine::Node*, engine::Node* playerSprite, engine::Node* opponentSprite,
                          int playerTime, int opponentTime, bool cancelled, int cancellerId, int playerId) {
    const int outcome = raceOutcome(playerTime, opponentTime, cancelled, cancellerId, playerId);
    playSound(outcome == 2 ? "LoseSound.ogg" : "WinSound.ogg");
    if (outcome != 0 && playerSprite != nullptr && opponentSprite != nullptr) {
        playerSprite->setColor(outcome == 1 ? engine::Color3B::GREEN : engine::Color3B::RED);
        opponentSprite->setColor(outcome == 1 ? engine::Color3B::RED : engine::Color3B::GREEN);
    }
    return outcome;
}

engine::Sprite* CMUtility::getProfilePic(const std::string& facebookId) {
    // Only a well-formed id may name a file in the writable directory or a picture URL.
    if (!CMFBProfilePicture::isValidFacebookId(facebookId)) return nullptr;
    const std::string path = getDefaultPathToSavePic() + facebookId + ".png";
    if (engine::Files::fileExistsAt(path)) return engine::Sprite::create(path);
    CMFBProfilePicture::shared()->downloadImage(facebookId);
    return nullptr;
}

namespace {

engine::Sprite* composeProfilePicture(const std::string& frameName, const std::string& facebookId,
                                      engine::Color3B colour) {
    engine::Sprite* frame = engine::Sprite::createWithSpriteFrameName(frameName);
    if (frame == nullptr) return nullptr;
    frame->setTag(CMUtility::kProfileFrameTag);
    frame->setColor(colour);
    engine::Sprite* picture = facebookId.empty() ? nullptr : CMUtility::getProfilePic(facebookId);
    if (picture == nullptr) picture = engine::Sprite::createWithSpriteFrameName("BlankUser.png");
    if (picture != nullptr) {
        const engine::Size frameSize = frame->getContentSize();
        const engine::Size pictureSize = picture->getContentSize();
        const float side = 0.9f * frameSize.width;
        if (pictureSize.width > 0 && pictureSize.height > 0) {
            picture->setScale(side / pictureSize.width, side / pictureSize.height);
        }
        picture->setPosition(frameSize.width / 2, frameSize.height / 2);
        frame->addChild(picture, 10, CMUtility::kProfilePictureTag);
    }
    return frame;
}

}  // namespace

engine::Sprite* CMUtility::addFaceBookProfilePic(const std::string& frameName, const std::string& facebookId,
                                                 engine::Vec2 position, engine::Node* parent, float scale,
                                                 engine::Color3B colour) {
    engine::Sprite* frame = composeProfilePicture(frameName, facebookId, colour);
    if (frame == nullptr) return nullptr;
    frame->setPosition(position);
    frame->setScale(scale);
    if (parent != nullptr) parent->addChild(frame);
    return frame;
}

engine::Sprite* CMUtility::getClippedSpriteFromProfilePic(const std::string& frameName,
                                                          const std::string& facebookId, int, float scaleX,
                                                          float scaleY, engine::Color3B colour) {
    engine::Sprite* frame = composeProfilePicture(frameName, facebookId, colour);
    if (frame != nullptr) frame->setScale(scaleX, scaleY);
    return frame;
}

engine::ClippingNode* CMUtility::getClippedSprite(engine::Node* stencil, engine::Node* content) {
    engine::ClippingNode* clipper = engine::ClippingNode::create(stencil);
    clipper->setAlphaThreshold(0.1f);
    if (content != nullptr) clipper->addChild(content);
    return clipper;
}

engine::Sprite* CMUtility::getCountryFlag(const std::string& code, engine::Vec2 position, engine::Vec2 anchor,
                                          float scale) {
    std::string lower = code;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const std::string frameName = code + ".png";
    engine::Sprite* flag = nullptr;
    if (lower != "blank" && engine::SpriteFrameCache::current().findSpriteFrame(frameName) != nullptr) {
        flag = engine::Sprite::createWithSpriteFrameName(frameName);
    } else {
        flag = engine::Sprite::createWithSpriteFrameName("blank.png");
        if (flag != nullptr) flag->setVisible(false);
    }
    if (flag == nullptr) return nullptr;
    flag->setPosition(position);
    flag->setAnchorPoint(anchor);
    flag->setScale(scale);
    return flag;
}

namespace {

void showAlert(const std::string& title, const std::string& message, engine::Node* parent, bool twoButtons) {
    if (parent == nullptr) return;
    engine::Value description = engine::Value::object();
    description.set("Title", title).set("Message", message).set("FirstButton", twoButtons ? "Retry" : "Ok");
    if (twoButtons) description.set("SecondButton", "Ignore");
    description.set("SingleButtonDisplay", twoButtons ? 1 : 0);
    if (CMCustomAlertView* alert = CMCustomAlertView::create(description, parent)) {
        parent->addChild(alert, CMUtility::kAlertZ, CMUtility::kAlertTag);
    }
}

}  // namespace

void CMUtility::showCustomAlertWithSingleButton(const std::string& title, const std::string& message,
                                                engine::Node* parent) {
    showAlert(title, message, parent, false);
}

void CMUtility::showCustomAlertWithTwoButton(const std::string& title, const std::string& message,
                                             engine::Node* parent) {
    showAlert(title, message, parent, true);
}

void CMUtility::addWatingScreen(engine::Node* parent) {
    if (parent == nullptr) return;
    if (WatingScreen* overlay = WatingScreen::createLayer())
        parent->addChild(overlay, kWaitingZ, kWaitingTag);
}

void CMUtility::removeWatingScreen(engine::Node* parent) {
    if (parent != nullptr) parent->removeChildByTag(kWaitingTag, true);
}
