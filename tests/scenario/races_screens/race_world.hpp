#pragma once
// The race and score screens built headless on the real asset pack (the widgets' world) against a
// reference game server in this process, with players, games and scores seeded through the
// server's own HTTP API. The device's player is set in the user record as a login would leave it;
// the desktop host answers the network check from its script.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/graphics/sprite.hpp"
#include "engine/services/http_client.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu_item.hpp"
#include "engine/ui/table_view.hpp"
#include "online/CMCurrentGameData.h"
#include "online/ServerListener.h"
#include "race_seed.hpp"
#include "races/CMGameChart.h"
#include "races/CMRaceScreen.h"
#include "run_process.hpp"
#include "server/server.h"
#include "shell/CMUtility.h"
#include "shell/User.h"
#include "widget_world.hpp"

namespace races_test {

using Seeded = testsupport::SeededPlayer;

inline std::string str(int value) {
    return std::to_string(value);
}

/// The server and its store outlive the engine context: the client's kept-alive connections close
/// with the context, so the server then stops at once instead of waiting them out.
struct ServerHolder {
    testsupport::TempDir store_;
    std::unique_ptr<server::Server> server_;
};

class RaceWorld : protected ServerHolder, public widgets::WidgetWorld {
protected:
    RaceWorld() {
        context.services.provide(std::make_unique<engine::HttpClient>(context.services.mainQueue()));
        CMCurrentGameData::purgeShared();
        ServerListener::purgeInstance();
        server_ = std::make_unique<server::Server>(
            server::ServerOptions{.database = "sqlite:" + store_.file("server.sqlite"),
                                  .threads = 4,
                                  .seed = 5,
                                  .facebook = {.trusted = true},
                                  .signups = {.perMinute = 0},
                                  .acceptUnverified = true});
        std::string why;
        started_ = server_->start(&why);
        startError_ = why;
        ServerListener::overrideServerBaseURL(server_->url());
        seed_ = std::make_unique<testsupport::RaceSeed>(server_->port());
        CMUtility::addSpriteSheet("Ball");
    }

    ~RaceWorld() override {
        ServerListener::getInstance()->setServerDelegate(nullptr);
        ServerListener::overrideServerBaseURL("");
    }

    void SetUp() override {
        ASSERT_TRUE(started_) << startError_;
        startHost(R"({"network": true})");
    }

    // ---- Seeding through the server's API -------------------------------------------------------

    Seeded guest(const std::string& name) { return seed_->guest(name); }
    Seeded facebook(const std::string& name, const std::string& id) { return seed_->facebook(name, id); }
    void bestScore(const Seeded& who, int score) { seed_->bestScore(who, score); }
    int createGame(const Seeded& challenger, const Seeded& opponent) {
        return seed_->createGame(challenger, opponent);
    }
    void race(int gameId, const Seeded& who, int seconds, int raceType = 11) {
        seed_->race(gameId, who, seconds, raceType);
    }
    void cancel(int gameId, const Seeded& who) { seed_->cancel(gameId, who); }
    /// A race the challenger and then the opponent ran in these times, its result already seen by
    /// the challenger.
    int seenRace(const Seeded& challenger, int challengerTime, const Seeded& opponent, int opponentTime) {
        const int gameId = createGame(challenger, opponent);
        race(gameId, challenger, challengerTime);
        race(gameId, opponent, opponentTime);
        markSeen(gameId, challenger);
        return gameId;
    }
    void markSeen(int gameId, const Seeded& who) { seed_->markSeen(gameId, who); }

    /// The device's player, as a login leaves the user record.
    void signIn(const Seeded& who, bool facebookLogin = false) {
        User::shared()->setUserDetails(LoginStatus::LoggedIn, who.id,
                                       facebookLogin ? UserLogin::Facebook : UserLogin::Guest, who.name, "",
                                       "", who.facebookId, "DE");
        CMUtility::setLoginToken(who.token);
    }

    // ---- Driving the screens --------------------------------------------------------------------

    /// Runs frames until every request and host call has been answered and the screens have had a
    /// few frames to act on it (bounded, so a lost answer fails the test instead of hanging it).
    void settle(int extraFrames = 4) {
        auto& http = context.services.get<engine::HttpClient>();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int quiet = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            context.runFrames(1);
            const bool idle = http.inFlight() == 0 && context.services.mainQueue().pending() == 0;
            quiet = idle ? quiet + 1 : 0;
            if (quiet > extraFrames) return;
            if (!idle) std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        ADD_FAILURE() << "requests still in flight";
    }

    /// Shows a scene made by a screen's createScene and lets it settle.
    engine::Node* showScene(engine::Scene* scene) {
        if (context.stage().getRunningScene() == nullptr) {
            context.stage().runWithScene(scene);
        } else {
            context.stage().replaceScene(scene);
        }
        settle();
        return screenOnStage();
    }

    /// The screen layer of the running scene.
    engine::Node* screenOnStage() {
        engine::Scene* scene = context.stage().getRunningScene();
        return scene != nullptr && scene->getChildrenCount() > 0 ? scene->getChildren().front() : nullptr;
    }

    /// Presses a menu item as a finger does and lets the answer come.
    void press(engine::Node* item) {
        ASSERT_NE(item, nullptr);
        tapOn(item);
        settle();
    }

    /// Requests of a kind the run's journal recorded.
    std::vector<engine::Value> requests(int kind) {
        std::vector<engine::Value> found;
        for (const auto& event : context.journal->eventsOfType("request")) {
            if (event["kind"].asInt() == kind) found.push_back(event);
        }
        return found;
    }

    /// The alerts shown so far, as "title: message".
    std::vector<std::string> alerts() {
        std::vector<std::string> found;
        for (const auto& event : context.journal->eventsOfType("alert")) {
            found.push_back(event["title"].asString() + ": " + event["message"].asString());
        }
        return found;
    }

    /// The cell sprite of the game with this opponent.
    engine::Sprite* cellOf(CMRaceScreen* lobby, const std::string& opponent) {
        CMGameChart* chart = lobby->chart();
        if (chart == nullptr) return nullptr;
        for (std::size_t i = 0; i < chart->games().size(); ++i) {
            if (chart->games()[i]->getOpponentName() == opponent) return chart->cellSprites()[i].get();
        }
        return nullptr;
    }

    /// Scrolls the chart until the game with this opponent is in the window.
    void bringIntoView(CMRaceScreen* lobby, const std::string& opponent) {
        engine::Sprite* cell = cellOf(lobby, opponent);
        ASSERT_NE(cell, nullptr) << opponent;
        engine::TableView* table = lobby->chart()->tableView();
        const engine::Vec2 at = table->offsetFromIndex(cell->getTag());
        const float y = std::clamp(-at.y, table->minContainerOffset().y, table->maxContainerOffset().y);
        table->setContentOffset({0, y});
        context.runFrames(1);
    }

    std::unique_ptr<testsupport::RaceSeed> seed_;
    bool started_ = false;
    std::string startError_;
};

/// The text of a label.
inline std::string textOf(engine::Node* node) {
    auto* label = dynamic_cast<engine::Label*>(node);
    return label != nullptr ? label->getString() : std::string("<no label>");
}

/// Every label text below `root` (depth first).
inline void collectTexts(engine::Node* root, std::vector<std::string>& out) {
    if (root == nullptr) return;
    if (auto* label = dynamic_cast<engine::Label*>(root)) out.push_back(label->getString());
    for (engine::Node* child : root->getChildren()) collectTexts(child, out);
}

inline bool showsText(engine::Node* root, const std::string& text) {
    std::vector<std::string> texts;
    collectTexts(root, texts);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace races_test
