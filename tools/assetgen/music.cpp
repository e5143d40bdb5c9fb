/*
 * Composes two loops as lists of notes and renders them to stereo samples. A composing function
 * fills a Song bar by bar from chord tables, with melodies parsed from short text scores, and
 * hands it to renderSong. That turns beats into frames, has renderVoice synthesise the notes one
 * at a time, and adds them into a dry or an echo buffer at positions taken modulo the loop length.
 * The echo is then run over the loop twice and mixed in. Noise seeds follow the order of the
 * notes, so the same song gives the same samples, while reordering notes can change the drums.
 */
#include "music.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "synth.hpp"

namespace assetgen {

namespace {

using namespace synth;

constexpr int kMusicRate = 44100;
constexpr double kRate = kMusicRate;

enum class Instrument { Bass, Pluck, Lead, Pad, Bell, Kick, Snare, Hat };

struct Note {
    double beat;   // start, in beats from the top of the loop
    double beats;  // held length
    int pitch;     // MIDI note; ignored by the drums
    Instrument instrument;
    double velocity;
    double pan;  // -1 left .. 1 right
};

// Tempo and bar count fix the length: 96 beats a minute and 16 bars of four beats give 64 * 60 /
// 96 = 40 seconds. Notes need not be sorted by beat. The echo delay must come to at least one
// frame, because renderSong takes remainders by it.
struct Song {
    double bpm;
    int bars;
    std::vector<Note> notes;
    double echoBeats;     // delay of the ping-pong echo on the melodic voices
    double echoFeedback;  // how much of each repeat comes back
};

// How long a voice keeps sounding after its held length ends.
double releaseSeconds(Instrument instrument) {
    // For Bass, Pluck, Lead and Pad the value equals the release that renderVoice passes to held.
    // A smaller value here would stop the voice before its fade reaches zero, which is heard as a
    // click.
    switch (instrument) {
        case Instrument::Pad:
            return 0.8;
        case Instrument::Bell:
            return 1.4;
        case Instrument::Pluck:
            return 0.4;
        case Instrument::Lead:
            return 0.15;
        case Instrument::Bass:
            return 0.08;
        case Instrument::Kick:
            return 0.45;
        case Instrument::Snare:
            return 0.25;
        case Instrument::Hat:
            return 0.06;
    }
    return 0.1;
}

// Chooses the voices that feed the echo. Bass, pads and drums stay dry, so the low end and the
// beat are not blurred by repeats.
bool isMelodic(Instrument instrument) {
    return instrument == Instrument::Pluck || instrument == Instrument::Lead ||
           instrument == Instrument::Bell;
}

// Renders one note into `out`, calling out(frameOffset, sample) for each sample of its sound.
template <typename Emit>
void renderVoice(const Note& note, double seconds, std::uint32_t seed, Emit&& emit) {
    const double hz = midiHz(note.pitch);
    // The sound outlasts the written note by its release, so the caller must accept frames beyond
    // the held length.
    const double total = seconds + releaseSeconds(note.instrument);
    const auto frames = static_cast<std::size_t>(total * kRate);
    Oscillator a(kRate);
    Oscillator b(kRate, 0.37);
    Oscillator c(kRate, 0.71);
    StateVariableFilter filter(kRate);
    // The caller passes a different seed for each note, so repeated hats and snares are not
    // identical copies.
    Noise noise(seed);
    // Held notes end with a short linear release instead of a cut.
    const auto held = [&](double t, double attack, double release) {
        // Expects a note held at least as long as its attack; a shorter one would still be rising
        // when its release is due and would jump in level.
        if (t < attack) return t / attack;
        if (t < seconds) return 1.0;
        // With a release of 0.15 s, a sample 0.075 s after the held end is scaled by 0.5; the
        // lower bound stops the gain from turning negative.
        return std::max(0.0, 1.0 - (t - seconds) / release);
    };
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0.0;
        switch (note.instrument) {
            case Instrument::Bass: {
                // A saw with a square one octave below. The frequency given to the filter drops
                // from 1620 towards 220, so the note opens bright and darkens within a few tenths
                // of a second.
                const double raw = 0.7 * a.saw(hz) + 0.5 * b.square(hz * 0.5);
                v = 0.8 * filter.low(raw, 220.0 + 1400.0 * std::exp(-t * 9.0), 1.1) * held(t, 0.004, 0.08);
                break;
            }
            case Instrument::Pluck: {
                const double raw = a.square(hz, 0.3);
                v = 0.45 * filter.low(raw, 700.0 + 4200.0 * std::exp(-t * 14.0), 1.3) *
                    attackDecay(t, 0.003, 0.55) * held(t, 0.001, 0.4);
                break;
            }
            case Instrument::Lead: {
                // Vibrato of half a percent, 5.2 times a second, faded in over the first quarter
                // second. A half-beat note at 128 beats a minute is held for about 0.22 s, so it
                // ends its held part before the full depth is reached.
                const double vibrato = 1.0 + 0.005 * std::sin(kTwoPi * 5.2 * t) * std::min(1.0, t / 0.25);
                const double raw = 0.6 * a.square(hz * vibrato) + 0.4 * b.saw(hz * vibrato * 1.003);
                v = 0.38 * filter.low(raw, 2600.0, 0.9) * held(t, 0.01, 0.15);
                break;
            }
            case Instrument::Pad: {
                // The two main saws are slightly detuned and drift against each other: at 220 Hz
                // they run at 219.34 and 220.88 Hz and beat about 1.5 times a second. The third
                // adds body an octave below.
                const double raw = a.saw(hz * 0.997) + b.saw(hz * 1.004) + 0.5 * c.saw(hz * 0.5);
                v = 0.16 * filter.low(raw, 900.0 + 300.0 * std::sin(kTwoPi * 0.2 * t), 0.8) *
                    held(t, 0.35, 0.8);
                break;
            }
            case Instrument::Bell: {
                // Depth of the phase modulation, falling from 1.6 towards 0. The modulator runs at
                // 3.5 times the pitch, so the strike has inharmonic overtones and then settles to
                // nearly a plain sine. Without held, the note length affects just how long the
                // voice is rendered.
                const double depth = 1.6 * std::exp(-t * 6.0);
                v = 0.32 * std::sin(kTwoPi * hz * t + depth * std::sin(kTwoPi * hz * 3.5 * t)) *
                    attackDecay(t, 0.002, 1.3);
                break;
            }
            case Instrument::Kick: {
                // The integral of a frequency that falls from 160 Hz to 45 Hz as 45 + 115 *
                // exp(-28t). Multiplying that changing frequency by t instead would give a
                // different, wrong sweep.
                const double phase = 45.0 * t + 115.0 * (1.0 - std::exp(-t * 28.0)) / 28.0;
                // The second term is a burst of noise a few milliseconds long that gives the drum
                // its click.
                v = 0.95 * std::sin(kTwoPi * phase) * attackDecay(t, 0.001, 0.38) +
                    0.2 * noise.next() * attackDecay(t, 0.0002, 0.004);
                break;
            }
            case Instrument::Snare: {
                const double rattle = filter.high(noise.next(), 1200.0) * attackDecay(t, 0.001, 0.2);
                // The 190 Hz body fades sooner than the rattle, so noise makes up the tail.
                v = 0.5 * rattle + 0.45 * std::sin(kTwoPi * 190.0 * t) * attackDecay(t, 0.001, 0.08);
                break;
            }
            case Instrument::Hat: {
                v = 0.3 * filter.high(noise.next(), 7500.0) * attackDecay(t, 0.0005, 0.045);
                break;
            }
        }
        emit(i, v * note.velocity);
    }
}

// Renders the song as one loop of stereo samples whose end joins its start seamlessly.
AudioClip renderSong(const Song& song) {
    // Stays fractional, 20671.875 at 128 beats a minute. Rounding is left to each absolute
    // position, so errors don't pile up along the loop.
    const double framesPerBeat = kRate * 60.0 / song.bpm;
    const auto loopFrames = static_cast<std::size_t>(std::llround(framesPerBeat * 4.0 * song.bars));
    std::vector<double> dry(loopFrames * 2, 0.0);
    std::vector<double> send(loopFrames * 2, 0.0);

    std::uint32_t seed = 1;
    for (const Note& note : song.notes) {
        const auto start = static_cast<std::size_t>(std::llround(note.beat * framesPerBeat));
        // Equal-power panning: -1..1 maps to an angle of 0..pi/2, and the squares of both gains
        // add up to 1. Pan 0 gives about 0.707 on each side, so a voice keeps its loudness
        // wherever it is placed.
        const double angle = (note.pan + 1.0) * std::numbers::pi / 4.0;
        const double left = std::cos(angle);
        const double right = std::sin(angle);
        std::vector<double>& target = isMelodic(note.instrument) ? send : dry;
        renderVoice(note, note.beats * 60.0 / song.bpm, seed++, [&](std::size_t offset, double v) {
            const std::size_t frame = (start + offset) % loopFrames;  // tails wrap onto the start
            target[frame * 2] += v * left;
            target[frame * 2 + 1] += v * right;
        });
    }

    // Ping-pong echo run over two laps of the loop: the first lap fills the delay lines with
    // what the end of the loop leaves ringing, the second is kept, so the echo wraps as well.
    const auto delay = static_cast<std::size_t>(std::llround(song.echoBeats * framesPerBeat));
    // One cell per frame of delay: 0.75 beats at 96 beats a minute is 20671.875 frames, rounded to
    // 20672.
    std::vector<double> lineLeft(delay, 0.0);
    std::vector<double> lineRight(delay, 0.0);
    std::vector<float> mixed(loopFrames * 2);
    // Carried from the first lap into the second without a reset; the loop need not be a multiple
    // of the delay, and starting over at 0 would shift the ringing echoes in time.
    std::size_t cursor = 0;
    for (int lap = 0; lap < 2; ++lap) {
        for (std::size_t f = 0; f < loopFrames; ++f) {
            const double inLeft = send[f * 2];
            const double inRight = send[f * 2 + 1];
            // Read before the cell is overwritten below: what comes out was written exactly one
            // delay earlier.
            const double echoLeft = lineLeft[cursor];
            const double echoRight = lineRight[cursor];
            // The input enters the left line as mono, and the feedback crosses over, so repeats
            // alternate sides. With feedback 0.45 a sound returns at 1 on the left, 0.45 on the
            // right, then 0.2025 on the left, before the 0.35 mix level. Feedback must stay below
            // 1 for the echo to die away.
            lineLeft[cursor] = 0.5 * (inLeft + inRight) + song.echoFeedback * echoRight;
            lineRight[cursor] = song.echoFeedback * echoLeft;
            cursor = (cursor + 1) % delay;
            if (lap == 1) {
                // Many voices can add up beyond 1; tanh bends such peaks smoothly into -1..1 where
                // a hard limit would distort harshly.
                mixed[f * 2] = static_cast<float>(std::tanh(dry[f * 2] + inLeft + 0.35 * echoLeft));
                mixed[f * 2 + 1] = static_cast<float>(std::tanh(dry[f * 2 + 1] + inRight + 0.35 * echoRight));
            }
        }
    }
    normalize(mixed, 0.8f);
    return AudioClip{kMusicRate, 2, std::move(mixed)};
}

// Catches a miscounted score as soon as it is parsed, before it could push the rest of the melody
// off the beat. The tolerance absorbs rounding in the summed lengths.
void requireFullBar(double beats) {
    if (std::abs(beats - 4.0) > 1e-9)
        throw std::logic_error("a bar of a melody holds " + std::to_string(beats) + " beats");
}

// Appends a melody written as "pitch:beats" pairs (MIDI pitch, 0 for a rest) with "|"
// between bars; each bar must fill exactly four beats.
void addPhrase(Song& song, double beat, Instrument instrument, double velocity, double pan,
               std::string_view score) {
    std::string spaced;
    // Puts spaces around bar lines, so the stream extraction below yields "|" as a token of its
    // own even in "69:2|72:1".
    for (const char c : score) spaced += c == '|' ? std::string(" | ") : std::string(1, c);
    std::istringstream in(spaced);
    double barStart = beat;
    for (std::string token; in >> token;) {
        // A bar line closes the bar before it. A score must therefore not end in one: the check
        // after the loop would find an empty bar and throw.
        if (token == "|") {
            requireFullBar(beat - barStart);
            barStart = beat;
            continue;
        }
        const auto colon = token.find(':');
        const int pitch = std::stoi(token.substr(0, colon));
        const double beats = std::stod(token.substr(colon + 1));
        // Held for 92 percent of the written length, so repeated pitches are heard apart: "76:1"
        // sounds for 0.92 beats, yet the next note starts a full beat later. A rest adds no note
        // but still moves the time on.
        if (pitch != 0) song.notes.push_back({beat, beats * 0.92, pitch, instrument, velocity, pan});
        beat += beats;
    }
    requireFullBar(beat - barStart);
}

// The drum branches in renderVoice use neither pitch nor held level, so the pitch is a filler and
// the 0.1 beats just lengthen the rendered tail a little.
void addDrum(Song& song, double beat, Instrument drum, double velocity, double pan = 0.0) {
    song.notes.push_back({beat, 0.1, 0, drum, velocity, pan});
}

// A chord: root, third, fifth (semitones above the root).
struct Chord {
    int root;
    int third;
    int fifth;
};

// The first four bars carry chords, bass and bells alone. Drums join at bar 4 together with the
// melody, whose three four-bar phrases start at beats 16, 32 and 48 and so end exactly at beat 64,
// the loop point.
AudioClip menuMusic() {
    Song song{96.0, 16, {}, 0.75, 0.45};
    // A minor: Am F C G, one chord a bar.
    constexpr std::array<Chord, 4> kChords = {{{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}}};
    for (int bar = 0; bar < song.bars; ++bar) {
        const Chord& chord = kChords[static_cast<std::size_t>(bar % 4)];
        const double top = bar * 4.0;
        for (const int tone : {chord.root, chord.third, chord.fifth}) {
            // Even pitches go left and odd ones right, which spreads a chord: of 57, 60 and 64 the
            // first sits right, the others left. The release after 3.9 beats overlaps the next
            // chord.
            song.notes.push_back({top, 3.9, tone + 12, Instrument::Pad, 0.8, tone % 2 == 0 ? -0.4 : 0.4});
        }
        // Bass on beats 1 and 3, the second a fifth up every other bar.
        song.notes.push_back({top, 1.8, chord.root - 12, Instrument::Bass, 0.8, 0.0});
        // Seven semitones make the fifth: in bar 1 the root 53 gives bass notes 41 and then 48.
        song.notes.push_back(
            {top + 2.0, 1.8, chord.root - 12 + (bar % 2 == 1 ? 7 : 0), Instrument::Bass, 0.7, 0.0});
        // Bell arpeggio in eighths.
        const std::array<int, 8> pattern = {chord.root,      chord.third, chord.fifth, chord.third,
                                            chord.root + 12, chord.fifth, chord.third, chord.fifth};
        for (int step = 0; step < 8; ++step) {
            song.notes.push_back({top + 0.5 * step, 0.4, pattern[static_cast<std::size_t>(step)] + 12,
                                  Instrument::Bell, step % 4 == 0 ? 0.55 : 0.4, step % 2 == 0 ? -0.5 : 0.5});
        }
        if (bar >= 4) {
            addDrum(song, top, Instrument::Kick, 0.55);
            addDrum(song, top + 2.0, Instrument::Kick, 0.45);
            for (int step = 0; step < 4; ++step) addDrum(song, top + step + 0.5, Instrument::Hat, 0.5, 0.3);
            addDrum(song, top + 3.0, Instrument::Snare, 0.3);
        }
    }
    const auto phraseA = [&](double beat) {
        addPhrase(song, beat, Instrument::Pluck, 0.9, 0.1,
                  "76:1 74:0.5 72:0.5 69:2 |"
                  "72:1 74:0.5 76:0.5 77:2 |"
                  "79:1.5 76:0.5 72:1 74:1 |"
                  "74:1 71:1 67:2");
    };
    phraseA(16.0);
    addPhrase(song, 32.0, Instrument::Pluck, 0.9, 0.1,
              "81:1 79:0.5 76:0.5 76:1 72:1 |"
              "77:1.5 76:0.5 72:2 |"
              "76:1 79:1 84:2 |"
              "83:1 79:1 74:2");
    phraseA(48.0);
    return renderSong(song);
}

// Eight bars of rhythm and arpeggio lead in, then the lead plays phrase A twice and phrase B
// twice. Four phrases of 16 beats from beat 32 end at beat 96, which is 24 bars.
AudioClip gameplayMusic() {
    Song song{128.0, 24, {}, 0.75, 0.35};
    // E minor: Em C G D, one chord a bar.
    constexpr std::array<Chord, 4> kChords = {{{52, 55, 59}, {48, 52, 55}, {55, 59, 62}, {50, 54, 57}}};
    // Semitones above the bass root for the eighths of a bar: octave jumps on the third and sixth,
    // and a fifth on the last that leads into the next bar.
    constexpr std::array<int, 8> kBassSteps = {0, 0, 12, 0, 0, 12, 0, 7};
    for (int bar = 0; bar < song.bars; ++bar) {
        const Chord& chord = kChords[static_cast<std::size_t>(bar % 4)];
        const double top = bar * 4.0;
        for (int step = 0; step < 8; ++step) {
            song.notes.push_back({top + 0.5 * step, 0.42,
                                  chord.root - 12 + kBassSteps[static_cast<std::size_t>(step)],
                                  Instrument::Bass, step % 2 == 0 ? 0.9 : 0.7, 0.0});
        }
        for (int beat = 0; beat < 4; ++beat) addDrum(song, top + beat, Instrument::Kick, 0.9);
        addDrum(song, top + 1.0, Instrument::Snare, 0.8);
        addDrum(song, top + 3.0, Instrument::Snare, 0.8);
        // Hats double from eighths to sixteenths at bar 8, where the lead enters; the spacing
        // follows as 4 / 16 = 0.25 beats.
        const int hatSteps = bar >= 8 ? 16 : 8;
        for (int step = 0; step < hatSteps; ++step) {
            addDrum(song, top + 4.0 * step / hatSteps, Instrument::Hat, step % 2 == 0 ? 0.6 : 0.4, 0.25);
        }
        // Sixteenth-note arpeggio climbing the chord.
        const std::array<int, 4> climb = {chord.root, chord.third, chord.fifth, chord.root + 12};
        for (int step = 0; step < 16; ++step) {
            song.notes.push_back({top + 0.25 * step, 0.2, climb[static_cast<std::size_t>(step % 4)] + 12,
                                  Instrument::Pluck, step % 4 == 0 ? 0.55 : 0.4,
                                  step % 2 == 0 ? -0.45 : 0.45});
        }
        // Bars divisible by four fall on the first chord, so the pad holds E, G and B for almost
        // four bars as a drone beneath the changing chords.
        if (bar % 4 == 0) {
            for (const int tone : {chord.root, chord.third, chord.fifth}) {
                song.notes.push_back({top, 15.8, tone + 12, Instrument::Pad, 0.6, 0.0});
            }
        }
    }
    const auto phraseA = [&](double beat) {
        addPhrase(song, beat, Instrument::Lead, 1.0, 0.0,
                  "76:0.5 79:0.5 83:1 81:0.5 79:0.5 76:1 |"
                  "76:0.5 79:0.5 84:1 83:1 79:1 |"
                  "79:1 83:1 86:1.5 83:0.5 |"
                  "81:1 78:1 74:2");
    };
    const auto phraseB = [&](double beat) {
        addPhrase(song, beat, Instrument::Lead, 1.0, 0.0,
                  "88:1.5 86:0.5 83:1 79:1 |"
                  "84:1.5 83:0.5 79:2 |"
                  "83:0.5 86:0.5 91:1 86:1 83:1 |"
                  "81:1.5 78:0.5 74:1 76:1");
    };
    phraseA(32.0);
    phraseA(48.0);
    phraseB(64.0);
    phraseB(80.0);
    return renderSong(song);
}

}  // namespace

AudioClip composeMenuMusic() {
    return menuMusic();
}

AudioClip composeGameplayMusic() {
    return gameplayMusic();
}

}  // namespace assetgen
