/*
 * Fills one game-list record in a single call by handing each argument to its setter. It checks
 * and converts nothing, so the caller must have sorted the values into user and opponent
 * beforehand.
 */
#include "online/CMFetchAllGames.h"

// Arguments go by position and long runs share a type: swapping userTime and opponentScore, for
// example, compiles and silently mixes up the record. Strings arrive by value and are moved into
// the setters.
void CMFetchAllGames::setAllGamesDetails(int idNo, int UserID, int opponentId, std::string UserName,
                                         std::string UserEmailID, std::string UserFacebookId,
                                         std::string OpponentName, std::string opponentEmailID,
                                         std::string opponentFacebookId, int userScore, int userTime,
                                         int opponentScore, int opponentTime, int raceType, int gameStatus,
                                         int turnStatus, int challengeAcceptanceStatus,
                                         int gameDeletedByPlayer1, int gameDeletedByPlayer2,
                                         int gameCancelled, int player1Wins, int player2Wins,
                                         int cancelUserID, int gameShowBit) {
    setidNo(idNo);
    setUserID(UserID);
    setopponentId(opponentId);
    setUserName(std::move(UserName));
    setUserEmailID(std::move(UserEmailID));
    setUserFacebookId(std::move(UserFacebookId));
    setOpponentName(std::move(OpponentName));
    setopponentEmailID(std::move(opponentEmailID));
    setopponentFacebookId(std::move(opponentFacebookId));
    setuserScore(userScore);
    setuserTime(userTime);
    setopponentScore(opponentScore);
    setopponentTime(opponentTime);
    setraceType(raceType);
    setgameStatus(gameStatus);
    setturnStatus(turnStatus);
    setchallengeAcceptanceStatus(challengeAcceptanceStatus);
    // Flag 1 must already stand for the logged-in user, even if the server counts that user as
    // player 2; the wins below keep the server's order.
    setgameDeletedByPlayer1(gameDeletedByPlayer1);
    setgameDeletedByPlayer2(gameDeletedByPlayer2);
    setgameCancelled(gameCancelled);
    setplayer1Wins(player1Wins);
    setplayer2Wins(player2Wins);
    setcancelUserID(cancelUserID);
    setgameShowBit(gameShowBit);
}
