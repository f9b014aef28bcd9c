// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>

#include <gtest/gtest.h>

#include "engine/stretch.h"
#include "tests/engine/synth_audio.h"

using ensemble::Audio;

TEST(ResampleStereo, SameRateIsAnExactCopy)
{
    Audio a = hztest::sine(44100, 1000, 1234.5, 0.7f);
    a.samples[3] = 0.123456789f;
    const Audio out = ensemble::resampleStereo(a, 44100);
    EXPECT_EQ(out.sampleRate, 44100u);
    EXPECT_EQ(out.samples, a.samples);
}

// Output length is frames * new / old rounded half away from zero; a constant
// stays constant up to both ends because skipped taps leave the weight sum.
TEST(ResampleStereo, LengthRoundingAndConstantLevelToTheEnds)
{
    struct Case { uint32_t from, to; size_t frames, expected; };
    for (const Case& c : {Case{96000, 48000, 1001, 501}, Case{96000, 48000, 1000, 500},
                          Case{88200, 48000, 44100, 24000}, Case{44100, 48000, 441, 480}}) {
        const Audio a = hztest::makeAudio(c.from, c.frames, 0.25f);
        const Audio out = ensemble::resampleStereo(a, c.to);
        EXPECT_EQ(out.sampleRate, c.to);
        ASSERT_EQ(out.frames(), c.expected) << c.from << " " << c.frames;
        for (float v : out.samples)
            ASSERT_NEAR(v, 0.25f, 1e-6f);
    }
}

// A tone below the new Nyquist frequency keeps its phase and level; one above
// it (cutoff 0.47 of the input band at 96 -> 48 kHz) is removed.
TEST(ResampleStereo, PassesTheBandAndRemovesWhatWouldAlias)
{
    const Audio in = hztest::sine(96000, 9600, 1000.0, 0.5f);
    const Audio out = ensemble::resampleStereo(in, 48000);
    const Audio ref = hztest::sine(48000, 4800, 1000.0, 0.5f);
    ASSERT_EQ(out.frames(), 4800u);
    for (size_t i = 100; i < 4700; ++i)
        ASSERT_NEAR(out.samples[2 * i], ref.samples[2 * i], 2e-3f) << i;

    const Audio high = hztest::sine(96000, 9600, 30000.0, 0.5f);
    const Audio highOut = ensemble::resampleStereo(high, 48000);
    EXPECT_LT(hztest::peakLeft(highOut, 100, 4700), 0.01f);
}
