#include "engine/services/audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/services/files.hpp"
#include "services/audio_resample.hpp"

// SDL_mixer plays chunks on numbered channels. Each play gets a fresh id, remembered per channel;
// an id whose channel has since been reused by another play no longer matches, so stopping a stale
// id cannot cut off a newer sound.
//
// Pitch: SDL_mixer has none, so a pitched variant of an effect is made once by linear resampling of
// its decoded samples (device format, signed 16-bit) and kept beside the effect until it is unloaded.

namespace engine {
namespace {

constexpr const char* kTag = "audio";
constexpr int kFrequency = 44100;
constexpr int kStartChannels = 32;
constexpr int kMaxChannels = 256;
constexpr float kMinPitch = 0.25f;
constexpr float kMaxPitch = 4.0f;

int toMixVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

/// Pitch in hundredths, the cache key of a resampled variant.
int pitchKey(float pitch) {
    return static_cast<int>(std::lround(std::clamp(pitch, kMinPitch, kMaxPitch) * 100.0f));
}

struct PitchedChunk {
    std::vector<Sint16> samples;
    Mix_Chunk* chunk = nullptr;
};

struct Effect {
    Mix_Chunk* chunk = nullptr;  // null while the decoding waits for the first play
    std::string path;            // the file, kept for that decoding
    std::map<int, PitchedChunk> pitched;
};

// Whether the file begins as an Ogg stream or a WAV file does: the kinds of sound whose decoding
// may wait for their first play. Any other file is decoded (or refused) as it loads.
bool signedAsOggOrWav(const std::string& path) {
    char head[12] = {};
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (got >= 4 && std::memcmp(head, "OggS", 4) == 0) return true;
    return got == sizeof head && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

struct ChannelPlay {
    unsigned id = 0;
    std::string effect;
    float gain = 1.0f;
};

}  // namespace

namespace {

// ALSA prints its complaints (no sound card, an unknown PCM) straight to standard error. Its
// library-wide error handler is set here, through the same shared library SDL loads, so they go
// through the engine's log as debug lines: the one warning below says what they amount to.
void alsaToLog(const char* file, int line, const char* function, int error, const char* format, ...) {
    va_list args;
    va_start(args, format);
    char message[512];
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    log(LogLevel::debug, "alsa", "%s:%d (%s) %s%s%s", file, line, function, message, error != 0 ? ": " : "",
        error != 0 ? std::strerror(error < 0 ? -error : error) : "");
}

void routeAlsaMessages() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
        if (alsa == nullptr) alsa = ::dlopen("libasound.so.2", RTLD_LAZY);
        if (alsa == nullptr) return;  // no ALSA on this machine: nothing to quiet
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
            set(alsaToLog);
        // The library stays loaded: its handler points here for the rest of the run.
    });
}

}  // namespace

struct Audio::Impl {
    const Files& files;
    bool available = false;
    int channels = 0;  // of the device format
    Uint16 format = 0;

    std::map<std::string, Mix_Music*, std::less<>> music;
    std::string currentMusic;
    float musicVolume = 1.0f;

    std::map<std::string, Effect, std::less<>> effects;
    std::vector<ChannelPlay> plays;
    unsigned nextId = 1;
    float effectsVolume = 1.0f;
    bool decodeOnFirstPlay = false;

    explicit Impl(const Files& f) : files(f) {}

    bool openDevice() {
        routeAlsaMessages();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        if (Mix_OpenAudioDevice(kFrequency, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        return true;
    }

    void open(bool silent) {
        if (silent) SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        bool opened = openDevice();
        if (!opened && !silent) {
            log(LogLevel::warning, kTag, "no audio device (%s); playing silently", SDL_GetError());
            SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
            opened = openDevice();
        }
        if (!opened) {
            log(LogLevel::error, kTag, "audio unavailable: %s", SDL_GetError());
            return;
        }
        if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0) {
            log(LogLevel::warning, kTag, "OGG support missing in SDL_mixer: %s", Mix_GetError());
        }
        int frequency = 0;
        Mix_QuerySpec(&frequency, &format, &channels);
        plays.resize(static_cast<std::size_t>(Mix_AllocateChannels(kStartChannels)));
        available = true;
    }

    void close() {
        if (!available) return;
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& [name, effect] : effects) freeEffect(effect);
        effects.clear();
        for (auto& [name, track] : music) Mix_FreeMusic(track);
        music.clear();
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        available = false;
    }

    static void freeEffect(Effect& effect) {
        for (auto& [key, variant] : effect.pitched) Mix_FreeChunk(variant.chunk);
        effect.pitched.clear();
        if (effect.chunk != nullptr) Mix_FreeChunk(effect.chunk);
        effect.chunk = nullptr;
    }

