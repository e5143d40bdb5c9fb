#pragma once
// CMHudLayer: the overlay above the play field of every run. It shows the score box (which widens
// as the score gains digits), the health bar that the ink of drawn ramps drains from the right, the
// pause button and, in a race, the race clock. A run opened with no life left shows the lives box
// instead: a countdown to the next life with "Quit" and "Earn Life" (a rewarded video), turning
// into "Continue" / "Quit" when a life is back. The HUD also tells the game layer where the next
// level (and the next ball unlock) begins, from "BallUnlockData.plist".
//
// The game layer adds it with tag 1001 at z 100 and calls it from its frame: updateScoreLabel every
// frame, updateProgressBar every 6th frame with the ink spent since the last call.

#include <string>

#include "base/CMLayer.h"
#include "online/ServerDelegate.h"
#include "run/RunControl.h"
#include "run/RunRules.h"

namespace engine {
class Label;
class ProgressTimer;
class Sprite;
}  // namespace engine

/// The score box's widening: the digit count goes up as the score passes 10, 100, 10,000 and
/// 100,000,000 (each threshold is the square of the one before), one step per score update, and the
/// box widens once for each digit not shown yet.
struct ScoreDigits {
    int shown = 1;
    int count = 1;
    long long threshold = 10;

    /// One update with the run's score; true when the box is to widen for a new digit.
    bool update(int score);
    /// The box's horizontal scale for `count` digits on a screen `visibleWidth` points wide.
    static float boxScaleX(int count, float visibleWidth);
};

class CMHudLayer : public CMLayer, public ServerDelegate {
public:
    /// The level data: the score that unlocks each level's ball.
    static constexpr const char* kUnlockTable = "BallUnlockData.plist";
    // Children of the HUD.
    static constexpr int kPauseButtonTag = 2;
    static constexpr int kScoreBoxTag = 4;
    static constexpr int kScoreValueTag = 5;
    static constexpr int kRaceClockTag = 8;
    static constexpr int kLivesBoxTag = 14;
    static constexpr int kScoreCaptionTag = 18;
    static constexpr int kBarTag = 100000;
    /// The progress timer, a child of the bar sprite.
    static constexpr int kProgressTimerTag = 8000;
    // Children of the lives box.
    static constexpr int kMinutesTag = 11;
    static constexpr int kSecondsTag = 12;
    static constexpr int kQuitTag = 13;
    static constexpr int kNewLifeLabelTag = 15;
    static constexpr int kContinueTag = 16;
    static constexpr int kEarnLifeTag = 17;

    /// Below this percentage the bar blinks and the warning sound plays.
    static constexpr float kLowHealthPercent = RunRules::kLowHealthPercent;
    /// Ink worth this many visible widths empties a full bar.
    static constexpr float kInkWidthsPerBar = RunRules::kInkWidthsPerBar;

    /// A HUD for `gameLayer` (not retained: the game layer owns the HUD). Autoreleased; nullptr
    /// when the base layer cannot initialise.
    static CMHudLayer* initWithGameLayer(RunControl* gameLayer);
    std::string typeName() const override { return "CMHudLayer"; }
    void onEnter() override;
    void onExit() override;

    /// Every frame: the score, widening the box when the score gains a digit.
    void updateScoreLabel(int score);
    /// Every 6th frame: lowers the bar by ink / (8 × visible width) × 100 %, clamped at 0, warns
    /// below 16 % and sets the game layer's ink back to 0.
    void updateProgressBar(int ink);
    /// A health pack: the bar full again, with a glow on the bar and on the ball.
    void resetProgress();
    /// Stores the lives after a death; going from 10 to 9 starts the lives clock.
    void updateLifeLabel(int lives);
    /// The lives box of a run opened with no life left.
    void addTimeLeftLabel();
    /// One second of the lives box's countdown (nothing when the box is absent).
    void updateTimerLabel(int minutes, int seconds);
    /// Reads the unlock table for the game layer's level: its next unlock distance and the score at
    /// which the next level begins.
    void getUnlockDistanceForNextBall();
    /// The digit count of the score box (see ScoreDigits).
    int getDigitCount();
    void menuCallBack(engine::Ref* sender);

    /// The bar's percentage, 0 to 100.
    float getPercentage() const;
    /// Sets the bar (a level change or a race respawn fills it).
    void setPercentage(float percentage);
    /// The score past which the game layer moves to the next level.
    int getNextLevelScore() const { return nextLevelScore_; }
    /// Writes the race clock for `seconds` ("%.2d : %.2d", with hours from one hour on).
    void updateRaceClock(int seconds);

    /// The race clock's text for a number of seconds: "MM : SS", or "HH : MM : SS" from one hour.
    static std::string formatRaceClock(int seconds);

    // The HUD sends no request of its own; it only takes the delegate role the game's screens share.
    void serverResponseComplete(int kind) override;
    void serverListenerResponseFaliure(int kind) override;

private:
    bool initLayer(RunControl* gameLayer);
    void buildScoreBox();
    void buildRaceClock();
    void buildHealthBar();
    void addLivesBoxButton(engine::Node* box, const std::string& caption, float x, int tag);
    void showLivesChoice();
    void showFullLives();
    /// The pause button's press: the start screen, if up, gives way to the pause menu.
    void pauseRun();
    /// Back from the background (or the window's focus back): a run in play pauses.
    void pauseOnReturn();

    RunControl* gameLayer_ = nullptr;
    int returnListener_ = 0;  // the id of this HUD's Foreground listener while on stage, else 0
    int nextLevelScore_ = 0;
    engine::Sprite* scoreBox_ = nullptr;
    engine::Sprite* bar_ = nullptr;
    engine::ProgressTimer* progress_ = nullptr;
    bool blinkArmed_ = true;
    int lowHealthTicks_ = 0;
    engine::Label* raceClock_ = nullptr;
    engine::Label* minutesLabel_ = nullptr;
    engine::Label* secondsLabel_ = nullptr;
    ScoreDigits digits_;
};
