// CMUtility: the helpers that build nodes from the engine alone — sprite sheets, animations,
// particle effects, clipping, country flags and race result tints. The helpers that build the
// base widgets or profile pictures live in base/CMUtilityWidgets.cpp, beside what they build.

#include <algorithm>
#include <cctype>

#include "engine/core/action.hpp"
#include "engine/core/animation.hpp"
#include "engine/core/log.hpp"
#include "engine/core/services.hpp"
#include "engine/graphics/clipping_node.hpp"
#include "engine/graphics/particle_system.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/sprite_frame.hpp"
#include "engine/services/files.hpp"
#include "engine/ui/message_box.hpp"
#include "shell/CMUtility.h"
#include "shell/LivesClock.h"

// Turns sprite sheets, effect files and race results into nodes, actions and tints. A sheet has to
// be in the current SpriteFrameCache before playAnimation or getCountryFlag looks up its frames by
// name; adding and removing take the same base name, without extension. Effects, clippers and
// flags are returned without a parent, so the caller adds them to the scene, after a null check
// for effects and flags.
void CMUtility::addSpriteSheet(const std::string& name) {
    engine::SpriteFrameCache::current().addSpriteFramesWithFile(name + ".plist", name + ".png");
}

void CMUtility::removeSpriteSheet(const std::string& name) {
    engine::SpriteFrameCache::current().removeSpriteFramesFromFile(name + ".plist");
}

bool CMUtility::adColonyCountValue() {
    bool refused = false;
    // The return value answers the caller, while refused alone decides whether the player is told.
    const bool allowed = LivesClock::videoAllowed(LivesClock::now(), &refused);
    if (refused) {
        constexpr const char* kTitle = "VideoAds Alert!";
        constexpr const char* kText = "Come back every hour to collect more lives!";
        // A null box means nothing could be shown, so the text goes to the log instead.
        if (engine::MessageBox::show(kTitle, kText) == nullptr) {
            engine::log(engine::LogLevel::info, "CMUtility", "%s %s (no screen to show it on)", kTitle,
                        kText);
        }
    }
    return allowed;
}

void CMUtility::playAnimation(const std::string& prefix, int frameCount, float delay, engine::Node* node,
                              bool forever, int tag) {
    if (node == nullptr) return;
    std::vector<engine::Ref*> frames;
    auto& cache = engine::SpriteFrameCache::current();
    // The upper bound is included: a frameCount of 5 looks up frames 0 to 5, six in all. Missing
    // frames are skipped, which shortens the animation: four found at a delay of 0.1 last 0.4
    // seconds.
    for (int i = 0; i <= frameCount; ++i) {
        if (auto* frame = cache.getSpriteFrameByName(prefix + std::to_string(i) + ".png"))
            frames.push_back(frame);
    }
    if (frames.empty()) return;
    engine::ActionInterval* animate = engine::Animate::create(engine::Animation::create(frames, delay));
    engine::Action* action =
        forever ? static_cast<engine::Action*>(engine::RepeatForever::create(animate)) : animate;
    // The tag goes on the outermost action, so looking it up on the node finds the endless repeat
    // itself and not the animation inside it.
    action->setTag(tag);
    node->runAction(action);
}

engine::ParticleSystem* CMUtility::playParticleEffect(const std::string& file, float duration,
                                                      engine::Vec2 position) {
    engine::ParticleSystem* effect = engine::ParticleSystem::create(file);
    if (effect == nullptr) return nullptr;
    effect->setPosition(position);
    effect->setDuration(duration);
    // An effect of a set duration leaves its parent once its last particle is gone: the glow of
    // every health pack taken and every burst of fireworks would otherwise stay in the scene,
    // empty, for as long as the screen lasts.
    effect->setAutoRemoveOnFinish(duration >= 0.0f);
    return effect;
}

int CMUtility::showResult(engine::Node*, engine::Node* playerSprite, engine::Node* opponentSprite,
                          int playerTime, int opponentTime, bool cancelled, int cancellerId, int playerId) {
    const int outcome = raceOutcome(playerTime, opponentTime, cancelled, cancellerId, playerId);
    // A tie also plays the winning sound, since only outcome 2 selects the other file.
    playSound(outcome == 2 ? "LoseSound.ogg" : "WinSound.ogg");
    // Both sprites are tinted or neither: a tie or one null sprite leaves their colours as they
    // were.
    if (outcome != 0 && playerSprite != nullptr && opponentSprite != nullptr) {
        playerSprite->setColor(outcome == 1 ? engine::Color3B::GREEN : engine::Color3B::RED);
        opponentSprite->setColor(outcome == 1 ? engine::Color3B::RED : engine::Color3B::GREEN);
    }
    return outcome;
}

engine::ClippingNode* CMUtility::getClippedSprite(engine::Node* stencil, engine::Node* content) {
    engine::ClippingNode* clipper = engine::ClippingNode::create(stencil);
    // Content shows only where the stencil's alpha is above 0.1, so the transparent parts of its
    // picture cut the content away.
    clipper->setAlphaThreshold(0.1f);
    if (content != nullptr) clipper->addChild(content);
    return clipper;
}

engine::Sprite* CMUtility::getCountryFlag(const std::string& code, engine::Vec2 position, engine::Vec2 anchor,
                                          float scale) {
    std::string lower = code;
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char can hold for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // Built from the code as given; the lowercase copy serves only the "blank" test, so frame
    // names must match the code's case.
    const std::string frameName = code + ".png";
    engine::Sprite* flag = nullptr;
    if (lower != "blank" && engine::SpriteFrameCache::current().findSpriteFrame(frameName) != nullptr) {
        flag = engine::Sprite::createWithSpriteFrameName(frameName);
    } else {
        // An unknown code yields a hidden sprite, so the caller still gets a node it can place.
        // Null is left for when "blank.png" cannot be created either.
        flag = engine::Sprite::createWithSpriteFrameName("blank.png");
        if (flag != nullptr) flag->setVisible(false);
    }
    if (flag == nullptr) return nullptr;
    flag->setPosition(position);
    flag->setAnchorPoint(anchor);
    flag->setScale(scale);
    return flag;
}
