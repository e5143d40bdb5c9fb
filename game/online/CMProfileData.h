/*
 * Holds one player's profile figures as plain values, filled in one call by setProfileData or one
 * at a time through the setters. It computes nothing, so a reader that wants a win rate must
 * divide for itself and allow for totalGames being 0.
 */
#pragma once
// CMProfileData: a player's profile card (games played and won, best score, rank).

#include <string>
#include <utility>

#include "engine/core/ref.hpp"

class CMProfileData : public engine::Ref {
public:
    // Until filled, a card reads as zeros and empty strings, the same counts as a player without
    // games.
    CMProfileData() = default;

    // totalGames comes before gameWon and both are int, so a swap compiles: 10 played and 4 won
    // would become 4 and 10.
    void setProfileData(int userID, int totalGames, int gameWon, std::string UserName,
                        std::string UserFacebookId, std::string countryCode, int maxScore,
                        std::string totalUsers, std::string userRank);

    virtual int getuserID() const { return userID_; }
    virtual void setuserID(int v) { userID_ = v; }
    virtual int gettotalGames() const { return totalGames_; }
    virtual void settotalGames(int v) { totalGames_ = v; }
    virtual int getgameWon() const { return gameWon_; }
    virtual void setgameWon(int v) { gameWon_ = v; }
    virtual std::string getUserName() const { return UserName_; }
    virtual void setUserName(std::string v) { UserName_ = std::move(v); }
    virtual std::string getUserFacebookId() const { return UserFacebookId_; }
    virtual void setUserFacebookId(std::string v) { UserFacebookId_ = std::move(v); }
    virtual std::string getcountryCode() const { return countryCode_; }
    virtual void setcountryCode(std::string v) { countryCode_ = std::move(v); }
    virtual int getmaxScore() const { return maxScore_; }
    virtual void setmaxScore(int v) { maxScore_ = v; }
    // Text, unlike maxScore: convert before comparing, since as strings "9" sorts after "10".
    virtual std::string gettotalUsers() const { return totalUsers_; }
    virtual void settotalUsers(std::string v) { totalUsers_ = std::move(v); }
    virtual std::string getuserRank() const { return userRank_; }
    virtual void setuserRank(std::string v) { userRank_ = std::move(v); }

private:
    int userID_ = 0;
    int totalGames_ = 0;
    int gameWon_ = 0;
    std::string UserName_, UserFacebookId_, countryCode_;
    int maxScore_ = 0;
    std::string totalUsers_, userRank_;
};
