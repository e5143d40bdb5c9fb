#pragma once
// CMLoginScreen: the player identifies with the game server, through Facebook (the host performs
// the login and hands back the profile) or as a guest under a chosen user name. A successful login
// stores the user, asks the server which balls the player has unlocked, and goes on to the welcome
// screen; so does a failure of that last request, so a logged-in player is never stuck here.

#include <string>

#include "base/CMLayer.h"
#include "engine/core/value.hpp"
#include "engine/ui/edit_box.hpp"
#include "online/ServerDelegate.h"

namespace engine {
class Scene;
class Sprite;
}  // namespace engine

/// The kinds of edit box the login screen makes.
enum EditBoxType { kEditBoxUserName = 2 };

class CMLoginScreen : public CMLayer, public engine::EditBoxDelegate, public ServerDelegate {
public:
    static constexpr int kFacebookTag = 1134;
    static constexpr int kGuestTag = 1133;
    static constexpr int kGuestLoginTag = 1132;
    static constexpr int kUserNameTag = 1136;
    static constexpr int kBackTag = 1137;
    static constexpr int kBoxTag = 0;

    static CMLoginScreen* create();
    /// A new scene holding a new login screen (autoreleased).
    static engine::Scene* createScene();
    std::string typeName() const override { return "CMLoginScreen"; }

    void onEnter() override;
    void onExit() override;

    /// The first box: "Facebook" and "Play as guest".
    void addLoginScreen();
    /// The guest box: the user-name edit box, "Login" and back.
    void showGuestLoginPopUp();
    engine::EditBox* createEditBox(engine::Sprite* sprite, int tag, EditBoxType type, engine::Vec2 position);
    void menuCallBack(engine::Ref* sender);

    void editBoxReturn(engine::EditBox* box) override;
    void serverResponseComplete(int kind) override;
    void serverListenerResponseFaliure(int kind) override;

    int pendingChoice() const { return pending_; }

private:
    CMLoginScreen() = default;

    void callForNetworkStatus(const engine::Value& params);
    void loginDetailViaFacebook(const engine::Value& params);
    void getCountryCode(const engine::Value& params);
    void loggedIn(int kind);

    engine::Sprite* background_ = nullptr;  // child; parent of every login widget
    engine::Sprite* box_ = nullptr;         // child of the background
    int pending_ = 0;
};
