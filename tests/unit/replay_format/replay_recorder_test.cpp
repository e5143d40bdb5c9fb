// The replay of the run being played: events at the run's frames, the outcome written once, the
// recorder reachable while its run plays; and the shelf that keeps the last runs' replays.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "replay/ReplayCodec.h"
#include "replay/ReplayRecorder.h"
#include "replay/ReplayShelf.h"
#include "run_process.hpp"

namespace {

using Kind = Replay::EventKind;

// Checks replays in memory and on disk against values written out by hand. The recorder tests
// share the one recorder that ReplayRecorder::current() points to: constructing a recorder takes
// that place and finishing gives it up, so the order in which recorders are made and destroyed
// matters. The shelf tests skip the recorder, build finished replays directly, store them in a
// temporary folder and then look at the file names or decode the bytes. Both halves make their
// headers here, so equal ball numbers give equal headers.
Replay::Header headerOfBall(int ball) {
    Replay::Header header;
    header.ball = ball;
    header.playerId = 77;
    return header;
}

TEST(ReplayRecorder, CountsFramesFromTheRunsFirstAndKeepsPointsOfTouchesOnly) {
    ReplayRecorder recorder(headerOfBall(3), 100);
    recorder.record(100, Kind::tap, 1);
    recorder.record(101, Kind::touchBegan, 4, 568.25f, 320.125f);
    recorder.record(160, Kind::pause, 0, 9.0f, 9.0f);
    recorder.record(99, Kind::network, 1);  // before the first frame: counted as the first
    // Frames are relative to 100, so 160 becomes 60, and 99 is held at 0 instead of becoming -1.
    // The pause loses its point of 9, 9. Events stay in the order they were recorded, not sorted
    // by frame, so the network event comes last although its frame is 0.
    const std::vector<Replay::Event> expected = {
        {.frame = 0, .kind = Kind::tap, .id = 1},
        {.frame = 1, .kind = Kind::touchBegan, .id = 4, .x = 568.25f, .y = 320.125f},
        {.frame = 60, .kind = Kind::pause},
        {.frame = 0, .kind = Kind::network, .id = 1},
    };
    EXPECT_EQ(recorder.replay().events, expected);
    EXPECT_EQ(recorder.replay().header, headerOfBall(3));
}

TEST(ReplayRecorder, TheOutcomeIsWrittenOnceAndNothingIsNotedAfterIt) {
    ReplayRecorder recorder(headerOfBall(1), 10);
    EXPECT_EQ(ReplayRecorder::current(), &recorder);
    recorder.setEnd(Replay::End::bomb);
    // The end has to be set before this call, because the outcome is built from recorder.end().
    recorder.finish({.score = 42, .raceSeconds = 0, .end = recorder.end()}, 250);
    EXPECT_TRUE(recorder.finished());
    EXPECT_EQ(ReplayRecorder::current(), nullptr) << "a finished run takes no more input";
    recorder.finish({.score = 99, .end = Replay::End::quit}, 400);
    recorder.record(300, Kind::pause);
    // The frame count comes from finish itself: 250 less the first frame 10 is 240. The second
    // finish, with its 99 points and 400, changes nothing.
    EXPECT_EQ(recorder.replay().outcome,
              (Replay::Outcome{.score = 42, .end = Replay::End::bomb, .frames = 240}));
    EXPECT_TRUE(recorder.replay().events.empty());
}

TEST(ReplayRecorder, ANewRunTakesThePlaceAndTheOldOneLeavingDoesNotClearIt) {
    auto older = std::make_unique<ReplayRecorder>(headerOfBall(1), 0);
    ReplayRecorder newer(headerOfBall(2), 500);
    EXPECT_EQ(ReplayRecorder::current(), &newer);
    // Destroying a recorder may clear the current one only if it is that one; otherwise the newer
    // run would lose its input from here on.
    older.reset();
    EXPECT_EQ(ReplayRecorder::current(), &newer);
}

TEST(ReplayEnd, EveryEndIsNamedAndFoundAgainByItsName) {
    for (std::uint8_t n = 1; n < Replay::kEnds; ++n) {
        const auto end = static_cast<Replay::End>(n);
        EXPECT_EQ(Replay::endNamed(Replay::nameOf(end)), end) << Replay::nameOf(end);
    }
    // An unknown name gives a fallback value, not an error.
    EXPECT_EQ(Replay::endNamed("meteor"), Replay::End::unfinished);
}

// Each test gets a fresh fixture and so its own temporary directory, which keeps the counts and
// name lists below independent of test order.
class ReplayShelfTest : public ::testing::Test {
protected:
    /// A replay of ball `ball` that scored `score`.
    static Replay runOf(int ball, int score) {
        Replay replay;
        replay.header = headerOfBall(ball);
        // 1.5 and 2.5 are exact in a float, so a decoded replay can be compared with ==.
        replay.events.push_back({.frame = 3, .kind = Kind::touchBegan, .id = 1, .x = 1.5f, .y = 2.5f});
        replay.outcome = {.score = score, .end = Replay::End::spikes, .frames = 900};
        return replay;
    }
    std::string folder() const { return dir.file("replays"); }

