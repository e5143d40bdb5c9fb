#pragma once
// CMAntagonistBaseClass: what every hazard shares — its user-data sprite (kind from Antagonists,
// hazard marker 1008), its game layer and its tag. The hazard object itself is a plain node that
// is never placed in the scene: the game layer's hazard table owns it (the camera layer owns the
// spikes), and its sprite is a child of the camera layer drawn by the world camera.

#include <string>

#include "engine/core/node.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/types.hpp"
#include "gameplay/CMUserData.h"

class CMGameLayer;

/// The hazards' kinds.
enum Antagonists : int {
    kAntagonistSpikes = BodyKind::kSpikes,
    kAntagonistBombs = BodyKind::kBomb,
    kAntagonistRockets = BodyKind::kRocket,
    kAntagonistWind = BodyKind::kWind,
    kAntagonistAsteroids = BodyKind::kAsteroid,
    kAntagonistBoomerang = BodyKind::kBoomerang,
};

class CMAntagonistBaseClass : public engine::Node {
public:
    ~CMAntagonistBaseClass() override;
    std::string typeName() const override { return "CMAntagonistBaseClass"; }

    /// Takes the next tag, makes the sprite (empty for the spikes, else from `frame`), places it at
    /// `position`, marks it with the kind and the hazard marker, and adds it to the camera layer.
    /// nullptr when the frame does not exist.
    CMUserData* initWithGameLayer(const std::string& frame, engine::Vec2 position, CMGameLayer* layer,
                                  Antagonists kind);
    /// The explosion: the frames prefix0.png .. prefix<lastFrame>.png once, then the deletion mark.
    void playAntagonistExplosionAnimation(CMAntagonistBaseClass* hazard, const std::string& prefix,
                                          int lastFrame, float secondsPerFrame);
    /// Stops the sprite's actions and marks it; a bomb, rocket or asteroid that goes while the
    /// ball is plain ends the run.
    void setAntagonistUserDataReadyForDeletion(CMUserData* userData);

    CMUserData* getSprite() const { return sprite_.get(); }
    CMGameLayer* getGameLayer() const { return gameLayer_; }
    int getAntagonistTag() const { return tag_; }

    /// The next hazard tag (from 1000, never reset).
    static int nextTag();
    /// The tag nextTag() will give next, without taking it.
    static int upcomingTag();

protected:
    CMAntagonistBaseClass() = default;

    engine::RefPtr<CMUserData> sprite_;
    CMGameLayer* gameLayer_ = nullptr;
    int tag_ = 0;
};
