/*
 * Collects numbered sprite frames from the cache into one animation, giving up at the first frame
 * that is missing.
 */
#include "gameplay/CMAnimationHelper.h"

#include <string>
#include <vector>

#include "engine/core/animation.hpp"
#include "engine/graphics/sprite_frame.hpp"

engine::Animation* CMAnimationHelper::animationWithFrame(const char* prefix, int last, float seconds) {
    std::vector<engine::Ref*> frames;
    auto& cache = engine::SpriteFrameCache::current();
    // The bound is inclusive: last = 4 loads five frames, 0 to 4. A negative last loads none and
    // yields nullptr below.
    for (int i = 0; i <= last; ++i) {
        engine::SpriteFrame* frame =
            cache.getSpriteFrameByName(std::string(prefix) + std::to_string(i) + ".png");
        if (frame == nullptr) return nullptr;
        frames.push_back(frame);
    }
    if (frames.empty()) return nullptr;
    return engine::Animation::create(frames, seconds);
}
