#pragma once
// The race and score screens built headless on the real asset pack (the widgets' world) against a
// reference game server in this process, with players, games and scores seeded through the
// server's own HTTP API. The device's player is set in the user record as a login would leave it;
// the desktop host answers the network check from its script.

#include <httplib.h>
#include <rapidjson/document.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "../../unit/shell_widgets/widget_world.hpp"
#include "engine/services/http_client.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu_item.hpp"
#include "online/CMCurrentGameData.h"
#include "online/ServerListener.h"
#include "run_process.hpp"
#include "server/server.h"
#include "shell/User.h"

namespace races_test {

/// A player the test seeded at the server.
struct Seeded {
    int id = 0;
    std::string name;
    std::string facebookId;
};

/// Posts JSON bodies to the server the way any client does, for seeding.
class SeedClient {
public:
    explicit SeedClient(int port) : client_("127.0.0.1", port) {}

    /// The parsed answer; fails the test when the server refuses.
    rapidjson::Document post(const std::string& path, const std::string& body) {
        rapidjson::Document answer;
        auto result = client_.Post(path, body, "application/json; charset=utf-8");
        if (!result) {
            ADD_FAILURE() << path << ": no answer";
            answer.SetObject();
            return answer;
        }
        answer.Parse(result->body.c_str());
        EXPECT_FALSE(answer.HasParseError()) << path << ": " << result->body;
        if (!answer.IsObject()) answer.SetObject();
        EXPECT_TRUE(answer.HasMember("status") && answer["status"].IsNumber() && answer["status"].GetInt() != 0)
            << path << " " << body << " -> " << result->body;
        return answer;
    }

private:
    httplib::Client client_;
};

inline std::string str(int value) { return std::to_string(value); }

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
            server::ServerOptions{.database = "sqlite:" + store_.file("server.sqlite"), .threads = 4, .seed = 5});
        std::string why;
        started_ = server_->start(&why);
        startError_ = why;
        ServerListener::overrideServerBaseURL(server_->url());
        seed_ = std::make_unique<SeedClient>(server_->port());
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

    Seeded guest(const std::string& name) {
        auto answer = seed_->post("/user/guestLogin", R"({"username":")" + name + R"(","deviceType":"1","deviceToken":"t-)" +
                                                          name + R"(","countryCode":"DE","uniqueID":"dev-)" + name + R"("})");
        return Seeded{answer.HasMember("userId") ? answer["userId"].GetInt() : 0, name, ""};
    }

    Seeded facebook(const std::string& name, const std::string& facebookId) {
        auto answer = seed_->post("/user/login", R"({"firstName":")" + name + R"(","lastName":"","email":"","facebookId":")" +
                                                     facebookId + R"(","facebookAccessToken":"dev","deviceType":"1",)"
                                                     R"("deviceToken":"t","countryCode":"GB"})");
        return Seeded{answer.HasMember("userId") ? answer["userId"].GetInt() : 0, name, facebookId};
    }

    void bestScore(const Seeded& who, int score) {
        seed_->post("/game/storeGameScore", R"({"userId":")" + str(who.id) + R"(","score":")" + str(score) +
                                                R"(","ballUsed":"1"})");
    }

    /// A game created by `challenger` against `opponent` (a guest, by id); returns its id.
    int createGame(const Seeded& challenger, const Seeded& opponent) {
        auto answer = seed_->post("/game/createGame", R"({"userId":")" + str(challenger.id) +
                                                          R"(","opponentType":"2","opponentId":")" + str(opponent.id) +
                                                          R"(","userName":""})");
        return answer.HasMember("gameId") ? answer["gameId"].GetInt() : 0;
    }

    /// One player's race time in a game.
    void race(int gameId, const Seeded& who, int seconds, int raceType = 11) {
        seed_->post("/game/sendChallenge", R"({"gameId":")" + str(gameId) + R"(","userId":")" + str(who.id) +
                                               R"(","score":")" + str(seconds) + R"(","timeTaken":")" + str(seconds) +
                                               R"(","typeOfRace":")" + str(raceType) + R"(","ballUsed":"1"})");
    }

    void cancel(int gameId, const Seeded& who) {
        seed_->post("/game/cancelGame", R"({"userId":")" + str(who.id) + R"(","gameId":")" + str(gameId) +
                                            R"(","raceType":"11", "ballUsed":"1"})");
    }

    void markSeen(int gameId, const Seeded& who) {
        seed_->post("/game/setBit", R"({"bit":"1","gameId":")" + str(gameId) + R"(","userId":")" + str(who.id) + R"("})");
    }

    /// The device's player, as a login leaves the user record.
    void signIn(const Seeded& who, bool facebookLogin = false) {
        User::shared()->setUserDetails(LoginStatus::LoggedIn, who.id, facebookLogin ? UserLogin::Facebook : UserLogin::Guest,
                                       who.name, "", "", who.facebookId, "DE");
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

    std::unique_ptr<SeedClient> seed_;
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
