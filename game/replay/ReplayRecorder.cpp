/*
 * Collects a run's header, events and outcome into one Replay. The newest recorder takes the
 * shared pointer that note() writes through, and gives it up when it finishes or is destroyed.
 */
#include "replay/ReplayRecorder.h"

#include <limits>

#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"

namespace {

ReplayRecorder* currentRecorder = nullptr;

}  // namespace

ReplayRecorder::ReplayRecorder(const Replay::Header& header, std::uint64_t firstFrame)
    : firstFrame_(firstFrame) {
    replay_.header = header;
    currentRecorder = this;
}

ReplayRecorder::~ReplayRecorder() {
    // An older recorder may go after a newer one was built, and must not clear the newer one's
    // place.
    if (currentRecorder == this) currentRecorder = nullptr;
}

ReplayRecorder* ReplayRecorder::current() {
    return currentRecorder;
}

std::uint64_t ReplayRecorder::stageFrameNow() {
    if (!engine::Services::hasCurrent()) return 0;
    const auto* stage = engine::Services::current().tryGet<engine::Stage>();
    if (stage == nullptr) return 0;
    return stage->isInFrame() ? stage->getFrameCount() : stage->getFrameCount() + 1;
}

void ReplayRecorder::note(Replay::EventKind kind, std::int32_t id, float x, float y) {
    if (currentRecorder != nullptr) currentRecorder->record(stageFrameNow(), kind, id, x, y);
}

std::uint32_t ReplayRecorder::runFrame(std::uint64_t stageFrame) const {
    // Returning early keeps the subtraction from wrapping. With a first frame of 100, stage frame
    // 103 gives 3, and 100 or earlier gives 0.
    if (stageFrame <= firstFrame_) return 0;
    const std::uint64_t frames = stageFrame - firstFrame_;
    return frames > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                              : static_cast<std::uint32_t>(frames);
}

void ReplayRecorder::record(std::uint64_t stageFrame, Replay::EventKind kind, std::int32_t id, float x,
                            float y) {
    if (finished_) return;
    // The codec stores points for touches only, so a leftover point would make a decoded replay
    // compare unequal.
    if (!Replay::Event::isTouch(kind)) x = y = 0;
    // Events are kept in call order, unsorted; writeEvents relies on their frames never going
    // back.
    replay_.events.push_back({.frame = runFrame(stageFrame), .kind = kind, .id = id, .x = x, .y = y});
}

void ReplayRecorder::finish(Replay::Outcome outcome, std::uint64_t stageFrame) {
    if (finished_) return;
    finished_ = true;
    outcome.frames = runFrame(stageFrame);
    replay_.outcome = outcome;
    if (currentRecorder == this) currentRecorder = nullptr;
}
