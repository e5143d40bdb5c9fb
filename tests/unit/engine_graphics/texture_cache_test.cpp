// The texture cache: sharing, missing files, asynchronous loads completing once on the main
// loop, and dropping textures nobody uses.

#include "gfx_fixture.hpp"

#include <zlib.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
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
        // The bound keeps a stuck load from hanging the run: with a sleep of a millisecond per
        // pass it gives up after at least two seconds, and the caller's own expectations then
        // fail.
        for (int i = 0; i < 2000 && cache.pendingAsyncCount() > 0; ++i) {
            stage().runFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Runs even when nothing was pending on entry, so completions that are due still get a
        // main loop frame to run in.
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
    // Three requests above failed, so at least three problems are expected; the lower bound leaves
    // room for a request that reports more than one.
    EXPECT_GE(strictProblemCount(), 3) << lastStrictProblem();
    resetStrictProblems();
}

TEST_F(TextureCacheTest, AsyncLoadsCompleteExactlyOnceOnTheMainLoop) {
    writeSolidPng("far.png", 16, 16, kGreen);
    writeSolidPng("near.png", 4, 4, kBlue);
    TextureCache& cache = TextureCache::current();
    // Loaded in advance so that the asynchronous request below finds it cached. Even then its
    // callback has to wait for a frame.
    ASSERT_TRUE(cache.addImage("near.png"));
    std::vector<std::string> done;
    const auto mainThread = std::this_thread::get_id();
    auto record = [&](const char* tag) {
        // The tag is captured by value because it is a parameter of the outer lambda and is gone
        // by the time the callback runs. The locals captured by reference outlive the frames that
        // settle runs.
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
    // Completion order is left open, so the names are sorted before comparing. "far-again:ok"
    // comes before "far:ok" because '-' sorts before ':'.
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
        // Only a callback that receives a texture adds to the count, so a total of 6 shows that
        // each load both completed and succeeded.
        cache.addImageAsync(name, [&done](Texture* t) { done += t != nullptr ? 1 : 0; });
    }
    // Blocks until the worker has finished but delivers nothing itself, which is why one frame is
    // enough here where settle has to poll.
    cache.waitForWorker();
    EXPECT_EQ(done, 0) << "completions wait for the main loop";
    stage().runFrame();
    EXPECT_EQ(done, 6);
    EXPECT_EQ(cache.pendingAsyncCount(), 0u);
    cache.waitForWorker();  // nothing asked for: returns at once
}

TEST_F(TextureCacheTest, PicturesDecodedOnFirstUseHaveTheirSizeAtOnceAndDrawTheSamePixels) {
    // The left 12 columns are red above row 6 and blue below it, and the right half is green.
    // Width and height differ too, so a flip or a swapped size would show.
    writePng("quarters.png", 24, 12, [](int x, int y) { return x < 12 ? (y < 6 ? kRed : kBlue) : kGreen; });
    writeText("bad.png", "not a picture");
    for (const bool onFirstUse : {false, true}) {
        SCOPED_TRACE(onFirstUse ? "decoded on first use" : "decoded as it loads");
        TextureCache& cache = TextureCache::current();
        // Without this the second pass would get back the texture made in the first pass, under
        // the other decode setting.
        cache.removeAllTextures();
        cache.setDecodeOnFirstUse(onFirstUse);
        Texture* now = cache.addImage("quarters.png");
        Texture* later = nullptr;
        cache.addImageAsync("far.png", [](Texture*) {});  // written after the request: missing
        cache.addImageAsync("quarters.png", [&later](Texture* t) { later = t; });
        ASSERT_TRUE(now);
        EXPECT_EQ(now->getPixelsWide(), 24);
        EXPECT_EQ(now->getPixelsHigh(), 12);
        EXPECT_EQ(now->getContentSize().width, 24.0f);
        // The wait also has to come before far.png is written below; otherwise the request that
        // should find it missing could still be under way and find it.
        cache.waitForWorker();
        stage().runFrame();
        EXPECT_EQ(later, now) << "the cached texture completes the asynchronous request";

        // From here on the pointer in now must not be used, since the cache may have held the last
        // reference. The sprite below has to load quarters.png afresh.
        cache.removeAllTextures();
        writeSolidPng("far.png", 6, 6, kRed);
        // The same name failed a moment ago, so this also shows that a failed load is not
        // remembered once the file exists.
        cache.addImageAsync("far.png", [&later](Texture* t) { later = t; });
        cache.waitForWorker();
        stage().runFrame();
        ASSERT_TRUE(later);
        EXPECT_EQ(later->getPixelsWide(), 6);

        Scene* scene = newScene();
        Sprite* sprite = Sprite::create("quarters.png");
        ASSERT_TRUE(sprite);
        sprite->setPosition(50, 50);
        scene->addChild(sprite);
        frame();
        // The 24 x 12 sprite centred on (50, 50) covers x 38 to 62 and y 44 to 56. Point (40, 47)
        // is in its left, lower quarter, (40, 53) is above that, and (58, 50) is in the right
        // half.
        EXPECT_TRUE(near(at(40, 47), kBlue)) << "top left of the picture is red, drawn with y up";
        EXPECT_TRUE(near(at(40, 53), kRed));
        EXPECT_TRUE(near(at(58, 50), kGreen));
        EXPECT_EQ(sprite->getTexture()->pixelAt(2, 2), kRed);
        EXPECT_EQ(sprite->getTexture()->getImage().width(), 24);

        EXPECT_EQ(cache.addImage("bad.png"), nullptr) << "a file that is no picture is refused at once";
        EXPECT_GE(strictProblemCount(), 2) << lastStrictProblem();  // far.png missing, bad.png
        resetStrictProblems();
        // The next pass again expects its first request for far.png to find no file.
        std::filesystem::remove(dir_ / "far.png");
    }
}

