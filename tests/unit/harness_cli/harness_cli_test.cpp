// The game binary's command line and input script: what is accepted, and the one-line errors
// for what is not.

#include <gtest/gtest.h>

#include <vector>

#include "harness_options.hpp"
#include "input_script.hpp"
#include "scene_catalog.hpp"

namespace {

// Feeds command lines, scene names and JSON scripts to the harness parsers and checks both
// outcomes: a filled-in value, or an empty result with the reason in `error`. `parse` puts a
// program name in front, as a real argument list has one, and takes its vector by value so that a
// case table stays unchanged. No null pointer closes the list, so the parser has to go by the
// count. The tables of bad input pair each input with a fragment that its message must contain,
// which leaves the rest of the wording free.
std::optional<harness::Options> parse(std::vector<const char*> args, std::string* error) {
    args.insert(args.begin(), "tumblix");
    return harness::parseOptions(static_cast<int>(args.size()), args.data(), error);
}

TEST(HarnessOptions, ReadsEveryFlag) {
    std::string error;
    const auto options = parse({"--headless",
                                "--frames",
                                "120",
                                "--scene",
                                "game:3",
                                "--data-dir",
                                "/tmp/d",
                                "--seed",
                                "42",
                                "--now",
                                "1700000000.5",
                                "--input",
                                "in.json",
                                "--host",
                                "host.json",
                                "--server",
                                "http://127.0.0.1:9000",
                                "--screenshot",
                                "60:a.png",
                                "--screenshot",
                                "90:b.png",
                                "--dump",
                                "60:scene.json",
                                "--pref",
                                "keyForNumberOfLivesUsed=int:5",
                                "--pref",
                                "Sound=float:0.5",
                                "--pref",
                                "name=string:a=b:c",
                                "--pref",
                                "flag=bool:true",
                                "--report",
                                "r.json",
                                "--record",
                                "run.tvrp",
                                "--size",
                                "1024x768"},
                               &error);
    // An assertion, since the lines below dereference the optional; the parser's message is shown
    // if it is empty.
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->headless);
    EXPECT_EQ(*options->frames, 120u);
    EXPECT_EQ(options->scene, "game:3");
    EXPECT_EQ(options->dataDir, "/tmp/d");
    EXPECT_EQ(*options->seed, 42u);
    EXPECT_DOUBLE_EQ(*options->now, 1700000000.5);
    EXPECT_EQ(options->inputFile, "in.json");
    EXPECT_EQ(options->hostFile, "host.json");
    EXPECT_EQ(options->server, "http://127.0.0.1:9000");
    ASSERT_EQ(options->screenshots.size(), 2u);
    // Repeated flags add up instead of replacing one another, and they keep the order of the
    // command line: frame 90 was given second.
    EXPECT_EQ(options->screenshots[1].frame, 90u);
    EXPECT_EQ(options->screenshots[1].path, "b.png");
    ASSERT_EQ(options->dumps.size(), 1u);
    ASSERT_EQ(options->prefPresets.size(), 4u);
    EXPECT_EQ(options->prefPresets[0].type, harness::PrefPreset::Type::integer);
    EXPECT_EQ(options->prefPresets[0].intValue, 5);
    EXPECT_DOUBLE_EQ(options->prefPresets[1].realValue, 0.5);
    EXPECT_EQ(options->prefPresets[2].key, "name");
    // The key ends at the first `=` and the type at the first `:` after it. The rest is the value,
    // so `name=string:a=b:c` gives the key `name` and the text `a=b:c` with its own separators
    // intact.
    EXPECT_EQ(options->prefPresets[2].stringValue, "a=b:c");
    EXPECT_TRUE(options->prefPresets[3].boolValue);
    EXPECT_EQ(options->reportFile, "r.json");
    EXPECT_EQ(options->recordFile, "run.tvrp");
    EXPECT_EQ(options->width, 1024);
    EXPECT_EQ(options->height, 768);
}

TEST(HarnessOptions, AHeadlessReplayRunsAsLongAsItsRunNotTheDefault) {
    std::string error;
    // A seed and a host file may go with a replay, unlike the scene, input, autoplay and frame
    // flags, which are refused further down.
    const auto options =
        parse({"--headless", "--replay", "r.tvrp", "--seed", "3", "--host", "h.json"}, &error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->replayFile, "r.tvrp");
    // The empty optional lets later code tell "no limit given" from a number of frames, even in a
    // headless run.
    EXPECT_FALSE(options->frames) << "the replay says its last frame";
}

