#pragma once
// Frame animations over sprite frames: building them from frame names, and a cache of named
// animations (a context service).
//
// An Animation (engine/core/animation.hpp) holds opaque frame objects; here they are the
// SpriteFrames of loaded sheets. Run one with Animate::create(animation), once, or wrapped in
// RepeatForever.

#include <map>
#include <string>
#include <vector>

#include "engine/core/animation.hpp"
#include "engine/core/ref.hpp"

namespace engine {

/// An autoreleased animation of the named frames, `delayPerFrame` seconds each. Frames that no
/// loaded sheet has are logged as missing and left out; nullptr when none exists.
Animation* createAnimationWithFrameNames(const std::vector<std::string>& frameNames, float delayPerFrame,
                                         unsigned loops = 1);

class AnimationCache {
public:
    AnimationCache() = default;
    /// The animation cache of Services::current(), provided on first use.
    static AnimationCache& current();

    /// The animation, or nullptr (logged as missing).
    Animation* getAnimation(const std::string& name) const;
    std::size_t count() const { return animations_.size(); }

private:
    std::map<std::string, RefPtr<Animation>> animations_;
};

}  // namespace engine
