/*
 * Builds six scenery tiles and keeps them around the ball by moving a tile only when the ball
 * crosses a threshold. Even indices in the tile array are the A side and odd ones the B side, and
 * the leap counters decide by parity which side or row moves next. moveBackground compares the
 * ball with its position at the previous call to find the direction, then passes the same sideways
 * distance to the spikes body. The finish line uses the same idea with two stacked sprites.
 */
#include "gameplay/CMBackground.h"

#include <cstdio>

#include "engine/graphics/sprite.hpp"
#include "gameplay/CMBallClass.h"
#include "gameplay/CMCameraLayer.h"
#include "gameplay/CMGameLayer.h"
#include "gameplay/CMUserData.h"
#include "shell/CMUtility.h"

CMBackground* CMBackground::create(CMGameLayer* gameLayer) {
    auto* layer = new CMBackground();
    return engine::finishCreate(layer, layer->initWithGameLayer(gameLayer));
}

bool CMBackground::initWithGameLayer(CMGameLayer* gameLayer) {
    if (!CMLayer::init()) return false;
    gameLayer_ = gameLayer;
    const engine::Size size = CMUtility::getVisibleSize();
    const int number = pictureNumber(gameLayer != nullptr ? gameLayer->runState().level : 1);
    const std::string ground = groundPicture(number);
    const std::string sky = skyPicture(number);
    const float w = size.width;
    const float h = size.height;
    // A tile whose picture cannot be loaded stays null in its slot, and the code that moves tiles
    // skips it.
    tiles_[0] = makeTile(ground, {0.5f * w, h}, kGroundTagA);
    tiles_[1] = makeTile(ground, {-0.5f * w, h}, kGroundTagB);
    tiles_[2] = makeTile(sky, {0.5f * w, 3.0f * h}, kSkyTagA);
    tiles_[3] = makeTile(sky, {-0.5f * w, 3.0f * h}, kSkyTagB);
    tiles_[4] = makeTile(sky, {0.5f * w, 5.0f * h}, kSkyTagA);
    tiles_[5] = makeTile(sky, {-0.5f * w, 5.0f * h}, kSkyTagB);
    // Every tile draws behind everything, so no ramp stroke is ever hidden under the scenery.
    for (engine::Sprite* tile : tiles_) {
        if (tile != nullptr) tile->setGlobalZOrder(kTileZ);
    }
    addSpikesOnbackground(number);
    setCameraMask(CMCameraLayer::kWorldCameraFlag);
    return true;
}

// The tiles are made only in initWithGameLayer, so a layer that has left the scene has no scenery
// if it is entered again.
void CMBackground::onExit() {
    CMLayer::onExit();
    removeAllChildren();
}

int CMBackground::pictureNumber(int level) {
    return CMUtility::gameType == 1 ? CMUtility::raceType : level;
}

std::string CMBackground::groundPicture(int number) {
    char name[64];
    std::snprintf(name, sizeof name, "gameBackground_%d.jpeg", number);
    return name;
}

std::string CMBackground::skyPicture(int number) {
    char name[64];
    std::snprintf(name, sizeof name, "sky_%d.jpeg", number);
    return name;
}

// The strip's number is looked up from the picture number and need not equal it, unlike the ground
// and sky names.
std::string CMBackground::spikesPicture(int number) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%d.png", "spikes_", CMUtility::getSpikesNumber(number));
    return name;
}

void CMBackground::addSpikesOnbackground(int number) {
    const std::string picture = spikesPicture(number);
    const engine::Size size = CMUtility::getVisibleSize();
    for (int i = 0; i < 2; ++i) {
        engine::Sprite* ground = tiles_[i];
        if (ground == nullptr) continue;
        engine::Sprite* strip = engine::Sprite::create(picture);
        if (strip == nullptr) continue;
        // The position is in the tile's own space: half the strip's height puts its lower edge on
        // the tile's bottom. As a child of the ground tile, the strip leaps along with it.
        strip->setPosition(0.5f * size.width, strip->getContentSize().height / 2.0f);
        strip->setCameraMask(getCameraMask());
        strip->setGlobalZOrder(kTileZ);
        ground->addChild(strip, kSpikesStripZ, i == 0 ? kSpikesStripTagA : kSpikesStripTagB);
        spikesStrips_[i] = strip;
    }
}

engine::Sprite* CMBackground::makeTile(const std::string& picture, engine::Vec2 position, int tag) {
    engine::Sprite* tile = engine::Sprite::create(picture);
    if (tile == nullptr) return nullptr;
    tile->setPosition(position);
    addChild(tile, kTileZ, tag);
    return tile;
}

void CMBackground::moveBackground() {
    if (gameLayer_ == nullptr || !gameLayer_->ball()) return;
    const engine::Size size = CMUtility::getVisibleSize();
    const engine::Vec2 ball = gameLayer_->ball()->getSprite()->getPosition();
    // The first call only takes the ball's position as the reference. Otherwise the spikes body
    // would be shifted by the ball's whole x, measured from 0.
    if (firstMove_) {
        firstMove_ = false;
        lastBallX_ = ball.x;
        lastBallY_ = ball.y;
    }
    moveSideways(ball.x, size);
    moveUpOrDown(ball.y, size);
    if (gameLayer_->cameraLayer() != nullptr)
        gameLayer_->cameraLayer()->applyTransformToSpikesBody(ball.x - lastBallX_);
    // Stored last, because both tile moves and the spikes shift above need the previous position.
    lastBallX_ = ball.x;
    lastBallY_ = ball.y;
}

