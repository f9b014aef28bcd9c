// SPDX-License-Identifier: GPL-3.0-or-later
// Time stretching and transposition of the selected fragment.
//
// stretchAndTranspose owns everything the rest of the engine relies on
// (argument checks, the untouched copy, the exact output length, alignment
// with the input's start, the finite-sample check); runRubberBand() below is
// the only code that knows the stretching library, so another one can be put
// in its place without touching the rest.
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include <rubberband/RubberBandStretcher.h>

#include "engine/cancel.h"
#include "engine/stretch.h"

namespace ensemble {

namespace {

constexpr size_t kBlockFrames = 1024;

struct Channels {
    std::vector<float> left;
    std::vector<float> right;
};

// The nearest fraction p/q with q <= maxDen (continued fractions with
// semiconvergents). Rubber Band's R3 engine builds its resampler from the
// pitch scale; an exact 2^(k/12) makes it build a huge filter table, while a
// fraction with a small denominator is cheap. With q <= 10000 the scale is off
// by at most about 0.09 cent over +-12 semitones, far below what can be heard.
double nearestFraction(double x, long long maxDen)
{
    long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    double rest = x;
    for (int iter = 0; iter < 64; ++iter) {
        const double whole = std::floor(rest);
        const long long a = static_cast<long long>(whole);
        const long long q2 = q0 + a * q1;
        if (q2 > maxDen) {
            // Best semiconvergent still within the bound, or the last convergent.
            const long long k = (maxDen - q0) / q1;
            const long long ps = p0 + k * p1, qs = q0 + k * q1;
            const double errSemi = std::fabs(static_cast<double>(ps) / static_cast<double>(qs) - x);
            const double errConv = std::fabs(static_cast<double>(p1) / static_cast<double>(q1) - x);
            return errSemi < errConv ? static_cast<double>(ps) / static_cast<double>(qs)
                                     : static_cast<double>(p1) / static_cast<double>(q1);
        }
        const long long p2 = p0 + a * p1;
        p0 = p1; q0 = q1; p1 = p2; q1 = q2;
        const double frac = rest - whole;
        if (frac < 1e-15)
            break;
        rest = 1.0 / frac;
    }
    return static_cast<double>(p1) / static_cast<double>(q1);
}

// Rubber Band R3 in offline mode: it studies the whole input first and removes
// its own start delay, so its output starts where the input starts and has
// frames * ratio frames (inputs of a few frames may give none at all). Both passes go in 1024-frame
// blocks with a cancel poll before each; larger process blocks lose output
// when transposing in Rubber Band 3.1.2. The library decides how many frames
// each retrieve() gives; the caller fixes the total.
Channels runRubberBand(const Channels& in, uint32_t rate, double ratio, double pitchScale,
                       const std::atomic<bool>* cancel)
{
    using RubberBand::RubberBandStretcher;
    const size_t frames = in.left.size();
    auto stretcher = std::make_unique<RubberBandStretcher>(
        rate, 2,
        RubberBandStretcher::OptionProcessOffline | RubberBandStretcher::OptionEngineFiner
            | RubberBandStretcher::OptionThreadingNever,
        ratio, pitchScale);
    stretcher->setExpectedInputDuration(frames);
    stretcher->setMaxProcessSize(kBlockFrames);

    for (size_t p = 0; p < frames; p += kBlockFrames) {
        throwIfCancelled(cancel);
        const size_t count = std::min(kBlockFrames, frames - p);
        const float* const block[2] = {in.left.data() + p, in.right.data() + p};
        stretcher->study(block, count, p + count == frames);
    }

    Channels out;
    auto collect = [&] {
        for (int avail = stretcher->available(); avail > 0; avail = stretcher->available()) {
            const size_t have = out.left.size();
            out.left.resize(have + static_cast<size_t>(avail));
            out.right.resize(have + static_cast<size_t>(avail));
            float* const dest[2] = {out.left.data() + have, out.right.data() + have};
            const size_t got = stretcher->retrieve(dest, static_cast<size_t>(avail));
            out.left.resize(have + got);
            out.right.resize(have + got);
        }
    };
    for (size_t p = 0; p < frames; p += kBlockFrames) {
        throwIfCancelled(cancel);
        const size_t count = std::min(kBlockFrames, frames - p);
        const float* const block[2] = {in.left.data() + p, in.right.data() + p};
        stretcher->process(block, count, p + count == frames);
        collect();
    }
    return out;
}

} // namespace

Audio stretchAndTranspose(const Audio& audio, double ratio, float semitones, const std::atomic<bool>* cancel)
{
    if (ratio < 0.5 || ratio > 2.0)
        throw std::runtime_error("Usa una relacion de tempo entre 0.5 y 2; prueba mitad/doble BPM.");
    if (!std::isfinite(ratio) || !std::isfinite(semitones))
        throw std::runtime_error("Tempo o tono invalido.");
    if (std::fabs(ratio - 1.0) < 1e-8 && std::fabs(static_cast<double>(semitones)) < 1e-8)
        return audio;

    const size_t frames = audio.frames();
    const size_t outFrames = static_cast<size_t>(std::llround(static_cast<double>(frames) * ratio));

    Audio result;
    result.sampleRate = audio.sampleRate;
    if (frames == 0)
        return result;

    Channels in;
    in.left.resize(frames);
    in.right.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        in.left[i] = audio.samples[2 * i];
        in.right[i] = audio.samples[2 * i + 1];
    }
    const double pitchScale =
        nearestFraction(std::pow(2.0, static_cast<double>(semitones) / 12.0), 10000);
    Channels out = runRubberBand(in, audio.sampleRate, ratio, pitchScale, cancel);

    // The library's total is normally already exact; should it differ (it gives
    // nothing for an input of a few frames), the tail is trimmed or completed
    // with silence so that the length is always exactly llround(frames * ratio).
    out.left.resize(outFrames, 0.0f);
    out.right.resize(outFrames, 0.0f);

    result.samples.resize(2 * outFrames);
    for (size_t i = 0; i < outFrames; ++i) {
        const float l = out.left[i];
        const float r = out.right[i];
        if (!std::isfinite(l) || !std::isfinite(r))
            throw std::runtime_error("Fallo en el estiramiento de audio.");
        result.samples[2 * i] = l;
        result.samples[2 * i + 1] = r;
    }
    return result;
}

} // namespace ensemble
