#pragma once
// CMFetchAllGames: one game of the user's game list, always seen from the logged-in user's side: the
// "User" fields describe the logged-in user and the "opponent" fields the other player, whichever of
// the two created the game.

#include <string>
#include <utility>

#include "engine/core/ref.hpp"

class CMFetchAllGames : public engine::Ref {
public:
    CMFetchAllGames() = default;

    /// Sets every field, in the order of the accessors below.
    void setAllGamesDetails(int idNo, int UserID, int opponentId, std::string UserName,
                            std::string UserEmailID, std::string UserFacebookId, std::string OpponentName,
                            std::string opponentEmailID, std::string opponentFacebookId, int userScore,
                            int userTime, int opponentScore, int opponentTime, int raceType, int gameStatus,
                            int turnStatus, int challengeAcceptanceStatus, int gameDeletedByPlayer1,
                            int gameDeletedByPlayer2, int gameCancelled, int player1Wins, int player2Wins,
                            int cancelUserID, int gameShowBit);

    /// server game id
    virtual int getidNo() const { return idNo_; }
    virtual void setidNo(int v) { idNo_ = v; }
    /// the logged-in user's id
    virtual int getUserID() const { return UserID_; }
    virtual void setUserID(int v) { UserID_ = v; }
    /// the other player's id
    virtual int getopponentId() const { return opponentId_; }
    virtual void setopponentId(int v) { opponentId_ = v; }
    virtual std::string getUserName() const { return UserName_; }
    virtual void setUserName(std::string v) { UserName_ = std::move(v); }
    /// empty for a guest
    virtual std::string getUserEmailID() const { return UserEmailID_; }
    virtual void setUserEmailID(std::string v) { UserEmailID_ = std::move(v); }
    /// empty for a guest
    virtual std::string getUserFacebookId() const { return UserFacebookId_; }
    virtual void setUserFacebookId(std::string v) { UserFacebookId_ = std::move(v); }
    virtual std::string getOpponentName() const { return OpponentName_; }
    virtual void setOpponentName(std::string v) { OpponentName_ = std::move(v); }
    virtual std::string getopponentEmailID() const { return opponentEmailID_; }
    virtual void setopponentEmailID(std::string v) { opponentEmailID_ = std::move(v); }
    virtual std::string getopponentFacebookId() const { return opponentFacebookId_; }
    virtual void setopponentFacebookId(std::string v) { opponentFacebookId_ = std::move(v); }
    virtual int getuserScore() const { return userScore_; }
    virtual void setuserScore(int v) { userScore_ = v; }
    virtual int getuserTime() const { return userTime_; }
    virtual void setuserTime(int v) { userTime_ = v; }
    virtual int getopponentScore() const { return opponentScore_; }
    virtual void setopponentScore(int v) { opponentScore_ = v; }
    virtual int getopponentTime() const { return opponentTime_; }
    virtual void setopponentTime(int v) { opponentTime_ = v; }
    virtual int getraceType() const { return raceType_; }
    virtual void setraceType(int v) { raceType_ = v; }
    /// 0 pending, 1 finished
    virtual int getgameStatus() const { return gameStatus_; }
    virtual void setgameStatus(int v) { gameStatus_ = v; }
    /// 0 the user's turn, 1 waiting for the opponent
    virtual int getturnStatus() const { return turnStatus_; }
    virtual void setturnStatus(int v) { turnStatus_ = v; }
    /// the server's "isAccepted"
    virtual int getchallengeAcceptanceStatus() const { return challengeAcceptanceStatus_; }
    virtual void setchallengeAcceptanceStatus(int v) { challengeAcceptanceStatus_ = v; }
    /// 1 when the logged-in user deleted the game
    virtual int getgameDeletedByPlayer1() const { return gameDeletedByPlayer1_; }
    virtual void setgameDeletedByPlayer1(int v) { gameDeletedByPlayer1_ = v; }
    /// 1 when the opponent deleted the game
    virtual int getgameDeletedByPlayer2() const { return gameDeletedByPlayer2_; }
    virtual void setgameDeletedByPlayer2(int v) { gameDeletedByPlayer2_ = v; }
    /// 1 when the race was quit
    virtual int getgameCancelled() const { return gameCancelled_; }
    virtual void setgameCancelled(int v) { gameCancelled_ = v; }
    /// as sent (not turned to the user's side); 0 while pending
    virtual int getplayer1Wins() const { return player1Wins_; }
    virtual void setplayer1Wins(int v) { player1Wins_ = v; }
    /// as sent (not turned to the user's side); 0 while pending
    virtual int getplayer2Wins() const { return player2Wins_; }
    virtual void setplayer2Wins(int v) { player2Wins_ = v; }
    /// id of the player who cancelled
    virtual int getcancelUserID() const { return cancelUserID_; }
    virtual void setcancelUserID(int v) { cancelUserID_ = v; }
    /// 1 once the user has opened the finished game's result
    virtual int getgameShowBit() const { return gameShowBit_; }
    virtual void setgameShowBit(int v) { gameShowBit_ = v; }

private:
    int idNo_ = 0;
    int UserID_ = 0;
    int opponentId_ = 0;
    std::string UserName_;
    std::string UserEmailID_;
    std::string UserFacebookId_;
    std::string OpponentName_;
    std::string opponentEmailID_;
    std::string opponentFacebookId_;
    int userScore_ = 0;
    int userTime_ = 0;
    int opponentScore_ = 0;
    int opponentTime_ = 0;
    int raceType_ = 0;
    int gameStatus_ = 0;
    int turnStatus_ = 0;
    int challengeAcceptanceStatus_ = 0;
    int gameDeletedByPlayer1_ = 0;
    int gameDeletedByPlayer2_ = 0;
    int gameCancelled_ = 0;
    int player1Wins_ = 0;
    int player2Wins_ = 0;
    int cancelUserID_ = 0;
    int gameShowBit_ = 0;
};
