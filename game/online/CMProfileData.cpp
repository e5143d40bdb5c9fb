/*
 * Fills a profile card in one call through the setters; values are stored as given, so the caller
 * must pass counts that agree with each other.
 */
#include "online/CMProfileData.h"

void CMProfileData::setProfileData(int userID, int totalGames, int gameWon, std::string UserName,
                                   std::string UserFacebookId, std::string countryCode, int maxScore,
                                   std::string totalUsers, std::string userRank) {
    setuserID(userID);
    settotalGames(totalGames);
    setgameWon(gameWon);
    setUserName(std::move(UserName));
    setUserFacebookId(std::move(UserFacebookId));
    setcountryCode(std::move(countryCode));
    setmaxScore(maxScore);
    settotalUsers(std::move(totalUsers));
    setuserRank(std::move(userRank));
}
