/*
 * Holds the running scene, maps between screen pixels and design coordinates, and drives the
 * frame. With the loop running, a frame drains the main queue, updates the scheduler unless
 * paused, switches to a pending scene and draws. Then, loop running or not, it drains the
 * autorelease pool, advances the clock and calls the frame-end listeners. While a scene runs,
 * replaceScene() only records the next one, so the switch happens at one fixed point in the frame.
 */
#include "engine/core/stage.hpp"

#include <algorithm>

#include "engine/core/clock.hpp"
#include "engine/core/journal.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/core/services.hpp"

namespace engine {

Stage::Stage() : services_(Services::hasCurrent() ? &Services::current() : nullptr) {}

Stage::~Stage() {
    end();
}

Stage& Stage::current() {
    return Services::current().get<Stage>();
}

void Stage::runWithScene(Scene* scene) {
    if (scene == nullptr) return;
    if (running_) {
        replaceScene(scene);
        return;
    }
    running_ = scene;
    scene->onEnter();
}

void Stage::replaceScene(Scene* scene) {
    if (scene == nullptr) return;
    if (!running_) {
        runWithScene(scene);
        return;
    }
    // A second call before the switch overwrites the first; the last scene wins.
    pending_ = scene;
}

void Stage::applyPendingScene() {
    if (!pending_) return;
    RefPtr<Scene> next = std::move(pending_);
    // Emptied before the callbacks, so a replaceScene() from onExit() or onEnter() is kept for the
    // next frame.
    pending_ = nullptr;
    if (next == running_) return;
    RefPtr<Scene> old = running_;
    if (old) {
        old->onExit();
        old->cleanup();
    }
    running_ = next;
    next->onEnter();
}

void Stage::end() {
    pending_ = nullptr;
    RefPtr<Scene> old = std::move(running_);
    running_ = nullptr;
    if (old) {
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
}

void Stage::setFrameSize(float width, float height) {
    frameSize_ = {std::max(1.0f, width), std::max(1.0f, height)};
    // Until a design size is set it follows the frame, which keeps both scales at 1.
    if (!designSet_) designSize_ = frameSize_;
}

void Stage::setDesignResolution(float width, float height) {
    designSize_ = {std::max(1.0f, width), std::max(1.0f, height)};
    designSet_ = true;
}

float Stage::getScaleX() const {
    // The setters keep both sizes at 1 or more, since this divides by one and
    // convertScreenToWorld() divides by the result.
    return frameSize_.width / designSize_.width;
}
float Stage::getScaleY() const {
    return frameSize_.height / designSize_.height;
}

Vec2 Stage::convertScreenToWorld(const Vec2& screenPixels) const {
    // Screen y runs down and world y up. With frame 960x640 and design 480x320 the scale is 2, and
    // pixel (100, 40) becomes (50, 300).
    return {screenPixels.x / getScaleX(), (frameSize_.height - screenPixels.y) / getScaleY()};
}

Vec2 Stage::convertWorldToScreen(const Vec2& worldPoint) const {
    return {worldPoint.x * getScaleX(), frameSize_.height - worldPoint.y * getScaleY()};
}

void Stage::pause() {
    paused_ = true;
}
void Stage::resume() {
    paused_ = false;
}
void Stage::stopLoop() {
    loopRunning_ = false;
}
void Stage::startLoop() {
    loopRunning_ = true;
}

void Stage::runFrame() {
    if (inFrame_) {
        log(LogLevel::error, "stage", "runFrame() called from inside a frame; ignored");
        return;
    }
    inFrame_ = true;
    ++frameCount_;
    Services* services = context();
    if (services != nullptr) {
        if (auto* journal = services->tryGet<Journal>()) journal->setFrame(frameCount_);
    }
    if (loopRunning_) {
        // Runs while paused too, so a pause doesn't hold up queued work.
        if (services != nullptr) services->mainQueue().drain();
        if (!paused_ && services != nullptr) {
            if (auto* scheduler = services->tryGet<Scheduler>()) scheduler->update(kFrameInterval);
        }
        applyPendingScene();
        if (drawHook_ && running_) drawHook_(*running_);
    }
    finishFrame(services);
    // Cleared before the listeners run, so one of them may call runFrame() without being refused.
    inFrame_ = false;
    // A copy: a listener may add or remove listeners.
    const auto listeners = frameEndListeners_;
    for (const auto& entry : listeners) {
        const int id = entry.first;
        // A listener removed by an earlier one is skipped; one added now waits for the next frame.
        const bool stillRegistered = std::any_of(frameEndListeners_.begin(), frameEndListeners_.end(),
                                                 [id](const auto& each) { return each.first == id; });
        if (stillRegistered) entry.second(frameCount_);
    }
}

Services* Stage::context() const {
    if (services_ != nullptr) return services_;
    return Services::hasCurrent() ? &Services::current() : nullptr;
}

void Stage::finishFrame(Services* services) {
    if (services == nullptr) return;
    // Comes after drawing, so objects autoreleased earlier in the frame keep their reference until
    // here.
    if (auto* pool = services->tryGet<AutoreleasePool>()) pool->drain();
    if (auto* clock = services->tryGet<Clock>()) clock->advanceFrames(1);
}

int Stage::onFrameEnd(std::function<void(std::uint64_t frame)> listener) {
    const int id = nextListenerId_++;
    frameEndListeners_.emplace_back(id, std::move(listener));
    return id;
}

void Stage::removeFrameEndListener(int id) {
    std::erase_if(frameEndListeners_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace engine