TEST(HarnessOptions, DefaultsNeedNoFlags) {
    std::string error;
    const auto options = parse({}, &error);
    ASSERT_TRUE(options) << error;
    EXPECT_FALSE(options->headless);
    EXPECT_FALSE(options->frames);
    EXPECT_EQ(options->server, "embedded");
    EXPECT_TRUE(options->scene.empty());
}

TEST(SceneCatalog, ARaceNamesItsBallTypeAndOptionallyItsServerGame) {
    // The parts are N, T and an optional G. N = 0 is refused, T has to be present and 14 is not
    // accepted, and G, if given, must be a number other than 0.
    const struct {
        const char* flag;
        bool known;
    } cases[] = {
        {"race:3:11", true},    {"race:10:13:7", true}, {"race:1:12:999", true}, {"race:1:11:0", false},
        {"race:1:11:x", false}, {"race:1:14", false},   {"race:0:11", false},    {"race:1", false},
    };
    for (const auto& c : cases) {
        std::string error;
        // Only the presence of a maker is checked. It is not called, so no scene is built and no
        // engine is needed here.
        EXPECT_EQ(harness::sceneMakerFor(c.flag, &error).has_value(), c.known) << c.flag << ": " << error;
        if (!c.known) {
            EXPECT_NE(error.find("race:N:T:G"), std::string::npos) << error;
        }
    }
}

struct BadCase {
    std::vector<const char*> args;
    const char* mentions;  // the error line names the fault
};

TEST(HarnessOptions, RejectsBadFlagsWithOneLine) {
    // 4294967296 is 2 to the power of 32, one more than 32 bits can hold, and must be refused
    // instead of wrapping to 0. `12x` shows that digits followed by other text do not count as a
    // number, and `nan` needs a refusal of its own because common number parsing accepts it. In
    // the last case `--frames` comes before `--replay`, so the conflict has to be found whichever
    // flag is read first.
    const std::vector<BadCase> cases = {
        {{"--bogus"}, "unknown flag --bogus"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "12x"}, "12x"},
        {{"--frames", "-3"}, "-3"},
        {{"--seed", "abc"}, "abc"},
        {{"--now", "nan"}, "nan"},
        {{"--screenshot", "60"}, "FRAME:PATH"},
        {{"--screenshot", "x:a.png"}, "FRAME:PATH"},
        {{"--dump", "10:"}, "FRAME:PATH"},
        {{"--pref", "novalue"}, "KEY=TYPE:VALUE"},
        {{"--pref", "k=int:1.5"}, "not an integer"},
        {{"--pref", "k=int:4294967296"}, "32 bits"},
        {{"--pref", "k=bool:yes"}, "true or false"},
        {{"--pref", "k=list:1"}, "unknown type"},
        {{"--pref", "=int:1"}, "KEY=TYPE:VALUE"},
        {{"--server", "ftp://x"}, "embedded or an http(s) URL"},
        {{"--size", "10x10"}, "WxH"},
        {{"--scene", ":3"}, "NAME[:ARG]"},
        {{"--record"}, "--record needs a value"},
        {{"--replay", ""}, "a file"},
        // A replay starts, feeds and ends its own run.
        {{"--replay", "r.tvrp", "--scene", "game:1"}, "--scene"},
        {{"--replay", "r.tvrp", "--input", "in.json"}, "--input"},
        {{"--replay", "r.tvrp", "--autoplay"}, "--autoplay"},
        {{"--headless", "--frames", "50", "--replay", "r.tvrp"}, "--frames"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parse(c.args, &error)) << c.args[0];
        EXPECT_NE(error.find(c.mentions), std::string::npos) << "error was: " << error;
        // The message must hold no line break of its own, so that it can be printed as a single
        // line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

TEST(InputScript, ReadsTouchesAndApplicationEventsSortedByFrame) {
    std::string error;
    // The events are out of order on purpose: frames 20, 10, 20, 25, 30 have to come out as 10,
    // 20, 20, 25, 30. The two of frame 20 must keep their order from the script, so that the touch
    // ends before the application goes to the background.
    const auto events = harness::parseInputScript(R"([
        {"frame": 20, "type": "ended", "id": 1, "x": 5, "y": 6.5},
        {"frame": 10, "type": "began", "x": 1, "y": 2},
        {"frame": 20, "type": "background"},
        {"frame": 25, "type": "clock", "seconds": 600},
        {"frame": 30, "type": "foreground"}
    ])",
                                                  &error);
    ASSERT_TRUE(events) << error;
    ASSERT_EQ(events->size(), 5u);
    EXPECT_EQ((*events)[0].type, harness::ScriptEvent::Type::began);
    // This event names no `id`, and a missing one becomes 0.
    EXPECT_EQ((*events)[0].id, 0);
    EXPECT_EQ((*events)[1].type, harness::ScriptEvent::Type::ended);  // stable within frame 20
    EXPECT_EQ((*events)[1].id, 1);
    EXPECT_DOUBLE_EQ((*events)[1].y, 6.5);
    EXPECT_EQ((*events)[2].type, harness::ScriptEvent::Type::background);
    EXPECT_DOUBLE_EQ((*events)[3].seconds, 600);
}

