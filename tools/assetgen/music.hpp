#pragma once
// The two music loops of the game, composed from note tables and rendered by a small
// multi-voice synthesiser. Each loop is a whole number of bars, and every note tail and echo
// that runs past the end is folded back onto the start, so the end flows into the start.

#include "ogg_writer.hpp"

namespace assetgen {

/// The menu loop: calm, A minor, 96 beats a minute, 16 bars (40 s), stereo 44,100 Hz.
AudioClip composeMenuMusic();

/// The gameplay loop: driving, E minor, 128 beats a minute, 24 bars (45 s), stereo 44,100 Hz.
AudioClip composeGameplayMusic();

}  // namespace assetgen
