// replaycheck: records and plays back autoplayed runs and prints how many agree.
//
//   build/tools/replaycheck/replaycheck [--runs N] [--first K] [--frames F] [--dir DIR]
//
// Runs plans K to K + N - 1 (default 0 and 300; F frames at most each, default 12000) in DIR
// (default a fresh folder under the temporary directory), prints each run that disagrees and
// then "A of N runs agree". Exit status 0 when all agree, 1 otherwise, 2 for a bad flag.

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "replay_agreement.hpp"

namespace {

bool readCount(std::string_view text, std::size_t* out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t runs = 300;
    std::size_t first = 0;
    std::size_t frames = 12'000;
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("replaycheck-" + std::to_string(::getpid()));
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        const bool hasValue = i + 1 < argc;
        if (flag == "--runs" && hasValue && readCount(argv[i + 1], &runs)) {
            ++i;
        } else if (flag == "--first" && hasValue && readCount(argv[i + 1], &first)) {
            ++i;
        } else if (flag == "--frames" && hasValue && readCount(argv[i + 1], &frames) && frames > 0) {
            ++i;
        } else if (flag == "--dir" && hasValue) {
            dir = argv[++i];
        } else {
            std::fprintf(stderr,
                         "replaycheck: bad flag %s (flags: --runs N --first K --frames F --dir DIR)\n",
                         argv[i]);
            return 2;
        }
    }
    std::size_t agreed = 0;
    for (const harness::RunPlan& plan : harness::replayPlans(first, runs)) {
        const harness::ReplayCheck check = harness::checkReplay(plan, dir, frames);
        if (check.agreed) {
            ++agreed;
        } else {
            std::printf("disagrees: %s: %s\n", harness::nameOf(plan).c_str(), check.why.c_str());
        }
        std::fflush(stdout);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    std::printf("%zu of %zu runs agree\n", agreed, runs);
    return agreed == runs ? 0 : 1;
}
