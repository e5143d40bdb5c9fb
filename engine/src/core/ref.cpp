/*
 * Counts owners inside the object and deletes it when the last one lets go; autorelease() instead
 * hands one reference to the context's pool, which gives it up at the next drain().
 */
#include "engine/core/ref.hpp"

#include <algorithm>
#include <cassert>

#include "engine/core/log.hpp"
#include "engine/core/services.hpp"

namespace engine {

Ref::~Ref() = default;

void Ref::retain() {
    assert(count_ > 0 && "retain() on an object that is being destroyed");
    ++count_;
}

void Ref::release() {
    assert(count_ > 0 && "release() on an object with no owner left (released too often)");
    if (--count_ == 0) delete this;
}

Ref* Ref::autorelease() {
    if (AutoreleasePool* pool = AutoreleasePool::current()) {
        pool->addObject(this);
    } else {
        // Without a pool nobody would ever release this reference; keep the object alive rather
        // than free it under its creator's feet, and say so.
        log(LogLevel::warning, "ref", "autorelease() without an autorelease pool in the engine context");
    }
    return this;
}

AutoreleasePool::~AutoreleasePool() {
    drain();
}

AutoreleasePool* AutoreleasePool::current() {
    if (!Services::hasCurrent()) return nullptr;
    return Services::current().tryGet<AutoreleasePool>();
}

void AutoreleasePool::addObject(Ref* object) {
    // No retain here: the pool takes over the caller's reference. An object added twice is
    // released twice.
    if (object != nullptr) objects_.push_back(object);
}

void AutoreleasePool::drain() {
    while (!objects_.empty()) {
        std::vector<Ref*> batch;
        // Releasing can run destructors that autorelease more objects; the swap keeps this loop's
        // iterators valid, and the outer loop drains the newcomers too.
        batch.swap(objects_);
        for (Ref* object : batch) object->release();
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

}  // namespace engine
