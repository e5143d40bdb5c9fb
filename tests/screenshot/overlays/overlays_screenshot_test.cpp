// What the in-game overlays show on screen, from headless screenshots of real runs: the HUD's bar
// filled as far as the health goes, the pause menu over the darkened run, the game over with its
// buttons under the box, and the "Ball Unlocked" pop-up with the ball just won.

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/services/image.hpp"
#include "game_run.hpp"
#include "pack_art.hpp"

namespace game_run {
namespace {

using testsupport::eventsOf;
using testsupport::findNode;
using testsupport::firstFrameOf;

using testsupport::colourDistance;
using testsupport::Rgb;
using Match = std::function<bool(Rgb)>;

// The overlays' colours are taken from the pack's art: a pixel belongs to a piece of art when it
// lies this close to the colour that covers most of the art's frame (or its middle row, or its
// middle pixel), so a recolour of the art is no fault.
constexpr int kSameArt = 40;
const std::string kCommonSheet = "iPhoneHD/CommonGraphics/commonGraphics.plist";
const std::string kGamePlaySheet = "iPhoneHD/GamePlay/gamePlaySpritesheet.plist";

engine::Image artFrame(const std::string& sheet, const std::string& frame) {
    auto image = testsupport::packFrame(sheet, frame);
    EXPECT_TRUE(image) << frame << " in " << sheet;
    return image ? *image : engine::Image();
}
Match near(Rgb colour) {
    return [colour](Rgb c) { return colourDistance(c, colour) <= kSameArt; };
}
Match ofArt(const std::string& sheet, const std::string& frame) {
    return near(testsupport::dominantColour(artFrame(sheet, frame)));
}
/// The colour along the middle row of a frame: a bar's fill is measured along its middle.
Match ofArtsMiddleRow(const std::string& sheet, const std::string& frame) {
    const engine::Image art = artFrame(sheet, frame);
    if (art.empty()) return near({});
    const auto row = art.pixels().begin() + static_cast<std::ptrdiff_t>(art.height() / 2) * art.width() * 4;
    return near(testsupport::dominantColour(engine::Image(art.width(), 1, {row, row + art.width() * 4})));
}

class Screen {
public:
    explicit Screen(const std::string& path) : image_(engine::Image::load(path)) {}
    bool loaded() const { return image_.has_value(); }
    /// The pixel at screen point (x, y), origin top-left.
    Rgb at(int x, int y) const { return testsupport::pixelAt(*image_, x, y); }
    /// Pixels of the rectangle [x0, x1) × [y0, y1), cut to the screen, that `match`.
    int count(int x0, int y0, int x1, int y1, const Match& match) const {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, image_->height()); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, image_->width()); ++x)
                n += match(at(x, y)) ? 1 : 0;
        }
        return n;
    }
    /// How many colour groups (channels in steps of 32) cover at least `least` pixels each of the
    /// rectangle [x0, x1) × [y0, y1).
    int colourGroups(int x0, int y0, int x1, int y1, int least) const {
        std::map<int, int> groups;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Rgb c = at(x, y);
                ++groups[(c.r / 32) * 64 + (c.g / 32) * 8 + c.b / 32];
            }
        }
        return static_cast<int>(std::count_if(groups.begin(), groups.end(),
                                              [least](const auto& group) { return group.second >= least; }));
    }
    /// The longest run of pixels that `match` on row y: its first x and its length.
    std::pair<int, int> longestRun(int y, const Match& match) const {
        std::pair<int, int> best{0, 0};
        int run = 0;
        for (int x = 0; x < image_->width(); ++x) {
            run = match(at(x, y)) ? run + 1 : 0;
            if (run > best.second) best = {x - run + 1, run};
        }
        return best;
    }

private:
    std::optional<engine::Image> image_;
};

// A node's position in a dump as screen pixels (the overlays sit at the origin; y turned down).
std::pair<int, int> onScreen(const engine::Value& node) {
    const auto& position = node["position"].items();
    return {static_cast<int>(position[0].asReal()), 640 - static_cast<int>(position[1].asReal())};
}

class OverlayScreens : public RunTest {
protected:
    std::vector<std::string> capture(std::vector<std::string> args, int frame) const {
        args.insert(args.end(), {"--screenshot", std::to_string(frame) + ":" + shot(frame)});
        const auto dump = dumpFlag(frame);
        args.insert(args.end(), dump.begin(), dump.end());
        return args;
    }
    std::string shot(int frame) const { return dir.file("shot" + std::to_string(frame) + ".png"); }
};

