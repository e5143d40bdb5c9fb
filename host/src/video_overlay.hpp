#pragma once
// The simulated rewarded video: a full-screen layer over the running scene that swallows every
// touch while it plays. It looks like a video player: a dark screen with a title, a progress bar
// that fills as the video runs and a label counting the seconds down.
//
// Its parts carry names so a test or a scene dump can find them: "backdrop", "progress track",
// "progress", "countdown".

#include "engine/core/scene.hpp"
#include "engine/ui/widget_touch.hpp"

namespace engine {
class Label;
class LayerColor;
}  // namespace engine

namespace host {

class VideoOverlay : public engine::Layer {
public:
    /// A video of `frames` frames (at least 1).
    static VideoOverlay* create(int frames);
    std::string typeName() const override { return "DesktopHostVideo"; }
    void onEnter() override;
    /// Updates the bar and the countdown for `frames` frames left to play.
    void showFramesLeft(int frames);
    int framesLeft() const { return framesLeft_; }

private:
    bool build();

    int totalFrames_ = 1;
    int framesLeft_ = 0;
    float trackWidth_ = 0;
    engine::LayerColor* progress_ = nullptr;  // child
    engine::Label* countdown_ = nullptr;      // child
    engine::WidgetTouch touch_;
};

}  // namespace host
