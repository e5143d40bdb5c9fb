// tumblix --verify: the replays kept in the tests' data verify to their expected outcomes; what
// the verifier answers is the run it played, not what a replay claims; the ball's path comes back
// from its deltas; a damaged, oversized or endless replay is refused with one JSON line.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/base64.hpp"
#include "engine/core/value.hpp"
#include "harness_report.hpp"
#include "replay/ReplayCodec.h"
#include "replay_verification.hpp"
#include "run_process.hpp"

namespace {

using testsupport::readFile;
using testsupport::runProcess;
using testsupport::TempDir;

// Feeds replays to the verifier on standard input and reads back its answer, one line of JSON with
// either the outcome of the run it played or a refusal. The tests start from kept replay files,
// passed on whole, re-encoded with a false result or cut short, and compare the answer with the
// expected outcomes or with the decoded replay. The last test needs no process: it checks directly
// the path encoding that the answers carry.
const std::string kReplays = std::string(TUMBLIX_SOURCE_DIR) + "/tests/data/replays/";

class ReplayVerification : public ::testing::Test {
protected:
    /// Runs the verifier on `input` (the bytes it reads on standard input).
    testsupport::ProcessResult verify(const std::string& input, std::vector<std::string> extra = {}) {
        // Written in binary and by the string's length, so zero bytes and line ends inside a
        // replay reach the verifier unchanged. The stream closes with this statement, before the
        // process opens the file as its standard input.
        std::ofstream(dir.file("stdin"), std::ios::binary) << input;
        std::vector<std::string> args = {"--verify"};
        args.insert(args.end(), extra.begin(), extra.end());
        return runProcess(TUMBLIX_APP, args, dir.path(), {}, dir.file("stdin"));
    }
    // Counts line ends, so a second line or a missing final newline fails the test. Text that does
    // not parse yields a default Value, which lets the test go on to report its other
    // expectations.
    static engine::Value lineOf(const testsupport::ProcessResult& result) {
        EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
        return engine::Value::parseJson(result.out).value_or(engine::Value());
    }
    static std::string bytesOf(const std::vector<std::uint8_t>& bytes) {
        // The iterator pair keeps the full length, zero bytes included; a conversion by way of a C
        // string would stop at the first zero.
        return {bytes.begin(), bytes.end()};
    }

    TempDir dir;
};

// Decodes in the test process, apart from the verifier, to learn what the replay itself claims. On
// failure the test is marked failed and goes on with a default Replay.
Replay decodedFile(const std::string& path) {
    const std::string bytes = readFile(path);
    std::string error;
    auto replay =
        ReplayCodec::decode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, &error);
    EXPECT_TRUE(replay) << path << ": " << error;
    return replay.value_or(Replay{});
}

TEST_F(ReplayVerification, TheKeptReplaysVerifyToTheirExpectedOutcomesFromBytesAndFromBase64) {
    const engine::Value expected = testsupport::readJson(kReplays + "expected.json");
    // The loop below takes its cases from this file, so without a minimum an empty list would pass
    // with nothing checked.
    ASSERT_GE(expected.members().size(), 4u);
    for (const auto& [name, outcome] : expected.members()) {
        SCOPED_TRACE(name);
        const std::string bytes = readFile(kReplays + name);
        const Replay recorded = decodedFile(kReplays + name);
        // The same replay goes in twice, raw and as base64 text, with no flag to tell them apart;
        // both forms must give the same answer.
        for (const std::string& input :
             {bytes,
              engine::encodeBase64({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})}) {
            const auto result = verify(input);
            ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
            const engine::Value line = lineOf(result);
            EXPECT_TRUE(line["verified"].asBool());
            for (const char* member :
                 {"player", "ball", "raceType", "gameId", "score", "raceSeconds", "frames"})
                EXPECT_EQ(line[member].asInt(), outcome[member].asInt()) << member;
            EXPECT_EQ(line["end"].asString(), outcome["end"].asString());
            // The run played again ends as it was recorded.
            EXPECT_EQ(line["score"].asInt(), recorded.outcome.score);
            EXPECT_EQ(line["raceSeconds"].asInt(), recorded.outcome.raceSeconds);
            // The frame count is unsigned in the replay and signed in JSON; the cast lets the two
            // be compared as one type.
            EXPECT_EQ(line["frames"].asInt(), static_cast<std::int64_t>(recorded.outcome.frames));
            // A position for every frame of the run.
            const engine::Value& path = line["path"];
            EXPECT_EQ(path["frames"].asInt(), line["frames"].asInt());
            const auto positions = harness::BallPath::decode(path["deltas"].asString());
            ASSERT_TRUE(positions);
            // Checks the count stated beside the path against the positions actually decoded, so a
            // lost or doubled delta shows up.
            EXPECT_EQ(static_cast<std::int64_t>(positions->size()), path["frames"].asInt());
        }
    }
}

