/*
 * Builds a bomb in two steps, the base class's sprite first and the Box2D body second, since the
 * body's place and radius come from the size of the sprite's frame. After that the body's own
 * velocity carries the bomb, with no move action on the sprite.
 */
#include "gameplay/CMAntagonistBombs.h"

#include "gameplay/HazardBody.h"
#include "shell/CMUtility.h"

CMAntagonistBombs::~CMAntagonistBombs() = default;

CMAntagonistBombs* CMAntagonistBombs::create(const std::string& frame, engine::Vec2 position,
                                             CMGameLayer* layer) {
    auto* bomb = new CMAntagonistBombs();
    return engine::finishCreate(bomb, bomb->initWithGameLayer(frame, position, layer));
}

bool CMAntagonistBombs::initWithGameLayer(const std::string& frame, engine::Vec2 position,
                                          CMGameLayer* layer) {
    CMUserData* sprite = CMAntagonistBaseClass::initWithGameLayer(frame, position, layer, kAntagonistBombs);
    if (sprite == nullptr) return false;
    CMUtility::playAnimation("floatingBomb_", 5, 0.1f, sprite, true, 0);
    const engine::Size size = sprite->getContentSize();
    // For a 100 by 120 frame at (500, 400) the circle has radius 40 and its centre at (500, 340),
    // half a frame height below the given position.
    body_ = createHazardBody({.position = {position.x, position.y - size.height / 2},
                              .gravityScale = 0,
                              .velocity = {-0.1f, 0},
                              .density = 10,
                              .sensor = true,
                              .shape = HazardBodyDef::Shape::Circle,
                              .radius = 0.4f * size.width},
                             sprite, layer);
    return body_ != nullptr;
}