TEST_F(OverlayScreens, TheHudBarIsFilledAsFarAsTheHealthGoes) {
    // Strokes drawn once the ball rolls on the first ramp: 0.8 screen widths of ink is 10 % of the bar.
    const struct {
        const char* name;
        int moves;  // segments of 909 points (0.8 of the 1136-point width)
        bool zigzag;
        double health;
    } cases[] = {
        {"no stroke: a full bar", 0, false, 100.0},
        {"0.8 widths drawn: 90 %", 10, false, 90.0},
        {"a zigzag drawn: the bar as low as the report's health", 4, true, -1},
    };
    // The fill's run along the bar's middle row, per case; at 100 % the thunder icon hides its end.
    std::vector<std::pair<int, int>> runs;
    std::vector<double> healths;
    const Match isBarFill = ofArtsMiddleRow(kCommonSheet, "progressBar2.png");
    const Match isScoreBox = ofArt(kGamePlaySheet, "ScoreBox.png");
    const engine::Image pauseArt = artFrame(kGamePlaySheet, "pauseIcon.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dataDir());
        std::string events = kTapToBegin;
        if (c.moves > 0) events += "," + strokeAt(60, 100, 80, c.zigzag ? 909 : 91, c.moves, c.zigzag);
        const int frame = 60 + c.moves + 14;
        const auto result = tumblix(
            capture({"--scene", "game:1", "--input", script(events), "--host", host("true")}, frame), frame);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const double health = report()["game"]["health"].asReal();
        if (c.health > 0) {
            EXPECT_NEAR(health, c.health, 0.1);
        }

        const engine::Value dump = dumpAt(frame);
        const engine::Value* bar =
            findNode(dump, [](const engine::Value& n) { return n["tag"].asInt() == 100000; });
        const engine::Value* pause =
            findNode(dump, [](const engine::Value& n) { return n["tag"].asInt() == 2; });
        const engine::Value* box =
            findNode(dump, [](const engine::Value& n) { return n["tag"].asInt() == 4; });
        ASSERT_TRUE(bar && pause && box);
        const Screen screen(shot(frame));
        ASSERT_TRUE(screen.loaded());

        runs.push_back(screen.longestRun(onScreen(*bar).second, isBarFill));
        healths.push_back(health);
        // The pause button (the middle of its art) and the score box at the top left.
        const auto [pauseX, pauseY] = onScreen(*pause);
        const Rgb pauseMiddle = testsupport::pixelAt(pauseArt, pauseArt.width() / 2, pauseArt.height() / 2);
        EXPECT_GT(
            screen.count(pauseX - 10, pauseY - 10, pauseX + 10, pauseY + 10,
                         [pauseMiddle](Rgb pixel) { return colourDistance(pixel, pauseMiddle) <= kSameArt; }),
            60);
        const auto [boxX, boxY] = onScreen(*box);
        EXPECT_GT(screen.count(boxX + 10, boxY - 10, boxX + 40, boxY + 10, isScoreBox), 150);
    }
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_GT(runs[0].second, 200) << "the full bar shows its fill";
    for (std::size_t i = 1; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].first, runs[0].first) << "the bar empties from the right";
        EXPECT_LT(runs[i].second, runs[0].second);
    }
    // Between the two partial bars the fill shrinks in proportion to the health.
    EXPECT_NEAR(static_cast<double>(runs[2].second) / runs[1].second, healths[2] / healths[1], 0.01)
        << runs[2].second << " and " << runs[1].second << " pixels";
    EXPECT_LT(healths[2], healths[1]);
}

