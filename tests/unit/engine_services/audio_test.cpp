/*
 * Exercises the audio service end to end on small sound files that the tests generate, then checks
 * the pitch resampler on plain sample arrays. The fixture writes WAV data and a damaged file into
 * a temporary folder, points the file lookup at it and only then creates the audio service on top.
 * The tests drive music and effects by name, follow single plays through the ids returned, and
 * compare the global strict problem count with the failures they provoke. That count is shared
 * state, so it is reset before each group of expected failures.
 */
#include "engine/services/audio.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/services/files.hpp"
#include "services/audio_resample.hpp"  // internal: the pitch resampler
#include "test_support.hpp"

namespace {

using engine::Audio;
using engine::Files;
using services_test::TempDir;
using services_test::writeBytes;

// Appends the lowest bytes of the value, least significant first, as RIFF files store numbers: 16
// in 4 bytes becomes 10 00 00 00 in hex.
void putLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

/// A 16-bit mono PCM WAV file holding a sine tone.
std::string sineWav(double seconds, int rate = 22050) {
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::string data;
    for (std::uint32_t i = 0; i < frames; ++i) {
        // An amplitude of 12000 stays well inside the 16-bit range, so the cast cannot overflow.
        const auto sample = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440.0 * i / rate));
        putLe(data, static_cast<std::uint16_t>(sample), 2);
    }
    std::string wav = "RIFF";
    // The RIFF size leaves out its own 8 leading bytes: the 44-byte header less 8 gives 36, plus
    // the samples. One second at 22050 Hz is 44100 bytes of samples, so 44136 is written.
    putLe(wav, 36 + static_cast<std::uint32_t>(data.size()), 4);
    wav += "WAVEfmt ";
    putLe(wav, 16, 4);
    putLe(wav, 1, 2);  // PCM
    putLe(wav, 1, 2);  // mono
    putLe(wav, static_cast<std::uint32_t>(rate), 4);
    // Bytes per second, at 2 bytes for each mono frame. The next two fields are the bytes per
    // frame and the bits per sample, and all three must agree with the 16-bit samples written
    // above.
    putLe(wav, static_cast<std::uint32_t>(rate * 2), 4);
    putLe(wav, 2, 2);
    putLe(wav, 16, 2);
    wav += "data";
    putLe(wav, static_cast<std::uint32_t>(data.size()), 4);
    return wav + data;
}

/// Sounds in a search path; the audio device is SDL's dummy driver, so everything plays unheard.
struct AudioFixture : ::testing::Test {
    // Members are destroyed in reverse order, so the audio service goes before the file lookup it
    // was built on, and the folder goes last.
    TempDir dir;
    Files files;
    std::unique_ptr<Audio> audio;
    // Read before the constructor body turns strict mode on, so the destructor can put the earlier
    // setting back for other tests.
    bool wasStrict = engine::isStrict();

    AudioFixture() {
        engine::setStrict(true);
        std::filesystem::create_directories(dir.file("soundsAndroid"));
        // WAV data under an .ogg name: the tests that play it rely on the format being recognised
        // from the content and not from the extension.
        writeBytes(dir.file("soundsAndroid/Button03.ogg"), sineWav(0.3));
        writeBytes(dir.file("soundsAndroid/menu.wav"), sineWav(1.0));
        // Starts with the Ogg signature, so it passes a look at the first bytes and fails only
        // when it is decoded.
        writeBytes(dir.file("soundsAndroid/broken.ogg"), "OggS but not really a sound file at all");
        files.setResourceRoot(dir.path());
        files.setSearchPaths({"soundsAndroid"});
        audio = std::make_unique<Audio>(files, true);
        engine::resetStrictProblems();
    }
    ~AudioFixture() override {
        engine::resetStrictProblems();
        engine::setStrict(wasStrict);
    }
};

TEST_F(AudioFixture, MusicPlaysPausesResumesAndStops) {
    ASSERT_TRUE(audio->isAvailable());
    EXPECT_FALSE(audio->isMusicPlaying());
    audio->preloadMusic("menu.wav");
    audio->playMusic("menu.wav", true);
    EXPECT_TRUE(audio->isMusicPlaying());
    audio->pauseMusic();
    // Paused music counts as not playing, whereas a paused effect still counts as playing.
    EXPECT_FALSE(audio->isMusicPlaying());
    audio->resumeMusic();
    EXPECT_TRUE(audio->isMusicPlaying());
    audio->stopMusic();
    EXPECT_FALSE(audio->isMusicPlaying());
    audio->resumeMusic();
    EXPECT_FALSE(audio->isMusicPlaying()) << "resume does not restart stopped music";

    audio->setMusicVolume(0.7f);
    EXPECT_FLOAT_EQ(audio->musicVolume(), 0.7f);
    // Volumes above the range are clamped to 1 and not refused, so no strict problem is counted
    // either.
    audio->setMusicVolume(3.0f);
    EXPECT_FLOAT_EQ(audio->musicVolume(), 1.0f);
    EXPECT_EQ(engine::strictProblemCount(), 0);
}

