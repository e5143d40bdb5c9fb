#include "gameplay/CMCommonMethod.h"

b2Body* CMCommonMethod::createBody(b2BodyType type, float x, float y, CMUserData* userData,
                                   CMGameLayer* layer) {
    (void)type;
    (void)x;
    (void)y;
    (void)userData;
    (void)layer;
    return nullptr;
}

b2FixtureDef CMCommonMethod::createFixtureDefinition(b2Shape* shape, float restitution, float density,
                                                     float friction, bool isSensor) {
    b2FixtureDef def;
    def.shape = shape;
    def.restitution = restitution;
    def.density = density;
    def.friction = friction;
    def.isSensor = isSensor;
    def.filter.categoryBits = kDefaultCategoryBits;
    def.filter.maskBits = kCollideWithAll;
    def.filter.groupIndex = 0;
    return def;
}
