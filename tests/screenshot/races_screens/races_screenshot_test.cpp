// Screenshots of the race and score screens from the game binary, headless against a reference
// server seeded through its API, each checked for what it must show: the scene dump for the texts
// and frames, the picture for the colours that carry meaning.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/image.hpp"
#include "pack_art.hpp"
#include "race_seed.hpp"
#include "races/CMGameChart.h"
#include "run_process.hpp"
#include "server/server.h"

namespace {

using testsupport::SeededPlayer;

/// One node of a scene dump.
struct Dumped {
    std::string type;
    int tag = 0;
    std::string name;
    std::string text;
    std::string frame;
    // Effective visibility rather than the node's own flag: parse() ands it with the parent's, so
    // a visitor can test this one field without looking at ancestors.
    bool visible = true;
    std::vector<Dumped> children;
};

// Copies the JSON into plain strings, so the result outlives the document it came from. Type, tag
// and visible are read unconditionally and have to be in each node; name, text, frame and children
// are optional and keep their empty defaults when absent.
Dumped parse(const rapidjson::Value& v, bool parentVisible) {
    Dumped d;
    d.type = v["type"].GetString();
    d.tag = v["tag"].GetInt();
    if (v.HasMember("name")) d.name = v["name"].GetString();
    if (v.HasMember("text")) d.text = v["text"].GetString();
    if (v.HasMember("frame")) d.frame = v["frame"].GetString();
    // A child flagged visible under a hidden parent is recorded as hidden. Passing d.visible, not
    // parentVisible, into the recursion below carries that down through the whole subtree.
    d.visible = parentVisible && v["visible"].GetBool();
    if (v.HasMember("children")) {
        for (const auto& child : v["children"].GetArray()) d.children.push_back(parse(child, d.visible));
    }
    return d;
}

// Visits depth first, a parent before its children. Hidden nodes are visited too, so a visitor
// that cares about what is on screen has to test visible itself.
void walk(const Dumped& node, const std::function<void(const Dumped&)>& visit) {
    visit(node);
    for (const Dumped& child : node.children) walk(child, visit);
}

/// The visible texts of a dump.
std::vector<std::string> visibleTexts(const Dumped& root) {
    std::vector<std::string> texts;
    walk(root, [&](const Dumped& n) {
        // Nodes without a text keep the empty string from parse(), which is why empties are
        // dropped here.
        if (n.visible && !n.text.empty()) texts.push_back(n.text);
    });
    return texts;
}

// Compares whole strings, never parts: "Race Friends" does not satisfy a search for "Race", and
// "400" does not satisfy one for "4".
bool has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

int visibleFrames(const Dumped& root, const std::string& frame) {
    int count = 0;
    // The conditional binds looser than && and ==, so this adds 1 when the node is both visible
    // and showing the frame, else 0.
    walk(root, [&](const Dumped& n) { count += n.visible && n.frame == frame ? 1 : 0; });
    return count;
}

/// Pixels of the picture close to a colour (each channel within `tolerance`).
int pixelsNear(const engine::Image& image, int r, int g, int b, int tolerance = 12) {
    int count = 0;
    const auto& p = image.pixels();
    // Pixels are four bytes each, and the fourth is ignored. Testing i + 3 keeps the last read
    // inside the buffer, and an empty picture gives 0.
    for (std::size_t i = 0; i + 3 < p.size(); i += 4) {
        // The tolerance is inclusive and applies to each channel by itself: red 255, 0, 0 with
        // tolerance 40 accepts 215, 40, 40 but not 214, 0, 0.
        if (std::abs(p[i] - r) <= tolerance && std::abs(p[i + 1] - g) <= tolerance &&
            std::abs(p[i + 2] - b) <= tolerance)
            ++count;
    }
    return count;
}

/// Pixels in the left or right half of the picture's middle band (the pop-ups' box, above the
/// scenery's grass) for which `match` holds on (r, g, b).
int pixelsWhere(const engine::Image& image, bool leftHalf, const std::function<bool(int, int, int)>& match) {
    int count = 0;
    const auto& p = image.pixels();
    const int w = image.width();
    for (std::size_t i = 0; i + 3 < p.size(); i += 4) {
        // i / 4 is the pixel's index in row order; the remainder by the width gives the column and
        // the quotient the row. With a width of 100, byte 1000 is pixel 250, at x 50, y 2.
        const int x = static_cast<int>((i / 4) % static_cast<std::size_t>(w));
        const int y = static_cast<int>((i / 4) / static_cast<std::size_t>(w));
        // The band runs from 30% to 70% of the height, both ends included: rows 192 to 448 of a
        // picture 640 high. With an odd width the middle column counts as right.
        if ((x < w / 2) != leftHalf || y < 3 * image.height() / 10 || y > 7 * image.height() / 10) continue;
        count += match(p[i], p[i + 1], p[i + 2]) ? 1 : 0;
    }
    return count;
}

// Measures how far green leads the other channels, not its brightness, so white and grey fail:
// 100, 160, 100 passes, 200, 200, 200 does not.
bool greenish(int r, int g, int b) {
    return g > r + 50 && g > b + 50;
}
// The absolute limit on green keeps orange out: 255, 150, 0 leads by enough in red but fails on g
// < 80.
bool reddish(int r, int g, int b) {
    return r > g + 60 && r > b + 60 && g < 80;
}

// GoogleTest builds a new fixture for each test, so each one has its own server, database and
// players. A test seeds through seed_, calls run(), then checks root_, image_ and report_, which
// hold the results of the latest run.
class RaceScreenshots : public ::testing::Test {
protected:
    // A fatal assertion cannot be used in a constructor, so the outcome of the start is only
    // stored here and SetUp() asserts it. When the start fails, seed_ stays null, and the failed
    // SetUp() keeps the test body from running and using it.
    RaceScreenshots() {
        server_ = std::make_unique<server::Server>(
            server::ServerOptions{.database = "sqlite:" + store_.file("server.sqlite"),
                                  .threads = 4,
                                  .seed = 3,
                                  .facebook = {.trusted = true},
                                  .signups = {.perMinute = 0},
                                  .acceptUnverified = true});
        std::string why;
        started_ = server_->start(&why);
        startError_ = why;
        if (started_) seed_ = std::make_unique<testsupport::RaceSeed>(server_->port());
    }
    void SetUp() override { ASSERT_TRUE(started_) << startError_; }

