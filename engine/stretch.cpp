// SPDX-License-Identifier: GPL-3.0-or-later
// Time stretching and transposition of the selected fragment.
//
// stretchAndTranspose owns everything the rest of the engine relies on
// (argument checks, the untouched input, the exact output length, alignment
// with the input's start, the finite-sample check); runRubberBand() below is
// the only code that knows the stretching library, so another one can be put
// in its place without touching the rest.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include <rubberband/RubberBandStretcher.h>

#include "engine/cancel.h"
#include "engine/stretch.h"

namespace ensemble {

namespace {

constexpr size_t kBlockFrames = 1024;

constexpr RubberBand::RubberBandStretcher::Options kOptions =
    RubberBand::RubberBandStretcher::OptionProcessOffline | RubberBand::RubberBandStretcher::OptionEngineFiner
    | RubberBand::RubberBandStretcher::OptionThreadingNever;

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

double pitchScaleFor(float semitones)
{
    return nearestFraction(std::pow(2.0, static_cast<double>(semitones) / 12.0), 10000);
}

// Rubber Band R3 in offline mode: it studies the whole input first and removes
// its own start delay, so its output starts where the input starts and has
// frames * ratio frames (inputs of a few frames may give none at all). Both passes go in 1024-frame
// blocks with a cancel poll before each; larger process blocks lose output
// when transposing in Rubber Band 3.1.2. The library decides how many frames
// each retrieve() gives; the caller fixes the total.
//
// The interleaved input is split into channels one block at a time (no
// channel copy of the whole clip), and each retrieve()'s output is handed to
// deliver(left, right, frames) as it comes.
template <class Deliver>
void runRubberBand(const Audio& in, double ratio, double pitchScale, const std::atomic<bool>* cancel,
                   Deliver&& deliver)
{
    using RubberBand::RubberBandStretcher;
    const size_t frames = in.frames();
    auto stretcher = std::make_unique<RubberBandStretcher>(in.sampleRate, 2, kOptions, ratio, pitchScale);
    stretcher->setExpectedInputDuration(frames);
    stretcher->setMaxProcessSize(kBlockFrames);

    std::vector<float> inLeft(kBlockFrames), inRight(kBlockFrames);
    const float* const block[2] = {inLeft.data(), inRight.data()};
    auto split = [&](size_t first, size_t count) {
        const float* src = in.samples.data() + 2 * first;
        for (size_t i = 0; i < count; ++i) {
            inLeft[i] = src[2 * i];
            inRight[i] = src[2 * i + 1];
        }
    };

    for (size_t p = 0; p < frames; p += kBlockFrames) {
        throwIfCancelled(cancel);
        const size_t count = std::min(kBlockFrames, frames - p);
        split(p, count);
        stretcher->study(block, count, p + count == frames);
    }

    std::vector<float> outLeft, outRight;
    auto collect = [&] {
        for (int avail = stretcher->available(); avail > 0; avail = stretcher->available()) {
            const size_t want = static_cast<size_t>(avail);
            if (outLeft.size() < want) {
                outLeft.resize(want);
                outRight.resize(want);
            }
            float* const dest[2] = {outLeft.data(), outRight.data()};
            const size_t got = stretcher->retrieve(dest, want);
            deliver(outLeft.data(), outRight.data(), got);
        }
    };
    for (size_t p = 0; p < frames; p += kBlockFrames) {
        throwIfCancelled(cancel);
        const size_t count = std::min(kBlockFrames, frames - p);
        split(p, count);
        stretcher->process(block, count, p + count == frames);
        collect();
    }
}

// The argument checks; true when the call changes nothing.
bool isIdentity(double ratio, float semitones)
{
    if (ratio < 0.5 || ratio > 2.0)
        throw std::runtime_error("Usa una relacion de tempo entre 0.5 y 2; prueba mitad/doble BPM.");
    if (!std::isfinite(ratio) || !std::isfinite(semitones))
        throw std::runtime_error("Tempo o tono invalido.");
    return std::fabs(ratio - 1.0) < 1e-8 && std::fabs(static_cast<double>(semitones)) < 1e-8;
}

Audio stretch(const Audio& audio, double ratio, float semitones, const std::atomic<bool>* cancel)
{
    const size_t frames = audio.frames();
    const size_t outFrames = static_cast<size_t>(std::llround(static_cast<double>(frames) * ratio));

    Audio result;
    result.sampleRate = audio.sampleRate;
    if (frames == 0)
        return result;

    // Allocated once at the exact length, filled as the library delivers. The
    // library's total is normally already exact; should it differ (it gives
    // nothing for an input of a few frames), the tail is trimmed here or
    // completed with silence below, so that the length is always exactly
    // llround(frames * ratio). A kept sample that is not finite fails the
    // stretch once it is over (a cancel during it comes first).
    result.samples.reserve(2 * outFrames);
    bool finite = true;
    std::vector<float> interleaved;
    runRubberBand(audio, ratio, pitchScaleFor(semitones), cancel,
                  [&](const float* left, const float* right, size_t got) {
                      const size_t keep = std::min(got, outFrames - result.frames());
                      if (interleaved.size() < 2 * keep)
                          interleaved.resize(2 * keep);
                      for (size_t i = 0; i < keep; ++i) {
                          finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
                          interleaved[2 * i] = left[i];
                          interleaved[2 * i + 1] = right[i];
                      }
                      result.samples.insert(result.samples.end(), interleaved.data(),
                                            interleaved.data() + 2 * keep);
                  });
    result.samples.resize(2 * outFrames, 0.0f);
    if (!finite)
        throw std::runtime_error("Fallo en el estiramiento de audio.");
    return result;
}

} // namespace

StretchSetup stretchSetup(float semitones)
{
    return {static_cast<int>(kOptions), pitchScaleFor(semitones), kBlockFrames};
}

Audio stretchAndTranspose(const Audio& audio, double ratio, float semitones, const std::atomic<bool>* cancel)
{
    if (isIdentity(ratio, semitones))
        return audio;
    return stretch(audio, ratio, semitones, cancel);
}

Audio stretchAndTranspose(Audio&& audio, double ratio, float semitones, const std::atomic<bool>* cancel)
{
    if (isIdentity(ratio, semitones))
        return std::move(audio);
    return stretch(audio, ratio, semitones, cancel);
}

} // namespace ensemble
