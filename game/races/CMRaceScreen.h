#pragma once
// CMRaceScreen: the lobby of the asynchronous online races. At the top the ways to start a race
// ("Race Friends" for a Facebook login, "Search For Opponent", "Random Opponent") and a back
// button; below them the game chart (CMGameChart) of every race game of the signed-in player.
//
// Every step that needs the game server first asks the host whether the device is online
// ("checkNetwork", answered by "callForNetworkStatus"). The step to run on the answer is the
// pending request kind, so "Retry" on a failure alert asks again and repeats the same step:
//
//   enter stage ─► 19 life update ─ok─► 9 game list ─ok─► lobby built (kind stays 9)
//   "Race Friends" ─► 15 ─ok─► create race, Facebook friend     offline or failed: alert;
//   "Random Opponent" ─► 4 ─ok─► create race, opponent fixed     Retry repeats, Ignore builds
//
// The buttons and the chart appear once the game list has arrived, or when the player chooses
// "Ignore" on a failure alert (built from whatever the server client's game lists hold).

#include <vector>

#include "base/CMLayer.h"
#include "engine/core/ref.hpp"
#include "engine/core/value.hpp"
#include "engine/ui/edit_box.hpp"
#include "online/ServerDelegate.h"
#include "online/ServerRequest.h"

namespace engine {
class Scene;
}

class CMGameChart;

class CMRaceScreen : public CMLayer, public engine::EditBoxDelegate, public ServerDelegate {
public:
    // Button tags.
    static constexpr int kRaceFriendsTag = 1;
    static constexpr int kSearchOpponentTag = 2;
    static constexpr int kRandomOpponentTag = 3;
    static constexpr int kBackTag = 5;

    /// A new scene whose only child is a new race screen.
    static engine::Scene* createScene();
    static CMRaceScreen* create();
    ~CMRaceScreen() override;

    std::string typeName() const override { return "CMRaceScreen"; }
    bool init() override;
    void onEnter() override;
    void onExit() override;

    void menuCallBack(engine::Ref* sender);
    /// Empties the server client's four game lists, sets the pending kind to 9, checks the network.
    void fetchAllData();
    /// Host selectors of the group "CMRaceScreen".
    void callForNetworkStatus(engine::Node* sender, const engine::Value& value);
    void callBackToMainLayer(engine::Node* sender, const engine::Value& value);
    /// Builds the lobby's buttons, then the chart.
    void addMenuItemSprite();
    void addChart();

    void serverResponseComplete(int kind) override;
    void serverListenerResponseFaliure(int kind) override;
    void editBoxReturn(engine::EditBox*) override {}

    int pendingRequestKind() const { return pendingRequestKind_; }
    /// The chart of the latest lobby build (null before the lobby stands).
    CMGameChart* chart() const { return charts_.empty() ? nullptr : charts_.back().get(); }
    /// Every chart built so far ("Ignore" over a standing lobby builds another over the first).
    std::size_t chartCount() const { return charts_.size(); }

private:
    CMRaceScreen() = default;
    void checkNetwork();

    int pendingRequestKind_ = kRequestGetLifeUpdates;
    // The charts live as long as the screen; only their boxes are on the stage.
    std::vector<engine::RefPtr<CMGameChart>> charts_;
};
