// A sample of the replay agreement measure (tools/replaycheck runs the whole plan): runs recorded
// and played back in one process, after one another, agree; and the plan covers what it claims.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "replay_agreement.hpp"
#include "run_process.hpp"

namespace {

TEST(ReplayAgreement, ThePlanCoversEveryBallEveryRaceTypeAndInterruptedRuns) {
    const auto plans = harness::replayPlans(0, 26);
    std::set<std::string> scenes;
    std::set<std::string> raceTypes;
    std::set<std::uint64_t> seeds;
    int interrupted = 0;
    for (const auto& plan : plans) {
        if (plan.scene.rfind("game:", 0) == 0) scenes.insert(plan.scene);
        if (plan.scene.rfind("race:", 0) == 0) raceTypes.insert(plan.scene.substr(plan.scene.rfind(':') + 1));
        seeds.insert(plan.seed);
        if (plan.interrupted) ++interrupted;
    }
    EXPECT_EQ(scenes.size(), 10u) << "every ball in single play";
    EXPECT_EQ(raceTypes, (std::set<std::string>{"11", "12", "13"}));
    EXPECT_EQ(seeds.size(), 2u) << "a new seed each round of the thirteen kinds";
    EXPECT_EQ(interrupted, 6) << "every fourth run";
    EXPECT_EQ(harness::replayPlans(13, 1).front().seed, 2u);
}

TEST(ReplayAgreement, ASampleOfRunsPlaysBackExactly) {
    // Single play, a race and an interrupted run, in one process one after the other.
    testsupport::TempDir dir;
    for (std::size_t index : {0u, 3u, 11u, 12u}) {
        const harness::RunPlan plan = harness::replayPlans(index, 1).front();
        SCOPED_TRACE(harness::nameOf(plan));
        const harness::ReplayCheck check = harness::checkReplay(plan, dir.path(), 6'000);
        EXPECT_TRUE(check.agreed) << check.why;
    }
}

}  // namespace
