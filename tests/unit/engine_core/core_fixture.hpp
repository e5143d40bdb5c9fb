#pragma once
// A fresh engine context with the core installed, a clock at a fixed time and a fixed seed.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/action_manager.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/core.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "engine/core/touch.hpp"

namespace coretest {

inline constexpr double kStartTime = 1'700'000'000.0;

class CoreFixture : public ::testing::Test {
protected:
    CoreFixture() {
        engine::CoreOptions options;
        options.clockStart = kStartTime;
        options.seed = 7;
        engine::installCore(services, options);
        engine::setStrict(true);
        engine::resetStrictProblems();
    }

    /// Takes the scene off the stage while the derived fixture's members (which stage callbacks
    /// may use) still exist.
    void TearDown() override {
        stage().end();
        services.get<engine::AutoreleasePool>().drain();
        // Strict mode: anything reported missing or malformed that the test did not expect fails it.
        EXPECT_EQ(engine::strictProblemCount(), 0) << "unexpected problem: " << engine::lastStrictProblem();
        engine::resetStrictProblems();
    }

    engine::Stage& stage() { return services.get<engine::Stage>(); }
    engine::Scheduler& scheduler() { return services.get<engine::Scheduler>(); }
    engine::ActionManager& actions() { return services.get<engine::ActionManager>(); }
    engine::TouchDispatcher& touches() { return services.get<engine::TouchDispatcher>(); }
    engine::Clock& clock() { return services.get<engine::Clock>(); }

    /// Puts a new scene on the stage and returns it.
    engine::Scene* startScene() {
        engine::Scene* scene = engine::Scene::create();
        stage().runWithScene(scene);
        return scene;
    }

    void runFrames(int count) {
        for (int i = 0; i < count; ++i) stage().runFrame();
    }

    /// Runs frames until `done` holds (at most `limit`); returns the frame number it first held
    /// after, or -1.
    template <class Predicate>
    std::int64_t frameWhen(Predicate done, int limit = 1000) {
        for (int i = 0; i < limit; ++i) {
            stage().runFrame();
            if (done()) return static_cast<std::int64_t>(stage().getFrameCount());
        }
        return -1;
    }

    engine::Services services;
};

/// A node that counts its lifecycle calls and its destruction.
class ProbeNode : public engine::Node {
public:
    static ProbeNode* create(int* destroyed = nullptr) {
        auto* node = new ProbeNode();
        node->destroyed_ = destroyed;
        return engine::finishCreate(node, node->init());
    }
    ~ProbeNode() override {
        if (destroyed_ != nullptr) ++*destroyed_;
    }
    void onEnter() override {
        engine::Node::onEnter();
        ++enters;
        if (onEnterHook) onEnterHook(this);
    }
    void onExit() override {
        engine::Node::onExit();
        ++exits;
        if (onExitHook) onExitHook(this);
    }
    void setDisplayFrame(engine::Ref* frame) override { frames.push_back(frame); }
    void update(float) override { ++updates; }

    int enters = 0;
    int exits = 0;
    int updates = 0;
    std::vector<engine::Ref*> frames;
    std::function<void(ProbeNode*)> onEnterHook;
    std::function<void(ProbeNode*)> onExitHook;

private:
    int* destroyed_ = nullptr;
};

/// Test names from a case's `name` member: spaces become underscores.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& param) {
    std::string name = param.param.name;
    for (char& ch : name) {
        if (ch == ' ' || ch == '-') ch = '_';
    }
    return name;
}

}  // namespace coretest
