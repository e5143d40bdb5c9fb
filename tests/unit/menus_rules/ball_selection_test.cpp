// The ball selection screen: the strict selection window, grey balls and lock overlays, Play on a
// locked ball, a second Play press during loading, and a level texture that never loads.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/core/ref.hpp"
#include "engine/graphics/progress_timer.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/texture_cache.hpp"
#include "engine/services/files.hpp"
#include "engine/ui/label.hpp"
#include "menu_world.hpp"
#include "menus/CMLevelSelectionScreen.h"
#include "shell/CMUtility.h"

namespace {

using menus_test::findTagged;
using Screen = CMLevelSelectionScreen;

class BallSelection : public menus_test::MenuWorld {
protected:
    /// Only balls 1..count unlocked for the current user (0: none).
    void unlockOnly(int count) {
        for (int ball = 1; ball <= 10; ++ball) {
            context.prefs->setBool("keyForLevelUnlock_0_" + std::to_string(ball), ball <= count);
        }
    }
    /// Scrolls the carousel until `ball` is the selection.
    void select(Screen* balls, int ball) {
        engine::TableView* carousel = balls->carousel();
        for (int step = 0; step < 2000 && balls->selectedBall() != ball; ++step) {
            carousel->setContentOffset(carousel->getContentOffset() - engine::Vec2{2, 0});
            context.runFrames(1);
        }
        ASSERT_EQ(balls->selectedBall(), ball);
    }
    Screen* open(int mode = 1) {
        showScene(Screen::createScene(mode));
        context.runFrames(2);  // the selection check has run
        return screen<Screen>();
    }
    /// Frames until the texture cache has answered every request (the worker decodes in real time;
    /// the wait is bounded).
    void waitForLoads() {
        auto& cache = engine::TextureCache::current();
        for (int turn = 0; turn < 4000 && cache.pendingAsyncCount() > 0; ++turn) {
            context.runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        context.runFrames(2);
    }
};

TEST(BallSelectionWindow, BothBoundsAreStrict) {
    struct Case {
        float fraction;
        bool pad;
        bool selected;
    };
    const Case cases[] = {
        {0.413f, false, false}, {0.4131f, false, true}, {0.5f, false, true},   {0.5689f, false, true},
        {0.569f, false, false}, {0.392f, true, false},  {0.3921f, true, true}, {0.6199f, true, true},
        {0.62f, true, false},   {0.45f, true, true},    {0.0f, false, false},  {1.0f, true, false},
    };
    for (float width : {960.0f, 1024.0f, 1136.0f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << width << " x " << c.fraction << (c.pad ? " tablet" : " phone"));
            EXPECT_EQ(Screen::isInSelectionWindow(c.fraction * width, width, c.pad), c.selected);
        }
    }
}

TEST_F(BallSelection, LockedBallsAreGreyAndOnlyBallsThreeToTenCarryTheLock) {
    unlockOnly(1);
    Screen* balls = open();
    ASSERT_NE(balls, nullptr);
    for (int ball = 1; ball <= 10; ++ball) {
        SCOPED_TRACE(ball);
        engine::Sprite* entry = balls->entry(ball);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->getSpriteFrameName(), ball == 1 ? "Ball1.png" : "Grey.png");
        EXPECT_EQ(entry->getChildByTag(Screen::kLockTag) != nullptr, ball >= 3);
        EXPECT_EQ(balls->largeBall(ball)->getChildByTag(Screen::kLockTag) != nullptr, ball >= 2);
    }
    EXPECT_EQ(balls->selectedBall(), 1);
    EXPECT_TRUE(balls->largeBall(1)->isVisible());
}

TEST_F(BallSelection, PlayOnALockedBallDoesNothing) {
    unlockOnly(0);
    Screen* balls = open();
    press(balls, Screen::kPlayTag);
    EXPECT_FALSE(balls->started());
    EXPECT_EQ(findTagged(balls, Screen::kLoadingBaseTag), nullptr);
    EXPECT_EQ(engine::TextureCache::current().pendingAsyncCount(), 0u);
    EXPECT_EQ(soundsPlayed("Button03.ogg"), 1);
    context.runFrames(5);
    EXPECT_EQ(onStage(), "CMLevelSelectionScreen");
}

TEST_F(BallSelection, ASecondPlayPressDuringLoadingIsIgnored) {
    unlockOnly(2);
    // Held past the move to the run, which releases the screen, so its count can be read then.
    const engine::RefPtr<Screen> balls(open());
    press(balls.get(), Screen::kPlayTag);
    press(balls.get(), Screen::kPlayTag);
    EXPECT_TRUE(balls->started());
    EXPECT_EQ(engine::TextureCache::current().pendingAsyncCount(),
              static_cast<std::size_t>(Screen::kPreloadCount));
    EXPECT_EQ(soundsPlayed("Button03.ogg"), 1) << "the ignored press makes no sound either";
    EXPECT_EQ(CMUtility::getCurrentBallUsed(), 1);
    waitForLoads();
    EXPECT_EQ(balls->loadedTextures(), Screen::kPreloadCount);
    EXPECT_EQ(onStage(), "CMGameLayer");
}

