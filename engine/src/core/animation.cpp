/*
 * Builds frame animations and plays them on a node as a timed action. An Animation holds frames
 * with relative delays; an Animate turns these delays, when it is created, into the fraction of
 * one loop at which each frame starts. While the action runs, update() maps its time from 0 to 1
 * onto a loop and a frame, and calls the target only when either changes. startWithTarget() resets
 * that playback state and stop() puts back the frame saved there, if any.
 */
#include "engine/core/animation.hpp"

#include <algorithm>

#include "engine/core/node.hpp"

namespace engine {

Animation* Animation::create() {
    return finishCreate(new Animation(), true);
}

// Null frames are skipped by addFrame(), and a loop count of 0 is raised to 1.
Animation* Animation::create(const std::vector<Ref*>& frames, float delayPerUnit, unsigned loops) {
    auto* animation = new Animation();
    for (Ref* frame : frames) animation->addFrame(frame);
    animation->delayPerUnit_ = delayPerUnit;
    animation->loops_ = std::max(1u, loops);
    return finishCreate(animation, true);
}

void Animation::addFrame(Ref* frame, float delayUnits) {
    if (frame != nullptr) frames_.push_back(Frame{RefPtr<Ref>(frame), std::max(0.0f, delayUnits)});
}

float Animation::getTotalDelayUnits() const {
    float total = 0.0f;
    for (const Frame& frame : frames_) total += frame.delayUnits;
    return total;
}

Animation* Animation::clone() const {
    auto* copy = new Animation();
    copy->frames_ = frames_;
    copy->delayPerUnit_ = delayPerUnit_;
    copy->loops_ = loops_;
    copy->restoreOriginalFrame_ = restoreOriginalFrame_;
    return finishCreate(copy, true);
}

Animate* Animate::create(Animation* animation) {
    if (animation == nullptr) return nullptr;
    auto* animate = new Animate();
    animate->animation_ = animation;
    const double totalUnits = animation->getTotalDelayUnits();
    double accumulated = 0.0;
    for (const Animation::Frame& frame : animation->getFrames()) {
        // Delays of 1, 1 and 2 units total 4 and give starts of 0, 0.25 and 0.5. When the total is
        // zero every start is 0, so update() goes straight to the last frame.
        animate->starts_.push_back(totalUnits > 0.0 ? accumulated / totalUnits : 0.0);
        accumulated += frame.delayUnits;
    }
    const float duration = animation->getDuration() * static_cast<float>(std::max(1u, animation->getLoops()));
    return finishCreate(animate, animate->initWithDuration(duration));
}

// The clone shares the same Animation object; only the playback state is its own.
Animate* Animate::clone() const {
    return withTagOf(create(animation_.get()));
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    originalFrame_ = animation_->getRestoreOriginalFrame() ? target->getDisplayFrame() : nullptr;
    // No real index is negative, so the first update() with frames to show sets one.
    shownIndex_ = -1;
    shownLoop_ = 0;
}

void Animate::update(float t) {
    const auto& frames = animation_->getFrames();
    if (target_ == nullptr || frames.empty()) return;
    const unsigned loops = std::max(1u, animation_->getLoops());
    int index = static_cast<int>(frames.size()) - 1;
    unsigned loop = loops - 1;
    if (t < 1.0f) {
        // With two loops and starts of 0, 0.25 and 0.5, t = 0.625 gives progress 1.25: loop 1,
        // 0.25 into it, so index 1.
        const double progress = static_cast<double>(t) * loops;
        loop = static_cast<unsigned>(progress);
        // A time a hair short of a frame boundary (float steps) belongs to the next frame.
        double within = progress - loop;
        if (reached(within, 1.0) && loop + 1 < loops) {
            ++loop;
            within = 0.0;
        }
        index = 0;
        for (std::size_t i = 1; i < starts_.size(); ++i) {
            if (reached(within, starts_[i])) index = static_cast<int>(i);
        }
    }
    if (index != shownIndex_ || loop != shownLoop_) {
        target_->setDisplayFrame(frames[static_cast<std::size_t>(index)].object.get());
        shownIndex_ = index;
        shownLoop_ = loop;
    }
}

// The target is used before the base class stops. Clearing the saved frame keeps a second stop()
// from restoring it again.
void Animate::stop() {
    if (target_ != nullptr && originalFrame_) target_->setDisplayFrame(originalFrame_.get());
    originalFrame_ = nullptr;
    ActionInterval::stop();
}

}  // namespace engine
