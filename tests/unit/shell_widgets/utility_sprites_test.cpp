// The helpers that build sprites for screens: profile pictures in their frames (the blank face
// until the picture is on disk), country flags with their hidden blank fallback, and the race
// result's tints and sound.

#include <gtest/gtest.h>

#include <memory>

#include "engine/graphics/particle_system.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/services/audio.hpp"
#include "engine/services/image.hpp"
#include "widget_world.hpp"

namespace {

using widgets::ProbeScreen;

class UtilitySpritesTest : public widgets::WidgetWorld {
protected:
    /// A picture of `width` × `height` where a downloaded profile picture of `facebookId` goes.
    void storePicture(const std::string& facebookId, int width, int height) {
        const engine::Image image(
            width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4), 200));
        ASSERT_TRUE(image.writePng(CMUtility::getDefaultPathToSavePic() + facebookId + ".png"));
    }
    static engine::Sprite* pictureIn(engine::Sprite* frame) {
        return dynamic_cast<engine::Sprite*>(frame->getChildByTag(-20));  // the picture inside its frame
    }
    /// The picture fills 0.9 of the frame's width on both axes, centred, above the frame.
    static void expectFitted(engine::Sprite* frame, engine::Sprite* picture) {
        ASSERT_NE(picture, nullptr);
        const engine::Size frameSize = frame->getContentSize();
        const engine::Size pictureSize = picture->getContentSize();
        EXPECT_FLOAT_EQ(pictureSize.width * picture->getScaleX(), 0.9f * frameSize.width);
        EXPECT_FLOAT_EQ(pictureSize.height * picture->getScaleY(), 0.9f * frameSize.width);
        EXPECT_EQ(picture->getPosition(), (engine::Vec2{frameSize.width / 2, frameSize.height / 2}));
        EXPECT_EQ(picture->getLocalZOrder(), 10);
    }
};

TEST_F(UtilitySpritesTest, AProfilePictureShowsTheBlankFaceUntilItIsOnDisk) {
    ProbeScreen* screen = show(ProbeScreen::create());
    const std::string id = "1000001";
    const engine::Color3B tint{200, 120, 40};

    engine::Sprite* first =
        CMUtility::addFaceBookProfilePic("profilePic.png", id, {300, 200}, screen, 0.8f, tint);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParent(), screen);
    EXPECT_EQ(first->getTag(), 11111);
    EXPECT_EQ(first->getSpriteFrameName(), "profilePic.png");
    EXPECT_EQ(first->getPosition(), (engine::Vec2{300, 200}));
    EXPECT_FLOAT_EQ(first->getScaleX(), 0.8f);
    EXPECT_FLOAT_EQ(first->getScaleY(), 0.8f);
    EXPECT_EQ(first->getColor(), tint);
    ASSERT_NE(pictureIn(first), nullptr);
    EXPECT_EQ(pictureIn(first)->getSpriteFrameName(), "BlankUser.png");
    expectFitted(first, pictureIn(first));

    storePicture(id, 50, 40);  // the download has arrived
    engine::Sprite* next =
        CMUtility::getClippedSpriteFromProfilePic("profilePic.png", id, 1, 0.5f, 0.7f, tint);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getParent(), nullptr);
    EXPECT_FLOAT_EQ(next->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(next->getScaleY(), 0.7f);
    ASSERT_NE(pictureIn(next), nullptr);
    EXPECT_NE(pictureIn(next)->getSpriteFrameName(), "BlankUser.png");
    EXPECT_EQ(pictureIn(next)->getContentSize(), (engine::Size{50, 40}));
    expectFitted(next, pictureIn(next));

    // No id (a guest): the blank face, whatever lies on disk.
    engine::Sprite* guest = CMUtility::addFaceBookProfilePic("profilePic.png", "", {}, screen, 1.0f, tint);
    ASSERT_NE(pictureIn(guest), nullptr);
    EXPECT_EQ(pictureIn(guest)->getSpriteFrameName(), "BlankUser.png");
}

