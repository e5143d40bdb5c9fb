#pragma once
// Small building blocks for synthesising sounds sample by sample: a seeded noise source,
// band-limited oscillators, a state-variable filter, envelopes. Everything is deterministic:
// the same calls give the same samples, so encoded files are identical run to run.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace assetgen::synth {

inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

/// White noise in [-1, 1) from a 32-bit xorshift; the seed fixes the sequence.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed != 0 ? seed : 0x9E3779B9u) {}
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) * (2.0f / 4294967296.0f) - 1.0f;
    }
    /// Uniform in [0, 1).
    float unit() { return 0.5f * (next() + 1.0f); }

private:
    std::uint32_t state_;
};

/// Correction of a hard oscillator edge (polynomial band-limited step), t the phase in [0, 1)
/// and dt the phase step per sample.
inline double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

/// A phase accumulator with the usual waveforms; the frequency may change every sample.
class Oscillator {
public:
    explicit Oscillator(double sampleRate, double phase = 0.0) : rate_(sampleRate), phase_(phase) {}

    double sine(double hz) { return std::sin(kTwoPi * advance(hz)); }
    double saw(double hz) {
        const double dt = hz / rate_;
        const double t = advance(hz);
        return 2.0 * t - 1.0 - polyBlep(t, dt);
    }
    double square(double hz, double duty = 0.5) {
        const double dt = hz / rate_;
        const double t = advance(hz);
        double v = t < duty ? 1.0 : -1.0;
        v += polyBlep(t, dt);
        v -= polyBlep(std::fmod(t + 1.0 - duty, 1.0), dt);
        return v;
    }
    double triangle(double hz) {
        const double t = advance(hz);
        return 1.0 - 4.0 * std::abs(t - 0.5);
    }

private:
    // Returns the phase before the step, so every waveform starts at its phase 0.
    double advance(double hz) {
        const double t = phase_;
        phase_ += hz / rate_;
        phase_ -= std::floor(phase_);
        return t;
    }

    double rate_;
    double phase_;
};

/// Topology-preserving state-variable filter: low, band and high pass from one state, stable
/// under per-sample cutoff changes.
class StateVariableFilter {
public:
    explicit StateVariableFilter(double sampleRate) : rate_(sampleRate) {}

    struct Out {
        double low;
        double band;
        double high;
    };

    Out process(double x, double cutoffHz, double q) {
        const double fc = std::clamp(cutoffHz, 10.0, 0.45 * rate_);
        const double g = std::tan(std::numbers::pi * fc / rate_);
        const double k = 1.0 / std::max(q, 0.05);
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = x - ic2_;
        const double v1 = a1 * ic1_ + a2 * v3;
        const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        return {v2, v1, x - k * v1 - v2};
    }
    double low(double x, double hz, double q = 0.707) { return process(x, hz, q).low; }
    double band(double x, double hz, double q = 1.0) { return process(x, hz, q).band; }
    double high(double x, double hz, double q = 0.707) { return process(x, hz, q).high; }

private:
    double rate_;
    double ic1_ = 0.0;
    double ic2_ = 0.0;
};

/// Linear attack then exponential-looking decay: 0 at t=0, 1 at `attack`, about 0.001 at
/// `attack + decay`.
inline double attackDecay(double t, double attack, double decay) {
    if (t < 0.0) return 0.0;
    if (t < attack) return t / attack;
    return std::exp(-6.9 * (t - attack) / decay);
}

/// 1 inside [start, end) with linear ramps of `fade` seconds at both edges.
inline double gate(double t, double start, double end, double fade) {
    if (t < start || t >= end) return 0.0;
    return std::min({1.0, (t - start) / fade, (end - t) / fade});
}

/// Frequency of a MIDI note number (69 is A4 at 440 Hz).
inline double midiHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

/// Linear interpolation between a and b by f in [0, 1].
inline double mix(double a, double b, double f) {
    return a + (b - a) * f;
}

/// Scales samples so the largest magnitude is `peak`; silence stays silence.
inline void normalize(std::vector<float>& samples, float peak) {
    float largest = 0.0f;
    for (const float s : samples) largest = std::max(largest, std::abs(s));
    if (largest <= 0.0f) return;
    const float gain = peak / largest;
    for (float& s : samples) s *= gain;
}

/// Short linear fades at both ends so a clip starts and stops without a click.
inline void fadeEdges(std::vector<float>& samples, int channels, std::size_t fadeFrames) {
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    fadeFrames = std::min(fadeFrames, frames / 2);
    for (std::size_t i = 0; i < fadeFrames; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(fadeFrames);
        for (int c = 0; c < channels; ++c) {
            samples[i * channels + c] *= g;
            samples[(frames - 1 - i) * channels + c] *= g;
        }
    }
}

}  // namespace assetgen::synth
