#pragma once
// CMBackground: the endless scenery behind the world.
//
// Two ground tiles side by side (w wide, 2h tall, the spikes strip along their bottom) and two
// pairs of sky tiles above them (rows at 3h and 5h). As the ball travels, the tile left behind
// leap-frogs to the far side, so six sprites cover an endless world; the sky pairs leap-frog
// upwards the same way, never below their starting rows. In a race it also draws the checkered
// finish line. The layer carries camera mask 4: the world camera draws it.

#include <string>

#include "base/CMLayer.h"
#include "engine/core/types.hpp"

class CMGameLayer;

namespace engine {
class Sprite;
}

class CMBackground : public CMLayer {
public:
    static constexpr int kGroundTagA = 91;
    static constexpr int kGroundTagB = 92;
    static constexpr int kSkyTagA = 95;
    static constexpr int kSkyTagB = 96;
    static constexpr int kSpikesStripTagA = 786;
    static constexpr int kSpikesStripTagB = 787;
    static constexpr int kTileZ = -2;
    static constexpr int kSpikesStripZ = 10;
    static constexpr int kFinishLineZ = 100;

    static CMBackground* create(CMGameLayer* gameLayer);
    std::string typeName() const override { return "CMBackground"; }

    bool initWithGameLayer(CMGameLayer* gameLayer);
    void onExit() override;

    /// The spikes strips on both ground tiles, picture "spikes_<n>.png".
    void addSpikesOnbackground(int number);
    /// Leap-frogs the tiles after the ball and slides the spikes body with it.
    void moveBackground();
    void addCheckeredLine();
    void moveCheckeredLine();
    void unscheduleAllCallBacks();

    /// The picture number of the run: the level in single play, the race type in a race.
    static int pictureNumber(int level);
    static std::string groundPicture(int number);
    static std::string skyPicture(int number);
    static std::string spikesPicture(int number);

    /// The six tiles, ground first (A, B), then sky (A1, B1, A2, B2).
    engine::Sprite* tile(int index) const { return tiles_[index]; }
    static constexpr int kTileCount = 6;
    engine::Sprite* spikesStrip(int index) const { return spikesStrips_[index]; }
    /// The lower finish-line sprite (its x and width make the finish test), null before the line.
    engine::Sprite* finishLine() const { return finishLines_[0]; }

private:
    CMBackground() = default;
    engine::Sprite* makeTile(const std::string& picture, engine::Vec2 position, int tag);
    engine::Sprite* makeFinishLine(engine::Vec2 position);
    void moveSideways(float ballX, const engine::Size& size);
    void moveUpOrDown(float ballY, const engine::Size& size);
    /// Moves one side's ground and sky tiles to x.
    void moveColumn(bool oddLeaps, float x);
    /// Moves the sky pair whose first tile has index `firstIndex` (2: A1/B1, 4: A2/B2) to y.
    void moveSkyRow(int firstIndex, float y);

    CMGameLayer* gameLayer_ = nullptr;  // the owner
    // Children of this layer (the tree holds them).
    engine::Sprite* tiles_[kTileCount] = {};  // groundA, groundB, skyA1, skyB1, skyA2, skyB2
    engine::Sprite* spikesStrips_[2] = {};
    engine::Sprite* finishLines_[2] = {};  // lower, upper

    float column_ = 0;
    float tileXFactor_ = 0.5f;
    float row_ = 0;
    int columnLeaps_ = 1;
    int rowLeaps_ = 1;
    bool firstMove_ = true;
    float lastBallX_ = 0;
    float lastBallY_ = 0;
    int lineParity_ = 1;
    float lineLastY_ = 0;
};
