/*
 * Makes the sprite that serves as a body's user data and reads it back from the body. The two
 * picture factories look up their picture before allocating, so a missing one returns nullptr with
 * nothing to free.
 */
#include "gameplay/CMUserData.h"

#include <box2d/box2d.h>

#include "engine/graphics/sprite_frame.hpp"
#include "engine/graphics/texture_cache.hpp"

CMUserData* CMUserData::create() {
    auto* data = new CMUserData();
    return engine::finishCreate(data, data->init());
}

CMUserData* CMUserData::create(const std::string& file) {
    engine::Texture* texture = engine::TextureCache::current().addImage(file);
    if (texture == nullptr) return nullptr;
    auto* data = new CMUserData();
    if (!data->init()) {
        // The object has not reached finishCreate yet, so it is deleted by hand.
        delete data;
        return nullptr;
    }
    data->setTexture(texture);
    return engine::finishCreate(data, true);
}

CMUserData* CMUserData::createWithSpriteFrameName(const std::string& frame) {
    engine::SpriteFrame* found = engine::SpriteFrameCache::current().getSpriteFrameByName(frame);
    if (found == nullptr) return nullptr;
    auto* data = new CMUserData();
    if (!data->init()) {
        delete data;
        return nullptr;
    }
    data->setSpriteFrame(found);
    return engine::finishCreate(data, true);
}

CMUserData* CMUserData::ofBody(const b2Body* body) {
    if (body == nullptr) return nullptr;
    // Box2D keeps this pointer as an integer, and 0 becomes nullptr. The cast is unchecked: only a
    // CMUserData pointer may be stored there.
    return reinterpret_cast<CMUserData*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}
