#pragma once
// A fresh engine context for tests of the shell and of what stands on it: the core with a
// settable clock, files and a preference store in a temporary directory, a journal and the host
// bridge transport.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/clock.hpp"
#include "engine/core/core.hpp"
#include "engine/core/journal.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "engine/services/files.hpp"
#include "engine/services/host_bridge.hpp"
#include "engine/services/preferences.hpp"
#include "shell/SharedNode.h"
#include "shell/User.h"

struct ShellContext {
    static constexpr double kStart = 1'700'000'000.0;

    std::filesystem::path dir;
    engine::Services services;
    engine::Files* files = nullptr;
    engine::Preferences* prefs = nullptr;
    engine::Journal* journal = nullptr;
    engine::HostBridge* bridge = nullptr;

    explicit ShellContext(float frameWidth = 1136, float frameHeight = 640) {
        static std::atomic<int> counter{0};
        dir = std::filesystem::temp_directory_path() /
              ("shell_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::installCore(
            services,
            {.clockStart = kStart, .seed = 7, .frameWidth = frameWidth, .frameHeight = frameHeight});
        files = &services.provide(std::make_unique<engine::Files>());
        files->setWritableDir(dir.string());
        prefs = &services.provide(
            engine::Preferences::open((dir / "prefs.db").string(), (dir / "prefs.key").string()));
        journal = &services.provide(std::make_unique<engine::Journal>());
        bridge = &services.provide(std::make_unique<engine::HostBridge>(services.mainQueue()));
        User::purgeShared();
        SharedNode::purgeInstance();
    }

    ~ShellContext() {
        // The screen on stage leaves it while every service it may touch on the way out (the host
        // bridge's router, the preference store) still exists.
        engine::shutdownCore(services);
        SharedNode::purgeInstance();
        User::purgeShared();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    engine::Stage& stage() { return services.get<engine::Stage>(); }
    engine::Clock& clock() { return services.get<engine::Clock>(); }
    double now() { return clock().now(); }
    void runFrames(int count) {
        for (int i = 0; i < count; ++i) stage().runFrame();
    }
    /// The stored time point `seconds` before now.
    void setGameOverTimeAgo(double seconds) {
        prefs->setString("keyForGameOverTime", std::to_string(static_cast<long>(now() - seconds)));
    }
};