TEST_F(AudioFixture, EffectsPlayStopAndKeepTheirIds) {
    audio->preloadEffect("Button03.ogg");
    EXPECT_TRUE(audio->isEffectLoaded("Button03.ogg"));
    // Looping keeps the 0.3 second sound from ending by itself, so a play that stops in this test
    // was stopped by a call.
    const unsigned looping = audio->playEffect("Button03.ogg", true, 1.0f, -1.0f, 0.5f);
    const unsigned pitched = audio->playEffect("Button03.ogg", true, 1.5f, 1.0f, 1.0f);
    ASSERT_GT(looping, 0u);
    ASSERT_GT(pitched, 0u);
    EXPECT_NE(looping, pitched);
    EXPECT_TRUE(audio->isEffectPlaying(looping));
    EXPECT_TRUE(audio->isEffectPlaying(pitched));

    audio->stopEffect(looping);
    EXPECT_FALSE(audio->isEffectPlaying(looping));
    EXPECT_TRUE(audio->isEffectPlaying(pitched));
    // A new play may take the freed channel; the old id must not reach it.
    const unsigned next = audio->playEffect("Button03.ogg", true);
    // An id stands for one play and not for a channel, so stopping an ended play a second time
    // does nothing.
    audio->stopEffect(looping);
    EXPECT_TRUE(audio->isEffectPlaying(next));

    audio->pauseAllEffects();
    EXPECT_TRUE(audio->isEffectPlaying(next)) << "a paused effect is still under way";
    audio->resumeAllEffects();
    audio->setEffectsVolume(0.25f);
    EXPECT_FLOAT_EQ(audio->effectsVolume(), 0.25f);
    audio->stopAllEffects();
    EXPECT_FALSE(audio->isEffectPlaying(next));
    EXPECT_FALSE(audio->isEffectPlaying(pitched));

    const unsigned again = audio->playEffect("Button03.ogg", true, 0.5f);
    audio->unloadEffect("Button03.ogg");
    EXPECT_FALSE(audio->isEffectLoaded("Button03.ogg"));
    EXPECT_FALSE(audio->isEffectPlaying(again)) << "unloading stops the effect's plays";
    EXPECT_EQ(engine::strictProblemCount(), 0);
}

TEST_F(AudioFixture, WithEveryChannelBusyTheOldestPlayGivesWay) {
    // Far more endless plays than there are channels: each new one still plays, the first ones
    // are cut, the latest keep playing, and nothing is refused (or logged).
    std::vector<unsigned> ids;
    // The plays loop, so one can end only by being displaced. One sound serves for all of them,
    // which shows that the limit is on plays and not on distinct files.
    for (int i = 0; i < 300; ++i) ids.push_back(audio->playEffect("menu.wav", true));
    for (unsigned id : ids) ASSERT_GT(id, 0u);
    EXPECT_FALSE(audio->isEffectPlaying(ids.front()));
    // Checks the plays at index 268 to 299, which takes at least 32 channels and cuts that start
    // with the oldest.
    for (std::size_t i = ids.size() - 32; i < ids.size(); ++i)
        EXPECT_TRUE(audio->isEffectPlaying(ids[i])) << i;
    EXPECT_EQ(engine::strictProblemCount(), 0);
    audio->stopAllEffects();
}