TEST_F(TextureCacheTest, APictureWhosePixelsFailToDecodeOnFirstUseIsTransparentAndReported) {
    // Pixel data damaged under a sound checksum: the header reads, the pixels do not decode.
    writeSolidPng("damaged.png", 8, 8, kRed);
    std::vector<std::uint8_t> png;
    {
        std::ifstream in(dir_ / "damaged.png", std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Chunks start after the 8-byte PNG signature. Each has a 4-byte length, a 4-byte type, its
    // data and a 4-byte checksum, so a step is 12 plus the length: past the 13-byte IHDR, from 8
    // to 33.
    std::size_t idat = 8;
    auto lengthAt = [&png](std::size_t at) {
        return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) |
               (std::uint32_t{png[at + 2]} << 8) | png[at + 3];
    };
    while (std::memcmp(&png[idat + 4], "IDAT", 4) != 0) idat += 12 + lengthAt(idat);
    const std::uint32_t length = lengthAt(idat);
    // Filling with 0xFF makes the first deflate block claim the reserved block type, so inflating
    // fails at once instead of yielding wrong pixels.
    for (std::uint32_t i = 2; i < length; ++i) png[idat + 8 + i] = 0xFF;  // past the zlib header
    // A PNG checksum covers the chunk's type and data but not its length, hence the start at the
    // type and the 4 extra bytes. It is stored with the high byte first.
    const auto crc = static_cast<std::uint32_t>(crc32(0, &png[idat + 4], length + 4));
    for (int i = 0; i < 4; ++i) png[idat + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the cache opens the file.
    std::ofstream(dir_ / "damaged.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    TextureCache& cache = TextureCache::current();
    cache.setDecodeOnFirstUse(true);
    Texture* texture = cache.addImage("damaged.png");
    ASSERT_TRUE(texture);
    EXPECT_EQ(strictProblemCount(), 0) << "nothing is decoded yet";
    EXPECT_EQ(texture->getPixelsWide(), 8);
    EXPECT_EQ(texture->pixelAt(3, 3), (Color4B{0, 0, 0, 0}));
    EXPECT_EQ(texture->getImage().width(), 8) << "the picture keeps its size";
    // Both pixelAt and getImage needed the pixels, yet the count is one: the failed decode is
    // reported once, not on each access.
    EXPECT_EQ(strictProblemCount(), 1) << lastStrictProblem();
    resetStrictProblems();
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
    // Unlike removeUnusedTextures, removal by key does not ask whether the texture is in use. The
    // cache gives up its own hold, and the sprite's keeps the texture alive.
    cache.removeTextureForKey("used.png");
    EXPECT_FALSE(cache.getTextureForKey("used.png"));
    frame();
    EXPECT_TRUE(near(at(50, 50), kRed)) << "a sprite keeps its texture after the cache dropped it";
}

}  // namespace
