#pragma once
// CMWelcomeScreen: the main menu. Single play, races, help, scores, shop and settings; the lives
// with the countdown to the next one; a red badge on "Race" with the number of race games waiting
// for the player; and, for a logged-in player, the device's push token and country kept
// registered with the game server.
//
// Entering the stage, a logged-in player's menu waits for the badge (network check, then request
// kind 17); without network or when the fetch fails the menu is built with no badge. A player who
// is not logged in gets the menu at once.
//
// The back button leaves the app from here, but only when pressed twice within kQuitWindowSeconds:
// a single press (a stray Escape) changes nothing.

#include <string>

#include "base/CMLayer.h"
#include "engine/core/value.hpp"
#include "online/ServerDelegate.h"
#include "shell/LivesClock.h"

namespace engine {
class Label;
class ProgressTimer;
class Scene;
class Sprite;
}  // namespace engine

class CMWelcomeScreen : public CMLayer, public ServerDelegate {
public:
    // Tags.
    static constexpr int kBackgroundTag = 100020;
    static constexpr int kTitleTag = 100021;
    static constexpr int kMenuTag = 100019;
    static constexpr int kSinglePlayerTag = 1030;
    static constexpr int kRaceTag = 1040;
    static constexpr int kHowToPlayTag = 1050;
    static constexpr int kScoresTag = 10006;
    static constexpr int kShopTag = 10007;
    static constexpr int kSettingsTag = 10008;
    static constexpr int kBadgeCircleTag = 100010;
    static constexpr int kBadgeNumberTag = 10009;
    static constexpr int kHeartTag = 100013;
    static constexpr int kLivesCountTag = 100012;
    static constexpr int kLifeBarTag = 100011;
    static constexpr int kMinutesTag = 100014;
    static constexpr int kSecondsTag = 100015;

    /// The pending online step.
    static constexpr int kPendingOpenRaces = 16;
    static constexpr int kPendingFetchBadge = 17;
    /// How long after a first back press a second one quits the app.
    static constexpr float kQuitWindowSeconds = 2.0f;

    static CMWelcomeScreen* create();
    /// A new scene holding a new welcome screen (autoreleased).
    static engine::Scene* createScene();
    std::string typeName() const override { return "CMWelcomeScreen"; }

    void onEnter() override;
    void onExit() override;

    /// The title, the five menu items, the badge (none below 1) and the settings button.
    void addWelcomeScreenComponents(int badge);
    void menuCallBack(engine::Ref* sender);
    /// Whether the help pages were ever completed ("CompletedFirstRun").
    bool needToDisplayLoginScreen();
    void addLifeLabel();
    void addLifeProgressBar();
    /// One second of the countdown to ten lives.
    void updateLifeProgressBar(float dt);

    void serverResponseComplete(int kind) override;
    void serverListenerResponseFaliure(int kind) override;

    int lastPressedTag() const { return lastPressedTag_; }
    int pendingStep() const { return pending_; }
    bool ignoring() const { return ignore_; }

protected:
    bool onBackButton() override;

private:
    CMWelcomeScreen() = default;

    void registerSelectors();
    void registerDevice();
    void addMenuBackground();
    void showBadge(engine::Node* raceItem, int badge);
    void callForNetworkStatus(const engine::Value& params);
    void callBackToMainLayer(const engine::Value& params);
    void replaceNewScene();
    void getCountryCode(const engine::Value& params);
    void setTokenIDOfPhone(const engine::Value& params);
    void showLivesTime(int minutes, int seconds);

    int lastPressedTag_ = -1;
    int pending_ = 0;
    bool ignore_ = false;
    bool quitArmed_ = false;  // a first back press came less than kQuitWindowSeconds ago
    WelcomeLifeCountdown countdown_;
    bool counting_ = false;
    engine::Sprite* heart_ = nullptr;  // children of this screen
    engine::Label* livesLabel_ = nullptr;
    engine::ProgressTimer* lifeBar_ = nullptr;
    engine::Label* minutesLabel_ = nullptr;
    engine::Label* secondsLabel_ = nullptr;
};
