#pragma once
// Particle systems: emitters loaded from Particle Designer .plist files.
//
// Gravity mode moves particles with a speed, gravity and radial / tangential accelerations;
// radial mode turns them around the emitter while their radius changes. Colours, sizes, spins
// and lifetimes start and end with their variances. The system emits `emissionRate` particles a
// second (max particles / lifespan from a file) for `duration` seconds, or forever at -1; live
// particles always finish their lives. With auto-remove on, the node removes itself once it has
// stopped emitting and its last particle died.
//
// Simulation runs in update(dt) (scheduled while the node is on the stage, so it follows the
// scheduler's time scale); randomness comes from the context's Random service.
//
// Position types: free particles stay where they were born in the world when the emitter moves;
// relative and grouped particles move with the emitter.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/graphics/plist.hpp"
#include "engine/graphics/render_context.hpp"
#include "engine/graphics/texture.hpp"

namespace engine {

class ParticleSystem : public Node {
public:
    enum class Mode { gravity, radius };
    enum class PositionType { free, relative, grouped };
    static constexpr float kDurationInfinity = -1.0f;
    /// finishParticleSize value that keeps the start size.
    static constexpr float kStartSizeEqualToEndSize = -1.0f;
    /// minRadius value that keeps the radius constant.
    static constexpr float kStartRadiusEqualToEndRadius = -1.0f;
    /// The largest particle pool; a bigger request (a broken file) is cut to this size.
    static constexpr int kMaxTotalParticles = 65536;

    /// The emitter described by `plistFile` (through the search paths); nullptr (logged) when
    /// the file is missing or malformed.
    static ParticleSystem* create(const std::string& plistFile);
    /// An emitter with a pool of `count` particles and everything else zero (configure by hand).
    static ParticleSystem* createWithTotalParticles(int count);
    /// Configures from a parsed emitter dictionary; `folder` resolves the texture file name.
    bool initWithDictionary(const PlistValue& dict, const std::string& folder);
    std::string typeName() const override { return "ParticleSystem"; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(RenderContext& ctx, const AffineTransform& transform) override;

    /// Stops emitting (live particles finish).
    void stopSystem();
    bool isActive() const { return active_; }
    /// Emission over and every particle dead.
    bool isFinished() const { return !active_ && count_ == 0; }
    int getParticleCount() const { return count_; }

    void setAutoRemoveOnFinish(bool remove) { autoRemove_ = remove; }
    void setDuration(float seconds) { duration_ = seconds; }
    float getDuration() const { return duration_; }
    Mode getEmitterMode() const { return mode_; }
    /// Resizes the pool (0 to kMaxTotalParticles); particles beyond the new size die.
    void setTotalParticles(int count);
    int getTotalParticles() const { return static_cast<int>(particles_.size()); }
    void setEmissionRate(float perSecond) { emissionRate_ = perSecond; }
    float getEmissionRate() const { return emissionRate_; }
    void setTexture(Texture* texture) { texture_ = texture; }
    Texture* getTexture() const { return texture_.get(); }
    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    // Emission parameters (see the file format); public for programmatic emitters and tests.
    struct Settings {
        float life = 0, lifeVar = 0;
        float angle = 0, angleVar = 0;
        float startSize = 0, startSizeVar = 0, endSize = 0, endSizeVar = 0;
        Color4F startColor{0, 0, 0, 0}, startColorVar{0, 0, 0, 0};
        Color4F endColor{0, 0, 0, 0}, endColorVar{0, 0, 0, 0};
        float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
        // gravity mode
        Vec2 gravity;
        float speed = 0, speedVar = 0;
        float radialAccel = 0, radialAccelVar = 0;
        float tangentialAccel = 0, tangentialAccelVar = 0;
        bool rotationIsDir = false;
        // radius mode
        float startRadius = 0, startRadiusVar = 0, endRadius = 0, endRadiusVar = 0;
        float rotatePerSecond = 0, rotatePerSecondVar = 0;
    };
    Settings& settings() { return settings_; }

protected:
    ParticleSystem() = default;

private:
    struct Particle {
        Vec2 pos;       // from the emitter origin (free: plus the world start position)
        Vec2 startPos;  // emitter position at birth (world for free, node space otherwise)
        Color4F color, deltaColor;
        float size = 0, deltaSize = 0;
        float rotation = 0, deltaRotation = 0;
        float timeToLive = 0;
        // gravity
        Vec2 dir;
        float radialAccel = 0, tangentialAccel = 0;
        // radius
        float angle = 0, radiansPerSecond = 0, radius = 0, deltaRadius = 0;
    };

    void spawnParticle();
    bool loadTexture(const PlistValue& dict, const std::string& folder);
    float rnd();  // uniform in [-1, 1]
    Vec2 emitterWorldPosition() const;

    Settings settings_;
    Mode mode_ = Mode::gravity;
    PositionType positionType_ = PositionType::free;
    std::vector<Particle> particles_;  // the pool; the first count_ are alive
    int count_ = 0;
    float emissionRate_ = 0.0f;
    float emitCounter_ = 0.0f;
    float elapsed_ = 0.0f;
    float duration_ = kDurationInfinity;
    bool active_ = true;
    bool autoRemove_ = false;
    Vec2 posVar_;
    Vec2 sourcePosition_;
    RefPtr<Texture> texture_;
    BlendFunc blend_;
    std::vector<Vertex> scratch_;
    std::vector<std::uint32_t> scratchIndices_;
};

}  // namespace engine
