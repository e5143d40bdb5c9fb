// The rating prompt of a single run that unlocked a ball: asked for the even balls only, never
// after the player declined rating, and each prompt lowers the stored counter (5 when unset) by one.

#include "game_run.hpp"

namespace game_run {
namespace {

using testsupport::eventsOf;
using testsupport::firstFrameOf;

class RatingPrompt : public RunTest {};

TEST_F(RatingPrompt, EachPromptLowersTheCounterByOne) {
    constexpr int kUnset = -1;
    const struct {
        const char* name;
        int ball;
        int counter;    // the stored "ratingScreenDisplay" before the run
        bool declined;  // "DontRate"
        bool asked;
    } cases[] = {
        {"ball 1", 1, kUnset, false, false},
        {"ball 2", 2, kUnset, false, true},
        {"ball 3", 3, kUnset, false, false},
        {"ball 4", 4, kUnset, false, true},
        {"ball 4, counter at 2", 4, 2, false, true},
        {"ball 4, rating declined", 4, kUnset, true, false},
        {"ball 5", 5, 3, false, false},
        {"ball 6", 6, kUnset, false, true},
        {"ball 7", 7, kUnset, false, false},
        {"ball 8", 8, 7, false, true},
        {"ball 9", 9, kUnset, false, false},
        {"ball 10", 10, kUnset, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dataDir());
        preparePlayers();
        // Ball 2 is locked, so a run passing level 2 unlocks it.
        std::vector<std::string> args = {"--scene",
                                         "game:" + std::to_string(c.ball),
                                         "--autoplay",
                                         "--host",
                                         host("true"),
                                         "--pref",
                                         annsPref("keyForLevelUnlock_") + "_2=bool:false"};
        if (c.counter != kUnset) {
            args.insert(args.end(), {"--pref", "ratingScreenDisplay=int:" + std::to_string(c.counter)});
        }
        if (c.declined) args.insert(args.end(), {"--pref", "DontRate=bool:true"});
        ASSERT_EQ(tumblix(withAnn(args), 30000).exitCode, 0);
        const engine::Value run = report();
        int prompts = 0, networkChecks = 0;
        for (const auto& event : eventsOf(run, "host-out")) {
            prompts += event["name"].asString() == "rateIt";
            networkChecks += event["name"].asString() == "checkNetwork";
        }
        ASSERT_GE(networkChecks, 1) << "the run ended with an unlock to save";
        EXPECT_EQ(prompts >= 1, c.asked) << prompts << " prompts";
        const engine::Value& counter = run["prefs"]["ratingScreenDisplay"];
        if (prompts == 0 && c.counter == kUnset) {
            EXPECT_TRUE(counter.isNull()) << "only a prompt writes the counter";
        } else {
            // An unset counter reads as 5.
            EXPECT_EQ(counter.asInt(), (c.counter == kUnset ? 5 : c.counter) - prompts);
        }
    }
}

}  // namespace
}  // namespace game_run
