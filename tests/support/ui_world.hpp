#pragma once
// A fresh engine context with a running scene, for driving widgets by touches and frames.
// Strict mode is on: a missing or malformed file reported during the test fails it, unless the
// test expected the report and reset the count.

#include <gtest/gtest.h>

#include "engine/core/core.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "engine/core/touch.hpp"

namespace engine::testing {

class UiWorld {
public:
    explicit UiWorld(float width = 480, float height = 320) {
        CoreOptions options;
        options.frameWidth = width;
        options.frameHeight = height;
        options.clockStart = 1'000'000.0;
        installCore(services, options);
        scene = Scene::create();
        Stage::current().runWithScene(scene);
        setStrict(true);
        resetStrictProblems();
    }
    ~UiWorld() {
        EXPECT_EQ(strictProblemCount(), 0) << "unexpected problem: " << lastStrictProblem();
        resetStrictProblems();
    }
    UiWorld(const UiWorld&) = delete;
    UiWorld& operator=(const UiWorld&) = delete;

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) Stage::current().runFrame();
    }
    TouchDispatcher& touches() { return TouchDispatcher::current(); }
    void tap(Vec2 at, int id = 0) {
        touches().touchBegan(id, at);
        touches().touchEnded(id, at);
    }
    /// A drag in `steps` moves, one frame apart, then the release.
    void drag(Vec2 from, Vec2 to, int steps = 10, int id = 0) {
        touches().touchBegan(id, from);
        for (int i = 1; i <= steps; ++i) {
            touches().touchMoved(id,
                                 from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
            frames();
        }
        touches().touchEnded(id, to);
    }

    Services services;
    Scene* scene = nullptr;
};

}  // namespace engine::testing
