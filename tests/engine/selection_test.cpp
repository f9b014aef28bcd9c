// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/selection.h"
#include "tests/engine/synth_audio.h"

using ensemble::Audio;
using ensemble::ParamSnapshot;

namespace {

const std::string kTooShort = "Selecciona al menos 0.25 segundos.";
const std::string kTooLong = "Selecciona un fragmento de hasta 32 segundos.";

// A song whose frame i holds (i, -i), so every copied frame shows where it came from.
Audio rampSong(uint32_t rate, size_t frames)
{
    Audio a = hztest::makeAudio(rate, frames);
    for (size_t i = 0; i < frames; ++i)
        hztest::setFrame(a, i, static_cast<float>(i), -static_cast<float>(i));
    return a;
}

std::string errorOf(const Audio& song, float start, float end)
{
    ParamSnapshot p;
    p.start = start;
    p.end = end;
    try {
        ensemble::extractSelection(song, p);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(ExtractSelection, CopiesFramesFromStartToEndAtSongRate)
{
    const Audio song = rampSong(4000, 20000);
    ParamSnapshot p;
    p.start = 1.5f;
    p.end = 2.25f;
    const Audio sel = ensemble::extractSelection(song, p);
    EXPECT_EQ(sel.sampleRate, 4000u);
    ASSERT_EQ(sel.frames(), 3000u);
    EXPECT_EQ(sel.samples[0], 6000.0f);
    EXPECT_EQ(sel.samples[1], -6000.0f);
    EXPECT_EQ(sel.samples[2 * 2999], 8999.0f);
}

TEST(ExtractSelection, ClampsToSongAndTreatsNegativeOrNanAsZero)
{
    const Audio song = rampSong(4000, 5000);
    struct Case { float start, end; size_t first, frames; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{-3.0f, 0.5f, 0, 2000}, Case{nan, 0.5f, 0, 2000}, Case{0.5f, 100.0f, 2000, 3000}}) {
        ParamSnapshot p;
        p.start = c.start;
        p.end = c.end;
        const Audio sel = ensemble::extractSelection(song, p);
        ASSERT_EQ(sel.frames(), c.frames) << c.start << " " << c.end;
        EXPECT_EQ(sel.samples[0], static_cast<float>(c.first));
    }
}

// Lengths of exactly rate / 4 and rate * 32 frames pass; one frame beyond fails.
// The song's own end (shorter than the marked end) sets the exact frame count.
TEST(ExtractSelection, LengthLimitsAreExactToTheFrame)
{
    const uint32_t rate = 48000;
    struct Case { size_t songFrames; float start, end; std::string error; };
    const Case cases[] = {
        {rate + rate / 4, 1.0f, 9.0f, ""},
        {rate + rate / 4 - 1, 1.0f, 9.0f, kTooShort},
        {size_t{rate} * 32, 0.0f, 40.0f, ""},
        {size_t{rate} * 32 + 1, 0.0f, 40.0f, kTooLong},
        {size_t{rate} * 2, 2.0f, 3.0f, kTooShort},   // start at the song's end
        {size_t{rate} * 2, 1.5f, 1.0f, kTooShort},   // reversed
        {size_t{rate} * 2, 1.0f, 1.0f, kTooShort},   // empty
        {size_t{rate} * 2, -1.0f, -0.5f, kTooShort}, // both negative count as 0
    };
    for (const Case& c : cases) {
        const Audio song = hztest::makeAudio(rate, c.songFrames);
        EXPECT_EQ(errorOf(song, c.start, c.end), c.error) << c.songFrames << " " << c.start << " " << c.end;
    }
}

// Positions are seconds * rate in single precision: beyond 2^24 frames the
// float product is what counts, not the exact one.
TEST(ExtractSelection, PositionsUseSinglePrecisionProduct)
{
    const uint32_t rate = 44100;
    const float start = 400.00003f;
    const uint64_t expected = static_cast<uint64_t>(start * static_cast<float>(rate));
    ASSERT_NE(expected, static_cast<uint64_t>(static_cast<double>(start) * rate));
    Audio song = hztest::makeAudio(rate, static_cast<size_t>(expected) + rate);
    song.samples[2 * expected] = 1.0f;
    ParamSnapshot p;
    p.start = start;
    p.end = start + 0.5f;
    const Audio sel = ensemble::extractSelection(song, p);
    EXPECT_EQ(sel.samples[0], 1.0f);
}
