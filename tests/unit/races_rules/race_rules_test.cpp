// The rules the race and score screens show their data by, each as a table of cases.

#include <gtest/gtest.h>

#include "engine/core/ref.hpp"
#include "races/RaceRules.h"

namespace {

using namespace race_rules;

// Runs the race, score, search and profile display rules over tables of inputs and compares each
// result with a literal one. The tests share no state, and each failure message names its row.
// Rows sit mostly in pairs on both sides of a limit, so moving a threshold by one breaks a row.
// For the search, people() builds a list from names and namesOf() turns the result back into
// names, which makes both content and order comparable.
TEST(ChartStatus, WordAndColourForEveryStage) {
    constexpr int me = 5, them = 8, stranger = 99;
    // The stage is filled by position: finished flag, cancelled flag, whose turn it is (0 for mine
    // in the first row, 1 for theirs in the second), who quit, my id, their id, my time, their
    // time. In the rows where one side quit, the quitter has the lower time, 10 against 99, so a
    // result decided by time would come out the wrong way round.
    const struct {
        const char* what;
        GameStage game;
        const char* word;
        engine::Color3B colour;
        const char* caption;
        GameTouch touch;
    } cases[] = {
        {"my turn to race",
         {0, 0, 0, 0, me, them, 0, 70},
         "Race",
         kWordWhite,
         "Race",
         GameTouch::answerPopUp},
        {"their turn",
         {0, 0, 1, 0, me, them, 65, 0},
         "Pending",
         kWordWhite,
         "Result",
         GameTouch::waitingMessage},
        {"finished, my time lower",
         {1, 0, 0, 0, me, them, 60, 61},
         "Win",
         kWinGreen,
         "Result",
         GameTouch::resultPopUp},
        {"finished, my time higher",
         {1, 0, 0, 0, me, them, 62, 61},
         "Loss",
         kLossRed,
         "Result",
         GameTouch::resultPopUp},
        {"finished, equal times",
         {1, 0, 0, 0, me, them, 61, 61},
         "Tie",
         kWordWhite,
         "Result",
         GameTouch::resultPopUp},
        {"cancelled, I quit",
         {0, 1, 1, me, me, them, 10, 99},
         "Loss",
         kLossRed,
         "Result",
         GameTouch::resultPopUp},
        {"cancelled, they quit",
         {0, 1, 0, them, me, them, 99, 10},
         "Win",
         kWinGreen,
         "Result",
         GameTouch::resultPopUp},
        {"cancelled by neither",
         {0, 1, 0, stranger, me, them, 1, 2},
         "",
         kWordWhite,
         "Result",
         GameTouch::resultPopUp},
        {"finished wins over cancelled",
         {1, 1, 0, me, me, them, 30, 40},
         "Win",
         kWinGreen,
         "Result",
         GameTouch::resultPopUp},
        {"odd finished flag", {2, 0, 0, 0, me, them, 30, 40}, "Win", kWinGreen, "Result", GameTouch::nothing},
    };
    for (const auto& c : cases) {
        // Word and touch are worked out separately from the same stage and can differ: a finished
        // flag of 2 still shows "Win" by the times 30 and 40, but touching the cell does nothing.
        const CellStatus status = cellStatus(c.game);
        EXPECT_EQ(status.word, c.word) << c.what;
        EXPECT_EQ(status.colour, c.colour) << c.what;
        EXPECT_EQ(status.flagCaption, c.caption) << c.what;
        EXPECT_EQ(touchOutcome(c.game), c.touch) << c.what;
    }
}

TEST(Names, CutsAndScales) {
    const struct {
        const char* name;
        std::size_t cut;
        const char* shown;
    } cuts[] = {
        {"Alexandra", 10, "Alexandra"},    {"Alexandrina", 10, "Alexandrin"},
        {"Bartholomew", 10, "Bartholome"}, {"", 10, ""},
        {"Zoë Åberg-Smith", 5, "Zoë Å"},   {"日本語の名前", 3, "日本語"},
    };
    // The cut counts characters, not bytes: "Zoë Å" is five characters in seven bytes, and a cut
    // by bytes could split a letter in two.
    for (const auto& c : cuts) EXPECT_EQ(cutName(c.name, c.cut), c.shown) << c.name;

    // Chart cells: below 10 characters the large scale; 10 or more the small one, by device.
    const struct {
        const char* name;
        bool pad;
        float scale;
    } chart[] = {{"Ninechars", false, 0.4f},
                 {"Tencharsxx", false, 0.32f},
                 {"Tencharsxx", true, 0.3f},
                 {"Elevencharx", false, 0.32f},
                 {"Zoë", true, 0.4f}};
    for (const auto& c : chart) EXPECT_FLOAT_EQ(chartNameScale(c.name, c.pad), c.scale) << c.name << c.pad;

    // Here the large scale lasts up to 11 characters, and the device matters for the 12-character
    // name: 0.48, or 0.42 on a pad.
    EXPECT_FLOAT_EQ(versusNameScale("Elevenchars", false), 0.6f);
    EXPECT_FLOAT_EQ(versusNameScale("Twelvecharsx", false), 0.48f);
    EXPECT_FLOAT_EQ(versusNameScale("Twelvecharsx", true), 0.42f);

    // The pad changes both parts of the result. A 14-character name is cut to 13 characters, or to
    // 10 on a pad. Off the pad 12 characters still get 0.5 and 13 get 0.35, while on a pad even
    // "Ann" gets 0.35.
    const struct {
        const char* name;
        bool pad;
        const char* text;
        float scale;
    } result[] = {{"Twelvecharsx", false, "Twelvecharsx", 0.5f},
                  {"Thirteenchars", false, "Thirteenchars", 0.35f},
                  {"Fourteenchars!", false, "Fourteenchars", 0.35f},
                  {"Fourteenchars!", true, "Fourteench", 0.35f},
                  {"Ann", true, "Ann", 0.35f}};
    for (const auto& c : result) {
        const ResultName shown = resultName(c.name, c.pad);
        EXPECT_EQ(shown.text, c.text) << c.name;
        EXPECT_FLOAT_EQ(shown.scale, c.scale) << c.name;
    }

    // Score rows: cut to 14, the smaller scale beyond 10 characters.
    const struct {
        const char* name;
        const char* text;
        float scale;
    } rows[] = {{"Tencharsxx", "Tencharsxx", 1.0f},
                {"Elevencharx", "Elevencharx", 0.8f},
                {"Twelvecharsx", "Twelvecharsx", 0.8f},
                {"A name of twenty-five chs", "A name of twen", 0.8f}};
    for (const auto& c : rows) {
        const RowName shown = scoreRowName(c.name);
        EXPECT_EQ(shown.text, c.text) << c.name;
        EXPECT_FLOAT_EQ(shown.scaleFactor, c.scale) << c.name;
    }

    // Profile names change scale between 12 and 13 characters and are cut at 15, so the
    // 16-character name loses its last letter.
    EXPECT_FLOAT_EQ(profileName("Twelvecharsx", false).scale, 0.22f);
    EXPECT_FLOAT_EQ(profileName("Thirteenchars", false).scale, 0.2f);
    EXPECT_FLOAT_EQ(profileName("Thirteenchars", true).scale, 0.16f);
    EXPECT_EQ(profileName("Sixteen chars xy", false).text, "Sixteen chars x");
}

FriendsList people(std::initializer_list<const char*> names) {
    FriendsList list;
    for (const char* name : names) {
        engine::RefPtr<CMFacebookFriendsData> person(new CMFacebookFriendsData());
        // Must come after the RefPtr has taken its own reference. Released earlier, the new object
        // would lose its only one; not released at all, it would outlive the list.
        person->release();  // the list's reference is the only one
        person->name = name;
        list.push_back(person);
    }
    return list;
}

std::vector<std::string> namesOf(const FriendsList& list) {
    std::vector<std::string> names;
    for (const auto& person : list) names.push_back(person->name);
    return names;
}

// The typed text may stand anywhere in the name, not just at its start: "an" finds "Dan". Empty
// text finds nobody rather than everybody.
TEST(LiveSearch, MatchesInAnyCaseInListOrder) {
    const FriendsList friends = people({"Bob", "Dan", "Zoë", "ANNA", "Nina", "Ada", "Dana"});
    const struct {
        const char* typed;
        std::vector<std::string> matches;
    } cases[] = {
        {"a", {"Dan", "ANNA", "Nina", "Ada", "Dana"}},
        {"an", {"Dan", "ANNA", "Dana"}},
        {"AN", {"Dan", "ANNA", "Dana"}},
        {"ann", {"ANNA"}},
        {"x", {}},
        {"", {}},
        {"Zoë", {"Zoë"}},
    };
    for (const auto& c : cases) EXPECT_EQ(namesOf(searchPeople(friends, c.typed)), c.matches) << c.typed;
    // Only ASCII letters are folded: B, C and D become lower case while Ä stays as it is.
    EXPECT_EQ(lowerAscii("ÄBC-Dé"), "Äbc-dé");
}

// The result is cut, not rounded, so 2 of 3 gives 66. A total of zero gives 0 instead of dividing
// by it. In the last row 2,000,000,000 times 100 does not fit in 32 bits, so the multiplication
// needs a wider type.
TEST(Profile, WinPercentage) {
    const struct {
        int won, total, percent;
    } cases[] = {
        {0, 0, 0}, {0, 5, 0}, {3, 0, 0}, {1, 3, 33}, {2, 3, 66}, {4, 4, 100}, {2000000000, 2000000000, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(winPercentage(c.won, c.total), c.percent) << c.won << "/" << c.total;
}

TEST(PinnedRow, HidesWhileTheRealRowIsInViewAndComesBackSixRowsUp) {
    // The answer has three values: true shows the pinned row, false hides it, and no value leaves
    // it as it is. Ranks count from 1 and cells from 0, so rank 40 has cell 39, and cell 33 is six
    // rows above it.
    const struct {
        const char* what;
        int rank;
        long index;
        long rows;
        std::optional<bool> shown;
    } cases[] = {
        {"rank 40, its own cell", 40, 39, 40, false},
        {"rank 40, six rows up", 40, 33, 40, true},
        {"rank 40, the top of the list", 40, 0, 40, true},
        {"rank 40, a cell between", 40, 36, 40, std::nullopt},
        {"rank 3, the top cell", 3, 0, 40, std::nullopt},
        {"rank 3, its own cell", 3, 2, 40, false},
        {"rank 6, the top cell is also six up", 6, 0, 40, true},
        {"rank 5, the top cell: still in view", 5, 0, 40, std::nullopt},
        {"a board shorter than the rank", 40, 33, 39, std::nullopt},
        {"no rank yet", 0, 0, 40, std::nullopt},
    };
    // The top cell brings the row back for ranks 6 and 40 but gives no answer for ranks 5, 3 and
    // 0. A board with 39 rows gives none for rank 40, whose own cell does not exist there.
    for (const auto& c : cases) EXPECT_EQ(pinnedRowOnCell(c.rank, c.index, c.rows), c.shown) << c.what;
}

}  // namespace
