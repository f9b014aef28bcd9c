// SPDX-License-Identifier: GPL-3.0-or-later
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/stretch.h"
#include "tests/engine/synth_audio.h"

using ensemble::Audio;

namespace {

// Expected refusal messages, compared whole with EXPECT_EQ, so any change to the library's wording
// must be copied here.
const std::string kRange = "Usa una relacion de tempo entre 0.5 y 2; prueba mitad/doble BPM.";
const std::string kInvalid = "Tempo o tono invalido.";

// Turns the outcome of one stretch into a string: the runtime_error message, or an empty string
// when the call returns. Refusals can then be compared with EXPECT_EQ, and exceptions of any other
// type still fail the test.
std::string errorOf(const Audio& a, double ratio, float semitones, const std::atomic<bool>* cancel = nullptr)
{
    try {
        ensemble::stretchAndTranspose(a, ratio, semitones, cancel);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// Frequency of the left channel from its rising zero crossings in [from, to).
double frequencyOf(const Audio& a, size_t from, size_t to)
{
    // first and last hold the fractional positions of the first and last rising crossings, with -1
    // meaning none seen yet. Each crossing after the first closes one whole period, so crossings
    // counts the periods between first and last.
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        const float p = a.samples[2 * (i - 1)], c = a.samples[2 * i];
        if (p < 0.0f && c >= 0.0f) {
            // Linear interpolation between the two samples: with p = -0.2 and c = 0.6 the crossing
            // lies 0.2 / 0.8 = 0.25 of a frame after frame i - 1.
            const double at = static_cast<double>(i - 1) + p / (p - c);
            if (first < 0.0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    }
    // Periods per frame times frames per second: 44 periods across 4800 frames at 48 kHz give 440
    // Hz. The span needs at least two rising crossings.
    return crossings * static_cast<double>(a.sampleRate) / (last - first);
}

} // namespace

TEST(StretchAndTranspose, RefusalsInTheirOrder)
{
    const Audio a = hztest::makeAudio(48000, 100, 0.1f);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    const float finf = std::numeric_limits<float>::infinity();
    struct Case { double ratio; float semitones; const std::string& error; };
    // 0.49 and 2.01 sit just outside [0.5, 2], and both infinities are outside it too, so they get
    // the range message. A NaN ratio and non-finite semitones get the invalid message instead.
    const Case cases[] = {
        {0.49, 0.0f, kRange}, {2.01, 0.0f, kRange}, {inf, 0.0f, kRange}, {-inf, 0.0f, kRange},
        {3.0, fnan, kRange},  // the range comes first
        {nan, 0.0f, kInvalid}, {1.0, fnan, kInvalid}, {1.0, finf, kInvalid}, {1.0, -finf, kInvalid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(a, c.ratio, c.semitones), c.error) << c.ratio << " " << c.semitones;
}

TEST(StretchAndTranspose, NothingToDoReturnsTheInputBitForBit)
{
    // A tiny value in one sample, which any gain or resampling pass would be likely to alter, so
    // exact equality shows the samples came back untouched.
    Audio a = hztest::sine(44100, 5000, 321.0, 0.8f);
    a.samples[7] = 1e-30f;
    // Ratios within 5e-9 of 1 and a shift of 5e-9 semitones must count as no change, so the output
    // has to equal the input exactly.
    for (double ratio : {1.0, 1.0 + 5e-9, 1.0 - 5e-9}) {
        const Audio out = ensemble::stretchAndTranspose(a, ratio, 5e-9f, nullptr);
        EXPECT_EQ(out.sampleRate, 44100u);
        EXPECT_EQ(out.samples, a.samples);
    }
}

// Exactly llround(frames * ratio) frames, whatever the block boundaries.
TEST(StretchAndTranspose, LengthIsExactForManyFrameCountsAndRatios)
{
    for (double ratio : {0.5, 0.8, 1.25, 2.0}) {
        // 1023, 1024 and 1025 straddle a power of two, and 1 and 3 are tiny inputs. Every case
        // must still give llround(frames * ratio) frames: for example, 4801 * 0.8 = 3840.8, which
        // rounds to 3841.
        for (size_t frames : {size_t{1}, size_t{3}, size_t{1023}, size_t{1024}, size_t{1025}, size_t{4801}, size_t{12001}}) {
            const Audio a = hztest::sine(48000, frames, 440.0, 0.5f);
            // Semitones are nonzero so the transposing path runs too: lengthening ratios shift up
            // 3 semitones and shortening ones shift down 2.
            const Audio out = ensemble::stretchAndTranspose(a, ratio, ratio > 1.0 ? 3.0f : -2.0f, nullptr);
            EXPECT_EQ(out.sampleRate, 48000u);
            EXPECT_EQ(out.frames(), static_cast<size_t>(std::llround(static_cast<double>(frames) * ratio)))
                << frames << " x " << ratio;
        }
    }
}

// Pitch moves by the semitones (up is up) and the tempo ratio leaves it alone.
TEST(StretchAndTranspose, TransposesBySemitones)
{
    const Audio a = hztest::sine(48000, 48000, 440.0, 0.5f);
    struct Case { double ratio; float semitones; };
    for (const Case& c : {Case{1.0, 0.5f}, Case{1.25, 3.0f}, Case{0.8, -5.0f}, Case{1.25, 0.0f}}) {
        const Audio out = ensemble::stretchAndTranspose(a, c.ratio, c.semitones, nullptr);
        // At ratio 1.25, 48000 input frames must give exactly 60000.
        ASSERT_EQ(out.frames(), static_cast<size_t>(std::llround(48000 * c.ratio)));
        // Equal temperament: 3 semitones up gives 440 * 2^(3/12), about 523.3 Hz.
        const double expected = 440.0 * std::pow(2.0, c.semitones / 12.0);
        // The first and last 4800 frames (0.1 s) are left out, so onset and tail effects do not
        // bias the crossing count.
        const double got = frequencyOf(out, 4800, out.frames() - 4800);
        // The error in cents, 1200 * log2(got / expected), must stay within 1 cent, which is about
        // 0.3 Hz at 523 Hz.
        EXPECT_NEAR(1200.0 * std::log2(got / expected), 0.0, 1.0) << c.ratio << " " << c.semitones;
    }
}

// The stretcher's own delay (tens of milliseconds) is removed: a click at input
// frame f peaks near f * ratio, also when transposing. The library places a
// stretched transient up to about 6 ms early at ratio 2, hence the 8 ms margin.
TEST(StretchAndTranspose, OutputStaysAlignedWithTheInput)
{
    // One second at 48 kHz with a click every 0.2 s starting at 0.1 s, which places clicks at
    // frames 4800, 14400, 24000, 33600 and 43200.
    const size_t period = 9600, first = 4800;
    const Audio clicks = hztest::clickTrack(48000, 48000, period, first);
    struct Case { double ratio; float semitones; };
    for (const Case& c : {Case{0.8, 0.0f}, Case{1.25, 3.0f}, Case{2.0, -4.0f}, Case{1.0, 2.0f}}) {
        const Audio out = ensemble::stretchAndTranspose(clicks, c.ratio, c.semitones, nullptr);
        for (size_t at = first; at < clicks.frames(); at += period) {
            // At ratio 1.25, the click at frame 14400 should peak near frame 18000.
            const long expected = std::lround(static_cast<double>(at) * c.ratio);
            long best = 0;
            float bestValue = 0.0f;
            // Looks for the loudest left sample within 1200 frames (25 ms) either side, skipping
            // positions outside the output.
            for (long k = expected - 1200; k < expected + 1200; ++k) {
                if (k < 0 || static_cast<size_t>(k) >= out.frames())
                    continue;
                const float v = std::fabs(out.samples[2 * static_cast<size_t>(k)]);
                if (v > bestValue) {
                    bestValue = v;
                    best = k;
                }
            }
            // A peak above 0.1 shows the click survived, rather than the search landing on a quiet
            // ripple.
            EXPECT_GT(bestValue, 0.1f);
            // Dividing by 48 turns a frame offset at 48 kHz into milliseconds.
            EXPECT_NEAR(static_cast<double>(best - expected) / 48.0, 0.0, 8.0)
                << "ms off, click at " << at << " ratio " << c.ratio << " semitones " << c.semitones;
        }
    }
}

TEST(StretchAndTranspose, CancelAndBrokenOutputFail)
{
    const Audio a = hztest::sine(48000, 4000, 440.0, 0.5f);
    // A cancel flag that is already set when the call starts.
    const std::atomic<bool> set{true};
    // With real work to do, the stretcher sees the flag and refuses.
    EXPECT_EQ(errorOf(a, 1.25, 0.0f, &set), "Operacion cancelada.");
    EXPECT_EQ(errorOf(a, 1.0, 0.0f, &set), ""); // an untouched copy never polls

    Audio broken = a;
    // A NaN in the left channel of frame 2000; the stretch must report failure instead of
    // returning audio.
    broken.samples[2 * 2000] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(errorOf(broken, 1.25, 0.0f), "Fallo en el estiramiento de audio.");
}
