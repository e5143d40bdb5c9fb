#pragma once
// CMHealthPack: the pick-up the camera layer spawns — a health pack (refills the bar), a life pack
// (one stored life more) or a shield pack (the ball's 14-second shield). Its body is a sensor that
// drifts slowly left; taken, it glows for half a second and is then marked for deletion. The pack
// object is never placed in the scene: the pack table owns it, its sprite is a child of the camera
// layer drawn by the world camera.

#include <cstdint>
#include <string>

#include "engine/core/ref.hpp"
#include "engine/core/types.hpp"
#include "engine/graphics/sprite.hpp"

class b2Body;
class CMGameLayer;
class CMUserData;

class CMHealthPack : public engine::Sprite {
public:
    static constexpr int kGlowEffectTag = 1;
    static constexpr int kGlowEffectZ = 2;
    static constexpr int kSpriteZ = 1000;
    static constexpr float kGlowSeconds = 0.5f;
    static constexpr uint16_t kCategoryBits = 0xFFAB;

    /// An autoreleased pack; nullptr (logged) when its picture cannot be made.
    static CMHealthPack* create(CMGameLayer* layer, const std::string& frame, engine::Vec2 position,
                                int baseTag, int kind);
    ~CMHealthPack() override;
    std::string typeName() const override { return "CMHealthPack"; }

    /// Tag baseTag + count + 1 (the count of packs made in the process), the sprite from the
    /// picture file `frame` at `position` with that tag and `kind`, in the camera layer at z 1000;
    /// then the body.
    bool initHealthPackWithGameLayer(CMGameLayer* layer, const std::string& frame, engine::Vec2 position,
                                     int baseTag, int kind);
    /// Dynamic, gravity scale 0, drifting left at 0.1 m/s; a sensor box of 0.45 × the picture.
    void createBody(engine::Vec2 position);
    /// Taken: the glow, half a second, then gone.
    void playGlowAnimation();
    void playEffect();
    void resetVariable();

    CMUserData* getSprite() const { return sprite_.get(); }
    b2Body* getBody() const { return body_; }
    int getPackTag() const;

    /// Packs made in the process; never reset.
    static int healthPackTag;

private:
    CMHealthPack() = default;

    engine::RefPtr<CMUserData> sprite_;  // also a child of the camera layer
    b2Body* body_ = nullptr;             // in the camera layer's world; destroyed by its tick
    CMGameLayer* gameLayer_ = nullptr;   // the owner of the pack table
};
