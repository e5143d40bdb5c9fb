/*
 * Turns a hazard definition into a dynamic body with one fixture: the body comes first, then the
 * shape in metres, the fixture settings and the motion.
 */
#include "gameplay/HazardBody.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include "gameplay/CMCameraLayer.h"
#include "gameplay/CMCommonMethod.h"

b2Body* createHazardBody(const HazardBodyDef& def, CMUserData* userData, CMGameLayer* layer) {
    b2Body* body =
        CMCommonMethod::createBody(b2_dynamicBody, def.position.x, def.position.y, userData, layer);
    if (body == nullptr) return nullptr;
    constexpr float kPointsPerMetre = CMCameraLayer::kPointsPerMetre;
    b2CircleShape circle;
    b2PolygonShape box;
    // Both shapes are locals; CreateFixture clones the one used, so neither has to outlive this
    // call.
    b2Shape* shape = &box;
    if (def.shape == HazardBodyDef::Shape::Circle) {
        circle.m_radius = def.radius / kPointsPerMetre;
        shape = &circle;
    } else {
        // SetAsBox takes half extents: a halfSize of 16 by 32 points makes a box of 1 by 2 m.
        box.SetAsBox(def.halfSize.width / kPointsPerMetre, def.halfSize.height / kPointsPerMetre);
    }
    b2FixtureDef fixture = CMCommonMethod::createFixtureDefinition(shape, def.restitution, def.density,
                                                                   def.friction, def.sensor);
    // The filter must be complete before CreateFixture, which copies it.
    fixture.filter.categoryBits = def.categoryBits;
    fixture.filter.groupIndex = def.groupIndex;
    body->CreateFixture(&fixture);
    body->SetGravityScale(def.gravityScale);
    if (def.velocity.x != 0 || def.velocity.y != 0) body->SetLinearVelocity(def.velocity);
    return body;
}