    /// Runs the game on `scene` as `player` (a guest logged in on this device) for `frames` frames with
    /// the scripted input; captures the last frame as a picture and a dump.
    void run(const std::string& scene, const SeededPlayer& player, int frames,
             const std::string& input = "[]") {
        const std::string inputPath = out_.file("input.json");
        {
            // The inner scope closes the stream, so the script is flushed to disk before the game
            // is launched to read it. The temporary stream for host.json below is closed at the
            // end of its own statement.
            std::ofstream file(inputPath);
            file << input;
        }
        std::ofstream(out_.file("host.json")) << R"({"network": true})";
        // The same number sets the length of the run and the frame of both captures, so the
        // picture and the dump show the same moment.
        const std::string last = std::to_string(frames);
        // Seed and clock are fixed so that runs are repeatable. The data directory takes the scene
        // name up to the colon, "create-race:1" giving "data-create-race", and the whole name when
        // there is none; two runs of one scene within a test therefore share it.
        const std::vector<std::string> args = {"--headless",
                                               "--frames",
                                               last,
                                               "--seed",
                                               "4",
                                               "--now",
                                               "1700000000",
                                               "--server",
                                               server_->url(),
                                               "--data-dir",
                                               out_.file("data-" + scene.substr(0, scene.find(':'))),
                                               "--scene",
                                               scene,
                                               "--host",
                                               out_.file("host.json"),
                                               "--input",
                                               inputPath,
                                               "--pref",
                                               "KEY_LOGIN=bool:true",
                                               "--pref",
                                               "KEY_USER_ID=int:" + std::to_string(player.id),
                                               "--pref",
                                               "KEY_LOGIN_TYPE=int:1",
                                               "--pref",
                                               "KEY_FIRSTNAME=string:" + player.name,
                                               "--pref",
                                               "logintoken=string:" + player.token,
                                               "--screenshot",
                                               last + ":" + out_.file("shot.png"),
                                               "--dump",
                                               last + ":" + out_.file("dump.json"),
                                               "--report",
                                               out_.file("report.json")};
        const auto result = testsupport::runProcess(TUMBLIX_APP, args, out_.path());
        // Checked before any output file is read, so a game that fails is reported with its own
        // error output rather than as a missing dump. ASSERT macros return from the enclosing
        // function, so run() has to stay void.
        ASSERT_EQ(result.exitCode, 0) << result.err;
        rapidjson::Document dump;
        dump.Parse(testsupport::readFile(out_.file("dump.json")).c_str());
        ASSERT_TRUE(dump.IsObject());
        // The root has no parent, so it starts from visible.
        root_ = parse(dump, true);
        auto image = engine::Image::load(out_.file("shot.png"));
        ASSERT_TRUE(image.has_value());
        image_ = std::move(*image);
        report_.Parse(testsupport::readFile(out_.file("report.json")).c_str());
        ASSERT_TRUE(report_.IsObject());
    }

