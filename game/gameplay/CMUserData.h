#pragma once
// CMUserData: the user data every body in the world carries, and at the same time the visible
// sprite of that body (an empty sprite for ramps and spikes). Its kind says what the body is; its
// deletion mark asks the frame tick to remove the body after the world step, since contact
// call-backs run inside the step and must never destroy anything.

#include <string>

#include "engine/graphics/sprite.hpp"

/// What a body is: the kind field of its user data.
namespace BodyKind {
constexpr int kHealthPack = 0;
constexpr int kLifePack = 1;
constexpr int kShieldPack = 2;
constexpr int kSpikes = 1002;
constexpr int kBomb = 1003;
constexpr int kRocket = 1004;
constexpr int kWind = 1005;
constexpr int kAsteroid = 1006;
constexpr int kBoomerang = 1007;
constexpr int kRamp = 10000;
constexpr int kBall = 97512;
constexpr int kShieldedBall = 97513;
/// The hazard marker every hazard's user data carries besides its kind.
constexpr int kHazardMarker = 1008;

constexpr bool isBall(int kind) {
    return kind == kBall || kind == kShieldedBall;
}
constexpr bool isPack(int kind) {
    return kind == kHealthPack || kind == kLifePack || kind == kShieldPack;
}
}  // namespace BodyKind

class b2Body;

class CMUserData : public engine::Sprite {
public:
    /// The user data a body carries (its b2BodyUserData pointer), or nullptr for none.
    static CMUserData* ofBody(const b2Body* body);

    /// An empty sprite; autoreleased.
    static CMUserData* create();
    /// The picture file; nullptr (logged) when it cannot load.
    static CMUserData* create(const std::string& file);
    /// A frame of a loaded sprite sheet; nullptr (logged) when there is no such frame.
    static CMUserData* createWithSpriteFrameName(const std::string& frame);

    std::string typeName() const override { return "CMUserData"; }

    void setReadyForDeletion(bool ready) { readyForDeletion_ = ready; }
    bool isReadyForDeletion() const { return readyForDeletion_; }
    void setKind(int kind) { kind_ = kind; }
    int getKind() const { return kind_; }
    void setAntagonistMarker(int marker) { antagonistMarker_ = marker; }
    int getAntagonistMarker() const { return antagonistMarker_; }
    bool isAntagonist() const { return antagonistMarker_ == BodyKind::kHazardMarker; }

protected:
    CMUserData() = default;

private:
    bool readyForDeletion_ = false;
    int kind_ = 0;
    int antagonistMarker_ = 0;
};