TEST_F(OverlayScreens, ThePauseMenuDarkensTheRunAndShowsItsTwoButtons) {
    auto args = capture({"--scene", "game:1", "--input", script(std::string(kTapToBegin) + "," + pauseAt(15)),
                         "--host", host("true")},
                        40);
    args.insert(args.end(), {"--screenshot", "14:" + shot(14)});
    const auto result = tumblix(args, 40);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Screen before(shot(14));
    const Screen paused(shot(40));
    ASSERT_TRUE(before.loaded() && paused.loaded());

    // Beside the box the run shows through a black veil of alpha 150: about 41 % of its brightness.
    for (const auto& [x, y] : {std::pair{80, 560}, std::pair{1050, 300}}) {
        const double ratio = static_cast<double>(paused.at(x, y).brightness()) / before.at(x, y).brightness();
        EXPECT_NEAR(ratio, 105.0 / 255.0, 0.06) << x << "," << y;
    }
    // The box in the middle, brighter than the veiled run; its buttons left and right in its lower part.
    EXPECT_GT(paused.at(568, 300).brightness(), 600);
    const Match isButton = ofArt(kCommonSheet, "GameOverButton.png");
    EXPECT_GT(paused.count(330, 380, 560, 470, isButton), 2000) << "Continue";
    EXPECT_GT(paused.count(610, 380, 840, 470, isButton), 2000) << "Quit";
}

TEST_F(OverlayScreens, TheGameOverShowsItsBoxWithPlayAgainAndDoneBelowIt) {
    preparePlayers();
    const auto result = tumblix(
        capture(withAnn({"--scene", "game:1", "--input", script(kTapToBegin), "--host", host("true")}), 600),
        600);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Screen screen(shot(600));
    ASSERT_TRUE(screen.loaded());

    const Match isBox = ofArt(kCommonSheet, "GameOverBase.png");
    const Match isButton = ofArtsMiddleRow(kCommonSheet, "GameOverButtonSolid.png");
    EXPECT_GT(screen.count(300, 220, 420, 300, isBox), 8000) << "the box";
    EXPECT_GT(screen.count(340, 480, 560, 560, isButton), 2000) << "Play Again";
    EXPECT_GT(screen.count(580, 480, 800, 560, isButton), 2000) << "Done";
    EXPECT_EQ(screen.count(340, 560, 800, 640, isButton), 0) << "no button below the buttons";
}

TEST_F(OverlayScreens, TheBallUnlockedPopUpShowsTheBallJustWon) {
    seed = 2;  // a seed whose run leads to the situation below
    // Ball 4's autoplayed runs reach level 2 with ball 2 locked; the first of them to end shows the
    // pop-up with the ball its level unlocked, which stays until the player presses OK.
    preparePlayers();
    // Built again for each fresh store: Ann's login token is the store's.
    const auto argsOfAnn = [this] {
        return withAnn({"--scene", "game:4", "--autoplay", "--host", host("true"), "--pref",
                        "keyForLevelUnlock_" + std::to_string(ann) + "_2=bool:false"});
    };
    ASSERT_EQ(tumblix(argsOfAnn(), 15000).exitCode, 0);
    const engine::Value run = report();
    const long long levelUp = firstFrameOf(run, "level");
    ASSERT_GT(levelUp, 0);
    const long long died = testsupport::firstFrameAfter(run, levelUp, "death");
    ASSERT_GT(died, 0);
    // The run may pass level 3 before it ends; the pop-up then shows the ball of that level.
    const long long gameOver = testsupport::firstFrameAfter(run, died, "host-out", "showBannerAd");
    ASSERT_GT(gameOver, died);

    std::filesystem::remove_all(dataDir());
    preparePlayers();
    const int frame = static_cast<int>(gameOver) - 1;
    ASSERT_EQ(tumblix(capture(argsOfAnn(), frame), frame).exitCode, 0);
    const Screen screen(shot(frame));
    ASSERT_TRUE(screen.loaded());

    const Match isBox = ofArt(kCommonSheet, "GameOverBase.png");
    const Match isButton = ofArtsMiddleRow(kCommonSheet, "GameOverButtonSolid.png");
    EXPECT_GT(screen.count(300, 220, 420, 300, isBox), 8000) << "the box";
    // The unlocked ball at the box's centre: panels of several colours, where the box alone would
    // show one.
    EXPECT_GE(screen.colourGroups(528, 280, 608, 360, 150), 3);
    EXPECT_GE(screen.colourGroups(300, 220, 380, 300, 150), 1);
    EXPECT_LE(screen.colourGroups(300, 220, 380, 300, 150), 2) << "the plain box";
    // One OK button under the ball, in the middle only.
    EXPECT_GT(screen.count(500, 400, 636, 480, isButton), 2000) << "OK";
    EXPECT_EQ(screen.count(300, 400, 470, 480, isButton), 0);
    EXPECT_EQ(screen.count(666, 400, 836, 480, isButton), 0);
}

}  // namespace
}  // namespace game_run
