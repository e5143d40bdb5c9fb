// A race between two players from end to end: two game processes, each with its own data
// directory and a guest login of its own, against one tumblix-server process, driven only by
// scripted input (taps by tag, typed text) and, for the race runs themselves, the autoplaying
// player, which the script hands the game to once the run is on stage. What each process did is
// read back from its report and the scene dump of its last frame.
//
// Runs repeat exactly from their seed; the seeds used are ones on which the autoplaying player
// takes the Short course to its finish line well within the frame budget.

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "run_process.hpp"

namespace {

/// tumblix-server in a process of its own on a free loopback port.
class ServerProcess {
public:
    explicit ServerProcess(const std::string& database)
        : process_(TUMBLIX_SERVER_APP, {"--listen", "127.0.0.1:0", "--db", "sqlite:" + database, "--quiet",
                                        "--trust-facebook-logins"}) {
        const std::string text = process_.line(std::chrono::seconds(10));
        const auto at = text.find("http://");
        if (at == std::string::npos) return;
        const auto stop = text.find_first_of(", ", at);
        url_ = text.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
        port_ = std::stoi(url_.substr(url_.rfind(':') + 1));
    }
    ~ServerProcess() {
        process_.signal(SIGTERM);
        process_.waitExit(std::chrono::seconds(10));
    }
    const std::string& url() const { return url_; }
    int port() const { return port_; }

private:
    testsupport::ChildProcess process_;
    std::string url_;
    int port_ = 0;
};

/// What one run of a game process left behind.
struct Launch {
    rapidjson::Document report;
    std::vector<std::string> texts;  // the visible label texts of the last frame

    std::vector<const rapidjson::Value*> events(const std::string& type) const {
        std::vector<const rapidjson::Value*> found;
        for (const auto& e : report["events"].GetArray()) {
            if (type == e["type"].GetString()) found.push_back(&e);
        }
        return found;
    }
    std::vector<const rapidjson::Value*> requests(int kind) const {
        std::vector<const rapidjson::Value*> found;
        for (const auto* e : events("request")) {
            if ((*e)["kind"].GetInt() == kind) found.push_back(e);
        }
        return found;
    }
    bool answered(int kind) const {
        for (const auto* e : events("response")) {
            if ((*e)["kind"].GetInt() == kind && std::string((*e)["tail"].GetString()) == "success")
                return true;
        }
        return false;
    }
    std::vector<std::string> scenes() const {
        std::vector<std::string> names;
        for (const auto* e : events("scene")) names.push_back((*e)["name"].GetString());
        return names;
    }
    bool shows(const std::string& text) const {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    std::vector<std::string> tapErrors() const {
        std::vector<std::string> errors;
        for (const auto* e : events("tap")) {
            if (e->HasMember("error")) errors.push_back((*e)["error"].GetString());
        }
        return errors;
    }
};

void collectTexts(const rapidjson::Value& node, bool visible, std::vector<std::string>& out) {
    visible = visible && node["visible"].GetBool();
    if (visible && node.HasMember("text")) out.push_back(node["text"].GetString());
    if (node.HasMember("children")) {
        for (const auto& child : node["children"].GetArray()) collectTexts(child, visible, out);
    }
}

/// A phone: a data directory that keeps its preference store between launches.
class Device {
public:
    /// `identity`: the development Facebook identity the desktop host logs in with, if any.
    Device(const std::string& name, const testsupport::TempDir& scratch, const std::string& server,
           const std::string& identity = "")
        : dir_(scratch.file(name)), scratch_(scratch.file(name + "-out")), server_(server) {
        std::filesystem::create_directories(scratch_);
        std::ofstream(scratch_ + "/host.json")
            << (identity.empty() ? std::string(R"({"network": true})")
                                 : R"({"network": true, "identity": )" + identity + "}");
    }

