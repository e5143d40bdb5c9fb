// tumblix: plays the game in a window, or runs it headless as the test driver.

#include <cstdio>
#include <string>

#include "harness.hpp"
#include "harness_options.hpp"

int main(int argc, char** argv) {
    std::string error;
    auto options = harness::parseOptions(argc, argv, &error);
    if (!options) {
        std::fprintf(stderr, "tumblix: %s\n", error.c_str());
        return 2;
    }
    if (options->version) {
        std::printf("tumblix %s\n", harness::versionText().c_str());
        return 0;
    }
    if (options->help) {
        std::fputs(harness::usageText().c_str(), stdout);
        return 0;
    }
    harness::Harness run(std::move(*options));
    return run.run();
}
