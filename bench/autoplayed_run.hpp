#pragma once
// One autoplayed headless run as the play benchmarks make it: ball 1 in single play, the clock
// and seed fixed, the host saying the network is down (so no run end waits on a server), a fresh
// data directory under `dir`, and quiet logs.

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/core/log.hpp"
#include "harness_options.hpp"

namespace benchplay {

inline harness::Options autoplayedRun(const std::filesystem::path& dir, std::uint64_t seed,
                                      std::uint64_t frames) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "offline.json") << R"({"network": false})";
    harness::Options options;
    options.headless = true;
    options.frames = frames;
    options.scene = "game:1";
    options.autoplay = true;
    options.seed = seed;
    options.now = 1'700'000'000.0;
    options.hostFile = (dir / "offline.json").string();
    options.dataDir = (dir / "data").string();
    options.logLevel = engine::LogLevel::error;
    return options;
}

}  // namespace benchplay