    /// One launch of the game for `frames` frames with the scripted input (a JSON list).
    void launch(Launch& run, int frames, const std::string& script, int seed = 9) {
        std::ofstream(scratch_ + "/input.json") << script;
        const std::string last = std::to_string(frames);
        const auto result = testsupport::runProcess(
            TUMBLIX_APP,
            {"--headless", "--frames", last, "--seed", std::to_string(seed), "--server", server_,
             "--data-dir", dir_, "--host", scratch_ + "/host.json", "--input", scratch_ + "/input.json",
             "--dump", last + ":" + scratch_ + "/dump.json", "--report", scratch_ + "/report.json"},
            scratch_);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        run.report.Parse(testsupport::readFile(scratch_ + "/report.json").c_str());
        ASSERT_TRUE(run.report.IsObject());
        rapidjson::Document dump;
        dump.Parse(testsupport::readFile(scratch_ + "/dump.json").c_str());
        ASSERT_TRUE(dump.IsObject());
        run.texts.clear();
        collectTexts(dump, true, run.texts);
        EXPECT_EQ(run.tapErrors(), std::vector<std::string>{});
        ASSERT_EQ(run.report["problems"]["count"].GetInt(), 0);
    }

private:
    std::string dir_;
    std::string scratch_;
    std::string server_;
};

/// Taps and typing at harness frames, as a person does them.
class Script {
public:
    Script& tap(int frame, int tag, const std::vector<int>& under = {}) {
        std::ostringstream entry;
        entry << R"({"frame":)" << frame << R"(,"type":"tap","tag":)" << tag;
        if (!under.empty()) {
            entry << R"(,"under":[)";
            for (std::size_t i = 0; i < under.size(); ++i) entry << (i > 0 ? "," : "") << under[i];
            entry << "]";
        }
        entry << "}";
        entries_.push_back(entry.str());
        return *this;
    }
    /// The autoplaying player plays from this frame on.
    Script& autoplay(int frame) {
        std::ostringstream entry;
        entry << R"({"frame":)" << frame << R"(,"type":"autoplay"})";
        entries_.push_back(entry.str());
        return *this;
    }
    Script& type(int frame, const std::string& text) {
        std::ostringstream entry;
        entry << R"({"frame":)" << frame << R"(,"type":"text","text":")" << text << R"("})";
        entries_.push_back(entry.str());
        return *this;
    }
    std::string json() const {
        std::ostringstream all;
        all << "[";
        for (std::size_t i = 0; i < entries_.size(); ++i) all << (i > 0 ? "," : "") << entries_[i];
        all << "]";
        return all.str();
    }

private:
    std::vector<std::string> entries_;
};

// Tags of the screens on the way (the menus' and the races').
constexpr int kGuest = 1133, kUserName = 1136, kLogin = 1132;                 // login screen
constexpr int kRaces = 1040;                                                  // welcome screen
constexpr int kFacebook = 1134;                                               // login screen
constexpr int kRaceFriends = 1, kSearchForOpponent = 2, kRandomOpponent = 3;  // lobby
constexpr int kChartTable = 1109, kFirstCell = 0;  // the chart's table, its first cell
constexpr int kEditBox = 6176, kNamesTable = 6182, kRaceArrow = 6175, kRaceTypesTable = 6183, kOk = 6172,
              kCancel = 6171;                       // create race
constexpr int kContinue = 20;                       // versus
constexpr int kPlay = 1;                            // ball selection
constexpr int kPopUpBox = 6, kAcceptOrRematch = 1;  // game pop-up
constexpr int kResultClose = 14000;

/// The first frames of a launch: 180 of splash; logging in then takes a few more.
Script login(const std::string& name) {
    Script s;
    s.tap(200, kGuest).tap(210, kUserName).type(212, name).tap(215, kLogin);
    return s;
}

// Seeds on which the autoplayed Short race reaches the finish (at about frame 4600; a ball lost on
// the way respawns and races on), and a frame budget well past it: the game over then stays up,
// since the player never presses "Done".
constexpr int kAnnSeed = 7, kBeeSeed = 5;
constexpr int kRaceFrames = 8000;

/// The race time a launch sent with its challenge (request 5), in seconds; -1 when none was sent.
int sentTime(const Launch& run) {
    const auto sent = run.requests(5);
    return sent.empty() ? -1 : std::stoi((*sent.back())["body"]["score"].GetString());
}

std::string clockText(int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.02d : %.02d", seconds / 60, seconds % 60);
    return text;
}

TEST(TwoPlayers, ARaceFromTheChallengeToTheRematch) {
    testsupport::TempDir scratch;
    ServerProcess server(scratch.file("server.sqlite"));
    ASSERT_FALSE(server.url().empty());
    Device a("ann", scratch, server.url()), b("bee", scratch, server.url());

    // B installs the game and logs in as a guest.
    Launch b1;
    b.launch(b1, 260, login("Bee").json());
    ASSERT_EQ(b1.scenes().back(), "CMWelcomeScreen");

    // A logs in, searches for B by name, picks B, chooses Short, challenges B and races.
    Launch a1;
    Script challenge = login("Ann");
    challenge.tap(240, kRaces)
        .tap(270, kSearchForOpponent)
        .tap(290, kEditBox)
        .type(292, "Bee")
        .tap(300, kFirstCell, {kNamesTable})
        .tap(310, kRaceArrow)
        .tap(340, kFirstCell, {kRaceTypesTable})
        .tap(350, kOk)
        .tap(380, kContinue)
        .tap(420, kPlay)
        .autoplay(425);
    a.launch(a1, kRaceFrames, challenge.json(), kAnnSeed);
    const auto created = a1.requests(3);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(std::string((*created[0])["body"]["userName"].GetString()), "Bee");
    EXPECT_NE(std::string((*created[0])["body"]["opponentId"].GetString()), "0");  // picked, not typed
    const std::vector<std::string> expectedScenes = {
        "CMLoadingScreen", "CMLoginScreen",     "CMWelcomeScreen",        "CMRaceScreen",
        "CMPopLayer",      "CMCreateGamePopUp", "CMLevelSelectionScreen", "CMGameLayer"};
    EXPECT_EQ(a1.scenes(), expectedScenes);
    const int annTime = sentTime(a1);
    ASSERT_GT(annTime, 0) << "A's race never reached the finish";
    EXPECT_TRUE(a1.answered(5));
    EXPECT_EQ(std::string((*a1.requests(5)[0])["body"]["typeOfRace"].GetString()), "11");
    EXPECT_TRUE(a1.shows("Challenge Sent"));
    EXPECT_TRUE(a1.shows(clockText(annTime)));

    // B's lobby shows the challenge as a race to run.
    Launch b2;
    b.launch(b2, 240, Script().tap(200, kRaces).json());
    EXPECT_TRUE(b2.shows("Ann"));
    EXPECT_TRUE(b2.shows("Race"));
    EXPECT_TRUE(b2.shows(clockText(annTime)));

    // B accepts, sees the versus screen, picks a ball and races to the finish: the result for both.
    Launch b3;
    b.launch(b3, kRaceFrames,
             Script()
                 .tap(200, kRaces)
                 .tap(230, kFirstCell, {kChartTable})
                 .tap(250, kAcceptOrRematch, {kPopUpBox})
                 .tap(280, kContinue)
                 .tap(320, kPlay)
                 .autoplay(325)
                 .json(),
             kBeeSeed);
    ASSERT_EQ(b3.requests(6).size(), 1u);
    EXPECT_TRUE(b3.answered(6));
    const int beeTime = sentTime(b3);
    ASSERT_GT(beeTime, 0) << "B's race never reached the finish";
    EXPECT_TRUE(b3.answered(5));
    for (const std::string& text : {std::string("Game Completed"), std::string("Ann"), std::string("Bee"),
                                    clockText(annTime), clockText(beeTime)}) {
        EXPECT_TRUE(b3.shows(text)) << text;
    }

    // A reveals the result, with the winner's fireworks; then asks for a rematch, thinks better of
    // it (the rematch game is deleted), and deletes the finished game.
    Launch a2;
    a.launch(a2, 300, Script().tap(200, kRaces).tap(230, 1, {kChartTable, kFirstCell}).json());
    ASSERT_EQ(a2.requests(28).size(), 1u);
    EXPECT_TRUE(a2.answered(28));
    for (const std::string& text : {std::string("RESULT"), std::string("Ann"), std::string("Bee"),
                                    clockText(annTime), clockText(beeTime)}) {
        EXPECT_TRUE(a2.shows(text)) << text;
    }
    const auto annResult = a2.events("race-result");
    ASSERT_EQ(annResult.size(), 1u);

    Launch a3;
    a.launch(a3, 520,
             Script()
                 .tap(200, kRaces)
                 .tap(230, kFirstCell, {kChartTable})
                 .tap(250, kAcceptOrRematch, {kPopUpBox})
                 .tap(290, kCancel)
                 .tap(330, kFirstCell, {kChartTable})
                 .tap(350, 2, {kPopUpBox})
                 .json());
    EXPECT_EQ(a3.requests(14).size(), 1u);
    EXPECT_TRUE(a3.answered(14));
    ASSERT_EQ(a3.requests(10).size(), 2u);
    EXPECT_TRUE(a3.answered(10));
    EXPECT_EQ(a3.scenes(), (std::vector<std::string>{"CMLoadingScreen", "CMWelcomeScreen", "CMRaceScreen",
                                                     "CMPopLayer", "CMRaceScreen"}));
    EXPECT_FALSE(a3.shows("Bee"));  // the deleted game has left A's chart

    // B reveals the same result from the other side.
    Launch b4;
    b.launch(b4, 300, Script().tap(200, kRaces).tap(230, 1, {kChartTable, kFirstCell}).json());
    const auto beeResult = b4.events("race-result");
    ASSERT_EQ(beeResult.size(), 1u);

    // The two players' reports agree on both times and on who won.
    EXPECT_EQ((*annResult[0])["userTime"].GetInt(), annTime);
    EXPECT_EQ((*annResult[0])["opponentTime"].GetInt(), beeTime);
    EXPECT_EQ((*beeResult[0])["userTime"].GetInt(), (*annResult[0])["opponentTime"].GetInt());
    EXPECT_EQ((*beeResult[0])["opponentTime"].GetInt(), (*annResult[0])["userTime"].GetInt());
    // Times are whole seconds, so two races can tie: the outcome follows from the times.
    const auto outcome = [](int mine, int theirs) {
        return mine < theirs ? "won" : mine > theirs ? "lost" : "tie";
    };
    EXPECT_EQ(std::string((*annResult[0])["outcome"].GetString()), outcome(annTime, beeTime));
    EXPECT_EQ(std::string((*beeResult[0])["outcome"].GetString()), outcome(beeTime, annTime));
}

// The two other ways into a race, each to the challenge sent: a random opponent (request 4, the
// opponent fixed, only the race type chosen) and a Facebook friend (request 15 for the friends,
// request 2 for the game) between two development Facebook identities.
TEST(TwoPlayers, ARandomOpponentAndAFacebookFriend) {
    testsupport::TempDir scratch;
    ServerProcess server(scratch.file("server.sqlite"));
    ASSERT_FALSE(server.url().empty());
    Device cleo("cleo", scratch, server.url(),
                R"({"name": "Cleo", "id": "100000000000031", "token": "dev-c"})");
    Device dave("dave", scratch, server.url(),
                R"({"name": "Dave", "id": "100000000000032", "token": "dev-d"})");

    Launch c1;
    cleo.launch(c1, 240, Script().tap(200, kFacebook).json());
    ASSERT_TRUE(c1.answered(0));
    ASSERT_EQ(c1.scenes().back(), "CMWelcomeScreen");

    // Dave challenges a friend: the friend list comes from the server, typing finds Cleo.
    Launch d1;
    dave.launch(d1, kRaceFrames,
                Script()
                    .tap(200, kFacebook)
                    .tap(240, kRaces)
                    .tap(270, kRaceFriends)
                    .tap(290, kEditBox)
                    .type(292, "cle")
                    .tap(300, kFirstCell, {kNamesTable})
                    .tap(310, kRaceArrow)
                    .tap(340, kFirstCell, {kRaceTypesTable})
                    .tap(350, kOk)
                    .tap(380, kContinue)
                    .tap(410, kPlay)
                    .autoplay(415)
                    .json(),
                kAnnSeed);
    EXPECT_TRUE(d1.answered(15));
    const auto friendGame = d1.requests(2);
    ASSERT_EQ(friendGame.size(), 1u);
    EXPECT_EQ(std::string((*friendGame[0])["body"]["opponentFbId"].GetString()), "100000000000031");
    EXPECT_TRUE(d1.answered(2));
    EXPECT_EQ(d1.scenes().back(), "CMGameLayer");
    EXPECT_GT(sentTime(d1), 0);
    EXPECT_TRUE(d1.answered(5));
    EXPECT_TRUE(d1.shows("Challenge Sent"));

    // Cleo takes a random opponent (Dave is the only other player).
    Launch c2;
    cleo.launch(c2, kRaceFrames,
                Script()
                    .tap(200, kRaces)
                    .tap(230, kRandomOpponent)
                    .tap(250, kRaceArrow)
                    .tap(280, kFirstCell, {kRaceTypesTable})
                    .tap(290, kOk)
                    .tap(310, kContinue)
                    .tap(340, kPlay)
                    .autoplay(345)
                    .json(),
                kBeeSeed);
    ASSERT_EQ(c2.requests(4).size(), 1u);
    EXPECT_TRUE(c2.answered(4));
    EXPECT_EQ(c2.scenes(),
              (std::vector<std::string>{"CMLoadingScreen", "CMWelcomeScreen", "CMRaceScreen", "CMPopLayer",
                                        "CMCreateGamePopUp", "CMLevelSelectionScreen", "CMGameLayer"}));
    EXPECT_GT(sentTime(c2), 0);
    EXPECT_TRUE(c2.answered(5));
    EXPECT_TRUE(c2.shows("Challenge Sent"));
}

}  // namespace
