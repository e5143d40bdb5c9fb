#pragma once
// The small rules the race and score screens show their data by: the status word of a game in the
// chart, names cut to fit their labels and the scale each label takes, the live
// search over people, what a touch on a game opens, the result of a race as the result pop-up tells
// it, the win percentage of a profile, and when the score table's pinned own row shows.
//
// Each rule is a pure function of plain values so that a table of cases pins it; the screens only
// read these answers and build their nodes.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/types.hpp"
#include "online/CMFacebookFriendsData.h"

namespace race_rules {

// ---- The game chart's status word -----------------------------------------------------------------

/// The colours of the chart's words.
inline constexpr engine::Color3B kWinGreen{69, 255, 0};
inline constexpr engine::Color3B kLossRed{255, 0, 0};
inline constexpr engine::Color3B kWordWhite{255, 255, 255};

/// What a cell of the chart says about a game, seen from the signed-in player.
struct CellStatus {
    std::string word;         ///< "Win", "Loss", "Tie", "Pending", "Race" or "" (none)
    engine::Color3B colour;   ///< of the word
    std::string flagCaption;  ///< on the unrevealed flag: "Race" or "Result"
};

/// The fields of a game record the status depends on.
struct GameStage {
    int gameStatus = 0;
    int gameCancelled = 0;
    int turnStatus = 0;
    int cancelUserID = 0;
    int userID = 0;
    int opponentId = 0;
    int userScore = 0;      ///< the signed-in player's race time
    int opponentScore = 0;  ///< the opponent's race time
};

/// Finished: by the two times; else cancelled: by who quit; else the opponent's turn: "Pending";
/// else the signed-in player's turn: "Race".
CellStatus cellStatus(const GameStage& game);

/// What a touch on a game's cell opens.
enum class GameTouch {
    waitingMessage,  ///< "Waiting for opponent's turn": the opponent still has to race
    answerPopUp,     ///< the game pop-up in mode 0: "Accept" / "Decline"
    resultPopUp,     ///< the game pop-up in mode 1: "Rematch" / "Delete" / "Close"
    nothing,         ///< a state no listed game is in (finished flags other than 1 and not cancelled)
};
GameTouch touchOutcome(const GameStage& game);

// ---- Names and their scales -------------------------------------------------------------------------

/// The first `count` bytes of `name` ("%.Ns"), never splitting a UTF-8 character.
std::string cutName(const std::string& name, std::size_t count);

/// Chart cell names: 0.4 when the full name has fewer than 10 characters, else 0.3 on tablets and
/// 0.32 on phones.
float chartNameScale(const std::string& fullName, bool isPad);
/// Versus screen names (cut to 13): 0.6 below 12 characters, else 0.42 on tablets, 0.48 on phones.
float versusNameScale(const std::string& cutName, bool isPad);
/// Result pop-up names: cut to 10 on tablets and 13 on phones; the scale is 0.35 when the cut name
/// is longer than 12 characters or on tablets, otherwise 0.5.
struct ResultName {
    std::string text;
    float scale = 0.5f;
};
ResultName resultName(const std::string& name, bool isPad);
/// Score rows: the name cut to 14, scale 0.8 when the cut name is longer than 10 characters.
struct RowName {
    std::string text;
    float scaleFactor = 1.0f;  ///< times CMUtility::getScaleFactor()
};
RowName scoreRowName(const std::string& name);
/// Profile card name: cut to 15; 0.22 below 13 characters, else 0.16 on tablets and 0.2 on phones.
ResultName profileName(const std::string& name, bool isPad);

/// Characters (code points) of UTF-8 text.
std::size_t characterCount(const std::string& text);

// ---- People ------------------------------------------------------------------------------------------

/// ASCII letters lower-cased, everything else unchanged.
std::string lowerAscii(std::string text);
/// The people whose lower-cased name contains the lower-cased text, in list order; none for an
/// empty text.
FriendsList searchPeople(const FriendsList& people, const std::string& text);

// ---- Results and profiles ---------------------------------------------------------------------------

/// gameWon × 100 / totalGames in integer division; 0 when either is 0 (or the numbers make no sense).
int winPercentage(int gameWon, int totalGames);

// ---- The score table's pinned own row -----------------------------------------------------------------

/// What showing table cell `index` does to the pinned row, for a board of `rowCount` rows on which
/// the player holds rank `ownRank`: hide it when the player's real row comes into view, show it
/// when the list is scrolled six rows back up (or at the top of the board when the rank is beyond
/// the first five); nothing otherwise, or when the board is shorter than the rank.
std::optional<bool> pinnedRowOnCell(int ownRank, long index, long rowCount);

}  // namespace race_rules
