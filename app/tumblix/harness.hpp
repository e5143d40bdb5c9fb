#pragma once
// One run of the game binary: builds the engine context from the options, starts the game
// server (embedded by default), the desktop host and the application, drives frames (scripted
// touches and application events, captures), and writes the report at the end.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness_options.hpp"
#include "input_script.hpp"
#include "replay/Replay.h"

namespace engine {
class Stage;
}

namespace harness {

class Harness {
public:
    explicit Harness(Options options);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    /// Runs to the end and returns the process exit status: 0 on success, 2 when a flag names an
    /// unknown screen or an unreadable or malformed file (one line on standard error, nothing
    /// written), 1 when the run itself fails (a window that cannot open, a server that cannot
    /// start, a capture or report that cannot be written, a scripted tap that found no node).
    int run();

    /// Called just before and just after the stage runs each frame (the script's and the
    /// autoplayer's touches already given), with the frame's number: benchmarks time a real frame
    /// and look at the world it leaves. Set before run().
    void watchFrames(std::function<void(std::uint64_t)> before, std::function<void(std::uint64_t)> after);

private:
    struct Context;

    void routeLog();
    bool checkInputs(std::string* error);
    bool openFrame(std::string* error);
    bool buildEngine(std::string* error);
    void drawOnlyCapturedFrames(engine::Stage& stage);
    bool startServer(std::string* error);
    void startHostAndGame();
    void installReportSections();
    void applyScriptEvents(std::uint64_t frame);
    void tap(const ScriptEvent& event);
    void afterFrame(std::uint64_t frame);
    /// Headless: waits until no HTTP request is in flight.
    void awaitNetwork();
    void awaitTextures();
    bool finish();
    /// The replay of the run --record writes and --replay checks: the first that ended, else
    /// the one still playing, unfinished.
    std::optional<Replay> runReplay() const;
    /// Writes --record's file and checks --replay's run; false (one line said) when either fails.
    bool finishReplay();

    Options options_;
    std::vector<ScriptEvent> script_;
    std::size_t nextEvent_ = 0;
    std::unique_ptr<Context> context_;
    std::function<void(std::uint64_t)> beforeFrame_;
    std::function<void(std::uint64_t)> afterFrame_;
};

}  // namespace harness
