// The numeric rules of the game, number formatting and the layout chosen from the frame's shape.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/services/files.hpp"
#include "shell/CMUtility.h"
#include "shell/User.h"
#include "shell_context.hpp"

namespace {

// Only the first group may be shorter than three digits. 1005 splits into 1 and 005, so the zeros
// inside a later group have to be kept: "1,005", not "1,5". Numbers under 1000 get no comma, and
// -42 keeps its sign.
TEST(SetStringFormat, GroupsThousandsWithCommas) {
    const std::pair<long long, const char*> cases[] = {{0, "0"},
                                                       {7, "7"},
                                                       {999, "999"},
                                                       {1000, "1,000"},
                                                       {1005, "1,005"},
                                                       {1050, "1,050"},
                                                       {100100, "100,100"},
                                                       {1234567, "1,234,567"},
                                                       {1000050, "1,000,050"},
                                                       {-42, "-42"}};
    for (const auto& [number, text] : cases) EXPECT_EQ(CMUtility::setStringFormat(number), text) << number;
}

// The expected lengths factor into a base set by the high score and a multiplier set by the type.
// The base is 60, 66, 72, 78 or 87 for scores from 0, 100, 300, 600 and 1000. Types 11, 12 and 13
// multiply it by 2, 4 and 6, and the other types tried here use it as it is. For example, 600 with
// type 13 gives 78 * 6 = 468.
TEST(RaceRules, CourseLengthFollowsHighScoreAndRaceType) {
    struct Case {
        int highScore;
        int type;
        int length;
    };
    // Scores sit on both sides of each band edge: 299 still uses base 66 (66 * 6 = 396), while 300
    // already uses 72 (72 * 2 = 144). Types 14, 10 and 0 cover the plain base without a
    // multiplier.
    const Case cases[] = {{0, 11, 120},   {99, 12, 240},  {100, 11, 132}, {299, 13, 396},  {300, 11, 144},
                          {599, 12, 288}, {600, 13, 468}, {999, 11, 156}, {1000, 11, 174}, {5000, 13, 522},
                          {0, 14, 60},    {1000, 10, 87}, {300, 0, 72}};
    for (const Case& c : cases) {
        EXPECT_EQ(CMUtility::raceCourseLength(c.highScore, c.type), c.length) << c.highScore << " " << c.type;
    }
}

TEST(RaceRules, NamesWinStatusAndOutcome) {
    EXPECT_EQ(CMUtility::getNameOfRaceType(11), "Short");
    EXPECT_EQ(CMUtility::getNameOfRaceType(12), "Medium");
    EXPECT_EQ(CMUtility::getNameOfRaceType(13), "Long");
    // A type without a name of its own falls back to "Short" instead of an empty string.
    EXPECT_EQ(CMUtility::getNameOfRaceType(99), "Short");
    // The smaller time wins. The codes here are 1 for a win, 0 for a loss and 2 for a tie, which
    // differ from those of raceOutcome below, where 2 is a loss and 0 a tie. The two results can't
    // be swapped for each other.
    EXPECT_EQ(CMUtility::getWinStatusForUser(20, 30), 1);
    EXPECT_EQ(CMUtility::getWinStatusForUser(40, 30), 0);
    EXPECT_EQ(CMUtility::getWinStatusForUser(30, 30), 2);

    struct Case {
        int mine;
        int theirs;
        bool cancelled;
        int canceller;
        int outcome;  // 1 won, 2 lost, 0 tie
    };
    // Without a cancellation only the times decide, so the canceller id is left at 0. With one,
    // the times are ignored: 20 against 30 would win on time but loses when the player cancelled.
    const Case cases[] = {{20, 30, false, 0, 1},
                          {40, 30, false, 0, 2},
                          {30, 30, false, 0, 0},
                          // Cancelled by the player: the player loses whatever the times.
                          {20, 30, true, 7, 2},
                          {0, 0, true, 7, 2},
                          // Cancelled by the opponent: the player wins.
                          {40, 30, true, 8, 1},
                          {0, 0, true, 8, 1}};
    for (const Case& c : cases) {
        // The last argument, 7, is the player's own id. Canceller 7 therefore means the player
        // gave up, and canceller 8 the opponent.
        EXPECT_EQ(CMUtility::raceOutcome(c.mine, c.theirs, c.cancelled, c.canceller, 7), c.outcome)
            << c.mine << " vs " << c.theirs << (c.cancelled ? " cancelled" : "");
    }
}

TEST(GameRules, VelocitySpikesAndBallSpeed) {
    // The score bands start at 100, 300, 600 and 1000, the same edges the course length uses. A
    // negative score such as -5 belongs to the lowest band.
    const std::pair<int, int> variation[] = {{0, 1},   {99, 1},  {100, 3}, {299, 3},   {300, 5},
                                             {599, 5}, {600, 8}, {999, 8}, {1000, 10}, {-5, 1}};
    for (const auto& [score, value] : variation)
        EXPECT_EQ(CMUtility::getVariationInVelocity(score), value) << score;
    // The array index is the level, so an entry inserted in the middle would shift the expectation
    // of each level after it. The numbers don't rise steadily, so they can't be replaced by a
    // formula over the level.
    const int spikes[] = {3, 1, 2, 3, 4, 2, 4, 5, 4, 2, 1, 2, 4, 2, 3};  // levels 0..14
    for (int level = 0; level < 15; ++level)
        EXPECT_EQ(CMUtility::getSpikesNumber(level), spikes[level]) << level;
    // ballSpeedDumping is read between the two speed calls, so it is checked as it stands after
    // the call for level 1 and before the one for level 6.
    EXPECT_FLOAT_EQ(CMUtility::getLevelBallSpeed(1), 2.0f);
    EXPECT_FLOAT_EQ(CMUtility::ballSpeedDumping, 2.0f);
    EXPECT_FLOAT_EQ(CMUtility::getLevelBallSpeed(6), 2.5f);
    EXPECT_EQ(CMUtility::getWaitingTimeForLives(), 300);
}

TEST(GameRules, RandomNumbersStayInRangeAndFollowTheSeed) {
    // The context also supplies the starting state of the random numbers, which is why it is
    // created before the first draw.
    ShellContext context;
    // A range whose upper end lies below its lower end gives the lower argument. The replay
    // further down leaves this call out and still has to match, so it must not use up a draw.
    EXPECT_EQ(CMUtility::randomIntBetween(5, 4), 5);
    std::vector<float> first;
    for (int i = 0; i < 200; ++i) {
        const int n = CMUtility::randomIntBetween(100, 280);
        EXPECT_GE(n, 100);
        // The integer range includes both ends, while the float range below excludes its upper
        // end.
        EXPECT_LE(n, 280);
        const float f = CMUtility::randomFloatBetween(2.0f, 3.0f);
        EXPECT_GE(f, 2.0f);
        EXPECT_LT(f, 3.0f);
        first.push_back(f);
    }
    // A new context starts the same sequence over, so the floats drawn under it must equal the
    // recorded ones exactly, not just approximately.
    ShellContext again;
    for (int i = 0; i < 200; ++i) {
        // The result isn't used, but the draw is needed: integers and floats share one sequence,
        // and without this call the floats would come from other positions than in the first loop.
        CMUtility::randomIntBetween(100, 280);
        EXPECT_EQ(CMUtility::randomFloatBetween(2.0f, 3.0f), first[static_cast<std::size_t>(i)]);
    }
}

TEST(GameRules, MultiplayerRaceTimingReadsTheCurrentUsersBest) {
    ShellContext context;
    // The score is stored for user 12 below, and the timing is looked up through the current user,
    // so both ids have to agree. The race type 12 set afterwards is a separate value that happens
    // to be the same number.
    User::shared()->setUserID(12);
    CMUtility::setHighScoreScore(650, 12);
    CMUtility::raceType = 12;
    // A best of 650 falls in the band with base 78, and race type 12 multiplies by four: 78 * 4 =
    // 312.
    EXPECT_EQ(CMUtility::getMultiplayerRaceTiming(), 312);
    // raceType is a static member and outlives the context, so the 12 would otherwise carry over
    // into later tests of the same process.
    CMUtility::raceType = 11;
}

TEST(SearchPaths, FrameShapeChoosesTheLayout) {
    struct Case {
        float width, height;
        const char* first;
        bool pad, wide;
        float designWidth, designHeight;
    };
    // The layout depends on c, the width divided by the height, and not on the number of pixels.
    // Below 1.42 is the tablet layout, from 1.42 up to but not including 1.65 the HD phone layout,
    // and from 1.65 the wide one. Both limits belong to the wider layout, hence the pairs
    // 1419/1420 and 1649/1650.
    const Case cases[] = {
        {1024, 768, "iPad/Background", true, false, 1024, 768},   // 4:3, c = 1.33
        {1419, 1000, "iPad/Background", true, false, 1024, 768},  // c = 1.419, just short of 1.42
        {2048, 1536, "iPad/Background", true, false, 1024, 768},
        {1280, 800, "iPhoneHD/Background", false, false, 960, 640},   // 16:10, c = 1.6
        {960, 640, "iPhoneHD/Background", false, false, 960, 640},    // 3:2, c = 1.5
        {1420, 1000, "iPhoneHD/Background", false, false, 960, 640},  // c = 1.42 exactly
        {1920, 1080, "iPhone5", false, true, 1136, 640},              // 16:9, c = 1.78
        {1649, 1000, "iPhoneHD/Background", false, false, 960, 640},  // c = 1.649, just short of 1.65
        {1650, 1000, "iPhone5", false, true, 1136, 640},              // c = 1.65 exactly
    };
    for (const Case& c : cases) {
        const SearchPathChoice choice = CMUtility::chooseSearchPaths(c.width, c.height);
        ASSERT_FALSE(choice.paths.empty());
        EXPECT_EQ(choice.paths.front(), c.first) << c.width << "x" << c.height;
        EXPECT_EQ(choice.isPad, c.pad) << c.width << "x" << c.height;
        EXPECT_EQ(choice.isiPhone5, c.wide) << c.width << "x" << c.height;
        EXPECT_EQ(choice.designWidth, c.designWidth);
        EXPECT_EQ(choice.designHeight, c.designHeight);
        // The lists differ in length between layouts, so the shared folders are compared from the
        // end. They come last, after the folders of the chosen layout.
        const std::vector<std::string> tail(choice.paths.end() - 4, choice.paths.end());
        EXPECT_EQ(tail, (std::vector<std::string>{"common", "Resources", "soundsAndroid", "fonts"}));
    }
}

TEST(SearchPaths, WidestPhonesPutTheirFoldersBeforeTheSharedHdArt) {
    // 1136 / 640 is 1.775, above the 1.65 limit, so this is the wide layout.
    const auto paths = CMUtility::chooseSearchPaths(1136, 640).paths;
    const std::vector<std::string> expected = {"iPhone5",
                                               "iPhone5/Background",
                                               "iPhone5/Sky",
                                               "iPhone5/Spikes",
                                               "iPhone5/ShopScreen",
                                               "iPhone5/Score",
                                               "iPhone5/ParticleEffect",
                                               "iPhone5/GameChart",
                                               "iPhoneHD",
                                               "iPhoneHD/FloatingBombs",
                                               "iPhoneHD/Rocket",
                                               "iPhoneHD/WindAnim",
                                               "iPhoneHD/AsteroidBlast",
                                               "iPhoneHD/PowerUps",
                                               "iPhoneHD/GamePlay",
                                               "iPhoneHD/AsteroidTrail",
                                               "iPhoneHD/CommonGraphics",
                                               "iPhoneHD/SettingScreen",
                                               "common",
                                               "Resources",
                                               "soundsAndroid",
                                               "fonts"};
    // The vectors are compared element by element, so a folder that is present but out of order
    // fails as well.
    EXPECT_EQ(paths, expected);
    const auto pad = CMUtility::chooseSearchPaths(1024, 768).paths;
    // The plain "iPad" folder appears once and comes after seven other entries. On the wide
    // layout, by contrast, the plain "iPhone5" folder leads the list.
    EXPECT_EQ(std::count(pad.begin(), pad.end(), "iPad"), 1);
    EXPECT_EQ(pad[7], "iPad");
}

TEST(SearchPaths, AppliedToTheStageAndFiles) {
    struct Case {
        float width, height;
        float scale;
        float visibleWidth;
    };
    // There is one frame for each layout. The visible width is that of the design size, not of the
    // frame: 1280x800 shows 960 points and 1920x1080 shows 1136.
    for (const Case& c :
         {Case{1024, 768, 0.5f, 1024}, Case{1280, 800, 0.46f, 960}, Case{1920, 1080, 0.46f, 1136}}) {
        ShellContext context(c.width, c.height);
        // This has to run before the reads below: it puts the choice for the context's frame into
        // effect on the stage, the device flags and the file service.
        CMUtility::setSearchPathForiOS();
        EXPECT_EQ(CMUtility::getVisibleSize().width, c.visibleWidth);
        EXPECT_FLOAT_EQ(CMUtility::getScaleFactor(), c.scale);
        EXPECT_EQ(context.files->searchPaths(), CMUtility::chooseSearchPaths(c.width, c.height).paths);
    }
    // The device flags are static and would keep the values of the last case, the wide phone, for
    // the tests that follow.
    CMUtility::isPad = false;
    CMUtility::isiPhone5 = false;
}

// Tablets take the full scale only on a visible width beyond 1024 points; phones always 0.46.
TEST(SearchPaths, ScaleFactorByDeviceAndVisibleWidth) {
    struct Case {
        bool pad;
        float visibleWidth;
        float scale;
    };
    // 1024 and 1025 show that the limit is exclusive: exactly 1024 still gives 0.5. The phone case
    // with 1025 shows that width alone doesn't raise the scale.
    for (const Case& c : {Case{true, 1024, 0.5f}, Case{true, 1025, 1.0f}, Case{true, 2048, 1.0f},
                          Case{false, 1025, 0.46f}, Case{false, 960, 0.46f}}) {
        ShellContext context;
        // The width and the flag are set by hand instead of through setSearchPathForiOS, which
        // allows pairs that no frame would select, such as a tablet 1025 points wide.
        context.stage().setDesignResolution(c.visibleWidth, 768);
        CMUtility::isPad = c.pad;
        EXPECT_FLOAT_EQ(CMUtility::getScaleFactor(), c.scale) << c.pad << " " << c.visibleWidth;
    }
    CMUtility::isPad = false;
}

// A resource folder holding the game's own level table ("original"); returns the folder.
std::filesystem::path packWithLevelTable(ShellContext& context) {
    const auto resources = context.dir / "res";
    std::filesystem::create_directories(resources);
    // The lookup of the game's own files starts at this root. The table sits in its own subfolder,
    // so it isn't mistaken for the copy that the tests expect directly under context.dir.
    context.files->setResourceRoot(resources.string());
    context.files->writeText((resources / "BallUnlockData.plist").string(), "original");
    return resources;
}

TEST(LevelData, CopiedIntoPlaceOnlyWhenMissing) {
    ShellContext context;
    packWithLevelTable(context);
    // The target lies next to the "res" folder and doesn't exist yet, so the first call has to
    // make the copy and then return the path it was given.
    const std::string target = (context.dir / "BallUnlockData.plist").string();
    EXPECT_EQ(CMUtility::getFilePathForLevelData(target), target);
    EXPECT_EQ(context.files->readText(target).value_or(""), "original");
    // The different text marks the copy. If the second call copied again, "original" would replace
    // it and changes made to the player's table would be lost.
    context.files->writeText(target, "kept");
    CMUtility::getFilePathForLevelData(target);
    EXPECT_EQ(context.files->readText(target).value_or(""), "kept");
}

// A relative name is found and written under the writable directory, not the current folder: a
// copy made on one launch is found again on the next, from wherever the game was started.
TEST(LevelData, RelativeNamesLiveUnderTheWritableDirectory) {
    ShellContext context;
    packWithLevelTable(context);
    // The expected path is built by plain joining, so writableDir() has to end with a separator.
    const std::string expected = context.files->writableDir() + "BallUnlockData.plist";
    EXPECT_EQ(CMUtility::getFilePathForLevelData("BallUnlockData.plist"), expected);
    EXPECT_EQ(context.files->readText(expected).value_or(""), "original");
    context.files->writeText(expected, "kept");
    // The second call stands for the next launch: it must give the same path and leave the changed
    // text alone.
    EXPECT_EQ(CMUtility::getFilePathForLevelData("BallUnlockData.plist"), expected);
    EXPECT_EQ(context.files->readText(expected).value_or(""), "kept");
    // A relative name passed to the file system directly would resolve against the process's
    // current folder, so the check uses the bare name on purpose.
    EXPECT_FALSE(std::filesystem::exists("BallUnlockData.plist")) << "nothing lands in the current folder";
}

// A data folder that takes no copy (here: the copy's folder does not exist) leaves the game's own
// file to read, and a file the game does not have either gives the path asked for.
TEST(LevelData, WithoutACopyTheGamesOwnFileIsRead) {
    ShellContext context;
    const auto resources = packWithLevelTable(context);
    // The parent folder is missing, so the copy can't be written, while the source in the resource
    // folder is there to fall back on.
    const std::string unwritable = (context.dir / "no-such-folder" / "BallUnlockData.plist").string();
    EXPECT_EQ(CMUtility::getFilePathForLevelData(unwritable), (resources / "BallUnlockData.plist").string());
    // The failed copy must not create the missing folder as a side effect.
    EXPECT_FALSE(std::filesystem::exists(context.dir / "no-such-folder"));
    // Here neither the target nor a table of that name among the resources exists. The caller gets
    // its own path back, not an empty string.
    const std::string absent = (context.dir / "NoSuchTable.plist").string();
    EXPECT_EQ(CMUtility::getFilePathForLevelData(absent), absent);
}

}  // namespace
