#pragma once
// CMAnimationHelper: the frame animations of play, built from the loaded sprite sheets.

namespace engine {
class Animation;
}

class CMAnimationHelper {
public:
    /// The frames prefix0.png .. prefix<last>.png, `seconds` a frame, played once (callers wrap
    /// it to repeat). nullptr (logged, a strict-mode problem) when a frame is missing.
    static engine::Animation* animationWithFrame(const char* prefix, int last, float seconds);
};
