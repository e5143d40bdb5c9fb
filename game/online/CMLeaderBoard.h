#pragma once
// CMLeaderBoard: one row of the overall or friends leaderboard, every field as the server sent it.

#include <string>
#include <utility>

#include "engine/core/ref.hpp"

class CMLeaderBoard : public engine::Ref {
public:
    CMLeaderBoard() = default;

    /// Sets every field. Note the order: the rank comes before the ball, unlike the fields.
    void setAllGameData(std::string UserID, std::string userName, std::string userScore,
                        std::string faceBookID, std::string UserRank, std::string BallType,
                        std::string RaceType, std::string CountryCode);

    virtual std::string getUserID() const { return UserID_; }
    virtual void setUserID(std::string v) { UserID_ = std::move(v); }
    virtual std::string getuserName() const { return userName_; }
    virtual void setuserName(std::string v) { userName_ = std::move(v); }
    virtual std::string getuserScore() const { return userScore_; }
    virtual void setuserScore(std::string v) { userScore_ = std::move(v); }
    virtual std::string getfaceBookID() const { return faceBookID_; }
    virtual void setfaceBookID(std::string v) { faceBookID_ = std::move(v); }
    virtual std::string getBallType() const { return BallType_; }
    virtual void setBallType(std::string v) { BallType_ = std::move(v); }
    virtual std::string getUserRank() const { return UserRank_; }
    virtual void setUserRank(std::string v) { UserRank_ = std::move(v); }
    /// Always empty: the leaderboards carry no race type.
    virtual std::string getRaceType() const { return RaceType_; }
    virtual void setRaceType(std::string v) { RaceType_ = std::move(v); }
    virtual std::string getCountryCode() const { return CountryCode_; }
    virtual void setCountryCode(std::string v) { CountryCode_ = std::move(v); }

private:
    std::string UserID_, userName_, userScore_, faceBookID_, BallType_, UserRank_, RaceType_, CountryCode_;
};