// Makes at most one leap per call, so a ball that crosses several columns at once is caught up
// with over the next calls. At the first forward threshold the factor goes from 0.5 to 1.5 and
// side B jumps from −0.5w to 1.5w; one column later side A jumps to 2.5w.
void CMBackground::moveSideways(float ballX, const engine::Size& size) {
    const float edge = CMCameraLayer::kBallScreenX * size.width + column_ * size.width;
    const bool forward = ballX >= lastBallX_;
    if (forward ? ballX < edge : ballX >= edge) return;
    const float step = forward ? 1.0f : -1.0f;
    column_ += step;
    tileXFactor_ += step;
    const bool oddLeaps = columnLeaps_ % 2 != 0;
    // Counts up in both directions. The first leap after a reversal picks the tile that already
    // lies at the new x: with A at 0.5w and B at 1.5w, turning back sends A to 0.5w. That keeps
    // the parity right for the next real leap, which takes B to −0.5w.
    ++columnLeaps_;
    moveColumn(oddLeaps, tileXFactor_ * size.width);
}

void CMBackground::moveColumn(bool oddLeaps, float x) {
    // Odd leaps move the B side (ground B, sky B1 and B2), even ones the A side.
    const int ground = oddLeaps ? 1 : 0;
    for (int index : {ground, 2 + ground, 4 + ground}) {
        if (engine::Sprite* tile = tiles_[index]) {
            tile->setPositionX(x);
            tile->setGlobalZOrder(kTileZ);
        }
    }
}

// Rising and falling thresholds mirror each other, so a fall undoes the last rise exactly. With a
// height of 600, reaching 3000 lifts the first sky pair from 1800 to 4200; dropping below 3000
// again puts it back at 1800. The row never goes below 0, so the sky does not sink into the ground
// tiles.
void CMBackground::moveUpOrDown(float ballY, const engine::Size& size) {
    if (ballY >= lastBallY_) {
        if (ballY < 5.0f * size.height + row_ * size.height) return;
        row_ += 2.0f;
        const bool oddLeaps = rowLeaps_ % 2 != 0;
        ++rowLeaps_;
        moveSkyRow(oddLeaps ? 2 : 4, 5.0f * size.height + row_ * size.height);
    } else {
        if (ballY >= 3.0f * size.height + row_ * size.height || row_ <= 0.0f) return;
        row_ -= 2.0f;
        const bool oddLeaps = rowLeaps_ % 2 != 0;
        // Counts down, unlike the sideways counter, because here a reversal must move the same
        // pair that rose last.
        --rowLeaps_;
        moveSkyRow(oddLeaps ? 4 : 2, 3.0f * size.height + row_ * size.height);
    }
}

void CMBackground::moveSkyRow(int firstIndex, float y) {
    for (int index : {firstIndex, firstIndex + 1}) {
        if (engine::Sprite* tile = tiles_[index]) {
            tile->setPositionY(y);
            tile->setGlobalZOrder(kTileZ);
        }
    }
}

engine::Sprite* CMBackground::makeFinishLine(engine::Vec2 position) {
    engine::Sprite* line = engine::Sprite::create("Checkered.png");
    if (line == nullptr) return nullptr;
    line->setPosition(position);
    line->setTag(0);
    line->setCameraMask(CMCameraLayer::kWorldCameraFlag);
    addChild(line, kFinishLineZ);
    return line;
}

void CMBackground::addCheckeredLine() {
    if (gameLayer_ == nullptr || !gameLayer_->ball()) return;
    const engine::Size size = CMUtility::getVisibleSize();
    const engine::Vec2 ball = gameLayer_->ball()->getSprite()->getPosition();
    const float x = ball.x + 0.8f * size.width;
    engine::Sprite* lower = makeFinishLine({x, 0.5f * size.height});
    // Above mid-screen the line starts at the ball's height; the first sprite stays where it is.
    if (ball.y > 0.5f * size.height) lower = makeFinishLine({x, ball.y});
    // With no sprite, both line slots stay null and moveCheckeredLine does nothing.
    if (lower == nullptr) return;
    finishLines_[0] = lower;
    finishLines_[1] = makeFinishLine({x, lower->getPositionY() + lower->getContentSize().height});
    lineLastY_ = ball.y;
}

// Each time the ball passes the leading sprite, the other one is stacked beyond it and becomes the
// leader. For sprites 200 high at 400 and 600, a ball rising past 400 leaves them there, and one
// reaching 600 sends the lower sprite to 800. On the way down the steps run backwards.
void CMBackground::moveCheckeredLine() {
    if (gameLayer_ == nullptr || !gameLayer_->ball() || finishLines_[0] == nullptr ||
        finishLines_[1] == nullptr)
        return;
    const float ballY = gameLayer_->ball()->getSprite()->getPositionY();
    // The parity can drop below zero on a long fall. Testing for != 0 still works there, since −3
    // % 2 is −1 in C++.
    engine::Sprite* leading = lineParity_ % 2 != 0 ? finishLines_[0] : finishLines_[1];
    engine::Sprite* other = leading == finishLines_[0] ? finishLines_[1] : finishLines_[0];
    const float height = leading->getContentSize().height;
    if (ballY > lineLastY_ && leading->getPositionY() <= ballY) {
        ++lineParity_;
        other->setPositionY(leading->getPositionY() + height);
    } else if (ballY < lineLastY_ && leading->getPositionY() > ballY) {
        --lineParity_;
        other->setPositionY(leading->getPositionY() - height);
    }
    lineLastY_ = ballY;
}

void CMBackground::unscheduleAllCallBacks() {
    // The inherited method differs from this one only in the case of one letter, so this is not a
    // recursive call.
    unscheduleAllCallbacks();
}