TEST_F(BallSelection, ATextureThatNeverLoadsStopsTheBarShortAndNoRunStarts) {
    // The pack without one sky: every other file is the real one.
    const std::filesystem::path pack = context.dir / "pack";
    const std::filesystem::path real = TUMBLIX_ASSET_DIR;
    for (const auto& file : std::filesystem::recursive_directory_iterator(real)) {
        const std::filesystem::path copy = pack / std::filesystem::relative(file.path(), real);
        if (file.is_directory()) {
            std::filesystem::create_directories(copy);
        } else if (file.path().filename() != "sky_3.jpeg") {
            std::filesystem::create_directories(copy.parent_path());
            std::filesystem::create_symlink(file.path(), copy);
        }
    }
    context.files->setResourceRoot(pack.string());
    CMUtility::setSearchPathForiOS();
    engine::TextureCache::current().removeAllTextures();

    unlockOnly(2);
    // Held past the move to the run, which releases the screen, so its count can be read then.
    const engine::RefPtr<Screen> balls(open());
    press(balls.get(), Screen::kPlayTag);
    waitForLoads();
    EXPECT_EQ(balls->loadedTextures(), Screen::kPreloadCount - 1);
    auto* bar = dynamic_cast<engine::ProgressTimer*>(findTagged(balls, Screen::kLoadingBarTag));
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 96.0f);
    EXPECT_EQ(onStage(), "CMLevelSelectionScreen");
    // Strict mode reports the missing file by name.
    EXPECT_GE(engine::strictProblemCount(), 1);
    EXPECT_NE(engine::lastStrictProblem().find("sky_3.jpeg"), std::string::npos)
        << engine::lastStrictProblem();
    engine::resetStrictProblems();
}

TEST_F(BallSelection, TheTwentyFiveLevelTexturesAreTheGroundsSkiesAndFirstFiveSpikes) {
    const auto names = Screen::preloadTextureNames();
    ASSERT_EQ(names.size(), 25u);
    EXPECT_EQ(names.front(), "gameBackground_1.jpeg");
    EXPECT_EQ(std::count(names.begin(), names.end(), "sky_10.jpeg"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "spikes_5.png"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "spikes_6.png"), 0);
}

TEST_F(BallSelection, ALockedBallShowsItsUnlockScoreInModeOneOnly) {
    // Scroll the carousel until ball 3 (locked, after the unlocked ball 2) is the selection.
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        unlockOnly(2);
        Screen* balls = open(mode);
        engine::TableView* carousel = balls->carousel();
        for (int step = 0; step < 400 && balls->selectedBall() != 3; ++step) {
            carousel->setContentOffset(carousel->getContentOffset() - engine::Vec2{2, 0});
            context.runFrames(1);
        }
        ASSERT_EQ(balls->selectedBall(), 3);
        auto* requirement = dynamic_cast<engine::Label*>(findTagged(balls, Screen::kRequirementTag));
        EXPECT_EQ(requirement != nullptr, mode == 1);
        if (requirement != nullptr) {
            EXPECT_EQ(requirement->getString(), "Score : " + std::to_string(Screen::unlockScoreFor(3)));
        }
        EXPECT_GT(Screen::unlockScoreFor(3), Screen::unlockScoreFor(2));
        engine::MenuItem* play = item(balls, Screen::kPlayTag);
        ASSERT_NE(play, nullptr);
        EXPECT_EQ(play->isVisible(), mode == 1);
    }
}

// The unlock table of this device: ball n unlocks at 100 n + 7.
void writeUnlockTable() {
    std::string plist =
        R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>LevelsDict</key><dict>)";
    for (int level = 1; level <= 11; ++level) {
        plist += "<key>level_" + std::to_string(level) + "</key><integer>" + std::to_string(100 * level + 7) +
                 "</integer>";
    }
    plist += "</dict></dict></plist>";
    auto& files = engine::Services::current().get<engine::Files>();
    files.writeText(files.writableDir() + "BallUnlockData.plist", plist);
}

// Only the first locked ball names its score; ball 9 first caps the games won at 7 and shows its
// score in green once the best score is past 749.
TEST_F(BallSelection, TheFirstLockedBallShowsItsUnlockScore) {
    writeUnlockTable();
    const struct {
        const char* what;
        int unlocked, ball, gamesWon, best;
        const char* shown;  // "" for no requirement
        int gamesWonAfter;
        engine::Color3B colour;
    } cases[] = {
        {"the first locked ball", 2, 3, 3, 0, "Score : 307", 3, engine::Color3B::WHITE},
        {"a ball two past the last unlocked", 2, 4, 3, 0, "", 3, engine::Color3B::WHITE},
        {"an unlocked ball", 4, 3, 3, 0, "", 3, engine::Color3B::WHITE},
        {"ball 9, eight games won, best 749", 8, 9, 8, 749, "Score : 907", 7, engine::Color3B::WHITE},
        {"ball 9, seven games won, best 750", 8, 9, 7, 750, "Score : 907", 7, engine::Color3B{34, 144, 50}},
        {"ball 9, six games won", 8, 9, 6, 0, "Score : 907", 6, engine::Color3B::WHITE},
        {"ball 8 keeps the games won", 7, 8, 9, 900, "Score : 807", 9, engine::Color3B::WHITE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unlockOnly(c.unlocked);
        CMUtility::setGameWon(c.gamesWon);
        CMUtility::setHighScoreScore(c.best, 0);
        Screen* balls = open(1);
        ASSERT_NE(balls, nullptr);
        select(balls, c.ball);
        // Carousel cells carry tags too (cell 10 shares the requirement's): look for the label.
        auto* requirement = dynamic_cast<engine::Label*>(findTagged(
            balls, Screen::kRequirementTag, [](engine::Node* n) { return dynamic_cast<engine::Label*>(n); }));
        EXPECT_EQ(requirement != nullptr ? requirement->getString() : "", c.shown);
        if (requirement != nullptr) {
            EXPECT_EQ(requirement->getColor(), c.colour);
        }
        EXPECT_EQ(CMUtility::getGameWon(), c.gamesWonAfter);
    }
}

}  // namespace
