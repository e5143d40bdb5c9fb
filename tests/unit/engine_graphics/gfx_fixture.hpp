#pragma once
// A fresh engine context with a headless 100 × 100 frame (design resolution the same, so one
// point is one pixel), resources in a temporary folder, and helpers to write pictures and read
// the drawn frame.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/core.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "engine/graphics/backend.hpp"
#include "engine/services/files.hpp"
#include "engine/services/image.hpp"

namespace gfxtest {

using engine::Color4B;

inline bool near(const Color4B& a, const Color4B& b, int tolerance = 8) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

inline std::string describe(const Color4B& c) {
    char text[40];
    std::snprintf(text, sizeof text, "(%d,%d,%d,%d)", c.r, c.g, c.b, c.a);
    return text;
}

class GfxTest : public ::testing::Test {
protected:
    static constexpr int kSize = 100;

    void SetUp() override {
        engine::setStrict(true);
        engine::resetStrictProblems();
        char folder[256];
        std::snprintf(folder, sizeof folder, "gfx_%d_%s", static_cast<int>(::getpid()),
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        dir_ = std::filesystem::temp_directory_path() / folder;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        services_ = std::make_unique<engine::Services>();
        engine::CoreOptions options;
        options.seed = 7;
        options.frameWidth = kSize;
        options.frameHeight = kSize;
        engine::installCore(*services_, options);
        auto files = std::make_unique<engine::Files>();
        files->setResourceRoot(dir_.string());
        services_->provide(std::move(files));
        stage().setDesignResolution(kSize, kSize);
        backend_ = engine::Backend::createHeadless(kSize, kSize);
        ASSERT_TRUE(backend_);
        backend_->attach(stage());
    }

    void TearDown() override {
        backend_.reset();
        services_.reset();
        std::filesystem::remove_all(dir_);
        EXPECT_EQ(engine::strictProblemCount(), expectedProblems_) << engine::lastStrictProblem();
        engine::resetStrictProblems();
    }

    engine::Stage& stage() { return engine::Stage::current(); }

    /// Writes a PNG into the resource folder; `paint` gives the colour of column x, row y (top row 0).
    std::string writePng(const std::string& name, int w, int h,
                         const std::function<Color4B(int x, int y)>& paint) {
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const Color4B c = paint(x, y);
                std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
            }
        }
        engine::Image image(w, h, std::move(px));
        EXPECT_TRUE(image.writePng((dir_ / name).string()));
        return name;
    }
    std::string writeSolidPng(const std::string& name, int w, int h, Color4B c) {
        return writePng(name, w, h, [c](int, int) { return c; });
    }
    std::string writeText(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((dir_ / name).parent_path());
        FILE* f = std::fopen((dir_ / name).string().c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return name;
    }

    /// A scene on stage (autoreleased; the stage keeps it).
    engine::Scene* newScene() {
        engine::Scene* scene = engine::Scene::create();
        stage().runWithScene(scene);
        return scene;
    }
    /// Runs one frame (tick + draw) and keeps the frame's pixels.
    void frame(int count = 1) {
        for (int i = 0; i < count; ++i) stage().runFrame();
        shot_ = backend_->captureImage();
    }
    /// The drawn colour at world point (x, y) (y up, one point per pixel).
    Color4B at(int x, int y) const {
        const int row = kSize - 1 - y;
        const auto* p = &shot_.pixels()[(static_cast<std::size_t>(row) * kSize + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    /// The share of pixels in the rectangle [x0, x1) × [y0, y1) near `c`.
    double coverage(int x0, int y0, int x1, int y1, Color4B c) const {
        int hit = 0, all = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x, ++all) hit += near(at(x, y), c) ? 1 : 0;
        }
        return all ? static_cast<double>(hit) / all : 0.0;
    }
    /// Expect the next strict problems (a test of a missing or malformed file).
    void expectProblems(int n) { expectedProblems_ = n; }

    std::filesystem::path dir_;
    std::unique_ptr<engine::Services> services_;
    std::unique_ptr<engine::Backend> backend_;
    engine::Image shot_;
    int expectedProblems_ = 0;
};

inline const Color4B kRed{255, 0, 0, 255};
inline const Color4B kGreen{0, 255, 0, 255};
inline const Color4B kBlue{0, 0, 255, 255};
inline const Color4B kWhite{255, 255, 255, 255};
inline const Color4B kBlack{0, 0, 0, 255};

}  // namespace gfxtest
