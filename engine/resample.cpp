// SPDX-License-Identifier: GPL-3.0-or-later
// Windowed-sinc resampling (49 taps, Hann window reaching zero 25 input frames
// away). Taps outside the input are left out of both the sum and the weight
// sum, so the level holds right up to both ends.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/stretch.h"

namespace ensemble {

namespace {
// Each output frame i sits at input position i * step (old rate over new rate). Its value is the
// weighted mean of the input frames within 24 frames of that position's integer part, weighted by
// a Hann-windowed sinc whose cutoff drops below the output band edge when downsampling. Equal
// rates return a copy of the input.
constexpr double kPi = 3.14159265358979323846;
constexpr int kHalfTaps = 24;
} // namespace

Audio resampleStereo(const Audio& audio, uint32_t newRate)
{
    if (newRate == audio.sampleRate)
        return audio;

    const uint64_t frames = audio.frames();
    const double oldRateD = static_cast<double>(audio.sampleRate);
    const double newRateD = static_cast<double>(newRate);
    // Rounded rather than truncated: 48000 frames taken from 48 kHz to 44.1 kHz give exactly 44100
    // frames.
    const uint64_t outFrames =
        static_cast<uint64_t>(std::llround(static_cast<double>(frames) * newRateD / oldRateD));

    Audio out;
    out.sampleRate = newRate;
    out.samples.assign(static_cast<size_t>(2 * outFrames), 0.0f);

    const double step = oldRateD / newRateD;
    // From 48000 to 44100 Hz, step is about 1.0884 and cutoff is 0.91875 * 0.94, about 0.864;
    // upsampling keeps 0.94, a margin below the band edge.
    const double cutoff = std::min(1.0 / step, 1.0) * 0.94;
    const float* in = audio.samples.data();
    const int64_t inFrames = static_cast<int64_t>(frames);

    for (uint64_t i = 0; i < outFrames; ++i) {
        const double x = static_cast<double>(i) * step;
        const int32_t base = static_cast<int32_t>(x);
        double sumL = 0.0, sumR = 0.0, weightSum = 0.0;
        for (int j = -kHalfTaps; j <= kHalfTaps; ++j) {
            const int64_t n = int64_t{base} + j;
            if (n < 0 || n >= inFrames)
                continue;
            const double t = (x - static_cast<double>(n)) * kPi;
            const double window = 0.5 * std::cos(t / 25.0) + 0.5;
            const double s = t * cutoff;
            const double sinc = std::fabs(s) < 1e-12 ? 1.0 : std::sin(s) / s;
            const double weight = window * sinc * cutoff;
            sumL += static_cast<double>(in[2 * n]) * weight;
            sumR += static_cast<double>(in[2 * n + 1]) * weight;
            weightSum += weight;
        }
        // Dividing by the weight sum gives unity gain on a constant signal at every position, even
        // where taps are cut off at the ends; the floor only keeps the division defined.
        const double norm = std::max(weightSum, 1e-12);
        out.samples[2 * i] = static_cast<float>(sumL / norm);
        out.samples[2 * i + 1] = static_cast<float>(sumR / norm);
    }
    return out;
}

} // namespace ensemble
