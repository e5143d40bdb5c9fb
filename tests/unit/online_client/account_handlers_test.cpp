// The answers that touch the user's account, device, lives and settings: what each stores.

#include "online_fixture.hpp"
#include "shell/CMUtility.h"

namespace online_test {
namespace {

using AccountAnswers = OnlineTest;

// Feeds the listener one canned JSON answer at a time through exchange, whose first argument is
// the request kind and whose result is the list of callbacks the delegate heard. Afterwards the
// stored values are read from User, CMUtility and the preferences. Kinds 0 and 1 are the two
// logins, 17 the badge and 19 a change of lives. The JSON type of a member counts: lives come as
// text in a login but as a number in a change of lives, and the wrong type is read as zero or
// empty.
TEST_F(AccountAnswers, FacebookLoginStoresTheUserAndLives) {
    const char* answer =
        R"({"status":1,"userId":42,"name":"Ann","email":"ann@example.org","deviceToken":"dev",
        "facebookId":"fb42","countryCode":"DE","lifes":"7","deviceTokenBit":1,"countryFlagBit":0})";
    EXPECT_EQ(exchange(0, answer), (Calls{"complete 0"}));
    EXPECT_EQ(prefs_->getInt("UserID"), 42);
    User* user = User::shared();
    EXPECT_TRUE(user->getUserLoginStatus());
    EXPECT_EQ(user->getUserID(), 42);
    EXPECT_EQ(user->getuserLoginType(), 0);
    EXPECT_EQ(user->getUserName(), "Ann");
    EXPECT_EQ(user->getUserEmailID(), "ann@example.org");
    EXPECT_EQ(user->getUserFacebookId(), "fb42");
    EXPECT_EQ(user->getUserDeviceToken(), "dev");
    EXPECT_EQ(prefs_->getString("KEY_FACEBOOK_ID"), "fb42");
    EXPECT_EQ(CMUtility::getNumberOfLives(), 7);
    EXPECT_TRUE(CMUtility::isDeviceTokenRegistered(42));
    EXPECT_FALSE(CMUtility::isCountryFlagRegistered(42));
}

TEST_F(AccountAnswers, GuestLoginKeepsNoMailOrFacebookId) {
    // The answer does carry a mail address and a Facebook id, so the empty values below show that
    // a guest login passes them over.
    const char* answer = R"({"status":1,"userId":9,"name":"Guesty","email":"x@y","facebookId":"fb9",
        "lifes":"10","deviceTokenBit":0,"countryFlagBit":1})";
    EXPECT_EQ(exchange(1, answer), (Calls{"complete 1"}));
    User* user = User::shared();
    EXPECT_EQ(user->getuserLoginType(), 1);
    EXPECT_EQ(user->getUserName(), "Guesty");
    EXPECT_EQ(user->getUserEmailID(), "");
    EXPECT_EQ(user->getUserFacebookId(), "");
    EXPECT_EQ(CMUtility::getNumberOfLives(), 10);
    EXPECT_TRUE(CMUtility::isCountryFlagRegistered(9));
}

TEST_F(AccountAnswers, MistypedMembersReadAsZeroOrEmpty) {
    // "userId" as text, "lifes" as a number, the name as a number: each reads as 0 or "".
    const char* answer = R"({"status":1,"userId":"42","name":7,"lifes":7,"deviceTokenBit":"1"})";
    // Wrong types are no refusal: the status is good, so the login still completes with what could
    // be read.
    EXPECT_EQ(exchange(1, answer), (Calls{"complete 1"}));
    // The fallback of -1 tells a stored 0 from a missing entry.
    EXPECT_EQ(prefs_->getInt("UserID", -1), 0);
    EXPECT_EQ(User::shared()->getUserName(), "");
    EXPECT_EQ(CMUtility::getNumberOfLives(), 0);
    // The bit is looked up under id 0, the id this answer produced; sent as text, it counts as not
    // registered.
    EXPECT_FALSE(CMUtility::isDeviceTokenRegistered(0));
}

TEST_F(AccountAnswers, ARefusedLoginStoresNothing) {
    EXPECT_EQ(exchange(0, R"({"status":0,"msg":"Bad token","userId":5,"lifes":"2"})"), (Calls{"failure 0"}));
    EXPECT_FALSE(prefs_->has("UserID"));
    EXPECT_FALSE(User::shared()->getUserLoginStatus());
    // 10 is the number in force before any answer; the 2 sent along with the refusal must not
    // replace it.
    EXPECT_EQ(CMUtility::getNumberOfLives(), 10);
}

