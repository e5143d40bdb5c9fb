/*
 * Turns plain game, name and rank values into what the screens show, without keeping any state.
 * The name rules share cutName() and characterCount(), which both count UTF-8 characters, so
 * limits and scales agree for accented names.
 */
#include "races/RaceRules.h"

#include "shell/CMUtility.h"

namespace race_rules {

CellStatus cellStatus(const GameStage& game) {
    // The order decides: a finished game is judged by its scores even if its cancelled flag is
    // set, and turnStatus counts only when neither flag is set.
    if (game.gameStatus != 0) {
        switch (CMUtility::getWinStatusForUser(game.userScore, game.opponentScore)) {
            case 1:
                return {"Win", kWinGreen, "Result"};
            case 0:
                return {"Loss", kLossRed, "Result"};
            default:
                return {"Tie", kWordWhite, "Result"};
        }
    }
    if (game.gameCancelled != 0) {
        if (game.cancelUserID == game.userID) return {"Loss", kLossRed, "Result"};
        if (game.cancelUserID == game.opponentId) return {"Win", kWinGreen, "Result"};
        return {"", kWordWhite, "Result"};
    }
    if (game.turnStatus != 0) return {"Pending", kWordWhite, "Result"};
    return {"Race", kWordWhite, "Race"};
}

GameTouch touchOutcome(const GameStage& game) {
    if (game.gameStatus == 0 && game.gameCancelled == 0) {
        return game.turnStatus != 0 ? GameTouch::waitingMessage : GameTouch::answerPopUp;
    }
    if (game.gameStatus == 1 || game.gameCancelled != 0) return GameTouch::resultPopUp;
    // Reached by a game with, say, gameStatus 2 that was not cancelled.
    return GameTouch::nothing;
}

namespace {

bool continuationByte(unsigned char c) {
    // Bytes of the form 10xxxxxx continue a character. "é" is C3 A9, and A9 & C0 is 80, so only C3
    // is counted.
    return (c & 0xC0) == 0x80;
}

}  // namespace

std::size_t characterCount(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text) count += continuationByte(c) ? 0 : 1;
    return count;
}

std::string cutName(const std::string& name, std::size_t count) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (continuationByte(static_cast<unsigned char>(name[i]))) continue;
        // Cuts just before the first character too many: "Zoë Ann" cut to 3 stops at the space,
        // byte 4, and keeps both bytes of "ë".
        if (characters == count) return name.substr(0, i);
        ++characters;
    }
    return name;
}

float chartNameScale(const std::string& fullName, bool isPad) {
    if (characterCount(fullName) < 10) return 0.4f;
    return isPad ? 0.3f : 0.32f;
}

float versusNameScale(const std::string& cut, bool isPad) {
    if (characterCount(cut) < 12) return 0.6f;
    return isPad ? 0.42f : 0.48f;
}

ResultName resultName(const std::string& name, bool isPad) {
    ResultName result;
    result.text = cutName(name, isPad ? 10 : 13);
    result.scale = (characterCount(result.text) > 12 || isPad) ? 0.35f : 0.5f;
    return result;
}

RowName scoreRowName(const std::string& name) {
    RowName row;
    row.text = cutName(name, 14);
    row.scaleFactor = characterCount(row.text) > 10 ? 0.8f : 1.0f;
    return row;
}

ResultName profileName(const std::string& name, bool isPad) {
    ResultName result;
    result.text = cutName(name, 15);
    if (characterCount(result.text) < 13) {
        result.scale = 0.22f;
    } else {
        result.scale = isPad ? 0.16f : 0.2f;
    }
    return result;
}

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

FriendsList searchPeople(const FriendsList& people, const std::string& text) {
    FriendsList results;
    const std::string wanted = lowerAscii(text);
    // An empty string is found in every name, so without this check an empty search would list
    // everybody.
    if (wanted.empty()) return results;
    for (const auto& person : people) {
        if (person && lowerAscii(person->name).find(wanted) != std::string::npos) results.push_back(person);
    }
    return results;
}

int winPercentage(int gameWon, int totalGames) {
    // Also keeps the division below from dividing by zero.
    if (gameWon <= 0 || totalGames <= 0) return 0;
    // In 64 bits: a large count times 100 must not wrap into a negative percentage.
    return static_cast<int>(static_cast<long long>(gameWon) * 100 / totalGames);
}

std::optional<bool> pinnedRowOnCell(int ownRank, long index, long rowCount) {
    if (ownRank <= 0 || rowCount < ownRank) return std::nullopt;
    if (ownRank == index + 1) return false;
    // For rank 9 the real row is index 8, which hides the copy; index 2, six rows higher, shows
    // it, and so does index 0. Rank 6 is shown through index 0 alone, and ranks 1 to 5 never get a
    // pinned copy.
    if (ownRank == index + 7 || (index == 0 && ownRank > 5)) return true;
    return std::nullopt;
}

}  // namespace race_rules