    /// Resolves a sound name; logs and returns empty when it is missing.
    std::string resolve(std::string_view name) {
        std::string path = files.fullPathFor(name);
        if (path.empty()) logMissing(kTag, std::string(name));
        return path;
    }

    Mix_Music* loadMusic(std::string_view name) {
        if (auto it = music.find(name); it != music.end()) return it->second;
        const std::string path = resolve(name);
        if (path.empty()) return nullptr;
        Mix_Music* track = Mix_LoadMUS(path.c_str());
        if (track == nullptr) {
            logFault(kTag, "unplayable music " + std::string(name) + ": " + Mix_GetError());
            return nullptr;
        }
        music.emplace(std::string(name), track);
        return track;
    }

    static Mix_Chunk* decodeEffect(std::string_view name, const std::string& path) {
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (chunk == nullptr) logFault(kTag, "unplayable sound " + std::string(name) + ": " + Mix_GetError());
        return chunk;
    }

    /// The effect, loaded if need be; `toPlay` when its samples are needed now. Null (logged) when
    /// the file is missing or does not decode.
    Effect* loadEffect(std::string_view name, bool toPlay) {
        if (auto it = effects.find(name); it != effects.end()) {
            if (it->second.chunk == nullptr && toPlay) {
                it->second.chunk = decodeEffect(name, it->second.path);
                if (it->second.chunk == nullptr) {
                    effects.erase(it);
                    return nullptr;
                }
            }
            return &it->second;
        }
        std::string path = resolve(name);
        if (path.empty()) return nullptr;
        if (!toPlay && decodeOnFirstPlay && signedAsOggOrWav(path))
            return &effects.emplace(std::string(name), Effect{nullptr, std::move(path), {}}).first->second;
        Mix_Chunk* chunk = decodeEffect(name, path);
        if (chunk == nullptr) return nullptr;
        return &effects.emplace(std::string(name), Effect{chunk, std::move(path), {}}).first->second;
    }

    Mix_Chunk* variantFor(Effect& effect, float pitch) {
        const int key = pitchKey(pitch);
        if (key == 100 || format != AUDIO_S16SYS || channels <= 0) return effect.chunk;
        if (auto it = effect.pitched.find(key); it != effect.pitched.end()) return it->second.chunk;
        const auto* source = reinterpret_cast<const Sint16*>(effect.chunk->abuf);
        PitchedChunk variant;
        variant.samples =
            resampleForPitch(std::span(source, effect.chunk->alen / sizeof(Sint16)), channels, key / 100.0);
        if (variant.samples.empty()) return effect.chunk;
        variant.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(variant.samples.data()),
                                          static_cast<Uint32>(variant.samples.size() * sizeof(Sint16)));
        if (variant.chunk == nullptr) return effect.chunk;
        Mix_Chunk* chunk = variant.chunk;
        effect.pitched.emplace(key, std::move(variant));  // the vector's buffer moves without reallocating
        return chunk;
    }

    int findChannel(unsigned id) const {
        if (id == 0) return -1;
        for (std::size_t ch = 0; ch < plays.size(); ++ch) {
            if (plays[ch].id == id) return Mix_Playing(static_cast<int>(ch)) != 0 ? static_cast<int>(ch) : -1;
        }
        return -1;
    }

    int playOnFreeChannel(Mix_Chunk* chunk, int loops) {
        int channel = Mix_PlayChannel(-1, chunk, loops);
        if (channel < 0 && static_cast<int>(plays.size()) < kMaxChannels) {
            plays.resize(static_cast<std::size_t>(Mix_AllocateChannels(static_cast<int>(plays.size()) * 2)));
            channel = Mix_PlayChannel(-1, chunk, loops);
        }
        // Every channel busy: the oldest play gives way. Which channels are free depends on how far
        // the device has played, a wall-clock matter; a headless run goes far faster than that and
        // would drop a different set of sounds (and log them) each time it runs.
        if (channel < 0 && !plays.empty()) {
            std::size_t oldest = 0;  // plays are numbered in the order they began
            for (std::size_t ch = 1; ch < plays.size(); ++ch) {
                if (plays[ch].id < plays[oldest].id) oldest = ch;
            }
            Mix_HaltChannel(static_cast<int>(oldest));
            plays[oldest] = ChannelPlay{};
            channel = Mix_PlayChannel(static_cast<int>(oldest), chunk, loops);
        }
        return channel;
    }
};

Audio::Audio(const Files& files, bool silent) : impl_(std::make_unique<Impl>(files)) {
    impl_->open(silent);
}

