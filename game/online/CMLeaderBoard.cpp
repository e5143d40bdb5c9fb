/*
 * Fills a leaderboard row by moving each string into its field without parsing, so score and rank
 * stay text.
 */
#include "online/CMLeaderBoard.h"

void CMLeaderBoard::setAllGameData(std::string UserID, std::string userName, std::string userScore,
                                   std::string faceBookID, std::string UserRank, std::string BallType,
                                   std::string RaceType, std::string CountryCode) {
    setUserID(std::move(UserID));
    setuserName(std::move(userName));
    setuserScore(std::move(userScore));
    setfaceBookID(std::move(faceBookID));
    // Ball is set before rank although the parameters have them the other way round; the names,
    // not the positions, pair them up.
    setBallType(std::move(BallType));
    setUserRank(std::move(UserRank));
    setRaceType(std::move(RaceType));
    setCountryCode(std::move(CountryCode));
}