TEST_F(AudioFixture, MissingOrUnplayableSoundsAreLoggedAndIgnored) {
    services_test::LogCapture logs;
    const struct {
        const char* name;
        const char* logged;
    } cases[] = {{"NoSuchSound.ogg", "missing: NoSuchSound.ogg"},
                 {"broken.ogg", "unplayable sound broken.ogg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::resetStrictProblems();
        // Zero is the id of a play that never started; real ids are greater than zero.
        EXPECT_EQ(audio->playEffect(c.name), 0u);
        EXPECT_FALSE(audio->isEffectLoaded(c.name));
        EXPECT_EQ(engine::strictProblemCount(), 1);
        EXPECT_TRUE(logs.contains(c.logged));
    }
    engine::resetStrictProblems();
    audio->playMusic("NoSuchMusic.ogg");
    EXPECT_FALSE(audio->isMusicPlaying());
    EXPECT_EQ(engine::strictProblemCount(), 1);
}

TEST_F(AudioFixture, DecodingOnFirstPlayFindsTheFileAtPreloadAndDecodesItWhenItPlays) {
    // Lacks even a sound file's first bytes, so it is refused at preload in both modes, unlike
    // broken.ogg, which gets through when decoding is put off.
    writeBytes(dir.file("soundsAndroid/page.ogg"), "<html>not found</html>");
    services_test::LogCapture logs;
    const struct {
        const char* name;
        bool onFirstPlay;
        int problemsAtPreload;  // missing or refused as it loads
        bool plays;
    } cases[] = {
        {"Button03.ogg", false, 0, true},     {"Button03.ogg", true, 0, true},
        {"broken.ogg", false, 1, false},      {"broken.ogg", true, 0, false},  // refused when it plays
        {"page.ogg", false, 1, false},        {"page.ogg", true, 1, false},    // no sound's signature
        {"NoSuchSound.ogg", false, 1, false}, {"NoSuchSound.ogg", true, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.onFirstPlay ? " on first play" : " as it loads"));
        // Each name appears in two rows, and a sound still loaded from the earlier row would hide
        // the effect of the new decode setting.
        audio->unloadEffect(c.name);
        audio->setDecodeOnFirstPlay(c.onFirstPlay);
        engine::resetStrictProblems();
        audio->preloadEffect(c.name);
        EXPECT_EQ(engine::strictProblemCount(), c.problemsAtPreload);
        // With decoding put off, loaded means only that the file was found and its signature
        // accepted: broken.ogg counts as loaded here until its play fails.
        EXPECT_EQ(audio->isEffectLoaded(c.name), c.problemsAtPreload == 0);
        const unsigned id = audio->playEffect(c.name, true, 1.5f);
        EXPECT_EQ(id > 0, c.plays);
        // For a failed play this asks about id 0, which must read as not playing.
        EXPECT_EQ(audio->isEffectPlaying(id), c.plays);
        EXPECT_EQ(audio->isEffectLoaded(c.name), c.plays);
        // A play that fails is reported (a file refused at preload is tried again).
        EXPECT_EQ(engine::strictProblemCount(), c.problemsAtPreload + (c.plays ? 0 : 1));
        audio->unloadEffect(c.name);
        EXPECT_FALSE(audio->isEffectPlaying(id));
    }
    EXPECT_TRUE(logs.contains("unplayable sound broken.ogg"));
    // An effect preloaded and unloaded without a play leaves nothing behind.
    audio->preloadEffect("menu.wav");
    // The last row left decoding on first play switched on, so this sound is loaded without having
    // been decoded.
    EXPECT_TRUE(audio->isEffectLoaded("menu.wav"));
    audio->unloadEffect("menu.wav");
    EXPECT_FALSE(audio->isEffectLoaded("menu.wav"));
    engine::resetStrictProblems();
}

TEST(AudioResample, PitchChangesLengthAndInterpolates) {
    const std::vector<std::int16_t> ramp = {0, 100, 200, 300, 400, 500, 600, 700};
    // Output frame i is read at source position i times the pitch, so pitch 2 takes frames 0, 2, 4
    // and 6 and halves the length.
    EXPECT_EQ(engine::resampleForPitch(ramp, 1, 2.0), (std::vector<std::int16_t>{0, 200, 400, 600}));
    EXPECT_EQ(engine::resampleForPitch(ramp, 1, 1.0), ramp);
    const auto slow = engine::resampleForPitch(ramp, 1, 0.5);
    ASSERT_EQ(slow.size(), 16u);
    // Frame 1 falls at position 0.5, halfway between 0 and 100. Frame 13 falls at 6.5, between 600
    // and 700. Frame 15 falls at 7.5, past the last source frame, so there is nothing to blend
    // with.
    EXPECT_EQ(slow[1], 50);
    EXPECT_EQ(slow[13], 650);
    EXPECT_EQ(slow[15], 700) << "the last frame holds";

    // Stereo: channels stay apart.
    const std::vector<std::int16_t> stereo = {0, -1000, 10, -1010, 20, -1020, 30, -1030};
    // Eight samples are four frames of two, and pitch 2 keeps frames 0 and 2 whole. Stepping by
    // sample instead of by frame would give 0, 10, 20, 30 and lose the right channel.
    EXPECT_EQ(engine::resampleForPitch(stereo, 2, 2.0), (std::vector<std::int16_t>{0, -1000, 20, -1020}));
    EXPECT_TRUE(engine::resampleForPitch({}, 2, 1.5).empty());
    // With zero channels the samples cannot be grouped into frames, so the result is empty even
    // though there is input.
    EXPECT_TRUE(engine::resampleForPitch(stereo, 0, 1.5).empty());
}

}  // namespace
