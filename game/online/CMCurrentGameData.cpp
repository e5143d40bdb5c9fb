/*
 * Keeps the process-wide record of the current race. Callers reach it through shared(), and
 * setCurrentGameDetails overwrites most of it in one go. There is no locking, so calls belong on
 * one thread.
 */
#include "online/CMCurrentGameData.h"

#include "online/ResponseFields.h"

namespace {
CMCurrentGameData* sharedGame = nullptr;
}  // namespace

CMCurrentGameData* CMCurrentGameData::shared() {
    if (sharedGame == nullptr) sharedGame = new CMCurrentGameData();
    return sharedGame;
}

// Gives up the reference that new created. A pointer from an earlier shared() must not be used
// afterwards unless it was retained; the next shared() builds a fresh object.
void CMCurrentGameData::purgeShared() {
    if (sharedGame != nullptr) sharedGame->release();
    sharedGame = nullptr;
}

// The acceptance status and the opponent's scores are not parameters, so they keep the previous
// race's values until their own setters run.
void CMCurrentGameData::setCurrentGameDetails(const std::string& loginType, std::string opponentUserName,
                                              const std::string& /*opponentEmail: not kept*/,
                                              std::string opponentFacebookId, int currentGameId,
                                              int currentGameStatus, int currentTurnStatus,
                                              std::string userId, std::string opponentId,
                                              std::string player1Unlock, std::string player2Unlock,
                                              std::string opponentMaxScore) {
    setopponentLoginType(static_cast<UserLogin>(online::toInt(loginType)));
    setopponentUserName(std::move(opponentUserName));
    setopponentFacebookId(std::move(opponentFacebookId));
    setcurrentGameId(currentGameId);
    setcurrentGameStatus(currentGameStatus);
    setcurrentTurnStatus(currentTurnStatus);
    setuserId(std::move(userId));
    setopponentId(std::move(opponentId));
    setplayer1Unlock(std::move(player1Unlock));
    setplayer2Unlock(std::move(player2Unlock));
    setopponentMaxScore(std::move(opponentMaxScore));
}