TEST_F(AccountAnswers, ScoresAndBalls) {
    User::shared()->setUserID(5);
    exchange(5, R"({"status":1,"score":"120"})");
    EXPECT_EQ(CMUtility::getUserScore(), 120);
    // The score is filed under the opponent's id, which is sent as the text 77 and read back with
    // the number.
    exchange(6, R"({"status":1,"opponentMaxScore":"640","opponentId":"77"})");
    EXPECT_EQ(CMUtility::getOpponentMaxScore(77), 640);

    exchange(11, R"({"status":1,"ballsUnlocked":"4"})");
    EXPECT_EQ(CMUtility::ballsCountUnlockedByUser, 4);
    EXPECT_EQ(CMUtility::getLastBallUnlocked(), 4);
    EXPECT_FALSE(CMUtility::getBallUnlocked(5));
    // A static value outlives the test, so it is set to 1 for those that run later.
    CMUtility::ballsCountUnlockedByUser = 1;
}

TEST_F(AccountAnswers, GetBadgeRaisesBallsOnlyUpwards) {
    User::shared()->setUserID(5);
    // Ball 6 is already unlocked while the server first reports 4, and nothing is taken away. Its
    // later 8 is higher and is adopted. The badge, in contrast, simply follows the server, from 3
    // down to 0.
    CMUtility::setBallUnlocked(6, true);
    const char* lower = R"({"status":1,"badge":"3","maxScore":"812","ballsUnlocked":"4","userId":"5",
        "deviceTokenBit":1,"countryFlagBit":1})";
    EXPECT_EQ(exchange(17, lower), (Calls{"complete 17"}));
    EXPECT_EQ(CMUtility::getLastBallUnlocked(), 6);
    EXPECT_EQ(CMUtility::getHighScoreScore(5), 812);
    EXPECT_EQ(CMUtility::getBatchCount(), 3);
    EXPECT_TRUE(CMUtility::isDeviceTokenRegistered(5));
    EXPECT_TRUE(CMUtility::isCountryFlagRegistered(5));

    exchange(17, R"({"status":1,"badge":"0","maxScore":"812","ballsUnlocked":"8","userId":"5"})");
    EXPECT_EQ(CMUtility::getLastBallUnlocked(), 8);
    EXPECT_EQ(CMUtility::getBatchCount(), 0);
}

TEST_F(AccountAnswers, NotificationSetting) {
    exchange(18, R"({"status":1,"getNotifications":"0"})");
    EXPECT_EQ(CMUtility::getNotificationValue(), 0.0f);
    exchange(18, R"({"status":1,"getNotifications":"1"})");
    EXPECT_EQ(CMUtility::getNotificationValue(), 1.0f);
}

TEST_F(AccountAnswers, LifeUpdatesAddClampAtZeroAndStartTheClock) {
    struct Case {
        const char* what;
        int lives;
        int waiting;  // "LifeCounterNeeded"
        // Pasted into the JSON as it stands, so the value with inner quotes arrives as text and
        // the others as numbers.
        const char* grant;
        int after;
        bool clockStarted;
    };
    // The grant is added to the lives and a sum below 0 becomes 0, as with 5 - 20. The clock
    // starts only if it was not already waiting and the result is under 10, so 6 + 3 starts it and
    // 5 + 5 does not. A sum too large for an int stops at 2147483647 instead of wrapping round to
    // a negative number, which would end as 0 lives.
    const Case cases[] = {
        {"a loss below zero leaves 0", 5, 0, "-20", 0, true},
        {"a grant to 8 starts the clock", 5, 0, "3", 8, true},
        {"exactly 9 starts the clock", 6, 0, "3", 9, true},
        {"ten or more does not", 5, 0, "5", 10, false},
        {"no upper clamp", 9, 0, "4", 13, false},
        {"already waiting: clock kept", 5, 1, "2", 7, false},
        {"an enormous grant saturates", 5, 0, "2147483647", 2147483647, false},
        {"mistyped grant adds nothing", 4, 0, "\"3\"", 4, true},
    };
    for (const Case& c : cases) {
        CMUtility::setNumberOflives(c.lives);
        prefs_->setInt("LifeCounterNeeded", c.waiting);
        // A marker that differs from the time a started clock writes: finding 123 afterwards
        // proves that the game-over time was left alone.
        prefs_->setString("keyForGameOverTime", "123");
        EXPECT_EQ(exchange(19, std::string(R"({"status":1,"lifes":)") + c.grant + "}"),
                  (Calls{"complete 19"}))
            << c.what;
        EXPECT_EQ(CMUtility::getNumberOfLives(), c.after) << c.what;
        EXPECT_EQ(prefs_->getString("keyForGameOverTime"), c.clockStarted ? "1700000000" : "123") << c.what;
    }
}

}  // namespace
}  // namespace online_test
