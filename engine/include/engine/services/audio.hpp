#pragma once
// The audio engine: one background music track and any number of sound effects.
//
// Built on SDL_mixer. Sound names resolve through Files' search paths. Without an audio device (or
// headless, with SDL's dummy driver) the same code runs; if audio cannot be opened at all every call
// becomes a no-op after one log line. A missing or unplayable sound file is logged and ignored.
//
// Effects: play() returns an id (> 0) for stopEffect; 0 when nothing plays. Gain and pan apply per
// play, the effects volume on top of every gain. Pitch is done by resampling the effect once per
// pitch (kept with the effect until it is unloaded): a pitch of 2 plays twice as fast and an octave
// higher, as a tape would. Pitch is clamped to [0.25, 4].
//
// Main-loop only.

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Files;

class Audio {
public:
    /// Opens the audio device; `files` resolves sound names and must outlive this object. `silent`
    /// (headless runs) uses SDL's dummy driver: everything plays, nothing is heard. When no real device
    /// opens, the dummy driver is used too.
    explicit Audio(const Files& files, bool silent = false);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    /// False when no audio device could be opened (every call is then a no-op).
    bool isAvailable() const;

    // Background music.
    /// Loads the music file ahead of its first play.
    void preloadMusic(std::string_view name);
    /// Plays a music file (replacing what plays), looping forever unless `loop` is false.
    void playMusic(std::string_view name, bool loop = true);
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    /// True while music plays (false when stopped or paused).
    bool isMusicPlaying() const;
    /// 0 to 1.
    void setMusicVolume(float volume);
    float musicVolume() const;

    // Effects.
    void preloadEffect(std::string_view name);
    /// Leaves the decoding of each Ogg or WAV effect preloaded from now on to its first play: a
    /// preload then only finds the file (a missing one is logged at once, a damaged one when it
    /// first plays). For runs nobody hears, where most preloaded effects never play. Default off.
    void setDecodeOnFirstPlay(bool onFirstPlay);
    /// Stops the effect's plays and frees it.
    void unloadEffect(std::string_view name);
    /// Plays an effect (loaded on first use). Pan: -1 left, 0 centre, 1 right. Gain: 0 to 1.
    unsigned playEffect(std::string_view name, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f);
    void stopEffect(unsigned id);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    /// True while the play with this id is sounding (paused counts as sounding).
    bool isEffectPlaying(unsigned id) const;
    /// 0 to 1, applied on top of each play's gain.
    void setEffectsVolume(float volume);
    float effectsVolume() const;
    /// Whether the effect is loaded (preloaded or played, not unloaded).
    bool isEffectLoaded(std::string_view name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
