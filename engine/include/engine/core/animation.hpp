#pragma once
// Frame animations, independent of what a frame is.
//
// An Animation is a list of opaque frame objects (any Ref: the graphics module uses sprite frames)
// with a delay per unit; each frame lasts its delay units × delay per unit. Animate plays it on a
// node by calling the node's virtual setDisplayFrame(frame) whenever the frame changes: a plain
// node ignores it, a sprite overrides it to show the frame. Helpers that build animations from
// frame names (and an animation cache) belong to the graphics module.

#include <vector>

#include "engine/core/action_base.hpp"

namespace engine {

class Animation : public Ref {
public:
    struct Frame {
        RefPtr<Ref> object;
        float delayUnits = 1.0f;
    };

    /// An empty animation (autoreleased).
    static Animation* create();
    /// Frames of one unit each, `delayPerUnit` seconds per frame, played `loops` times.
    static Animation* create(const std::vector<Ref*>& frames, float delayPerUnit, unsigned loops = 1);

    void addFrame(Ref* frame, float delayUnits = 1.0f);
    const std::vector<Frame>& getFrames() const { return frames_; }
    unsigned getLoops() const { return loops_; }
    /// Whether Animate puts back the node's previous frame when it stops. Default false.
    void setRestoreOriginalFrame(bool restore) { restoreOriginalFrame_ = restore; }
    bool getRestoreOriginalFrame() const { return restoreOriginalFrame_; }
    float getTotalDelayUnits() const;
    /// One loop: total delay units × delay per unit.
    float getDuration() const { return getTotalDelayUnits() * delayPerUnit_; }
    /// An autoreleased copy sharing the frame objects.
    Animation* clone() const;

private:
    Animation() = default;
    std::vector<Frame> frames_;
    float delayPerUnit_ = 0.0f;
    unsigned loops_ = 1;
    bool restoreOriginalFrame_ = false;
};

/// Plays an Animation: duration = one loop × loops. Frame i shows from its start time on; the
/// first frame shows on the first tick and the last one stays when the action ends.
class Animate : public ActionInterval {
public:
    static Animate* create(Animation* animation);
    Animate* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    Animation* getAnimation() const { return animation_.get(); }

private:
    RefPtr<Animation> animation_;
    std::vector<double> starts_;  // start of each frame within one loop, as a fraction of it
    RefPtr<Ref> originalFrame_;
    int shownIndex_ = -1;
    unsigned shownLoop_ = 0;
};

}  // namespace engine
