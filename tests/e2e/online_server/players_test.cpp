// Guest accounts, leaderboards and profiles as the game's client sees them on the reference server,
// and a profile picture fetched from the server's picture path by the client's real downloader.

#include <filesystem>

#include "engine/services/image.hpp"
#include "online/CMFBProfilePicture.h"
#include "reference_fixture.hpp"

namespace online_e2e {
namespace {

class Players : public ReferenceServerTest {
protected:
    /// A single-play best as the game over sends it: a5 the score, a9 the ball.
    void best(Player& p, int score, int ball) {
        become(p);
        ASSERT_EQ(call(kRequestStoreGameScore,
                       {p.idText(), "", "", "", std::to_string(score), "", "", "", std::to_string(ball)}),
                  Calls{"complete 22"});
    }
};

TEST_F(Players, AGuestNameBelongsToItsDevice) {
    ASSERT_EQ(guestLogin("Rookie", "device-1"), Calls{"complete 1"});
    const int id = User::shared()->getUserID();
    EXPECT_TRUE(User::shared()->getUserLoginStatus());
    EXPECT_EQ(User::shared()->getuserLoginType(), 1);
    EXPECT_EQ(User::shared()->getUserName(), "Rookie");
    EXPECT_EQ(prefs_->getInt("UserID", 0), id);
    EXPECT_EQ(CMUtility::getNumberOfLives(), 10) << "a new player starts with every life";

    // Another device asking for the same name, in any letter case, is refused with the server's text.
    ASSERT_EQ(guestLogin("rookie", "device-2"), Calls{"failure 1"});
    EXPECT_TRUE(delegate_.flagAtFailure);
    EXPECT_EQ(delegate_.messageAtFailure,
              "The user name \"rookie\" is already taken, please choose another one");
    EXPECT_EQ(CMUtility::getMessageForMessageScreen(), delegate_.messageAtFailure);
    EXPECT_EQ(User::shared()->getUserID(), id) << "the refused login leaves the stored user alone";

    // The same device logs back in to the same account; a blank name is refused too.
    ASSERT_EQ(guestLogin("Rookie", "device-1"), Calls{"complete 1"});
    EXPECT_EQ(User::shared()->getUserID(), id);
    ASSERT_EQ(guestLogin("   ", "device-3"), Calls{"failure 1"});
    EXPECT_EQ(delegate_.messageAtFailure, "Please enter a user name");
}

TEST_F(Players, LeaderboardsRankBestScoresWithTheAskersOwnRow) {
    Player ann{"Ann", "device-ann"}, bea{"Bea", "device-bea"}, eve{"Eve", "device-eve"};
    Player cid{"Cid Dev", "fb-cid", true}, dot{"Dot Dev", "fb-dot", true};
    best(ann, 250, 1);
    best(cid, 900, 3);
    best(bea, 600, 2);
    best(dot, 250, 5);  // the same score as Ann, reached later: ranked after her
    become(eve);        // no score: on no board

    // Each board is asked for by its player, logged in on the device.
    become(bea);
    ASSERT_EQ(call(kRequestGetOverallLeaderboard, {bea.idText()}), Calls{"complete 20"});
    const auto& rows = listener()->leaderBoardList;
    ASSERT_EQ(rows.size(), 4u);
    const char* names[] = {"Cid Dev", "Bea", "Ann", "Dot Dev"};
    const char* scores[] = {"900", "600", "250", "250"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->getuserName(), names[i]);
        EXPECT_EQ(rows[i]->getuserScore(), scores[i]);
        EXPECT_EQ(rows[i]->getUserRank(), std::to_string(i + 1));
        EXPECT_EQ(rows[i]->getRaceType(), "");
    }
    EXPECT_EQ(rows[0]->getBallType(), "3");
    EXPECT_EQ(rows[0]->getfaceBookID(), "fb-cid");
    EXPECT_EQ(rows[0]->getCountryCode(), "GB");
    EXPECT_EQ(rows[1]->getfaceBookID(), "") << "a guest has no Facebook id";
    EXPECT_EQ(rows[1]->getUserID(), bea.idText());
    ASSERT_EQ(listener()->rankList.size(), 1u);
    const auto& mine = listener()->rankList[0];
    EXPECT_EQ(mine->getUserRank(), "2");
    EXPECT_EQ(mine->getuserName(), "Bea");
    EXPECT_EQ(mine->getuserScore(), "600");
    EXPECT_EQ(mine->getBallType(), "2");
    EXPECT_EQ(mine->getuserID(), bea.idText());
    EXPECT_EQ(mine->getCountryCode(), "DE");

    // A player without a score sees the board but has no row of their own.
    become(eve);
    ASSERT_EQ(call(kRequestGetOverallLeaderboard, {eve.idText()}), Calls{"complete 20"});
    EXPECT_EQ(listener()->leaderBoardList.size(), 4u);
    EXPECT_TRUE(listener()->rankList.empty());

    // The friends board of a Facebook player holds the Facebook players only, ranked among themselves.
    become(dot);
    ASSERT_EQ(call(kRequestGetFriendsLeaderboard, {dot.idText()}), Calls{"complete 21"});
    ASSERT_EQ(listener()->leaderBoardList.size(), 2u);
    EXPECT_EQ(listener()->leaderBoardList[1]->getuserName(), "Dot Dev");
    EXPECT_EQ(listener()->leaderBoardList[1]->getUserRank(), "2");
    ASSERT_EQ(listener()->rankList.size(), 1u);
    EXPECT_EQ(listener()->rankList[0]->getUserRank(), "2");

    // A profile ranks its player among everyone, scoreless players after the rest.
    ASSERT_EQ(call(kRequestGetUserGameStatus, {dot.idText()}), Calls{"complete 25"});
    ASSERT_EQ(call(kRequestGetUserGameStatus, {eve.idText()}), Calls{"complete 25"});
    const auto dotProfile = listener()->takeFirstProfile();
    ASSERT_TRUE(dotProfile);
    EXPECT_TRUE(listener()->profileList.empty()) << "the consumer empties the list";
    EXPECT_EQ(dotProfile->getuserID(), dot.id);
    EXPECT_EQ(dotProfile->getUserName(), "Dot Dev");
    EXPECT_EQ(dotProfile->getUserFacebookId(), "fb-dot");
    EXPECT_EQ(dotProfile->getmaxScore(), 250);
    EXPECT_EQ(dotProfile->getuserRank(), "4");
    EXPECT_EQ(dotProfile->gettotalUsers(), "5");
    EXPECT_EQ(dotProfile->gettotalGames(), 0);
    EXPECT_EQ(dotProfile->getgameWon(), 0);
}

TEST_F(Players, AProfilePictureComesFromTheServersPicturePath) {
    Player cid{"Cid Dev", "fb-cid", true};
    become(cid);
    const std::filesystem::path file = dir_ / "fb-cid.png";
    ASSERT_FALSE(std::filesystem::exists(file));
    CMFBProfilePicture::shared()->downloadImage(cid.key);
    settle();
    const auto picture = engine::Image::load(file.string());
    ASSERT_TRUE(picture.has_value()) << "the downloaded picture was saved under the Facebook id";
    EXPECT_EQ(picture->width(), 210);
    EXPECT_EQ(picture->height(), 210);
    EXPECT_FALSE(picture->hasAlpha());

    // The avatar is the player's own: the same id always draws the same picture.
    const auto first = picture->pixels();
    std::filesystem::remove(file);
    CMFBProfilePicture::shared()->downloadImage(cid.key);
    settle();
    const auto again = engine::Image::load(file.string());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->pixels(), first);
}

}  // namespace
}  // namespace online_e2e
