// Frame animations built from sprite-sheet frame names.

#include "engine/graphics/animation_cache.hpp"

#include "engine/core/log.hpp"
#include "engine/core/services.hpp"
#include "engine/graphics/sprite_frame.hpp"

namespace engine {

// Names without a cached frame are skipped, so the animation may be shorter than the list, with
// the others keeping their order. If none is found the result is null, so callers must check it.
Animation* createAnimationWithFrameNames(const std::vector<std::string>& frameNames, float delayPerFrame,
                                         unsigned loops) {
    std::vector<Ref*> frames;
    frames.reserve(frameNames.size());
    SpriteFrameCache& cache = SpriteFrameCache::current();
    for (const auto& name : frameNames) {
        if (SpriteFrame* frame = cache.getSpriteFrameByName(name)) frames.push_back(frame);
    }
    if (frames.empty()) return nullptr;
    return Animation::create(frames, delayPerFrame, loops);
}

// The cache belongs to the current Services and is made on first use, so switching Services also
// switches the cache.
AnimationCache& AnimationCache::current() {
    Services& s = Services::current();
    if (auto* cache = s.tryGet<AnimationCache>()) return *cache;
    return s.provide(std::make_unique<AnimationCache>());
}

// The returned pointer is borrowed from the cache entry. An unknown name is logged and gives null.
Animation* AnimationCache::getAnimation(const std::string& name) const {
    auto it = animations_.find(name);
    if (it == animations_.end()) {
        logMissing("animation", name);
        return nullptr;
    }
    return it->second.get();
}

}  // namespace engine
