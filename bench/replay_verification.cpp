// How fast a result is believed: each kept replay (tests/data/replays) played again by the verifier
// the server's pool runs (`tumblix --verify`, the replay on standard input), beside the headless
// playback of the same replay (`tumblix --headless --replay FILE`). Both are whole processes, their
// start included, as a verifier is. For each it reports the game seconds played per processor
// second (the child's user and system time) and the processor seconds one replay takes.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <rapidjson/document.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kReplays = std::filesystem::path(TUMBLIX_SOURCE_DIR) / "tests/data/replays";

struct KeptReplay {
    std::string file;
    double gameSeconds = 0;
};

std::vector<KeptReplay> keptReplays() {
    std::ifstream in(kReplays / "expected.json");
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document expected;
    expected.Parse(text.str().c_str());
    std::vector<KeptReplay> found;
    if (!expected.IsObject()) return found;
    for (const auto& entry : expected.GetObject()) {
        if (!entry.value.IsObject() || !entry.value.HasMember("frames")) continue;
        found.push_back({entry.name.GetString(), entry.value["frames"].GetDouble() / 60.0});
    }
    return found;
}

/// Runs the game binary with `args`, standard input from `input` (none when empty), its output
/// discarded; the processor seconds it took, or a negative number when it failed.
double processorSecondsOf(const std::vector<std::string>& args, const std::string& input) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = input.empty() ? ::open("/dev/null", O_RDONLY) : ::open(input.c_str(), O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        std::vector<char*> argv;
        std::vector<std::string> copy = args;
        for (std::string& arg : copy) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void measure(benchmark::State& state, const KeptReplay& replay, bool verify) {
    const std::string file = (kReplays / replay.file).string();
    const std::string scratch = (std::filesystem::temp_directory_path() / "bench-replay-playback").string();
    double processor = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(scratch);
        const double spent =
            verify ? processorSecondsOf({TUMBLIX_GAME_BINARY, "--verify"}, file)
                   : processorSecondsOf(
                         {TUMBLIX_GAME_BINARY, "--headless", "--replay", file, "--data-dir", scratch}, {});
        if (spent < 0) {
            state.SkipWithError("the game binary failed on the replay");
            return;
        }
        processor += spent;
    }
    std::filesystem::remove_all(scratch);
    const double perReplay = processor / static_cast<double>(state.iterations());
    state.counters["game_seconds"] = replay.gameSeconds;
    state.counters["cpu_seconds_per_replay"] = perReplay;
    state.counters["game_seconds_per_cpu_second"] = replay.gameSeconds / perReplay;
}

const bool kRegistered = [] {
    for (const KeptReplay& replay : keptReplays()) {
        benchmark::RegisterBenchmark(("Verify/" + replay.file).c_str(),
                                     [replay](benchmark::State& state) { measure(state, replay, true); })
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Playback/" + replay.file).c_str(),
                                     [replay](benchmark::State& state) { measure(state, replay, false); })
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
