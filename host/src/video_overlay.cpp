#include "video_overlay.hpp"

#include <algorithm>
#include <string>

#include "engine/core/types.hpp"
#include "engine/graphics/layer_color.hpp"
#include "engine/ui/label.hpp"

namespace host {
namespace {

const engine::Color4B kBackdrop{8, 8, 12, 235};
const engine::Color4B kScreen{24, 26, 34, 255};
const engine::Color4B kTrack{70, 70, 80, 255};
const engine::Color4B kFill{240, 190, 40, 255};

// Whole seconds still to play, rounded up so the last frame still shows 1.
int secondsLeft(int frames) {
    // Adding one less than the divisor makes the integer division round up: at 60 frames per
    // second, 61 frames give 120 / 60 = 2, 1 gives 1 and 0 gives 0.
    return (std::max(frames, 0) + engine::kFramesPerSecond - 1) / engine::kFramesPerSecond;
}

}  // namespace

VideoOverlay* VideoOverlay::create(int frames) {
    auto* overlay = new VideoOverlay();
    // At least 1, so that showFramesLeft() never divides by zero.
    overlay->totalFrames_ = std::max(frames, 1);
    overlay->framesLeft_ = overlay->totalFrames_;
    overlay->setName("rewarded video");
    // The && keeps build() from running when init() fails.
    return engine::finishCreate(overlay, overlay->init() && overlay->build());
}

bool VideoOverlay::build() {
    const engine::Size size = getContentSize();
    auto* backdrop = engine::LayerColor::create(kBackdrop, size.width, size.height);
    backdrop->setName("backdrop");
    addChild(backdrop);

    // The "player": a 16:9 screen in the middle with the title, the bar beneath it.
    const float screenWidth = std::min(size.width * 0.7f, size.height * 0.7f * 16.0f / 9.0f);
    // The smaller limit wins: a 1000 x 1000 layer gives min(700, 1244) = 700 wide and 393.75 high.
    const float screenHeight = screenWidth * 9.0f / 16.0f;
    auto* screen = engine::LayerColor::create(kScreen, screenWidth, screenHeight);
    screen->setPosition((size.width - screenWidth) / 2,
                        (size.height - screenHeight) / 2 + size.height * 0.04f);
    addChild(screen);

    const float fontSize = std::max(12.0f, size.height / 18.0f);
    auto* title = engine::Label::createWithTTF("Rewarded video", engine::defaultFontFile(), fontSize);
    // Relative to the screen, its parent; the bar and countdown are children of the overlay and
    // use its coordinates.
    title->setPosition(screenWidth / 2, screenHeight / 2);
    screen->addChild(title);

    trackWidth_ = screenWidth;
    const float barHeight = std::max(4.0f, size.height * 0.015f);
    // Two bar heights down leaves a gap of one bar height under the screen.
    const float barY = screen->getPositionY() - barHeight * 2;
    auto* track = engine::LayerColor::create(kTrack, trackWidth_, barHeight);
    track->setName("progress track");
    track->setPosition(screen->getPositionX(), barY);
    addChild(track);
    // The fill grows from the track's left end: a layer's origin is its bottom-left corner.
    progress_ = engine::LayerColor::create(kFill, trackWidth_, barHeight);
    progress_->setName("progress");
    progress_->setPosition(screen->getPositionX(), barY);
    addChild(progress_);

    countdown_ = engine::Label::createWithTTF("", engine::defaultFontFile(), fontSize * 0.7f);
    countdown_->setName("countdown");
    countdown_->setPosition(size.width / 2, barY - fontSize);
    addChild(countdown_);
    // Must follow the creation of both children, which it sets to an empty bar and the full time.
    showFramesLeft(framesLeft_);
    return true;
}

void VideoOverlay::onEnter() {
    engine::Layer::onEnter();
    touch_.claimEveryTouch();
    touch_.attachTo(this);
}

void VideoOverlay::showFramesLeft(int frames) {
    // Clamping keeps the scale within 0 to 1: of 300 frames, 75 left gives 0.75, and 400 counts as
    // 300 and gives 0.
    framesLeft_ = std::clamp(frames, 0, totalFrames_);
    const float played = 1.0f - static_cast<float>(framesLeft_) / static_cast<float>(totalFrames_);
    if (progress_ != nullptr) progress_->setScaleX(played);
    if (countdown_ != nullptr)
        countdown_->setString("Video ends in " + std::to_string(secondsLeft(framesLeft_)) + " s");
}

}  // namespace host
