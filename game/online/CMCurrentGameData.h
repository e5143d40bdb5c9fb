#pragma once
// CMCurrentGameData: the one race being created or played. One shared instance, made on first use,
// overwritten by each create-race, rematch or accepted-challenge step and never cleared.

#include <string>
#include <utility>

#include "engine/core/ref.hpp"
#include "shell/User.h"

class CMCurrentGameData : public engine::Ref {
public:
    /// The shared instance, made on first use with every field empty or 0.
    static CMCurrentGameData* shared();
    /// Drops the shared instance (tests start each case from a fresh one).
    static void purgeShared();

    /// Sets every field but opponentEmail on this instance. `loginType` is a decimal string (atoi).
    void setCurrentGameDetails(const std::string& loginType, std::string opponentUserName,
                               const std::string& opponentEmail, std::string opponentFacebookId,
                               int currentGameId, int currentGameStatus, int currentTurnStatus,
                               std::string userId, std::string opponentId, std::string player1Unlock,
                               std::string player2Unlock, std::string opponentMaxScore);

    /// 0 Facebook user, 1 guest.
    virtual UserLogin getopponentLoginType() const { return opponentLoginType_; }
    virtual void setopponentLoginType(UserLogin v) { opponentLoginType_ = v; }
    virtual std::string getopponentUserName() const { return opponentUserName_; }
    virtual void setopponentUserName(std::string v) { opponentUserName_ = std::move(v); }
    /// Never written by the answers: the create-race answer's e-mail is passed along but not kept.
    virtual std::string getopponentEmail() const { return opponentEmail_; }
    virtual void setopponentEmail(std::string v) { opponentEmail_ = std::move(v); }
    virtual int getcurrentGameId() const { return currentGameId_; }
    virtual void setcurrentGameId(int v) { currentGameId_ = v; }
    virtual int getcurrentGameStatus() const { return currentGameStatus_; }
    virtual void setcurrentGameStatus(int v) { currentGameStatus_ = v; }
    virtual int getcurrentTurnStatus() const { return currentTurnStatus_; }
    virtual void setcurrentTurnStatus(int v) { currentTurnStatus_ = v; }
    /// Empty for a guest.
    virtual std::string getopponentFacebookId() const { return opponentFacebookId_; }
    virtual void setopponentFacebookId(std::string v) { opponentFacebookId_ = std::move(v); }
    /// The user's id as the server knows it for this game.
    virtual std::string getuserId() const { return userId_; }
    virtual void setuserId(std::string v) { userId_ = std::move(v); }
    virtual std::string getopponentId() const { return opponentId_; }
    virtual void setopponentId(std::string v) { opponentId_ = std::move(v); }
    /// 2 when the user created the race, 1 when the user accepted an incoming challenge.
    virtual int getchallengeAcceptanceStatus() const { return challengeAcceptanceStatus_; }
    virtual void setchallengeAcceptanceStatus(int v) { challengeAcceptanceStatus_ = v; }
    /// The opponent's score in an accepted challenge.
    virtual int getopponentScores() const { return opponentScores_; }
    virtual void setopponentScores(int v) { opponentScores_ = v; }
    virtual std::string getplayer1Unlock() const { return player1Unlock_; }
    virtual void setplayer1Unlock(std::string v) { player1Unlock_ = std::move(v); }
    virtual std::string getplayer2Unlock() const { return player2Unlock_; }
    virtual void setplayer2Unlock(std::string v) { player2Unlock_ = std::move(v); }
    virtual std::string getopponentMaxScore() const { return opponentMaxScore_; }
    virtual void setopponentMaxScore(std::string v) { opponentMaxScore_ = std::move(v); }

private:
    CMCurrentGameData() = default;

    UserLogin opponentLoginType_ = UserLogin::Facebook;
    std::string opponentUserName_;
    std::string opponentEmail_;
    int currentGameId_ = 0;
    int currentGameStatus_ = 0;
    int currentTurnStatus_ = 0;
    std::string opponentFacebookId_;
    std::string userId_;
    std::string opponentId_;
    int challengeAcceptanceStatus_ = 0;
    int opponentScores_ = 0;
    std::string player1Unlock_;
    std::string player2Unlock_;
    std::string opponentMaxScore_;
};
