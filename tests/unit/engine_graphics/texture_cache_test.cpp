// The texture cache: sharing, missing files, asynchronous loads completing once on the main
// loop, and dropping textures nobody uses.

#include "gfx_fixture.hpp"

#include <chrono>
#include <thread>

#include "engine/graphics/sprite.hpp"
#include "engine/graphics/texture_cache.hpp"

using namespace engine;
using namespace gfxtest;

namespace {

class TextureCacheTest : public GfxTest {
protected:
    /// Runs frames until no asynchronous load is pending (the worker needs real time).
    void settle(TextureCache& cache) {
        for (int i = 0; i < 2000 && cache.pendingAsyncCount() > 0; ++i) {
            stage().runFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stage().runFrame();
    }
};

TEST_F(TextureCacheTest, OneTexturePerFileAndMissingFilesAreReported) {
    writeSolidPng("a.png", 8, 4, kRed);
    writeText("bad.png", "not a picture");
    TextureCache& cache = TextureCache::current();
    Texture* a = cache.addImage("a.png");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getPixelsWide(), 8);
    EXPECT_EQ(a->getPixelsHigh(), 4);
    EXPECT_EQ(a->pixelAt(3, 2), kRed);
    EXPECT_EQ(cache.addImage("a.png"), a);
    EXPECT_EQ(cache.addImage((dir_ / "a.png").string()), a) << "the full path names the same texture";
    EXPECT_EQ(cache.getTextureForKey("a.png"), a);

    EXPECT_EQ(cache.addImage("absent.png"), nullptr);
    EXPECT_EQ(cache.addImage("bad.png"), nullptr);
    EXPECT_EQ(Sprite::create("absent.png"), nullptr);
    EXPECT_GE(strictProblemCount(), 3) << lastStrictProblem();
    resetStrictProblems();
}

TEST_F(TextureCacheTest, AsyncLoadsCompleteExactlyOnceOnTheMainLoop) {
    writeSolidPng("far.png", 16, 16, kGreen);
    writeSolidPng("near.png", 4, 4, kBlue);
    TextureCache& cache = TextureCache::current();
    ASSERT_TRUE(cache.addImage("near.png"));
    std::vector<std::string> done;
    const auto mainThread = std::this_thread::get_id();
    auto record = [&](const char* tag) {
        return [&, tag](Texture* t) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            done.push_back(std::string(tag) + (t ? ":ok" : ":null"));
        };
    };
    cache.addImageAsync("far.png", record("far"));
    cache.addImageAsync("far.png", record("far-again"));
    cache.addImageAsync("near.png", record("cached"));
    cache.addImageAsync("absent.png", record("absent"));
    EXPECT_TRUE(done.empty()) << "no completion runs inside the request";
    settle(cache);
    std::sort(done.begin(), done.end());
    EXPECT_EQ(done, (std::vector<std::string>{"absent:null", "cached:ok", "far-again:ok", "far:ok"}));
    EXPECT_TRUE(cache.getTextureForKey("far.png"));
    for (int i = 0; i < 3; ++i) stage().runFrame();
    EXPECT_EQ(done.size(), 4u) << "no completion runs twice";
    EXPECT_EQ(strictProblemCount(), 1) << "the missing file is reported";
    resetStrictProblems();
}

TEST_F(TextureCacheTest, AfterWaitingForTheWorkerEveryLoadCompletesOnTheNextFrame) {
    TextureCache& cache = TextureCache::current();
    int done = 0;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "wait" + std::to_string(i) + ".png";
        writeSolidPng(name, 64, 64, kGreen);
        cache.addImageAsync(name, [&done](Texture* t) { done += t != nullptr ? 1 : 0; });
    }
    cache.waitForWorker();
    EXPECT_EQ(done, 0) << "completions wait for the main loop";
    stage().runFrame();
    EXPECT_EQ(done, 6);
    EXPECT_EQ(cache.pendingAsyncCount(), 0u);
    cache.waitForWorker();  // nothing asked for: returns at once
}

TEST_F(TextureCacheTest, RemovingUnusedTexturesKeepsTheOnesInUse) {
    writeSolidPng("used.png", 4, 4, kRed);
    writeSolidPng("unused.png", 4, 4, kGreen);
    TextureCache& cache = TextureCache::current();
    Scene* scene = newScene();
    Sprite* sprite = Sprite::create("used.png");
    sprite->setPosition(50, 50);
    scene->addChild(sprite);
    cache.addImage("unused.png");
    frame();  // the pool lets go of the new objects
    cache.removeUnusedTextures();
    EXPECT_TRUE(cache.getTextureForKey("used.png"));
    EXPECT_FALSE(cache.getTextureForKey("unused.png"));
    cache.removeTextureForKey("used.png");
    EXPECT_FALSE(cache.getTextureForKey("used.png"));
    frame();
    EXPECT_TRUE(near(at(50, 50), kRed)) << "a sprite keeps its texture after the cache dropped it";
}

}  // namespace
