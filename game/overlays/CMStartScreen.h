#pragma once
// CMStartScreen: the tap-to-begin cover every run with a life starts under. While it is up the
// engine's time scale is 0.00001, so the world stands still; one tap starts the run, in a race
// after a countdown of 3, 2, 1 real seconds (its timer runs every 0.00001 scaled seconds).

#include <string>

#include "base/CMLayer.h"
#include "run/RunControl.h"

namespace engine {
class Label;
class MenuItem;
}  // namespace engine

class CMStartScreen : public CMLayer {
public:
    static constexpr int kTapItemTag = 1;
    static constexpr int kLabelTag = 2;
    /// Scaled seconds of one real second while the run is held still.
    static constexpr float kRealSecond = 0.00001f;

    /// A start screen for `gameLayer` (not retained); autoreleased. The game layer adds it at z −1
    /// and marks its start screen shown.
    static CMStartScreen* initWithGameLayer(RunControl* gameLayer);
    std::string typeName() const override { return "CMStartScreen"; }

    /// The tap: single play starts at once, a race counts down first. Only the first tap counts.
    void menuCallBack(engine::Ref* sender);
    /// One real second of the race countdown.
    void timerOfThreeSeconds(float dt);
    /// Clears the game layer's start-screen flag, removes this screen and starts the run.
    void startGame();
    int getCountdown() const { return countdown_; }

private:
    bool initLayer(RunControl* gameLayer);

    RunControl* gameLayer_ = nullptr;
    int countdown_ = 3;
    engine::MenuItem* tapItem_ = nullptr;
    engine::Label* label_ = nullptr;
};