TEST_F(ReplayVerification, TheVerifierAnswersTheRunItPlayedNotTheResultTheReplayClaims) {
    Replay claimed = decodedFile(kReplays + "race-ball3-medium.tvrp");
    const Replay::Outcome honest = claimed.outcome;
    // Both claims are made better than the run was, a point more and a second less. The input
    // still decodes, so the verifier plays it and exits with 0: a false claim is not refused, it
    // just does not appear in the answer.
    claimed.outcome.score += 1;
    claimed.outcome.raceSeconds -= 1;
    const auto result = verify(bytesOf(ReplayCodec::encode(claimed)));
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const engine::Value line = lineOf(result);
    EXPECT_EQ(line["score"].asInt(), honest.score);
    EXPECT_EQ(line["raceSeconds"].asInt(), honest.raceSeconds);
}

TEST_F(ReplayVerification, ARunMustEndWithinTheFrameCap) {
    // The run is built in the first frame, so a run of F frames ends in frame F + 1.
    const Replay replay = decodedFile(kReplays + "single-ball4.tvrp");
    // The two caps below are built on this number: 4404 + 1 = 4405 is the smallest cap that lets
    // the run end, and 4404 is one frame too few. If the kept replay is replaced, the test stops
    // here instead of failing at the caps.
    ASSERT_EQ(replay.outcome.frames, 4404u);
    const std::string bytes = readFile(kReplays + "single-ball4.tvrp");
    const auto within = verify(bytes, {"--verify-frames", "4405"});
    EXPECT_EQ(within.exitCode, 0) << within.out;
    EXPECT_TRUE(lineOf(within)["verified"].asBool());
    const auto past = verify(bytes, {"--verify-frames", "4404"});
    EXPECT_EQ(past.exitCode, 1);
    const engine::Value line = lineOf(past);
    EXPECT_FALSE(line["verified"].asBool());
    EXPECT_EQ(line["refusal"].asString(), "the run did not end within 4404 frames");
}

TEST_F(ReplayVerification, ADamagedOrOversizedReplayIsRefusedWithOneLine) {
    const std::string good = readFile(kReplays + "single-ball4.tvrp");
    const struct {
        const char* what;
        std::string input;
        const char* says;
    } cases[] = {
        {"garbage", "hello, this is no replay", "not base64"},
        {"nothing", "", ""},
        {"truncated", good.substr(0, good.size() - 20), ""},
        {"just over the size limit", std::string(1398105, 'A'), "the replay is over 1398104 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = verify(c.input);
        EXPECT_EQ(result.exitCode, 1);
        const engine::Value line = lineOf(result);
        EXPECT_FALSE(line["verified"].asBool());
        EXPECT_FALSE(line["refusal"].asString().empty());
        EXPECT_NE(line["refusal"].asString().find(c.says), std::string::npos) << line["refusal"].asString();
    }
    // At the size limit the text is read whole and handed to the decoder, which judges it.
    const auto atLimit = verify(std::string(1398104, 'A'));
    EXPECT_EQ(atLimit.exitCode, 1);
    EXPECT_EQ(lineOf(atLimit)["refusal"].asString().rfind("the replay is over", 0), std::string::npos);
}

TEST(BallPath, PositionsComeBackFromTheirDeltasToAQuarterPoint) {
    harness::BallPath path;
    const std::vector<std::pair<double, double>> positions = {
        {100.0, 200.0}, {100.1, 200.0}, {100.13, 199.87}, {-50.5, 0.0}, {3000.25, -7.75}, {3000.25, -7.75}};
    for (const auto& [x, y] : positions) path.add(x, y);
    const engine::Value value = path.value();
    EXPECT_EQ(value["frames"].asInt(), 6);
    const auto back = harness::BallPath::decode(value["deltas"].asString());
    ASSERT_TRUE(back);
    // Positions are kept as whole quarter points, rounded to the nearest: 100.1 * 4 = 400.4 gives
    // 400, 100.13 * 4 = 400.52 gives 401, and 199.87 * 4 = 799.48 gives 799. The list also covers
    // a jump below zero, a large step, and a ball at rest, whose repeated position must still
    // count as a frame.
    const std::vector<std::pair<std::int64_t, std::int64_t>> quanta = {
        {400, 800}, {400, 800}, {401, 799}, {-202, 0}, {12001, -31}, {12001, -31}};
    // Compares absolute positions, so rounding must not build up: an error in one delta would
    // shift every position after it.
    EXPECT_EQ(*back, quanta);
    EXPECT_FALSE(harness::BallPath::decode("gA=="));  // a varint cut short
}

}  // namespace