    testsupport::TempDir dir;
};

TEST_F(ReplayShelfTest, NamesAReplayByTheDateItsRunEndedItsBallAndItsScore) {
    // 1700000000 is 2023-11-14 22:13:20 UTC.
    const auto path = ReplayShelf(folder()).keep(runOf(4, 123), 1'700'000'000);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, folder() + "/2023-11-14_22-13-20_ball4_score123.tvrp");
    std::ifstream in(*path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    std::string error;
    const auto back = ReplayCodec::decode(bytes, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, runOf(4, 123));
}

TEST_F(ReplayShelfTest, ARepeatOfTheSameSecondBallAndScoreIsKeptBesideTheFirst) {
    const ReplayShelf shelf(folder());
    ASSERT_TRUE(shelf.keep(runOf(1, 0), 1'700'000'000));
    ASSERT_TRUE(shelf.keep(runOf(1, 0), 1'700'000'000));
    ASSERT_TRUE(shelf.keep(runOf(1, 0), 1'700'000'000));
    // The suffix starts at 2 for the second copy. A dot orders before an underscore, so the plain
    // name leads the list.
    EXPECT_EQ(shelf.names(), (std::vector<std::string>{"2023-11-14_22-13-20_ball1_score0.tvrp",
                                                       "2023-11-14_22-13-20_ball1_score0_2.tvrp",
                                                       "2023-11-14_22-13-20_ball1_score0_3.tvrp"}));
}

TEST_F(ReplayShelfTest, KeepsTheLastTwentyRunsAndRemovesTheOldest) {
    const ReplayShelf shelf(folder());
    // A run every minute; the 20th still leaves all of them, the 21st removes the first.
    for (int run = 0; run < 20; ++run) ASSERT_TRUE(shelf.keep(runOf(1, run), 1'700'000'000 + 60 * run));
    // Stops the test here on a wrong count, since front() on an empty vector is undefined.
    ASSERT_EQ(shelf.names().size(), 20u);
    EXPECT_EQ(shelf.names().front(), "2023-11-14_22-13-20_ball1_score0.tvrp");
    ASSERT_TRUE(shelf.keep(runOf(2, 20), 1'700'000'000 + 60 * 20));
    const auto names = shelf.names();
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(names.front(), "2023-11-14_22-14-20_ball1_score1.tvrp") << "the oldest went";
    EXPECT_EQ(names.back(), "2023-11-14_22-33-20_ball2_score20.tvrp");
}

TEST_F(ReplayShelfTest, OtherFilesInTheFolderAreNeitherCountedNorRemoved) {
    const ReplayShelf shelf(folder());
    ASSERT_TRUE(shelf.keep(runOf(1, 0), 1'600'000'000));
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // next keep. Its name orders before names that start with a year, which would make it the
    // first to go if it were taken for a replay.
    std::ofstream(folder() + "/0-notes.txt") << "mine";
    for (int run = 1; run <= 20; ++run) ASSERT_TRUE(shelf.keep(runOf(1, run), 1'700'000'000 + run));
    // 21 replays were kept, so one removal did take place while the note was there.
    EXPECT_EQ(shelf.names().size(), 20u);
    EXPECT_TRUE(std::filesystem::exists(folder() + "/0-notes.txt"));
}

}  // namespace
