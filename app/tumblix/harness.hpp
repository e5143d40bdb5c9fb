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

    /// --verify: plays the replay on standard input and writes its one line; 0 when the run
    /// ended within the cap, 1 when the replay is refused.
    int verify();
    /// Writes the refusal line; returns verify()'s status for it.
    int refuse(const std::string& why);
    /// The verified run itself, once the engine is built.
    int verifyRun();
    /// Hands the run the host's and the server's answers the replay holds for `frame`.
    void feedAnswers(std::uint64_t frame);
    void answerNetworkChecksBeforeTheRun();
    /// The ball's position after a frame of the run, for the verified path.
    void noteBallPosition();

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
    /// --verify: the replay's answers (the host's and the server's), in frame order.
    std::vector<Replay::Event> answers_;
    std::size_t nextAnswer_ = 0;
    std::unique_ptr<Context> context_;
    std::function<void(std::uint64_t)> beforeFrame_;
    std::function<void(std::uint64_t)> afterFrame_;
};

}  // namespace harness
