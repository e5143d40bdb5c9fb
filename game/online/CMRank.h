/*
 * Carries one rank row as text from setAllGameData to the getters, which return copies, so
 * changing a returned string leaves the row alone.
 */
#pragma once
// CMRank: one of the logged-in user's own rank rows of a leaderboard answer.

#include <string>
#include <utility>

#include "engine/core/ref.hpp"

class CMRank : public engine::Ref {
public:
    // An unfilled row has "" for its rank, not 0.
    CMRank() = default;

    // The order differs from CMLeaderBoard::setAllGameData: here the rank comes first and the user
    // id last, there the id comes first and the rank fifth. The parameters are all strings, so
    // arguments in the wrong order still compile.
    void setAllGameData(std::string UserRank, std::string userName, std::string userScore,
                        std::string faceBookID, std::string BallType, std::string CountryCode,
                        std::string userID);

    // Convert to a number before ordering rows, since as text "10" sorts before "9".
    virtual std::string getUserRank() const { return UserRank_; }
    virtual void setUserRank(std::string v) { UserRank_ = std::move(v); }
    virtual std::string getuserName() const { return userName_; }
    virtual void setuserName(std::string v) { userName_ = std::move(v); }
    virtual std::string getuserScore() const { return userScore_; }
    virtual void setuserScore(std::string v) { userScore_ = std::move(v); }
    virtual std::string getfaceBookID() const { return faceBookID_; }
    virtual void setfaceBookID(std::string v) { faceBookID_ = std::move(v); }
    virtual std::string getBallType() const { return BallType_; }
    virtual void setBallType(std::string v) { BallType_ = std::move(v); }
    virtual std::string getCountryCode() const { return CountryCode_; }
    virtual void setCountryCode(std::string v) { CountryCode_ = std::move(v); }
    virtual std::string getuserID() const { return userID_; }
    virtual void setuserID(std::string v) { userID_ = std::move(v); }

private:
    std::string UserRank_, userName_, userScore_, faceBookID_, BallType_, CountryCode_, userID_;
};