    // The scene the game reports, which is not the name given to run(): "race-lobby" comes back as
    // "CMRaceScreen". Needs a completed run, since report_ has to be an object before it can be
    // indexed.
    std::string scene() const { return report_["scene"].IsString() ? report_["scene"].GetString() : ""; }

    // Declared before server_ on purpose: members are destroyed in reverse order, so the server is
    // gone before the directory holding its database.
    testsupport::TempDir store_;
    testsupport::TempDir out_;
    void TearDown() override {
        // With RACES_SHOTS naming an existing directory, the picture is kept there under the
        // test's name. Each run() writes the same shot.png, so a test with two runs keeps the
        // second.
        if (const char* keep = std::getenv("RACES_SHOTS")) {
            std::filesystem::copy_file(out_.file("shot.png"),
                                       std::string(keep) + "/" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                           ".png",
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    std::unique_ptr<server::Server> server_;
    std::unique_ptr<testsupport::RaceSeed> seed_;
    bool started_ = false;
    std::string startError_;
    Dumped root_;
    engine::Image image_;
    rapidjson::Document report_;
};

TEST_F(RaceScreenshots, TheLobbyWithAGameInEveryStage) {
    const SeededPlayer me = seed_->guest("Me");
    const SeededPlayer rita = seed_->guest("Rita"), paul = seed_->guest("Paul"),
                       wendy = seed_->guest("Wendy"), lars = seed_->guest("Lars");
    // Four games, each at a different stage: raced by Rita alone, raced by me alone, and two raced
    // by both sides. Times are in seconds and the lower one wins, so 3725 beats 3800 and 90 loses
    // to 80.
    const int mine = seed_->createGame(rita, me);
    seed_->race(mine, rita, 70, 13);
    seed_->race(seed_->createGame(me, paul), me, 65);
    const int won = seed_->createGame(me, wendy);
    seed_->race(won, me, 3725);
    seed_->race(won, wendy, 3800);
    const int lost = seed_->createGame(me, lars);
    seed_->race(lost, me, 90);
    seed_->race(lost, lars, 80);
    // Marks just the lost game as seen; the won one stays unseen, so the two finished games reach
    // the chart in different states.
    seed_->markSeen(lost, me);
    run("race-lobby", me, 30);
    ASSERT_EQ(scene(), "CMRaceScreen");
    const auto texts = visibleTexts(root_);
    for (const char* text : {"Game Chart", "Search For Opponent", "Random Opponent", "Rita", "Paul", "Wendy",
                             "Lars", "Pending", "Loss", "Race", "Result", "01 : 30", "Long"}) {
        EXPECT_TRUE(has(texts, text)) << text;
    }
    EXPECT_FALSE(has(texts, "Race Friends"));  // a guest
    // One cell for each of the four games seeded above.
    EXPECT_EQ(visibleFrames(root_, "GameChartCellBase.png"), 4);
    EXPECT_GE(visibleFrames(root_, "DResult_0.png") + visibleFrames(root_, "DResult_1.png"), 2);
    // The loss is written in red on screen; the cells show their art tinted with the chart's
    // cell colour (so a recolour of the art moves the expected colour along).
    EXPECT_GT(pixelsNear(image_, 255, 0, 0, 40), 20);
    const auto cellArt = testsupport::packFrame("iPhone5/GameChart/gameChart.plist", "GameChartCellBase.png");
    ASSERT_TRUE(cellArt);
    const testsupport::Rgb art = testsupport::dominantColour(*cellArt);
    const engine::Color3B tint{180, 142, 113};
    // Tinting multiplies channel by channel: an art value of 200 under the tint's 180 gives 200 *
    // 180 / 255 = 141. The tint is written out here, so a change to the chart's cell colour has to
    // be repeated in this test.
    EXPECT_GT(pixelsNear(image_, art.r * tint.r / 255, art.g * tint.g / 255, art.b * tint.b / 255, 30), 5000);
}

TEST_F(RaceScreenshots, TheResultPopUpOfAWonRace) {
    const SeededPlayer me = seed_->guest("Me");
    const SeededPlayer wendy = seed_->guest("Wendy");
    const int won = seed_->createGame(me, wendy);
    seed_->race(won, me, 61);
    seed_->race(won, wendy, 75);
    // The game's reveal button is the topmost node tagged 1 inside the first cell (tag 0).
    run("race-lobby", me, 160, R"([{"frame": 20, "type": "tap", "tag": 1, "under": [1109, 0]}])");
    const auto texts = visibleTexts(root_);
    // The seeded 61 and 75 seconds appear as minutes and seconds, 01 : 01 and 01 : 15.
    for (const char* text : {"RESULT", "Me", "Wendy", "01 : 01", "01 : 15"})
        EXPECT_TRUE(has(texts, text)) << text;
    int fireworks = 0;
    walk(root_, [&](const Dumped& n) { fireworks += n.type == "ParticleSystem" && n.visible ? 1 : 0; });
    EXPECT_GE(fireworks, 3);
    // The winner's picture frame (left, the player's) is tinted green, the loser's red.
    EXPECT_GT(pixelsWhere(image_, true, greenish), 100);
    EXPECT_GT(pixelsWhere(image_, false, reddish), 100);
    // Stray green pixels are allowed, but fewer than the winner's side must show, so a green frame
    // on both sides fails.
    EXPECT_LT(pixelsWhere(image_, false, greenish), 100);
}

TEST_F(RaceScreenshots, TheCreateRaceScreenWithTheListOpenAndTheVersusScreen) {
    const SeededPlayer me = seed_->guest("Me");
    seed_->guest("Bobby");
    seed_->guest("Bonnie");
    seed_->guest("Carl");
    run("create-race:1", me, 60,
        R"([{"frame": 10, "type": "tap", "tag": 6176}, {"frame": 12, "type": "text", "text": "bo"},
            {"frame": 20, "type": "tap", "tag": 6175}])");
    auto texts = visibleTexts(root_);
    for (const char* text :
         {"Bobby", "Bonnie", "Short", "Medium", "Long", "Search Username", "Race Type", "OK", "Cancel"}) {
        EXPECT_TRUE(has(texts, text)) << text;
    }
    // Carl is seeded but does not match the typed "bo", so his absence shows that the list is
    // filtered. Bobby and Bonnie match despite the capital letter.
    EXPECT_FALSE(has(texts, "Carl"));
    EXPECT_GT(pixelsNear(image_, 255, 255, 255, 10), 100);

    // Typing "bob" rules Bonnie out as well, which makes the entry tagged 0 under 6182 Bobby. The
    // later taps depend on the earlier ones, so their frame order matters.
    run("create-race:1", me, 90,
        R"([{"frame": 10, "type": "tap", "tag": 6176}, {"frame": 12, "type": "text", "text": "bob"},
            {"frame": 20, "type": "tap", "tag": 0, "under": [6182]},
            {"frame": 25, "type": "tap", "tag": 6175}, {"frame": 50, "type": "tap", "tag": 0, "under": [6183]},
            {"frame": 70, "type": "tap", "tag": 6172}])");
    ASSERT_EQ(scene(), "CMCreateGamePopUp");
    // run() has replaced root_, so the texts have to be collected again.
    texts = visibleTexts(root_);
    for (const char* text : {"VS", "Me", "Bobby", "Continue"}) EXPECT_TRUE(has(texts, text)) << text;
    EXPECT_EQ(visibleFrames(root_, "BlankUser.png"), 2);
}

TEST_F(RaceScreenshots, TheScoresBoard) {
    const SeededPlayer me = seed_->guest("Me");
    // Scores go from 100 to 800, so Player8 leads, and my 50 comes last of nine. No seeded score
    // reads "4", so that text below stands for a rank.
    for (int i = 1; i <= 8; ++i) seed_->bestScore(seed_->guest("Player" + std::to_string(i)), 100 * i);
    seed_->bestScore(me, 50);
    run("scores", me, 30);
    ASSERT_EQ(scene(), "CMScore");
    const auto texts = visibleTexts(root_);
    for (const char* text : {"Overall", "Friends", "#Rank", "Player", "Score", "Player8", "800", "4", "Me"}) {
        EXPECT_TRUE(has(texts, text)) << text;
    }
    for (const char* medal : {"GoldMedal.png", "SilverMedal.png", "BronzeMedal.png"}) {
        EXPECT_GE(visibleFrames(root_, medal), 1) << medal;
    }
    EXPECT_GE(visibleFrames(root_, "DE.png"), 3);
}

}  // namespace
