// Sound effects and music, synthesised and encoded as OGG Vorbis.
//
// Every effect is a small recipe over the synth toolkit, sampled at 22,050 Hz mono: noise
// bursts through sweeping filters for explosions and air, pitched sweeps and bell partials for
// game events. The two music loops come from music.cpp. Each file gets its own fixed stream
// serial number, so the pack is byte-identical from run to run.

#include <cmath>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "generators.hpp"
#include "music.hpp"
#include "ogg_writer.hpp"
#include "synth.hpp"

namespace assetgen {

namespace {

using namespace synth;

// Builds the game's audio as float buffers and writes them to the pack as OGG files. An effect
// recipe hands synthesize a function of time that carries its own noise, filter and phase state;
// writeEffects then runs the recipes in turn, levels, fades and encodes them. generateSounds
// composes one music loop on a second thread while the calling thread does the other loop and the
// effects. Both threads write to the same Pack, so this relies on pack.write bearing concurrent
// calls.
constexpr double kEffectRate = 22050.0;

// Samples `seconds` of mono audio at the effect rate from a function of time.
std::vector<float> synthesize(double seconds, const std::function<double(double)>& sampleAt) {
    const auto frames = static_cast<std::size_t>(seconds * kEffectRate);
    std::vector<float> out(frames);
    // sampleAt has to be called once per sample in rising time, because the recipes' filters,
    // noise and phases move one step per call.
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(sampleAt(static_cast<double>(i) / kEffectRate));
    return out;
}

// A struck bell or chime: a few inharmonic sine partials, each decaying on its own.
double bell(double t, double hz, double decay) {
    // Lets a caller delay a strike by passing a shifted time such as t - 0.3.
    if (t < 0.0) return 0.0;
    // Higher partials die sooner: with decay 0.6 the three last about 0.6, 0.27 and 0.15 s. The
    // sum can pass 1, which writeEffects scales back.
    return std::sin(kTwoPi * hz * t) * attackDecay(t, 0.002, decay) +
           0.45 * std::sin(kTwoPi * hz * 2.76 * t) * attackDecay(t, 0.002, decay * 0.45) +
           0.25 * std::sin(kTwoPi * hz * 5.40 * t) * attackDecay(t, 0.001, decay * 0.25);
}

// The low body of an explosion: a sine whose pitch drops quickly.
double thump(double t, double fromHz, double toHz, double decay) {
    // The pitch is toHz + (fromHz - toHz)·e^(-9t); the phase is its closed-form integral, so the
    // sweep stays click-free.
    const double phase = toHz * t + (fromHz - toHz) * (1.0 - std::exp(-t * 9.0)) / 9.0;
    return std::sin(kTwoPi * phase) * attackDecay(t, 0.003, decay);
}

// Filtered noise whose cutoff falls from `fromHz` to `toHz`, the roar of a blast.
std::vector<float> explosion(double seconds, std::uint32_t seed, double fromHz, double toHz, double decay,
                             double thumpHz, double crackle) {
    Noise noise(seed);
    StateVariableFilter roar(kEffectRate);
    StateVariableFilter grit(kEffectRate);
    double crackleLevel = 0.0;
    // The state is captured by value and changed inside the copy, so another call of the recipe
    // starts again from the seed.
    return synthesize(seconds, [=](double t) mutable {
        // Falls by ratio, not by difference: a sweep from 2200 to 120 Hz passes its geometric
        // mean, about 514 Hz, at 0.23 s.
        const double cutoff = toHz * std::pow(fromHz / toHz, std::exp(-t * 3.0));
        const double body = roar.low(noise.next(), cutoff, 0.9) * attackDecay(t, 0.004, decay);
        // A chance per sample: 0.002 at 22,050 Hz is about 44 crackles a second at the start,
        // thinning out with time. The second draw happens only on a hit, so changing crackle also
        // shifts the noise that follows.
        if (noise.unit() < crackle * std::exp(-t * 2.5)) crackleLevel = 0.6 + 0.4 * noise.unit();
        crackleLevel *= 0.985;
        const double crack = grit.band(noise.next() * crackleLevel, 2500.0, 0.8);
        // A thumpHz of 80 sweeps from 176 down towards 48 Hz.
        const double low = 1.5 * thump(t, thumpHz * 2.2, thumpHz * 0.6, decay * 0.4);
        // tanh bends loud sums smoothly into the range -1 to 1 instead of cutting them off.
        return std::tanh(1.6 * (1.4 * body + crack + low));
    });
}

std::vector<float> buttonClick() {
    Noise noise(3);
    StateVariableFilter hp(kEffectRate);
    return synthesize(0.12, [=](double t) mutable {
        const double tick = hp.high(noise.next(), 2500.0) * attackDecay(t, 0.0005, 0.006);
        return 0.5 * tick + 0.6 * std::sin(kTwoPi * 1800.0 * t) * attackDecay(t, 0.001, 0.035) +
               0.4 * std::sin(kTwoPi * 900.0 * t) * attackDecay(t, 0.001, 0.06);
    });
}

std::vector<float> bombFuse() {
    Noise noise(11);
    StateVariableFilter hiss(kEffectRate);
    StateVariableFilter pops(kEffectRate);
    double popLevel = 0.0;
    return synthesize(1.6, [=](double t) mutable {
        const double sizzle = hiss.band(noise.next(), 5200.0 + 900.0 * std::sin(kTwoPi * 7.0 * t), 0.9);
        if (noise.unit() < 0.004) popLevel = 1.0;
        popLevel *= 0.93;
        const double crackle = pops.band(noise.next() * popLevel, 1800.0, 1.2);
        // Restarting the time every quarter second retriggers the tick: 1.6 s holds seven, from 0
        // to 1.5, the first one softened by the gate's fade-in.
        const double beat = std::fmod(t, 0.25);
        const double tick = std::sin(kTwoPi * 1300.0 * beat) * attackDecay(beat, 0.001, 0.02);
        return gate(t, 0.0, 1.6, 0.05) * (0.45 * sizzle + 0.8 * crackle + 0.25 * tick);
    });
}

std::vector<float> asteroidExplosion() {
    Noise noise(23);
    StateVariableFilter roar(kEffectRate);
    // Holds its value between jumps. A chance of 0.012 per sample is about 265 jumps a second, or
    // one in roughly 4 ms, to a level between 0.35 and 1.
    double grain = 1.0;
    return synthesize(1.3, [=](double t) mutable {
        // Rubble: the roar's loudness jumps every few milliseconds, like pieces breaking off.
        if (noise.unit() < 0.012) grain = 0.35 + 0.65 * noise.unit();
        const double cutoff = 200.0 * std::pow(12.0, std::exp(-t * 3.5));
        const double body = roar.low(noise.next(), cutoff, 1.1) * grain * attackDecay(t, 0.003, 1.0);
        return std::tanh(1.8 * (1.3 * body + 0.8 * thump(t, 160.0, 45.0, 0.5)));
    });
}

std::vector<float> windGust() {
    Noise noise(31);
    StateVariableFilter band(kEffectRate);
    return synthesize(1.0, [=](double t) mutable {
        // Rises from 400 to 1800 Hz at 0.35 s and is back at 400 by 0.7 s. Without the min the
        // sine would turn negative after that and drag the cutoff below zero.
        const double cutoff = 400.0 + 1400.0 * std::sin(std::numbers::pi * std::min(t / 0.7, 1.0));
        return 2.2 * band.band(noise.next(), cutoff, 1.5) * attackDecay(t, 0.08, 0.8);
    });
}

std::vector<float> windBlowing() {
    Noise noise(37);
    StateVariableFilter body(kEffectRate);
    StateVariableFilter howl(kEffectRate);
    return synthesize(2.6, [=](double t) mutable {
        const double sway = std::sin(kTwoPi * 0.6 * t);
        const double flutter = std::sin(kTwoPi * 1.7 * t + 1.0);
        // One draw feeds both filters, so the air and the whistle come from the same noise; the
        // filters stay separate because process changes their state.
        const double x = noise.next();
        const double air = body.band(x, 380.0 + 250.0 * sway + 100.0 * flutter, 2.5);
        const double whistle = howl.band(x, 720.0 + 180.0 * sway, 9.0);
        return gate(t, 0.0, 2.6, 0.45) * (0.75 + 0.25 * flutter) * (1.6 * air + 0.9 * whistle);
    });
}

std::vector<float> rocketFlyBy() {
    Noise noise(41);
    StateVariableFilter hiss(kEffectRate);
    StateVariableFilter rumble(kEffectRate);
    Oscillator engine(kEffectRate);
    return synthesize(2.2, [=](double t) mutable {
        // Loudest as it passes, at 1.1 s; the hiss brightens as it comes closer.
        const double nearness = std::exp(-std::pow((t - 1.1) / 0.55, 2.0));
        const double x = noise.next();
        const double whoosh = hiss.band(x, 600.0 + 1900.0 * nearness, 1.1);
        const double roar = rumble.low(x + 0.3 * engine.saw(68.0 + 14.0 * nearness), 320.0, 0.8);
        return gate(t, 0.0, 2.2, 0.1) * (0.25 + 0.75 * nearness) * (1.2 * whoosh + 2.0 * roar);
    });
}

std::vector<float> boomerangWhirr() {
    Noise noise(43);
    StateVariableFilter band(kEffectRate);
    return synthesize(1.6, [=](double t) mutable {
        // Each turn of the boomerang cuts the air once: a swish nine times a second.
        const double turn = 0.5 + 0.5 * std::sin(kTwoPi * 9.0 * t);
        const double swish = band.band(noise.next(), 900.0 + 700.0 * turn, 2.0);
        const double pass = std::exp(-std::pow((t - 0.8) / 0.5, 2.0));
        return gate(t, 0.0, 1.6, 0.08) * (0.3 + 0.7 * pass) * turn * turn * 2.4 * swish;
    });
}

std::vector<float> boomerangHit() {
    Noise noise(47);
    StateVariableFilter click(kEffectRate);
    return synthesize(0.6, [=](double t) mutable {
        const double clank = std::sin(kTwoPi * 520.0 * t) * attackDecay(t, 0.001, 0.5) +
                             0.7 * std::sin(kTwoPi * 1383.0 * t) * attackDecay(t, 0.001, 0.3) +
                             0.5 * std::sin(kTwoPi * 2261.0 * t) * attackDecay(t, 0.001, 0.2) +
                             0.35 * std::sin(kTwoPi * 3170.0 * t) * attackDecay(t, 0.001, 0.12);
        const double thwack = click.band(noise.next(), 1800.0, 0.7) * attackDecay(t, 0.001, 0.03);
        return 0.6 * clank + 1.5 * thwack;
    });
}

std::vector<float> fallingAsteroid() {
    Noise noise(53);
    StateVariableFilter rumble(kEffectRate);
    double phase = 0.0;
    return synthesize(2.0, [=](double t) mutable {
        const double hz = 400.0 + 1400.0 * std::exp(-t * 1.3);
        // Adding up the steps keeps the wave continuous while hz falls from 1800 to about 504; the
        // sine of hz × t would give a wrong pitch. The step assumes one call per sample at the
        // effect rate.
        phase += hz / kEffectRate;
        const double whistle = std::sin(kTwoPi * phase);
        const double roar = rumble.low(noise.next(), 350.0 + 250.0 * t, 0.9);
        const double grow = std::min(1.0, 0.2 + t / 1.6);
        return gate(t, 0.0, 2.0, 0.12) * grow * (0.35 * whistle + 2.0 * roar);
    });
}

std::vector<float> ballUnlock() {
    static constexpr double kNotes[] = {72, 76, 79, 84};  // C5 E5 G5 C6, rising
    return synthesize(1.4, [](double t) {
        double v = 0.0;
        // Notes start 0.1 s apart and later ones are shorter, 0.9 down to 0.6 s, so the last has
        // faded by about 0.9 s of the 1.4.
        for (int i = 0; i < 4; ++i) v += bell(t - 0.1 * i, midiHz(kNotes[i]), 0.9 - 0.1 * i);
        return v;
    });
}

std::vector<float> healthOver() {
    Oscillator osc(kEffectRate);
    StateVariableFilter tone(kEffectRate);
    return synthesize(1.1, [=](double t) mutable {
        const double hz = 80.0 + 520.0 * std::exp(-t * 3.0);
        return tone.low(osc.square(hz), 2500.0 - 1800.0 * t, 0.9) * attackDecay(t, 0.01, 1.0);
    });
}

std::vector<float> healthPackAppears() {
    double phase = 0.0;
    return synthesize(0.8, [=](double t) mutable {
        const double hz = 600.0 + 900.0 * std::min(t / 0.15, 1.0);
        phase += hz / kEffectRate;
        const double sweep = std::sin(kTwoPi * phase) * gate(t, 0.0, 0.2, 0.02);
        return 0.5 * sweep + 0.6 * bell(t - 0.15, midiHz(88), 0.4) + 0.5 * bell(t - 0.25, midiHz(95), 0.45);
    });
}

std::vector<float> healthPackTaken() {
    Oscillator first(kEffectRate);
    Oscillator second(kEffectRate);
    return synthesize(0.45, [=](double t) mutable {
        const double a = first.triangle(midiHz(83)) * gate(t, 0.0, 0.08, 0.004);
        // The second voice runs silently from the start, so it may enter at any phase; the 4 ms
        // attack hides the jump. The two notes overlap for 10 ms.
        const double b = second.triangle(midiHz(88)) * (t >= 0.07 ? attackDecay(t - 0.07, 0.004, 0.3) : 0.0);
        return a + b;
    });
}

std::vector<float> challengeSent() {
    Noise noise(59);
    StateVariableFilter air(kEffectRate);
    return synthesize(1.0, [=](double t) mutable {
        const double sweep = 500.0 * std::pow(8.0, std::min(t / 0.35, 1.0));
        const double whoosh = air.band(noise.next(), sweep, 1.3) * gate(t, 0.0, 0.4, 0.1);
        return 1.6 * whoosh + 0.7 * bell(t - 0.3, midiHz(91), 0.6);
    });
}

std::vector<float> lowHealthBeep() {
    Oscillator osc(kEffectRate);
    StateVariableFilter soft(kEffectRate);
    return synthesize(0.55, [=](double t) mutable {
        // Two beeps whose gates do not overlap, so the sum stays within 0 to 1.
        const double on = gate(t, 0.0, 0.12, 0.005) + gate(t, 0.22, 0.34, 0.005);
        return 0.6 * soft.low(osc.square(880.0), 3000.0) * on;
    });
}

std::vector<float> timerTick() {
    Noise noise(61);
    StateVariableFilter knock(kEffectRate);
    return synthesize(0.12, [=](double t) mutable {
        const double wood = std::sin(kTwoPi * 1950.0 * t) * attackDecay(t, 0.0005, 0.025);
        const double click = knock.band(noise.next(), 3500.0, 1.5) * attackDecay(t, 0.0003, 0.008);
        return 0.8 * wood + 1.2 * click;
    });
}

// A brassy note: two detuned saws through a filter that opens with the attack.
class BrassVoice {
public:
    BrassVoice() : a_(kEffectRate), b_(kEffectRate, 0.3), filter_(kEffectRate) {}
    double sample(double t, double hz, double length, double vibrato) {
        // Returning here leaves the oscillators and filter untouched, so a delayed note starts
        // from its initial phase. The 0.3 s allowed for release brings the envelope to about 0.015
        // before it is cut.
        if (t < 0.0 || t > length + 0.3) return 0.0;
        const double wobble = 1.0 + vibrato * std::sin(kTwoPi * 5.5 * t) * std::min(1.0, t / 0.3);
        const double raw = a_.saw(hz * wobble) + b_.saw(hz * wobble * 1.006);
        const double env = std::min(1.0, t / 0.02) * (t < length ? 1.0 : std::exp(-(t - length) * 14.0));
        // env acts twice, on brightness and on level: the cutoff climbs from 600 to about 3700 Hz
        // in 20 ms, then falls back.
        return 0.5 * filter_.low(raw, 600.0 + 3200.0 * env * std::exp(-t * 1.5), 1.2) * env;
    }

private:
    Oscillator a_;
    Oscillator b_;
    StateVariableFilter filter_;
};

std::vector<float> winFanfare() {
    static constexpr double kRun[] = {72, 76, 79};  // C5 E5 G5, then the C major chord held
    static constexpr double kChord[] = {72, 76, 79, 84};
    // A voice holds one note's phases and filter state, so overlapping notes need one each.
    std::vector<BrassVoice> run(3);
    std::vector<BrassVoice> chord(4);
    return synthesize(2.3, [=](double t) mutable {
        double v = 0.0;
        for (int i = 0; i < 3; ++i) v += run[i].sample(t - 0.13 * i, midiHz(kRun[i]), 0.11, 0.0);
        // The chord enters at 0.42 s and is silent after 0.42 + 1.4 + 0.3 = 2.12 s, inside the 2.3
        // s clip; a longer hold needs a longer clip.
        for (int i = 0; i < 4; ++i) v += 0.6 * chord[i].sample(t - 0.42, midiHz(kChord[i]), 1.4, 0.006);
        return v;
    });
}

std::vector<float> loseSting() {
    static constexpr double kNotes[] = {67, 66, 65, 64};  // G4 F#4 F4 E4, sinking
    static constexpr double kStarts[] = {0.0, 0.32, 0.64, 0.96};
    std::vector<BrassVoice> voices(4);
    return synthesize(2.0, [=](double t) mutable {
        double v = 0.0;
        for (int i = 0; i < 4; ++i) {
            // The first three notes are held 0.26 s and start 0.32 s apart, so just their release
            // runs into the next. The last would end at 0.96 + 0.75 + 0.3 = 2.01 s and is almost
            // silent when the clip stops at 2.0.
            const double length = i == 3 ? 0.75 : 0.26;
            v += voices[i].sample(t - kStarts[i], midiHz(kNotes[i]), length, i == 3 ? 0.02 : 0.0);
        }
        return v;
    });
}

std::vector<float> ballPop() {
    Noise noise(67);
    StateVariableFilter burst(kEffectRate);
    return synthesize(0.3, [=](double t) mutable {
        // The integral of a pitch of 150 + 750·e^(-45t): 900 Hz at the start and close to 150
        // after 0.1 s.
        const double phase = 150.0 * t + 750.0 * (1.0 - std::exp(-t * 45.0)) / 45.0;
        const double body = std::sin(kTwoPi * phase) * attackDecay(t, 0.001, 0.12);
        const double snap = burst.band(noise.next(), 1500.0, 0.8) * attackDecay(t, 0.0005, 0.03);
        return 0.9 * body + 1.4 * snap;
    });
}

struct EffectRecipe {
    const char* name;
    std::function<std::vector<float>()> make;
};

// Order matters: writeEffects numbers the streams in this order, so an entry added in the middle
// changes the bytes of the files after it, while one added at the end leaves them alone.
std::vector<EffectRecipe> effectRecipes() {
    return {
        {"Button03", buttonClick},
        {"BombSound", bombFuse},
        {"BombExplosion", [] { return explosion(1.8, 13, 2200.0, 120.0, 1.6, 80.0, 0.002); }},
        {"CollisionWithBoomerang", boomerangHit},
        {"BoomerangMoving", boomerangWhirr},
        {"BallUnlock", ballUnlock},
        {"RocketExplosion", [] { return explosion(1.5, 17, 3500.0, 200.0, 1.2, 100.0, 0.006); }},
        {"RocketMoving02", rocketFlyBy},
        {"WindMoving", windBlowing},
        {"WindExplosion", windGust},
        {"healthover", healthOver},
        {"healthpackgenerated", healthPackAppears},
        {"FallingAsteroid", fallingAsteroid},
        {"AsteroidExplosion", asteroidExplosion},
        {"ChallengeSend", challengeSent},
        {"CollisionWithHealthPack", healthPackTaken},
        {"LowHealthIndicator", lowHealthBeep},
        {"MultiplayerTimer", timerTick},
        {"WinSound", winFanfare},
        {"LoseSound", loseSting},
        {"Ball_Pop_Tumblix", ballPop},
    };
}

void writeEffects(Pack& pack) {
    // Incremented before use, so the effects get 1001 to 1021, clear of the music's 1 and 2.
    int serial = 1000;
    for (const auto& recipe : effectRecipes()) {
        AudioClip clip;
        clip.sampleRate = static_cast<int>(kEffectRate);
        clip.samples = recipe.make();
        // Recipes set just the balance within a sound; one that peaks at 1.7 is halved here. The
        // fade comes second and spans 16 frames, under 1 ms, so sharp attacks survive.
        normalize(clip.samples, 0.85f);
        fadeEdges(clip.samples, 1, 16);
        const auto bytes =
            encodeOggVorbisUnclipped(std::move(clip), {.quality = 0.3f, .serial = ++serial, .comments = {}});
        pack.write(std::string("soundsAndroid/") + recipe.name + ".ogg", bytes);
    }
}

void writeMusic(Pack& pack, const char* name, AudioClip (*compose)(), int serial) {
    AudioClip clip = compose();
    // Read now because the clip is moved into the encoder below.
    const std::size_t frames = clip.frames();
    // Players that honour these comments loop on the exact sample; the rest simply restart,
    // which is seamless too because the loop is the whole file.
    const OggSettings settings{
        .quality = 0.2f,
        .serial = serial,
        .comments = {{"TITLE", name}, {"LOOPSTART", "0"}, {"LOOPLENGTH", std::to_string(frames)}}};
    pack.write(std::string("soundsAndroid/") + name + ".ogg",
               encodeOggVorbisUnclipped(std::move(clip), settings));
}

}  // namespace

void generateSounds(Pack& pack) {
    // The two music loops are the slowest items; they run beside the effects.
    std::exception_ptr failure;
    {
        // The jthread joins when the inner scope ends, also if the calling thread throws, so pack
        // and failure outlive it and failure is read after its last write.
        const std::jthread gameplay([&] {
            try {
                writeMusic(pack, "gameplay", composeGameplayMusic, 2);
            } catch (...) {
                // An exception leaving the thread function would end the program, so it is carried
                // over and rethrown to the caller after the join.
                failure = std::current_exception();
            }
        });
        writeMusic(pack, "menu", composeMenuMusic, 1);
        writeEffects(pack);
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace assetgen
