// Particle emitters from files: emission, duration, modes, textures on disk or embedded, and
// broken files.

#include "gfx_fixture.hpp"

#include <zlib.h>

#include "engine/graphics/particle_system.hpp"
#include "engine/graphics/plist.hpp"

using namespace engine;
using namespace gfxtest;

namespace {

// Writes emitter files as text into the fixture's temporary folder, loads them through
// ParticleSystem::create, and checks particle counts and drawn pixels after a known number of
// frames. emitter() holds the common settings, and a test adds its own keys, such as the picture
// to use, through extra. For a picture carried inside the file, the PNG bytes pass through gzip()
// and then base64(), which lets the plist writer do the encoding and cuts out the text between its
// data tags. Time is counted in frames of 1/60 s, so expected populations follow from frames ×
// rate.
std::string base64(const std::vector<std::uint8_t>& d) {
    PlistValue v = PlistValue::makeData(d);
    const std::string doc = writePlist(v);
    const auto a = doc.find("<data>") + 6;
    return doc.substr(a, doc.find("</data>") - a);
}

std::vector<std::uint8_t> gzip(const std::vector<std::uint8_t>& in) {
    z_stream zs{};
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);  // 16: gzip header
    // PNG data is already compressed and may grow slightly. The extra 1,024 bytes leave room for
    // that and for the gzip header and trailer, so the single deflate call can finish.
    std::vector<std::uint8_t> out(in.size() + 1024);
    // zlib declares its input pointer without const, but deflate does not write through it.
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    // total_out is the real compressed size. Without this cut the result would carry the unused
    // zero bytes of the buffer.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

class ParticleTest : public GfxTest {
protected:
    /// An emitter plist: white 4 × 4 squares going straight up at 60 points/s, 1 s lives.
    std::string emitter(const std::string& extra, float duration = -1.0f, int type = 0) {
        // The defaults give an endless emitter (duration -1) in the mode of type 0, while type 1
        // selects the radial mode, which uses the radius and rotation keys. Some numbers are
        // written as integer and others as real, so the reader has to accept both.
        return "<plist><dict>"
               "<key>emitterType</key><real>" +
               std::to_string(type) +
               "</real>"
               "<key>maxParticles</key><real>30</real>"
               "<key>particleLifespan</key><real>1</real>"
               "<key>duration</key><real>" +
               std::to_string(duration) +
               "</real>"
               "<key>angle</key><real>90</real><key>speed</key><integer>60</integer>"
               "<key>startParticleSize</key><real>4</real><key>finishParticleSize</key><real>-1</real>"
               "<key>startColorRed</key><real>1</real><key>startColorGreen</key><real>1</real>"
               "<key>startColorBlue</key><real>1</real><key>startColorAlpha</key><real>1</real>"
               "<key>finishColorRed</key><real>1</real><key>finishColorGreen</key><real>1</real>"
               "<key>finishColorBlue</key><real>1</real><key>finishColorAlpha</key><real>1</real>"
               "<key>maxRadius</key><real>20</real><key>minRadius</key><real>-1</real>"
               "<key>rotatePerSecond</key><real>90</real>"
               "<key>blendFuncSource</key><integer>770</integer><key>blendFuncDestination</key><real>771</"
               "real>" +
               extra + "</dict></plist>";
    }
};

TEST_F(ParticleTest, EmitsForItsDurationThenDiesOutAndRemovesItself) {
    writeSolidPng("dot.png", 4, 4, kWhite);
    // The picture path is relative to the folder of the plist, so from fx/ it has to climb one
    // level to reach dot.png.
    writeText("fx/burst.plist", emitter("<key>textureFileName</key><string>../dot.png</string>", 0.5f));
    Scene* scene = newScene();
    ParticleSystem* fx = ParticleSystem::create("fx/burst.plist");
    ASSERT_TRUE(fx);
    EXPECT_FLOAT_EQ(fx->getEmissionRate(), 30.0f) << "max particles / lifespan";
    // This is how the pair 770 and 771 in the file must be read.
    EXPECT_EQ(fx->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    fx->setPosition(50, 10);
    fx->setAutoRemoveOnFinish(true);
    // Auto-remove drops the scene's reference, and the checks after that still read fx, so the
    // test holds one of its own until release().
    fx->retain();
    scene->addChild(fx);
    // 24 frames are 0.4 s, and at 30 particles a second about 12 have been born, none old enough
    // to die. The bounds below leave room for rounding at either end.
    frame(24);
    EXPECT_TRUE(fx->isActive());
    EXPECT_GT(fx->getParticleCount(), 8);
    EXPECT_LE(fx->getParticleCount(), 13);
    // Particles rise from the emitter: something white above it, nothing far to the side.
    EXPECT_GT(coverage(46, 10, 55, 45, kWhite), 0.05);
    EXPECT_LT(coverage(0, 0, 30, 100, kWhite), 0.001);
    // This makes 36 frames, or 0.6 s, just past the duration of 0.5 s.
    frame(12);
    EXPECT_FALSE(fx->isActive()) << "emission stops after 0.5 s";
    const int alive = fx->getParticleCount();
    // The last particle is born by 0.5 s and lives 1 s, so all are gone by 1.5 s. 106 frames in
    // total are about 1.77 s.
    frame(70);
    EXPECT_EQ(fx->getParticleCount(), 0) << alive << " particles had up to 1 s to live";
    EXPECT_EQ(fx->getParent(), nullptr) << "auto-remove took it off the scene";
    fx->release();
    frame();
    EXPECT_LT(coverage(0, 0, 100, 100, kWhite), 0.001);
}

TEST_F(ParticleTest, EndlessEmitterKeepsItsPopulationAndRadialModeCircles) {
    writeSolidPng("dot.png", 4, 4, kWhite);
    writeText("forever.plist", emitter("<key>textureFileName</key><string>dot.png</string>"));
    writeText("ring.plist", emitter("<key>textureFileName</key><string>dot.png</string>", -1.0f, 1));
    Scene* scene = newScene();
    ParticleSystem* forever = ParticleSystem::create("forever.plist");
    ParticleSystem* ring = ParticleSystem::create("ring.plist");
    ASSERT_TRUE(forever && ring);
    EXPECT_EQ(ring->getEmitterMode(), ParticleSystem::Mode::radius);
    forever->setPosition(20, 10);
    ring->setPosition(70, 50);
    scene->addChild(forever);
    scene->addChild(ring);
    // 5 s are five full lifespans, so births and deaths have long been in balance at 30 a second ×
    // 1 s = 30 particles.
    frame(300);
    EXPECT_TRUE(forever->isActive());
    EXPECT_GE(forever->getParticleCount(), 25);
    EXPECT_LE(forever->getParticleCount(), 30);
    // Radius 20 around (70, 50): particles on the circle, none at its centre.
    EXPECT_TRUE(near(at(70, 50), kBlack));
    // The box is 50 × 50 = 2,500 pixels, so 2% is 50 pixels, a little more than three 4 × 4
    // particles. The limit stays low because particles on the circle may overlap.
    EXPECT_GT(coverage(45, 25, 95, 75, kWhite), 0.02);
}

TEST_F(ParticleTest, EmbeddedGzipTextureIsUsedWhenTheFileIsAbsent) {
    writeSolidPng("tmp.png", 4, 4, Color4B(255, 0, 0, 255));
    auto png = Files().readAll((dir_ / "tmp.png").string());
    ASSERT_TRUE(png);
    // With the file gone from disk, a red texture can come only from the data inside the plist.
    // The bytes therefore have to be read before this line.
    std::filesystem::remove(dir_ / "tmp.png");
    writeText("embedded.plist", emitter("<key>textureFileName</key><string>gone.png</string>"
                                        "<key>textureImageData</key><string>" +
                                        base64(gzip(*png)) + "</string>"));
    Scene* scene = newScene();
    ParticleSystem* fx = ParticleSystem::create("embedded.plist");
    ASSERT_TRUE(fx);
    ASSERT_TRUE(fx->getTexture());
    EXPECT_EQ(fx->getTexture()->pixelAt(1, 1), kRed);
    fx->setPosition(50, 10);
    scene->addChild(fx);
    frame(40);
    EXPECT_GT(coverage(46, 10, 55, 50, kRed), 0.05);
}

TEST_F(ParticleTest, MissingOrBrokenEmitterFilesAreReported) {
    // The key has no value after it, so the dictionary is malformed.
    writeText("broken.plist", "<plist><dict><key>maxParticles</key></dict></plist>");
    writeText("notexture.plist", emitter("<key>textureFileName</key><string>nowhere.png</string>"));
    EXPECT_EQ(ParticleSystem::create("absent.plist"), nullptr);
    EXPECT_EQ(ParticleSystem::create("broken.plist"), nullptr);
    // One report for each failed load, the absent file and the broken one.
    EXPECT_EQ(strictProblemCount(), 2);
    ParticleSystem* untextured = ParticleSystem::create("notexture.plist");
    ASSERT_TRUE(untextured) << "an emitter without its picture still runs";
    EXPECT_EQ(strictProblemCount(), 3) << "but the missing picture is reported";
    // The reports were checked above, and TearDown still expects a count of 0.
    resetStrictProblems();
}

TEST_F(ParticleTest, AnAbsurdPoolSizeIsCappedAndReported) {
    // A file asking for billions of particles must not make the program try to hold them.
    writeSolidPng("dot.png", 4, 4, kWhite);
    std::string huge = emitter("<key>textureFileName</key><string>dot.png</string>");
    const std::string pool = "<key>maxParticles</key><real>30</real>";
    // pool has to match the text in emitter() exactly. If that text changes, find() returns npos
    // and replace() throws. 4e12 is also beyond the range of a 32-bit int, so the limit must be
    // applied before the number is converted.
    huge.replace(huge.find(pool), pool.size(), "<key>maxParticles</key><real>4e12</real>");
    writeText("huge.plist", huge);
    ParticleSystem* fx = ParticleSystem::create("huge.plist");
    ASSERT_TRUE(fx);
    // The lower bound shows that the request is cut down to the cap and not replaced by some tiny
    // pool.
    EXPECT_GT(fx->getTotalParticles(), 1000);
    EXPECT_LE(fx->getTotalParticles(), ParticleSystem::kMaxTotalParticles);
    EXPECT_EQ(strictProblemCount(), 1) << "the pool size is reported";
    resetStrictProblems();
}

}  // namespace