Audio::~Audio() {
    impl_->close();
}

bool Audio::isAvailable() const {
    return impl_->available;
}

void Audio::preloadMusic(std::string_view name) {
    if (impl_->available) impl_->loadMusic(name);
}

void Audio::playMusic(std::string_view name, bool loop) {
    if (!impl_->available) return;
    Mix_Music* track = impl_->loadMusic(name);
    if (track == nullptr) return;
    Mix_VolumeMusic(toMixVolume(impl_->musicVolume));
    if (Mix_PlayMusic(track, loop ? -1 : 1) != 0) {
        logFault(kTag, "cannot play music " + std::string(name) + ": " + Mix_GetError());
        return;
    }
    impl_->currentMusic = std::string(name);
}

void Audio::stopMusic() {
    if (impl_->available) Mix_HaltMusic();
}

void Audio::pauseMusic() {
    if (impl_->available) Mix_PauseMusic();
}

void Audio::resumeMusic() {
    if (impl_->available) Mix_ResumeMusic();
}

bool Audio::isMusicPlaying() const {
    return impl_->available && Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
}

void Audio::setMusicVolume(float volume) {
    impl_->musicVolume = std::clamp(volume, 0.0f, 1.0f);
    if (impl_->available) Mix_VolumeMusic(toMixVolume(impl_->musicVolume));
}

float Audio::musicVolume() const {
    return impl_->musicVolume;
}

void Audio::preloadEffect(std::string_view name) {
    if (impl_->available) impl_->loadEffect(name, /*toPlay=*/false);
}

void Audio::setDecodeOnFirstPlay(bool onFirstPlay) {
    impl_->decodeOnFirstPlay = onFirstPlay;
}

void Audio::unloadEffect(std::string_view name) {
    if (!impl_->available) return;
    auto it = impl_->effects.find(name);
    if (it == impl_->effects.end()) return;
    for (std::size_t ch = 0; ch < impl_->plays.size(); ++ch) {
        if (impl_->plays[ch].effect == name) {
            Mix_HaltChannel(static_cast<int>(ch));
            impl_->plays[ch] = ChannelPlay{};
        }
    }
    Impl::freeEffect(it->second);
    impl_->effects.erase(it);
}

unsigned Audio::playEffect(std::string_view name, bool loop, float pitch, float pan, float gain) {
    if (!impl_->available) return 0;
    Effect* effect = impl_->loadEffect(name, /*toPlay=*/true);
    if (effect == nullptr) return 0;
    Mix_Chunk* chunk = impl_->variantFor(*effect, pitch);
    const int channel = impl_->playOnFreeChannel(chunk, loop ? -1 : 0);
    if (channel < 0) {
        log(LogLevel::warning, kTag, "no free channel for %.*s", static_cast<int>(name.size()), name.data());
        return 0;
    }
    const float p = std::clamp(pan, -1.0f, 1.0f);
    const auto left = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f - p)));
    const auto right = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f + p)));
    Mix_SetPanning(channel, left, right);  // 255/255 removes the panning effect of an earlier play
    gain = std::clamp(gain, 0.0f, 1.0f);
    Mix_Volume(channel, toMixVolume(gain * impl_->effectsVolume));
    const unsigned id = impl_->nextId++;
    impl_->plays[static_cast<std::size_t>(channel)] = ChannelPlay{id, std::string(name), gain};
    return id;
}

void Audio::stopEffect(unsigned id) {
    if (!impl_->available) return;
    const int channel = impl_->findChannel(id);
    if (channel >= 0) Mix_HaltChannel(channel);
}

void Audio::stopAllEffects() {
    if (impl_->available) Mix_HaltChannel(-1);
}

void Audio::pauseAllEffects() {
    if (impl_->available) Mix_Pause(-1);
}

void Audio::resumeAllEffects() {
    if (impl_->available) Mix_Resume(-1);
}

bool Audio::isEffectPlaying(unsigned id) const {
    return impl_->available && impl_->findChannel(id) >= 0;
}

void Audio::setEffectsVolume(float volume) {
    impl_->effectsVolume = std::clamp(volume, 0.0f, 1.0f);
    if (!impl_->available) return;
    for (std::size_t ch = 0; ch < impl_->plays.size(); ++ch) {
        Mix_Volume(static_cast<int>(ch), toMixVolume(impl_->plays[ch].gain * impl_->effectsVolume));
    }
}

float Audio::effectsVolume() const {
    return impl_->effectsVolume;
}

bool Audio::isEffectLoaded(std::string_view name) const {
    return impl_->effects.find(name) != impl_->effects.end();
}

}  // namespace engine
