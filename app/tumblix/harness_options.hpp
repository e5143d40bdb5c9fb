#pragma once
// The command line of the game binary, which is also the test driver.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.hpp"

namespace harness {

/// A capture at a given frame: a screenshot or a scene dump.
struct FrameCapture {
    std::uint64_t frame = 0;
    std::string path;
};

/// A value the preference store is preset to before the game starts (--pref KEY=TYPE:VALUE).
struct PrefPreset {
    enum class Type { boolean, integer, real, string };
    std::string key;
    Type type = Type::string;
    bool boolValue = false;
    long long intValue = 0;
    double realValue = 0.0;
    std::string stringValue;
};

struct Options {
    bool headless = false;
    std::optional<std::uint64_t> frames;  // run this many frames, then exit (headless: 600 by default)
    std::string scene;                    // NAME[:ARG]; empty = the normal start
    std::string dataDir;                  // empty = the per-user data directory
    std::optional<std::uint64_t> seed;    // of the random source (--seed)
    std::optional<double> now;            // clock at start, UNIX seconds
    std::string inputFile;
    std::string hostFile;
    std::string server = "embedded";
    std::vector<FrameCapture> screenshots;
    std::vector<FrameCapture> dumps;
    std::vector<PrefPreset> prefPresets;
    std::string reportFile;
    std::string recordFile;          // write the replay of the first run that ends (--record)
    std::string replayFile;          // play this replay back (--replay)
    bool verify = false;             // verify the replay on standard input (--verify)
    std::uint64_t verifyFrames = 0;  // the most frames a verified run may last (--verify-frames)
    int width = 1136;                // frame size in pixels
    int height = 640;
    /// Lines below this level stay off standard error (the report's log keeps info and up).
    engine::LogLevel logLevel = engine::LogLevel::warning;
    bool autoplay = false;   // a player plays by itself
    bool renderAll = false;  // headless: raster every frame, not only captured ones
    bool help = false;
    bool version = false;
};

/// Parses argv. On a bad flag or value returns nullopt and sets *error to one line saying what
/// is wrong; nothing is touched on disk.
std::optional<Options> parseOptions(int argc, const char* const* argv, std::string* error);

/// True for http(s)://HOST[:PORT][/PATH]; otherwise false with *why saying what is missing.
bool isServerUrl(const std::string& url, std::string* why);

/// error, warn (or warning), info, debug.
std::optional<engine::LogLevel> parseLogLevel(const std::string& text);

/// The program's version, e.g. "0.1.0".
std::string versionText();

/// The text of --help.
std::string usageText();

}  // namespace harness
