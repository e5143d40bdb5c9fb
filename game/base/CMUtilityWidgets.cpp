// CMUtility: the helpers that build what stands above the shell — the alert box, the waiting
// overlay and the framed profile pictures (which may download a picture). They are declared with
// the rest of CMUtility but defined here, beside the widgets and the picture cache they use, so
// that nothing in shell/ reaches up into base/ or online/; only code at or above base/ calls them.

#include "base/CMCustomAlertView.h"
#include "base/WatingScreen.h"
#include "engine/core/value.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/services/files.hpp"
#include "online/CMFBProfilePicture.h"
#include "shell/CMUtility.h"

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
