#pragma once
// CMRematchPopUp: the game pop-up of the lobby's chart. For a challenge to answer (mode 0) it
// offers "Accept" and "Decline" with a close button in its corner; for a finished or cancelled game
// (mode 1) "Rematch", "Delete" and "Close". Accepting leads to the versus screen, a rematch to the
// create-race screen with the opponent fixed; declining or deleting downloads the game list again
// and rebuilds the chart. A failed request leaves the pop-up open with an alert on it.

#include "base/CMLayer.h"
#include "online/ServerDelegate.h"

class CMGameChart;

/// The game pop-up's mode.
enum PopUpGameChart : int {
    kPopUpGameChallenge = 0,  ///< "Accept" / "Decline"
    kPopUpGameFinished = 1,   ///< "Rematch" / "Delete" / "Close"
};

class CMRematchPopUp : public CMLayer, public ServerDelegate {
public:
    static constexpr int kAcceptOrRematchTag = 1;
    static constexpr int kDeclineOrDeleteTag = 2;
    static constexpr int kCloseTag = 3;
    static constexpr int kCornerCloseTag = 4;
    static constexpr int kCatcherTag = 5;
    static constexpr int kBoxTag = 6;
    /// Where the chart puts the pop-up on the race screen.
    static constexpr int kZOrder = 100;

    static CMRematchPopUp* create(int mode, int gameId, int userId, CMGameChart* chart, int raceType,
                                  int opponentId);
    std::string typeName() const override { return "CMRematchPopUp"; }
    using CMLayer::init;
    bool init(int mode, int gameId, int userId, CMGameChart* chart, int raceType, int opponentId);
    void onExit() override;

    void menuCallBack(engine::Ref* sender);
    void serverResponseComplete(int kind) override;
    void serverListenerResponseFaliure(int kind) override;

    int mode() const { return mode_; }
    int gameId() const { return gameId_; }

private:
    CMRematchPopUp() = default;
    void close();

    int mode_ = kPopUpGameChallenge;
    int gameId_ = 0;
    int userId_ = 0;
    CMGameChart* chart_ = nullptr;  // not owned; lives with the race screen this pop-up is on
    int raceType_ = 0;
    int opponentId_ = 0;
};
