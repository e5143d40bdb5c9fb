#pragma once
// CMGameOverLayer: the end of every run. In single play it stores a new best score (locally first,
// then on the server with request 22) and shows "Score" and "Best"; in a race it sends the run's
// time (request 5) and shows "Challenge Sent" with the time, or, when the opponent had already
// raced, both players side by side with the winner's fireworks. It shows a banner while it is up
// and, in single play, a full-screen advertisement on the 1st, 4th, 7th ... game over.
//
// Without network (the host's "checkNetwork" answer, or a failed request) a two-button alert loops
// on "Retry"; "Ignore" shows the single-play result without the server, or leaves a race for the
// race lobby without sending it.

#include <string>

#include "base/CMLayer.h"
#include "engine/core/value.hpp"
#include "online/ServerDelegate.h"
#include "run/RunControl.h"

namespace engine {
class Sprite;
}  // namespace engine

/// Why the run ended, handed from the game layer; every end of a run passes 0. The layer stores it
/// and nothing reads it. Defined with the game layer.
enum GameOverType : int;

class CMGameOverLayer : public CMLayer, public ServerDelegate {
public:
    // Children of the box.
    static constexpr int kResultTag = 2;
    static constexpr int kPlayAgainTag = 1;
    static constexpr int kDoneTag = 2;
    static constexpr int kPlayAgainCaptionTag = 10;
    static constexpr int kDoneCaptionTag = 11;

    /// Request kinds this layer sends.
    static constexpr int kStoreScoreRequest = 22;
    static constexpr int kSendChallengeRequest = 5;

    /// The game-over layer for `gameLayer` (not retained); autoreleased. The bool is not used.
    static CMGameOverLayer* initWithGameLayer(RunControl* gameLayer, GameOverType type, bool flag);
    std::string typeName() const override { return "CMGameOverLayer"; }
    void onEnter() override;
    void onExit() override;

    /// Stores the race time and asks the host for the network before the request.
    void sendChallenegToOpponent();
    void callForNetworkStatus(engine::Node* sender, const engine::Value& params);
    void callBackToMainLayer(engine::Node* sender, const engine::Value& params);
    void serverResponseComplete(int kind) override;
    void serverListenerResponseFaliure(int kind) override;

    /// The results in the box: single play, a finished race or a new challenge.
    void addGameOverComponents();
    /// "Play Again" (single play) and "Done" under the box.
    void addMenuItems();
    /// A player's time under the picture and name above it.
    void addPicsNDetails(engine::Node* picture, int seconds, const std::string& name);
    /// One burst of the winner's fireworks.
    void addParticleEffect(float dt);
    /// The interstitial on every third single-play game over, starting with the first.
    void showAdvertisement(int unused);
    void menuCallback(engine::Ref* sender);
    /// A finished rewarded video: one life more, and this layer closes.
    void AdNetworkCalled(engine::Node* sender, const engine::Value& params);

    GameOverType getType() const { return type_; }
    int getPendingRequest() const { return pendingRequest_; }
    int getBestScore() const { return bestScore_; }

private:
    bool initLayer(RunControl* gameLayer, GameOverType type);
    void storeBestScore(bool sendToServer);
    void sendRaceResult();
    std::string runReplay() const;
    void showResults();
    void showSinglePlayResult();
    void showFinishedRace();
    void showChallengeSent();
    std::string noConnectionMessage() const;

    RunControl* gameLayer_ = nullptr;
    GameOverType type_{};
    engine::Sprite* box_ = nullptr;
    std::string title_ = "Game Over";
    std::string firstCaption_ = "Play Again";
    int pendingRequest_ = kStoreScoreRequest;
    int bestScore_ = 0;
    /// A new best stored on the device that the server has not confirmed yet.
    bool bestAwaitsServer_ = false;
    float fireworksFrom_ = 0.1f;
    float fireworksTo_ = 0.4f;
    float nameScale_ = 0.5f;
};
