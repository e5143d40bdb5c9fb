// Persistent settings through CMUtility: defaults of a fresh install, per-user progress, the
// ball-unlock algorithms and the secret access token.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/core/log.hpp"
#include "shell/CMUtility.h"
#include "shell/LivesClock.h"
#include "shell/PrefRanges.h"
#include "shell/User.h"
#include "shell_context.hpp"

namespace {

class PrefsTest : public ::testing::Test {
protected:
    ShellContext context;

    void logIn(int userId, UserLogin type = UserLogin::Facebook) {
        User::shared()->setUserDetails(LoginStatus::LoggedIn, userId, type, "Ada", "", "", "", "");
    }
    std::vector<bool> balls() {
        std::vector<bool> result;
        for (int ball = 1; ball <= 10; ++ball) result.push_back(CMUtility::getBallUnlocked(ball));
        return result;
    }
};

TEST_F(PrefsTest, FreshInstallReadsTheDefaults) {
    EXPECT_EQ(CMUtility::getNumberOfLives(), 10);
    EXPECT_EQ(context.prefs->getInt("WaitingTimeForLife"), 0);
    EXPECT_EQ(CMUtility::getMusicValue(), 1.0f);
    EXPECT_EQ(CMUtility::getSoundValue(), 1.0f);
    EXPECT_EQ(CMUtility::getNotificationValue(), 1.0f);
    EXPECT_EQ(balls(),
              (std::vector<bool>{true, true, false, false, false, false, false, false, false, false}));
    EXPECT_EQ(CMUtility::getLastBallUnlocked(), 2);
    EXPECT_EQ(CMUtility::getCurrentBallUsed(), 1);
    EXPECT_EQ(CMUtility::getShieldPower(), 70);
    EXPECT_EQ(context.prefs->getInt("VideoCount", 3), 3);
    // Set to the opposite of the expected result, so the check passes only if the call writes it.
    bool refused = true;
    EXPECT_TRUE(LivesClock::videoAllowed(context.now(), &refused));
    EXPECT_FALSE(refused);
    // One blank, not empty.
    EXPECT_EQ(CMUtility::getCountryCode(), " ");
    EXPECT_EQ(CMUtility::getMessageForMessageScreen(),
              "Unable to connect to server, check your internet connection");
}

TEST_F(PrefsTest, BallUnlocksAndHighScoresArePerUser) {
    logIn(5);
    CMUtility::setBallUnlocked(5, true);
    CMUtility::setHighScoreScore(420, 5);
    EXPECT_EQ(CMUtility::getLastBallUnlocked(), 5);

    // User 6 has stored nothing and reads the defaults. Logging in as 5 again must find the old
    // values, so a change of user selects other keys and overwrites none.
    logIn(6);
    EXPECT_EQ(CMUtility::getLastBallUnlocked(), 2);
    EXPECT_EQ(CMUtility::getHighScoreScore(6), 0);

    logIn(5);
    EXPECT_EQ(CMUtility::getLastBallUnlocked(), 5);
    EXPECT_EQ(CMUtility::getHighScoreScore(5), 420);
    EXPECT_TRUE(context.prefs->getBool("keyForLevelUnlock_5_5"));
}

TEST_F(PrefsTest, SetBallUnlockedWritesAllTenBalls) {
    logIn(3);
    CMUtility::setBallUnlocked(7, true);
    // Unlocking ball n stores balls 1 to n as unlocked and the rest as locked, so 3 after 7 takes
    // balls 4 to 7 away again.
    CMUtility::setBallUnlocked(3, true);
    EXPECT_EQ(balls(),
              (std::vector<bool>{true, true, true, false, false, false, false, false, false, false}));
    CMUtility::setBallUnlocked(10, true);
    EXPECT_EQ(CMUtility::getLastBallUnlocked(), 10);
    // Passing false does more than lock ball 4: if only that one changed, the last unlocked ball
    // would still be 10.
    CMUtility::setBallUnlocked(4, false);
    EXPECT_EQ(CMUtility::getLastBallUnlocked(), 0);
}

TEST_F(PrefsTest, ResetUserDefaultsLeavesBallsOneAndTwo) {
    struct Case {
        UserLogin type;
        int unlocked;
        int fallbackCount;
    };
    for (const Case& c :
         {Case{UserLogin::Facebook, 8, 1}, Case{UserLogin::Guest, 4, 1}, Case{UserLogin::None, 9, 9}}) {
        logIn(11, c.type);
        // Each round first unlocks more than two balls, so the reset has something to undo under
        // that login type.
        CMUtility::setBallUnlocked(c.unlocked, true);
        CMUtility::ballsCountUnlockedByUser = c.fallbackCount;
        CMUtility::resetUserDefaults(false);
        EXPECT_EQ(balls(),
                  (std::vector<bool>{true, true, false, false, false, false, false, false, false, false}))
            << "login type " << static_cast<int>(c.type);
    }
    // A static member that outlives this test, so the 9 of the last case must not stay behind for
    // others.
    CMUtility::ballsCountUnlockedByUser = 1;
}

TEST_F(PrefsTest, PlayerLevelStatusTitles) {
    // The titles are checked on both sides of each step, at the last score of one and the first of
    // the next: 99 is still Beginner, 100 is Amateur.
    const std::pair<int, const char*> cases[] = {{0, "Beginner"},  {99, "Beginner"}, {100, "Amateur"},
                                                 {299, "Amateur"}, {300, "Skilled"}, {599, "Skilled"},
                                                 {600, "Pro"},     {999, "Pro"},     {1000, "Legend"}};
    for (const auto& [score, title] : cases) {
        CMUtility::setPlayerLevelStatus(score);
        EXPECT_EQ(CMUtility::getPlayerLevelStatus(), title) << score;
    }
}

TEST_F(PrefsTest, PerIdKeysUseTheirFormats) {
    CMUtility::setDeviceTokenRegistered(42, 1);
    CMUtility::setCountryFlagRegistered(42, 0);
    // The score comes first and the id second; swapped, the value would land under another
    // opponent's key.
    CMUtility::setOpponentMaxScore(321, 9);
    EXPECT_TRUE(CMUtility::isDeviceTokenRegistered(42));
    // 43 was not stored at all, while the country flag of 42 was stored as 0; both must read as
    // false.
    EXPECT_FALSE(CMUtility::isDeviceTokenRegistered(43));
    EXPECT_FALSE(CMUtility::isCountryFlagRegistered(42));
    EXPECT_EQ(context.prefs->getInt("keyForDeviceRegistration42"), 1);
    EXPECT_EQ(context.prefs->getInt("OpponentMaxScore_9"), 321);
    EXPECT_EQ(CMUtility::getOpponentMaxScore(9), 321);
}

TEST_F(PrefsTest, AGameOverTimeThatIsNotANumberCountsAsZero) {
    // The difference is now less the stored time, so text that gives no number counts as 0 and the
    // result is the whole of now.
    for (const char* stored : {"", "soon", "-"}) {
        context.prefs->setString("keyForGameOverTime", stored);
        EXPECT_DOUBLE_EQ(CMUtility::getTimeDifference(), context.now()) << '"' << stored << '"';
    }
    // The cast drops the fraction of a second, hence the tolerance of 1 in the check.
    context.prefs->setString("keyForGameOverTime", std::to_string(static_cast<long>(context.now()) - 90));
    EXPECT_NEAR(CMUtility::getTimeDifference(), 90.0, 1.0);
}

// A value stored outside the range the game keeps is set to the nearest end of it before anything
// is played, each repair with a warning naming the key and both values; values inside, both ends
// included, and absent keys are left alone.
TEST_F(PrefsTest, StoredNumbersOutsideTheirRangeAreRepairedAndLogged) {
    struct Case {
        const char* key;
        int stored;
        int kept;
    };
    // Ranges are tried just outside and exactly on their ends. The smallest int is written as
    // -2147483647 - 1 because 2147483648 does not fit an int, even before the minus sign is
    // applied. kKeyForGameWon has no row above its range, since the largest int is itself kept.
    const Case cases[] = {
        {"keyForNumberOfLivesUsed", -2147483647 - 1, 0},
        {"keyForNumberOfLivesUsed", -1, 0},
        {"keyForNumberOfLivesUsed", 0, 0},
        {"keyForNumberOfLivesUsed", 10, 10},
        {"keyForNumberOfLivesUsed", 11, 10},
        {"keyForNumberOfLivesUsed", 2147483647, 10},
        {"CurrentBallKey", 0, 1},
        {"CurrentBallKey", 1, 1},
        {"CurrentBallKey", 10, 10},
        {"CurrentBallKey", 11, 10},
        {"VideoCount", -1, 0},
        {"VideoCount", 0, 0},
        {"VideoCount", 3, 3},
        {"VideoCount", 4, 3},
        {"GenerateLife", -1, 0},
        {"GenerateLife", 0, 0},
        {"GenerateLife", 3, 3},
        {"GenerateLife", 4, 3},
        {"kKeyForGameWon", -1, 0},
        {"kKeyForGameWon", 0, 0},
        {"kKeyForGameWon", 2147483647, 2147483647},
    };
    std::vector<std::string> lines;
    engine::setLogSink([&lines](engine::LogLevel level, const std::string& line) {
        if (level == engine::LogLevel::warning) lines.push_back(line);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        lines.clear();
        context.prefs->setInt(c.key, c.stored);
        const bool outside = c.kept != c.stored;
        // repairStored returns how many values it changed. Here that is 1 at most, because each
        // round removes its key before the next stores another.
        EXPECT_EQ(PrefRanges::repairStored(), outside ? 1 : 0);
        EXPECT_EQ(context.prefs->getInt(c.key), c.kept);
        ASSERT_EQ(lines.size(), outside ? 1u : 0u);
        if (outside) {
            EXPECT_NE(lines[0].find(c.key), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(std::to_string(c.stored)), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(std::to_string(c.kept) + " is used"), std::string::npos) << lines[0];
        }
        context.prefs->remove(c.key);
    }
    engine::setLogSink({});
    // With the keys gone there is nothing to repair, and the loop checks that no default was
    // written in their place.
    EXPECT_EQ(PrefRanges::repairStored(), 0);
    for (const PrefRange& range : PrefRanges::all()) EXPECT_FALSE(context.prefs->has(range.key)) << range.key;
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, so a
// missing write-ahead log adds nothing.
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(PrefsTest, TheAccessTokenIsNotReadableAtRest) {
    const std::string token = "EAAGplaintexttoken0123456789";
    CMUtility::setFacebookToken(token);
    EXPECT_EQ(CMUtility::getFacebookToken(), token);
    EXPECT_TRUE(context.prefs->isSecret("facebooktoken"));
    // The listing may name the key, but the value beside it must be null.
    for (const auto& entry : context.prefs->entries()) {
        if (entry.key == "facebooktoken") {
            EXPECT_TRUE(entry.value.isNull());
        }
    }
    std::string stored;
    // SQLite can hold recent writes in the -wal file before they reach the database, so both are
    // searched.
    for (const char* suffix : {"", "-wal"})
        stored += fileBytes(context.dir / (std::string("prefs.db") + suffix));
    // Without this the search would also pass on files that could not be read.
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find(token), std::string::npos);
}

}  // namespace