TEST(InputScript, ReadsWhatAPersonDoesOnMenus) {
    std::string error;
    const auto events = harness::parseInputScript(R"([
        {"frame": 5, "type": "tap", "tag": 1133},
        {"frame": 6, "type": "tap", "tag": 7, "under": [100019, 2]},
        {"frame": 7, "type": "text", "text": "Zoë"},
        {"frame": 8, "type": "key", "key": "return"},
        {"frame": 9, "type": "key", "key": "backspace"},
        {"frame": 10, "type": "autoplay"}
    ])",
                                                  &error);
    ASSERT_TRUE(events) << error;
    ASSERT_EQ(events->size(), 6u);
    EXPECT_EQ((*events)[0].type, harness::ScriptEvent::Type::tap);
    EXPECT_EQ((*events)[0].tag, 1133);
    // `under` may be left out and is then empty. If given, its tags keep the order of the script.
    EXPECT_TRUE((*events)[0].under.empty());
    EXPECT_EQ((*events)[1].under, (std::vector<int>{100019, 2}));
    // The text holds a letter outside ASCII and has to come through the JSON reader with its bytes
    // unchanged.
    EXPECT_EQ((*events)[2].text, "Zoë");
    // The script's word for this key is `return`, while the enumerator is called `enter`.
    EXPECT_EQ((*events)[3].key, harness::ScriptEvent::Key::enter);
    EXPECT_EQ((*events)[4].key, harness::ScriptEvent::Key::backspace);
    EXPECT_EQ((*events)[5].type, harness::ScriptEvent::Type::autoplay);
    EXPECT_EQ((*events)[5].frame, 10u);
}

TEST(InputScript, RejectsMalformedScripts) {
    // One bad event refuses the whole script: in the last case event 0 is valid and event 1 is the
    // one named, counting from 0. Fields are checked by type of event, so a tap with `x` and `y`
    // still fails without a `tag`. The message for the unknown key must mention `"return"`, a key
    // that is accepted.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"[", "malformed JSON"},
        {R"({"frame": 1})", "JSON list"},
        {R"([1])", "event 0 is not an object"},
        {R"([{"type": "began", "x": 1, "y": 1}])", "\"frame\""},
        {R"([{"frame": -1, "type": "began", "x": 1, "y": 1}])", "\"frame\""},
        {R"([{"frame": 1, "type": "swipe", "x": 1, "y": 1}])", "unknown \"type\""},
        {R"([{"frame": 1, "type": "tap", "x": 1, "y": 1}])", "\"tag\""},
        {R"([{"frame": 1, "type": "tap", "tag": 4, "under": 3}])", "\"under\""},
        {R"([{"frame": 1, "type": "tap", "tag": 4, "under": ["a"]}])", "\"under\""},
        {R"([{"frame": 1, "type": "text"}])", "\"text\""},
        {R"([{"frame": 1, "type": "key", "key": "escape"}])", "\"return\""},
        {R"([{"frame": 1, "type": "began", "x": 1}])", "\"x\" and \"y\""},
        {R"([{"frame": 1, "type": "moved", "id": "a", "x": 1, "y": 1}])", "\"id\""},
        {R"([{"frame": 1, "type": "clock"}])", "\"seconds\""},
        {R"([{"frame": 1, "type": "background"}, {"frame": 2, "type": "clock", "seconds": -5}])", "event 1"},
    };
    for (const auto& [text, mentions] : cases) {
        std::string error;
        EXPECT_FALSE(harness::parseInputScript(text, &error)) << text;
        EXPECT_NE(error.find(mentions), std::string::npos) << text << " gave: " << error;
    }
}

TEST(InputScript, UnreadableFileIsAnError) {
    std::string error;
    EXPECT_FALSE(harness::loadInputScript("/nonexistent/input.json", &error));
    // The message carries the path as it was given, so a user can tell which file failed to open.
    EXPECT_NE(error.find("cannot read /nonexistent/input.json"), std::string::npos);
}

}  // namespace
