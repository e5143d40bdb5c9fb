/*
 * Fills a rank row by moving each string into its field through the setters; nothing is parsed,
 * and an empty string is stored as it is.
 */
#include "online/CMRank.h"

void CMRank::setAllGameData(std::string UserRank, std::string userName, std::string userScore,
                            std::string faceBookID, std::string BallType, std::string CountryCode,
                            std::string userID) {
    setUserRank(std::move(UserRank));
    setuserName(std::move(userName));
    setuserScore(std::move(userScore));
    setfaceBookID(std::move(faceBookID));
    setBallType(std::move(BallType));
    setCountryCode(std::move(CountryCode));
    setuserID(std::move(userID));
}
