#pragma once
// A fresh engine core (for the autorelease pool the point arrays go to), point-array builders, and
// a Box2D world with the ramp body of the real game (static, at the origin).

#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/core/log.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/services.hpp"
#include "engine/core/types.hpp"
#include "gameplay/CMCatMullRomSpline.h"
#include "gameplay/PointArray.h"

namespace tracktest {

using engine::Vec2;

class TrackFixture : public ::testing::Test {
protected:
    TrackFixture() {
        engine::installCore(services, {.clockStart = 1'700'000'000.0, .seed = 7});
        engine::setStrict(true);
        engine::resetStrictProblems();
        spline = engine::RefPtr<CMCatMullRomSpline>(CMCatMullRomSpline::create(nullptr));
    }

    void TearDown() override {
        EXPECT_EQ(engine::strictProblemCount(), 0) << "unexpected problem: " << engine::lastStrictProblem();
        engine::resetStrictProblems();
    }

    static PointArray* points(std::initializer_list<Vec2> list) {
        return PointArray::create(std::vector<Vec2>(list));
    }
    static PointArray* points(const std::vector<Vec2>& list) { return PointArray::create(list); }

    engine::Services services;
    engine::RefPtr<CMCatMullRomSpline> spline;
};

/// A world with the game's gravity and a static ramp body at the origin.
struct RampWorld {
    b2World world{b2Vec2(0.0f, -9.8f)};
    b2Body* ramp = nullptr;

    RampWorld() {
        b2BodyDef def;
        ramp = world.CreateBody(&def);
    }
    int fixtureCount() const {
        int n = 0;
        for (const b2Fixture* f = ramp->GetFixtureList(); f != nullptr; f = f->GetNext()) ++n;
        return n;
    }
    /// A ball of radius 0.5 m dropped at (x, y) metres.
    b2Body* dropBall(float x, float y) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(x, y);
        b2Body* ball = world.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        ball->CreateFixture(&circle, 1.0f);
        return ball;
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) world.Step(1.0f / 60.0f, 8, 8);
    }
};

/// What Box2D asserts of a chain, checked here so a failure reads as a test failure.
inline void expectValidChain(const b2Fixture* fixture) {
    ASSERT_EQ(fixture->GetType(), b2Shape::e_chain);
    const auto* chain = static_cast<const b2ChainShape*>(fixture->GetShape());
    ASSERT_GE(chain->m_count, 2);
    for (int i = 1; i < chain->m_count; ++i) {
        EXPECT_GT(b2DistanceSquared(chain->m_vertices[i - 1], chain->m_vertices[i]),
                  b2_linearSlop * b2_linearSlop)
            << "vertices " << i - 1 << " and " << i;
        EXPECT_TRUE(chain->m_vertices[i].IsValid());
    }
}

}  // namespace tracktest
