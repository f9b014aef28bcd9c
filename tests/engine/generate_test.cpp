// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/colour.h"
#include "engine/cut_boundaries.h"
#include "engine/end_fades.h"
#include "engine/generated_set.h"
#include "engine/pads.h"
#include "engine/selection.h"
#include "tests/engine/synth_audio.h"

using ensemble::Audio;
using ensemble::GeneratedSet;
using ensemble::ParamSnapshot;

namespace {

// A song whose frames can be told apart: a slow ramp (left) and its negative (right).
Audio rampSong(uint32_t rate, size_t frames)
{
    Audio a = hztest::makeAudio(rate, frames);
    // Frame i gets i * 1e-6 on the left and its negative on the right, so each frame holds its own
    // values. At 3 * 44100 frames the left channel only reaches about 0.132, which keeps every
    // value far inside [-1, 1].
    for (size_t i = 0; i < frames; ++i)
        hztest::setFrame(a, i, static_cast<float>(i) * 1e-6f, -static_cast<float>(i) * 1e-6f);
    return a;
}

// Only the selection bounds move away from a default ParamSnapshot. The tests read them as
// seconds: 0.5 to 1.5 on a 44100 Hz song gives 44100 frames.
ParamSnapshot plainParams(float start, float end)
{
    ParamSnapshot p; // tempo 100/100, pitch 0, tone 0, reverse off, 8 cuts
    p.start = start;
    p.end = end;
    return p;
}

// Returns the message of the runtime_error that generateSet throws, or an empty string when it
// returns normally. No progress value is passed, and exceptions of any other type pass through.
std::string errorOf(const Audio& song, const ParamSnapshot& p, const std::atomic<bool>* cancel)
{
    try {
        ensemble::generateSet(song, p, cancel, nullptr);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(EndFades, FadeLengthAndGains)
{
    // The first argument acts as milliseconds: 5 at 48000 Hz is 240 frames and 40 is 1920. At
    // 44100 Hz, 5 would be 220.5 frames and gives 220.
    EXPECT_EQ(ensemble::fadeFrameCount(5.0f, 48000), 240u);
    EXPECT_EQ(ensemble::fadeFrameCount(5.0f, 44100), 220u);
    EXPECT_EQ(ensemble::fadeFrameCount(40.0f, 48000), 1920u);

    struct Case { size_t frames; uint64_t fadeFrames; size_t fadeLength; };
    // fadeLength is fadeFrames capped at half the frames, rounded down, so the two fades never
    // overlap. For example, 1000 and 1920 give 500, 5 and 1920 give 2, and a single frame gets 0,
    // which leaves it untouched.
    for (const Case& c : {Case{1000, 240, 240}, Case{1000, 1920, 500}, Case{5, 1920, 2}, Case{1, 240, 0}}) {
        Audio a = hztest::makeAudio(48000, c.frames, 0.5f);
        ensemble::applyEndFades(a, c.fadeFrames);
        for (size_t i = 0; i < c.frames; ++i) {
            // Distance from the nearer end. The gain rises linearly from 0 at either end frame to
            // 1 at fadeLength frames in.
            const size_t fromEnd = std::min(i, c.frames - 1 - i);
            const float gain = fromEnd < c.fadeLength ? static_cast<float>(fromEnd) / static_cast<float>(c.fadeLength) : 1.0f;
            // Exact float equality holds only if the engine computes the gain as the same float
            // quotient times the sample.
            ASSERT_EQ(a.samples[2 * i], 0.5f * gain) << c.frames << " frame " << i;
            ASSERT_EQ(a.samples[2 * i + 1], 0.5f * gain);
        }
    }
    // Worked case at level 1 with a 240-frame fade. Frame 0 becomes 0, frame 1 becomes 1/240 and
    // frame 239 becomes 239/240. Frame 240 keeps 1, and the last frame, 999, is 0 again. Even
    // sample indices are the left channel.
    Audio a = hztest::makeAudio(48000, 1000, 1.0f);
    ensemble::applyEndFades(a, 240);
    EXPECT_EQ(a.samples[0], 0.0f);
    EXPECT_EQ(a.samples[2], 1.0f / 240.0f);
    EXPECT_EQ(a.samples[2 * 239], 239.0f / 240.0f);
    EXPECT_EQ(a.samples[2 * 240], 1.0f);
    EXPECT_EQ(a.samples[2 * 999], 0.0f);
}

TEST(CutBoundaries, StayOnTheGridWithoutAttacks)
{
    // A constant level has no change for an attack to be found in, so it must behave exactly like
    // silence.
    for (float level : {0.0f, 0.5f}) { // silence, and a level with no change in it
        const Audio clip = hztest::makeAudio(48000, 100003, level);
        // With 16 cuts there are 17 boundaries, from 0 to the frame count. 100003 is not a
        // multiple of 16, so the integer division matters: k = 1 gives 6250, not 6250.1875.
        const std::vector<uint64_t> b = ensemble::cutBoundaries(clip, 16);
        ASSERT_EQ(b.size(), 17u);
        for (uint64_t k = 0; k <= 16; ++k)
            EXPECT_EQ(b[k], (100003 * k) / 16) << k;
    }
}

// After digital silence, the first candidate whose after-window is loud
// scores 1 and wins: the boundary lands on the attack or less than h before it.
TEST(CutBoundaries, SnapToAnAttackWithinAQuarterCut)
{
    // Case by case: 21000 is 3000 before the first grid point and 27777 is 3777 after it. 18100 is
    // 5900 before it, still inside the 6000 radius. 31000 is 7000 after it, so the boundary stays
    // at 24000. The level never changes after the attack, so the boundaries at 48000 and 72000
    // stay on the grid.
    const size_t frames = 96000, h = 240; // grid 24000, 48000, 72000; radius 6000
    struct Case { size_t attack; uint64_t lowest, highest; };
    for (const Case& c : {Case{21000, 21000 - h + 1, 21000}, Case{27777, 27777 - h + 1, 27777},
                          Case{18100, 18100 - h + 1, 18100}, Case{31000, 24000, 24000}}) {
        Audio clip = hztest::makeAudio(48000, frames);
        // Silence up to the attack, then a constant 0.5 / -0.5 to the end.
        for (size_t i = c.attack; i < frames; ++i)
            hztest::setFrame(clip, i, 0.5f, -0.5f);
        const std::vector<uint64_t> b = ensemble::cutBoundaries(clip, 4);
        EXPECT_GE(b[1], c.lowest) << c.attack;
        EXPECT_LE(b[1], c.highest) << c.attack;
        EXPECT_EQ(b[2], 48000u);
        EXPECT_EQ(b[3], 72000u);
    }
}

TEST(Colour, ZeroKeepsSamplesAndTheEndsFilterAroundTheCorner)
{
    // Tone 0 must leave every sample bit for bit, including a planted value of 1e-20.
    Audio noiseLike = hztest::sine(48000, 4800, 7777.7, 0.9f);
    noiseLike.samples[5] = 1e-20f;
    Audio same = noiseLike;
    ensemble::applyColour(same, 0.0f);
    EXPECT_EQ(same.samples, noiseLike.samples);

    struct Case { float tone; double hz; float lowGain, highGain; };
    const Case cases[] = {
        {-100.0f, 100.0, 0.97f, 1.01f}, {-100.0f, 12000.0, 0.0f, 0.2f},  // low-pass alone
        {100.0f, 100.0, 0.99f, 1.03f},  {100.0f, 12000.0, 1.4f, 1.5f},   // + half of what is above 1800 Hz
    };
    for (const Case& c : cases) {
        Audio a = hztest::sine(48000, 9600, c.hz, 0.5f);
        ensemble::applyColour(a, c.tone);
        // The gain is the left channel's peak over frames 4800 to 9600, divided by the input
        // amplitude of 0.5. The first 0.1 s of output is not measured.
        const float gain = hztest::peakLeft(a, 4800, 9600) / 0.5f;
        EXPECT_GE(gain, c.lowGain) << c.tone << " at " << c.hz;
        EXPECT_LE(gain, c.highGain) << c.tone << " at " << c.hz;
    }
}

TEST(CutPads, CancelBetweenPadsStopsBeforeTheNextOne)
{
    const Audio clip = hztest::makeAudio(48000, 48000, 0.5f);
    const std::vector<uint64_t> b = ensemble::cutBoundaries(clip, 8);
    std::atomic<bool> cancel{false};
    std::vector<size_t> done;
    try {
        // The callback receives each finished pad's index. Raising the flag after pad 1 must stop
        // the work before pad 2 starts, so exactly 0 and 1 are recorded and the engine's cancel
        // message is thrown.
        ensemble::cutPads(clip, b, 240, &cancel, [&](size_t j) {
            done.push_back(j);
            if (j == 1)
                cancel = true;
        });
        FAIL() << "not cancelled";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Operacion cancelada.");
    }
    EXPECT_EQ(done, (std::vector<size_t>{0, 1}));
}

// With nothing to stretch, the adapted version is the selection with end
// fades and each pad is its stretch of the selection with its own fades.
TEST(GenerateSet, UnchangedTempoKeepsTheSelection)
{
    // A 3 s song with a 0.5 to 2.5 s selection gives 88200 frames. Progress must end at exactly
    // 100.
    const Audio song = rampSong(44100, 3 * 44100);
    const ParamSnapshot p = plainParams(0.5f, 2.5f);
    std::atomic<float> progress{0.0f};
    const GeneratedSet set = ensemble::generateSet(song, p, nullptr, &progress);
    EXPECT_EQ(progress.load(), 100.0f);

    const Audio sel = ensemble::extractSelection(song, p);
    const size_t F = sel.frames();
    Audio adapted = sel;
    // 220 frames is the 5-unit fade at 44100 Hz.
    ensemble::applyEndFades(adapted, 220);
    EXPECT_EQ(set.variants[0].samples, adapted.samples);
    for (const Audio& v : set.variants) {
        EXPECT_EQ(v.sampleRate, 44100u);
        EXPECT_EQ(v.frames(), F);
    }

    const std::vector<uint64_t> b = ensemble::cutBoundaries(sel, 8);
    ASSERT_EQ(set.pads.size(), 8u);
    for (size_t k = 0; k < 8; ++k) {
        Audio pad = hztest::makeAudio(44100, 0);
        // Samples are interleaved stereo, so frame boundary b starts at sample 2 * b.
        pad.samples.assign(sel.samples.begin() + static_cast<long>(2 * b[k]), sel.samples.begin() + static_cast<long>(2 * b[k + 1]));
        ensemble::applyEndFades(pad, 220);
        EXPECT_EQ(set.pads[k].sampleRate, 44100u);
        EXPECT_EQ(set.pads[k].samples, pad.samples) << "pad " << k;
    }
    EXPECT_TRUE(set.orders[0].empty());
    // In orders[2], pad 1 plays twice where pad 2 would be, and pad 5 plays twice where pad 6
    // would be.
    EXPECT_EQ(set.orders[2], (std::vector<uint32_t>{0, 1, 1, 3, 4, 5, 5, 7}));
}

TEST(GenerateSet, ReverseComesBeforeTheFades)
{
    const Audio song = rampSong(48000, 48000);
    ParamSnapshot p = plainParams(0.0f, 1.0f);
    p.reverse = 1.0f;
    // Slices 0 gives 4 pads, against 8 by default and 16 for slices 2 below.
    p.slices = 0.0f;
    const GeneratedSet set = ensemble::generateSet(song, p, nullptr, nullptr);
    const Audio& v = set.variants[0];
    ASSERT_EQ(v.frames(), 48000u);
    // Frame 0 lies inside the 240-frame fade and is 0. Frame 240 is the first at full gain and
    // must equal reversed source frame 47999 - 240 unscaled.
    EXPECT_EQ(v.samples[0], 0.0f);
    EXPECT_EQ(v.samples[2 * 240], song.samples[2 * (47999 - 240)]);
    EXPECT_EQ(v.samples[2 * 240 + 1], song.samples[2 * (47999 - 240) + 1]);
    EXPECT_EQ(set.pads.size(), 4u);
}

// Above 48 kHz the selection is brought down to 48 kHz; 44.1 kHz stays.
// Stretching and transposing give every variant llround(frames * ratio) frames.
TEST(GenerateSet, RateAndLengthOfTheWholeSet)
{
    struct Case { uint32_t rate; float sourceBpm, tempo, pitch; uint32_t setRate; size_t frames; };
    // At 96 kHz the set comes out at 48000 Hz, and a 1 s selection is 48000 frames. In the third
    // case, 48000 * 125 / 100 gives 60000 frames. The 3-unit pitch leaves the length unchanged.
    const Case cases[] = {
        {96000, 100.0f, 100.0f, 0.0f, 48000, 48000},
        {44100, 100.0f, 100.0f, 0.0f, 44100, 44100},
        {96000, 125.0f, 100.0f, 3.0f, 48000, 60000},
    };
    for (const Case& c : cases) {
        const Audio song = hztest::sine(c.rate, 2 * c.rate, 220.0, 0.5f);
        ParamSnapshot p = plainParams(0.5f, 1.5f);
        p.source_bpm = c.sourceBpm;
        p.tempo = c.tempo;
        p.pitch = c.pitch;
        p.slices = 2.0f;
        const GeneratedSet set = ensemble::generateSet(song, p, nullptr, nullptr);
        size_t padFrames = 0;
        for (const Audio& pad : set.pads) {
            EXPECT_EQ(pad.sampleRate, c.setRate);
            EXPECT_GT(pad.frames(), 0u);
            padFrames += pad.frames();
        }
        EXPECT_EQ(set.pads.size(), 16u);
        // The pads' frames add up to exactly the variant length, so together they cover it without
        // gap or overlap.
        EXPECT_EQ(padFrames, c.frames) << c.rate;
        for (const Audio& v : set.variants) {
            EXPECT_EQ(v.sampleRate, c.setRate);
            EXPECT_EQ(v.frames(), c.frames) << c.rate;
        }
    }
}

// A cancel already raised wins over everything, even an impossible selection.
TEST(GenerateSet, RefusalsAndTheirOrder)
{
    const Audio song = hztest::sine(48000, 2 * 48000, 220.0, 0.5f);
    const std::atomic<bool> set{true};
    const std::atomic<bool> clear{false};
    ParamSnapshot past = plainParams(5.0f, 6.0f);
    // The song lasts 2 s, so a 5 to 6 s selection lies past its end. The pre-raised flag must
    // still be reported first.
    EXPECT_EQ(errorOf(song, past, &set), "Operacion cancelada.");
    EXPECT_EQ(errorOf(song, past, &clear), "Selecciona al menos 0.25 segundos.");
    ParamSnapshot fast = plainParams(0.0f, 1.0f);
    // 250 against a tempo of 100 puts the tempo relation outside 0.5 to 2.
    fast.source_bpm = 250.0f;
    EXPECT_EQ(errorOf(song, fast, &clear), "Usa una relacion de tempo entre 0.5 y 2; prueba mitad/doble BPM.");
    fast.tempo = 0.0f;
    fast.source_bpm = 0.0f;
    // With both values 0, the invalid tempo or pitch message comes out rather than the ratio
    // message.
    EXPECT_EQ(errorOf(song, fast, &clear), "Tempo o tono invalido.");

    std::atomic<float> progress{-1.0f};
    EXPECT_THROW(ensemble::generateSet(song, plainParams(0.0f, 1.0f), &set, &progress), std::runtime_error);
    // A cancel raised before the call throws before progress is ever written, so the -1 sentinel
    // survives.
    EXPECT_EQ(progress.load(), -1.0f);
}
