#pragma once
// CMPauseLayer: the pause menu ("Continue" / "Quit") and, with the other type, the "Ball Unlocked"
// pop-up shown once a ball unlocked in the run has been saved on the server. The game layer holds
// the run still before adding it (frozen, tick stopped, time scale 0.00001), so the countdown that
// follows "Continue" runs its timer every 0.00001 scaled seconds: one real second.
//
// Quitting a race asks first ("Are you sure you want to quit this race?"); "Yes" cancels the game
// on the server (request 23) and returns to the race lobby, whatever the answer.

#include <string>

#include "base/CMLayer.h"
#include "online/ServerDelegate.h"
#include "run/RunControl.h"

namespace engine {
class Label;
class Sprite;
}  // namespace engine

/// What a CMPauseLayer shows (0 the "Ball Unlocked" pop-up, 1 the pause menu); defined with the
/// game layer.
enum PausedPopUpType : int;

class CMPauseLayer : public CMLayer, public ServerDelegate {
public:
    static constexpr int kContinueTag = 10;
    static constexpr int kQuitTag = 20;
    /// The pop-up's single button shares the quit button's tag.
    static constexpr int kOkTag = 20;
    static constexpr int kCountdownTag = 30;
    static constexpr int kTitleTag = 50;
    static constexpr int kContinueCaptionTag = 90;
    static constexpr int kQuitCaptionTag = 100;
    /// The quit button while a race quit waits for "Yes".
    static constexpr int kConfirmQuitTag = 110;

    /// A pause layer of `type` for `gameLayer` (not retained); autoreleased.
    static CMPauseLayer* initWithGameLayer(RunControl* gameLayer, PausedPopUpType type);
    std::string typeName() const override { return "CMPauseLayer"; }
    void onExit() override;

    /// The title and buttons of the box, once its opening scale has run.
    void addPauseLayerComponents();
    void menuCallBack(engine::Ref* sender);
    /// One real second of the countdown after "Continue"; at 0 the run resumes.
    void timerOfThreeSeconds(float dt);
    /// Clears the game layer's frozen flag, restores the time scale and removes this layer.
    void removePauseLayer();
    /// The unlocked ball in the box, with fireworks every second.
    void showNextBallUnlockedPopUp();
    /// One burst of fireworks at a random point of the box.
    void addParticleEffect();

    /// The answers to the race quit (request 23): both lead to the race lobby.
    void serverResponseComplete(int kind) override;
    void serverListenerResponseFaliure(int kind) override;

    PausedPopUpType getType() const { return type_; }
    int getCountdown() const { return countdown_; }

private:
    /// Notes a press of the menu on the run's replay: resume, or a tap that may leave the run.
    void noteMenuPress(int tag) const;
    bool initLayer(RunControl* gameLayer, PausedPopUpType type);
    void continueRun();
    void quitRun();
    void askToQuitRace();
    void confirmRaceQuit();
    void leaveRunForMenus();

    RunControl* gameLayer_ = nullptr;
    PausedPopUpType type_{};
    int countdown_ = 3;
    engine::Sprite* box_ = nullptr;
};