TEST_F(UtilitySpritesTest, CountryFlagsFallBackToAHiddenBlank) {
    // Loaded before the first flag is requested, as the cases compare the names of sprite frames.
    CMUtility::addSpriteSheet("FlagSpriteSheet");
    struct Case {
        const char* code;
        const char* frame;
        bool visible;
    };
    for (const Case& c :
         {Case{"GB", "GB.png", true}, Case{"IN", "IN.png", true}, Case{"blank", "blank.png", false},
          Case{"BLANK", "blank.png", false}, Case{"ZZ", "blank.png", false}, Case{" ", "blank.png", false}}) {
        engine::Sprite* flag = CMUtility::getCountryFlag(c.code, {40, 60}, {0, 0.5f}, 0.6f);
        ASSERT_NE(flag, nullptr) << c.code;
        EXPECT_EQ(flag->getSpriteFrameName(), c.frame) << c.code;
        // A hidden fallback is still a real sprite with the requested position, anchor and scale,
        // so a caller can place it without a special case.
        EXPECT_EQ(flag->isVisible(), c.visible) << c.code;
        EXPECT_EQ(flag->getPosition(), (engine::Vec2{40, 60})) << c.code;
        EXPECT_EQ(flag->getAnchorPoint(), (engine::Vec2{0, 0.5f})) << c.code;
        EXPECT_FLOAT_EQ(flag->getScale(), 0.6f) << c.code;
    }
}

TEST_F(UtilitySpritesTest, TheRaceResultTintsBothPlayersAndPlaysItsSound) {
    // The sounds are checked through this silent service: an effect that is loaded after the call
    // counts as played.
    auto& audio = context.services.provide(std::make_unique<engine::Audio>(*context.files, /*silent=*/true));
    struct Case {
        const char* name;
        int mine, theirs;
        int outcome;
        engine::Color3B player, opponent;
        const char* sound;
    };
    // Outcome 1 is a win, 2 a loss and 0 a tie; 20 against 30 gives 1, since the lower time wins.
    // A tie still plays the winning sound.
    const Case cases[] = {
        {"lower time wins", 20, 30, 1, engine::Color3B::GREEN, engine::Color3B::RED, "WinSound.ogg"},
        {"higher time loses", 40, 30, 2, engine::Color3B::RED, engine::Color3B::GREEN, "LoseSound.ogg"},
        {"a tie leaves the tints", 30, 30, 0, engine::Color3B::WHITE, engine::Color3B::WHITE, "WinSound.ogg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both effects are dropped before each case. Otherwise the sound loaded by the first case
        // would satisfy the check in the third.
        for (const char* sound : {"WinSound.ogg", "LoseSound.ogg"}) audio.unloadEffect(sound);
        // These sprites have no parent, so the RefPtr is what holds them until the case ends.
        engine::RefPtr<engine::Sprite> player(engine::Sprite::create());
        engine::RefPtr<engine::Sprite> opponent(engine::Sprite::create());
        EXPECT_EQ(CMUtility::showResult(nullptr, player.get(), opponent.get(), c.mine, c.theirs, false, 0, 7),
                  c.outcome);
        EXPECT_EQ(player->getColor(), c.player);
        EXPECT_EQ(opponent->getColor(), c.opponent);
        EXPECT_TRUE(audio.isEffectLoaded(c.sound));
    }
    CMUtility::setSoundValue(0.0f);
    // The tie has just loaded this effect, so it must go before the final check can mean anything.
    audio.unloadEffect("WinSound.ogg");
    // 1 against 2 is a win, which would load the winning sound if sounds were on. The null sprites
    // also show that a result can be worked out with nothing to tint.
    CMUtility::showResult(nullptr, nullptr, nullptr, 1, 2, false, 0, 7);
    EXPECT_FALSE(audio.isEffectLoaded("WinSound.ogg")) << "sounds off: nothing plays";
}

}  // namespace

namespace {

// An effect of a set duration (a health pack's glow, a burst of fireworks) leaves its parent once
// its last particle has gone; an endless one stays. Screens that burst fireworks every second would
// otherwise gather empty effects for as long as they last.
TEST_F(UtilitySpritesTest, AnEffectThatEndsLeavesItsParentAndAnEndlessOneStays) {
    ProbeScreen* screen = show(ProbeScreen::create());
    const struct {
        const char* file;
        float duration;
        bool stays;
    } cases[] = {
        {"Winner1.plist", 0.5f, false},
        {"ProgressBarEffect.plist", 0.0f, false},
        {"HealthPack2.plist", -1.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        engine::RefPtr<engine::ParticleSystem> effect(
            CMUtility::playParticleEffect(c.file, c.duration, {100, 100}));
        ASSERT_NE(effect, nullptr);
        screen->addChild(effect.get());
        context.runFrames(2);
        EXPECT_EQ(effect->getParent(), screen) << "on show at first";
        context.runFrames(60 * 20);  // twenty seconds: longer than any particle of the pack lives
        EXPECT_EQ(effect->getParent() == screen, c.stays);
        effect->removeFromParent();
    }
}

}  // namespace
