#pragma once
// CMSettingScreen: the music, sound and notification switches, the player's picture (a press
// shows the player's profile) and logout.
//
// The switches store floats used as switches (1.0 on, 0.0 off). Notifications are a setting of
// the server too (request kind 18), and need the device's permission and push token.

#include <string>

#include "base/CMLayer.h"
#include "engine/core/value.hpp"
#include "online/ServerDelegate.h"

namespace engine {
class MenuItemToggle;
class Scene;
class Sprite;
}  // namespace engine

class CMSettingScreen : public CMLayer, public ServerDelegate {
public:
    static constexpr int kBackgroundTag = 1;
    static constexpr int kTitleTag = 2;
    static constexpr int kBaseTag = 13;
    static constexpr int kSwitchMenuTag = 14;
    static constexpr int kMusicTag = 1;
    static constexpr int kSoundTag = 2;
    static constexpr int kNotificationTag = 3;
    static constexpr int kCloseTag = 4;
    static constexpr int kLogoutTag = 5;
    static constexpr int kProfileTag = 8;
    static constexpr std::size_t kNameLength = 18;

    static CMSettingScreen* create();
    /// A new scene holding a new settings screen (autoreleased).
    static engine::Scene* createScene();
    bool init() override;
    std::string typeName() const override { return "CMSettingScreen"; }
    void onExit() override;

    void menuCallBack(engine::Ref* sender);
    void serverResponseComplete(int kind) override;
    void serverListenerResponseFaliure(int kind) override;

    engine::MenuItemToggle* musicSwitch() const { return music_; }
    engine::MenuItemToggle* soundSwitch() const { return sound_; }
    engine::MenuItemToggle* notificationSwitch() const { return notification_; }

private:
    CMSettingScreen() = default;

    engine::MenuItemToggle* makeSwitch(const char* onFrame, const char* offFrame, const char* caption,
                                       int tag, bool on);
    void addProfilePicture();
    void showSwitch(engine::MenuItemToggle* item, bool on);
    void pressMusic();
    void pressSound();
    void pressNotifications();
    void logout();
    void loggedOut();
    void setTokenIDOfPhone(const engine::Value& params);
    void askNotifications(const char* wanted);

    engine::Sprite* base_ = nullptr;  // children
    engine::MenuItemToggle* music_ = nullptr;
    engine::MenuItemToggle* sound_ = nullptr;
    engine::MenuItemToggle* notification_ = nullptr;
};
