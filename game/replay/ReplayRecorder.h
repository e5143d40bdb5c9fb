#pragma once
// ReplayRecorder: the replay of the run being played, written down while it plays.
//
// The run makes one when it is built, with the header of what the run began with, and notes on
// it everything the run receives (touches, pause and resume, the app going to the background and
// back, the taps that change the run, the answers of the host and the server the run waits on),
// each at the run's frame: the stage's frame number less the frame the run was built in. When
// the run is over it writes down how it ended and the replay is complete.
//
// Input reaches the run from places that know nothing of it (the app delegate, the overlays), so
// the run's recorder is reachable as current() from its making until the run is over. A new run
// is built before the old one leaves the stage; the old one then no longer takes the place.
//
//   ReplayRecorder recorder(header, stage.getFrameCount());
//   ReplayRecorder::note(Replay::EventKind::pause);     // anywhere; nothing without a run
//   recorder.finish({.score = 120, .end = Replay::End::bomb}, stage.getFrameCount());

#include <cstdint>

#include "replay/Replay.h"

class ReplayRecorder {
public:
    ReplayRecorder(const Replay::Header& header, std::uint64_t firstFrame);
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    /// The recorder of the run being played, or null between runs.
    static ReplayRecorder* current();
    /// Notes an event on the current run's recorder at the stage's current frame; nothing when
    /// no run records or its replay is complete.
    static void note(Replay::EventKind kind, std::int32_t id = 0, float x = 0, float y = 0);

    /// The stage's frame an event arriving now belongs to: the frame being run, or between frames
    /// (where input is delivered) the next one, as an input script numbers them.
    static std::uint64_t stageFrameNow();

    /// Notes an event that came in at the stage's frame `stageFrame`.
    void record(std::uint64_t stageFrame, Replay::EventKind kind, std::int32_t id = 0, float x = 0,
                float y = 0);
    /// The run is over at the stage's frame `stageFrame`: the outcome is written down (its frames
    /// counted here) and nothing more is noted. A second call changes nothing.
    void finish(Replay::Outcome outcome, std::uint64_t stageFrame);
    bool finished() const { return finished_; }
    /// The run's frame of the stage's frame `stageFrame`.
    std::uint32_t runFrame(std::uint64_t stageFrame) const;

    /// The run's cause of end, kept until finish() writes the outcome: the last death's.
    void setEnd(Replay::End end) { end_ = end; }
    Replay::End end() const { return end_; }

    const Replay& replay() const { return replay_; }

private:
    Replay replay_;
    std::uint64_t firstFrame_;
    Replay::End end_ = Replay::End::unfinished;
    bool finished_ = false;
};
