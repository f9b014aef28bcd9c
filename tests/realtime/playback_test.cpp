// SPDX-License-Identifier: GPL-3.0-or-later
// Playback through direct calls on the plug-in object: the variant transport,
// the pad voices and their MIDI, the editor's audition requests, muting and
// the reports of the plug-in's own parameter changes to the host.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "playback_rig.h"
#include "synthetic_set.h"

namespace realtime_test {
namespace {

using namespace DISTRHO;

// An output level whose linear gain is 0.25, the smoother's starting value,
// so the gain stays put and expected samples are simple products.
constexpr float kOutputDbForQuarter = -12.0412f;
constexpr float kGain = 0.25f;
constexpr float kRamp = 1.0f / 240.0f;  // 5 ms at 48 kHz, per frame
constexpr float kTolerance = 2e-5f;

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override { rig.set(kParamOutput, kOutputDbForQuarter); }

    void publish(const SetShape& shape = {}) { rig.publishGenerated(makeSet(shape)); }
    void play(bool on, bool loop)
    {
        rig.set(kParamLoop, loop ? 1.0f : 0.0f);
        rig.set(kParamPlay, on ? 1.0f : 0.0f);
    }
    bool reported(uint32_t index, float value, uint32_t block) const
    {
        for (size_t i = 0; i < rig.reportCount(); ++i)
        {
            const HostReport& r = rig.report(i);
            if (r.index == index && r.value == value && r.block == block)
                return true;
        }
        return false;
    }
    size_t reportsOf(uint32_t index) const
    {
        size_t n = 0;
        for (size_t i = 0; i < rig.reportCount(); ++i)
            n += rig.report(i).index == index ? 1 : 0;
        return n;
    }

    PlaybackRig rig;
};

// ---- muting

enum class MuteCause { NoSet, Dirty, Bypass };

class MutedPlaybackTest : public PlaybackTest, public ::testing::WithParamInterface<MuteCause> {};

TEST_P(MutedPlaybackTest, BlocksAreSilentAndRequestsAreDropped)
{
    const MuteCause cause = GetParam();
    if (cause != MuteCause::NoSet)
        publish();
    if (cause == MuteCause::Dirty)
        PluginAccess::dirtyFlag(rig.plugin()).store(true);
    if (cause == MuteCause::Bypass)
        rig.set(kParamBypass, 1.0f);
    play(true, true);
    rig.state("action", "1");
    const MidiEvent noteOn = midi(0, 0x90, 36, 127);

    rig.process(512, &noteOn, 1);
    for (uint32_t j = 0; j < 512; ++j)
        ASSERT_EQ(rig.left(j), 0.0f) << j;
    EXPECT_EQ(rig.get(kParamPosition), 0.0f);

    // Unmuted afterwards: the note and the audition were consumed, not kept.
    // (A new set is published so that every cause ends in the same state.)
    rig.set(kParamBypass, 0.0f);
    rig.set(kParamPlay, 0.0f);
    publish();
    rig.process(256);
    for (uint32_t j = 0; j < 256; ++j)
        ASSERT_EQ(rig.left(j), 0.0f) << j;
}

INSTANTIATE_TEST_SUITE_P(Causes, MutedPlaybackTest,
                         ::testing::Values(MuteCause::NoSet, MuteCause::Dirty, MuteCause::Bypass));

// ---- variant transport

TEST_F(PlaybackTest, NonLoopingVariantStopsAndTellsTheHostInThatBlock)
{
    publish({});  // 1000 frames
    play(true, false);

    for (uint32_t b = 0; b < 3; ++b)
    {
        rig.process(256);
        ASSERT_EQ(rig.get(kParamPlay), 1.0f) << "block " << b;
    }
    EXPECT_EQ(reportsOf(kParamPlay), 0u);

    rig.process(256);  // frames 768 to 1023: the end (1000) is reached here
    EXPECT_EQ(rig.get(kParamPlay), 0.0f);
    EXPECT_TRUE(reported(kParamPlay, 0.0f, 3));
    EXPECT_EQ(rig.plugin().isPlaying(), 0);
    EXPECT_EQ(rig.get(kParamPosition), 100.0f);
    EXPECT_NEAR(rig.left(231), kGain * variantLeft(0, 999, 1000), kTolerance);
    for (uint32_t j = 232; j < 256; ++j)
        ASSERT_EQ(rig.left(j), 0.0f) << j;

    rig.process(256);
    EXPECT_EQ(reportsOf(kParamPlay), 1u) << "the stop is reported once";

    // Play again after the end: from the first frame, fading in.
    rig.set(kParamPlay, 1.0f);
    rig.process(256);
    EXPECT_NEAR(rig.left(0), kGain * kRamp * variantLeft(0, 0, 1000), kTolerance);
    EXPECT_NEAR(rig.get(kParamPosition), 25.6f, 1e-3f);
}

TEST_F(PlaybackTest, LoopRestartsAtFrameZeroWithoutGap)
{
    publish({});
    play(true, true);
    rig.process(2600);

    // Once the 5 ms fade-in is over, output frame j reads variant frame j mod 1000.
    for (uint32_t j = 240; j < 2600; ++j)
    {
        ASSERT_NEAR(rig.left(j), kGain * variantLeft(0, j % 1000, 1000), kTolerance) << j;
        ASSERT_NEAR(rig.right(j), kGain * variantRight(0, j % 1000, 1000), kTolerance) << j;
    }
    EXPECT_EQ(rig.get(kParamPlay), 1.0f);
    EXPECT_NEAR(rig.get(kParamPosition), 60.0f, 1e-3f);
}

TEST_F(PlaybackTest, PauseFadesOutAndPlayResumesWhereItStopped)
{
    publish({ 48000 });
    play(true, true);
    rig.process(1000);

    rig.set(kParamPlay, 0.0f);
    rig.process(480);
    // Linear 5 ms fade from where the variant was.
    EXPECT_NEAR(rig.left(0), kGain * (1.0f - kRamp) * variantLeft(0, 1000, 48000), kTolerance);
    EXPECT_NEAR(rig.left(119), kGain * 0.5f * variantLeft(0, 1119, 48000), kTolerance);
    for (uint32_t j = 241; j < 480; ++j)
        ASSERT_EQ(rig.left(j), 0.0f) << j;
    const float pausedAt = rig.get(kParamPosition) * 480.0f;  // in frames
    EXPECT_NEAR(pausedAt, 1239.0f, 2.0f);

    rig.process(480);
    EXPECT_EQ(rig.get(kParamPosition) * 480.0f, pausedAt) << "the pause holds";

    rig.set(kParamPlay, 1.0f);
    rig.process(100);
    EXPECT_NEAR(rig.left(0), kGain * kRamp * variantLeft(0, 1239, 48000), 1e-4f);
    EXPECT_NEAR(rig.get(kParamPosition) * 480.0f, pausedAt + 100.0f, 0.1f);
}

TEST_F(PlaybackTest, NewSetOrVariationStartsOverFromTheFirstFrame)
{
    for (const bool newSet : { true, false })
    {
        SCOPED_TRACE(newSet ? "new set" : "new variation");
        PlaybackRig fresh;
        fresh.set(kParamOutput, kOutputDbForQuarter);
        fresh.publishGenerated(makeSet({ 48000 }));
        fresh.set(kParamLoop, 1.0f);
        fresh.set(kParamPlay, 1.0f);
        const MidiEvent noteOn = midi(0, 0x90, 36, 127);
        fresh.process(1000, &noteOn, 1);

        size_t variation = 0;
        if (newSet)
        {
            fresh.publishGenerated(makeSet({ 48000 }));
        }
        else
        {
            variation = 2;
            fresh.set(kParamVariation, 2.0f);  // this also stops playback
            fresh.set(kParamPlay, 1.0f);
        }
        fresh.process(64);
        // The pad voice is gone and the variant fades in from frame 0.
        EXPECT_NEAR(fresh.left(0), kGain * kRamp * variantLeft(variation, 0, 48000), kTolerance);
        EXPECT_NEAR(fresh.left(1), kGain * 2.0f * kRamp * variantLeft(variation, 1, 48000), kTolerance);
    }
}

TEST_F(PlaybackTest, MaterialPlaysAtItsOwnRateWhateverTheHostRate)
{
    PlaybackRig at44k(44100.0);
    at44k.set(kParamOutput, kOutputDbForQuarter);
    // Variant and pad recorded at 48 kHz: 4800 frames each, a tenth of a second.
    at44k.publishGenerated(makeSet({ 48000, 48000, 4, 4800, 48000 }));
    at44k.set(kParamLoop, 0.0f);
    at44k.set(kParamPlay, 1.0f);
    const MidiEvent noteOn = midi(0, 0x90, 36, 127);

    at44k.process(4410, &noteOn, 1);
    EXPECT_NEAR(at44k.get(kParamPosition), 10.0f, 1e-3f);  // 4410 * 48000 / 44100 = 4800 frames
    at44k.set(kParamPlay, 0.0f);
    at44k.process(300);
    // The pad of a tenth of a second ended with the first block.
    EXPECT_EQ(at44k.left(299), 0.0f);
}

// ---- pad voices

struct NoteCase {
    const char* name;
    uint8_t status;
    uint8_t note;
    uint8_t velocity;
    int pad;  // -1: nothing sounds
};

class NoteOnTest : public PlaybackTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(NoteOnTest, StartsTheCutOfThatIndex)
{
    const NoteCase c = GetParam();
    publish({});  // 4 cuts
    const MidiEvent event = midi(0, c.status, c.note, c.velocity);
    rig.process(16, &event, 1);
    const float expected = c.pad < 0 ? 0.0f
        : kGain * padLevel(static_cast<size_t>(c.pad)) * static_cast<float>(c.velocity / 127.0);
    EXPECT_NEAR(rig.left(0), expected, kTolerance);
    EXPECT_NEAR(rig.right(15), expected, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Notes, NoteOnTest, ::testing::Values(
    NoteCase{ "note36", 0x90, 36, 127, 0 },
    NoteCase{ "note39", 0x90, 39, 64, 3 },
    NoteCase{ "channel6", 0x95, 37, 100, 1 },
    NoteCase{ "belowFirstPad", 0x90, 35, 127, -1 },
    NoteCase{ "beyondLastCut", 0x90, 40, 127, -1 },
    NoteCase{ "velocityZeroIsOff", 0x90, 36, 0, -1 },
    NoteCase{ "runningStatusByte", 0x24, 36, 127, -1 },
    NoteCase{ "polyPressure", 0xA0, 36, 127, -1 }),
    [](const ::testing::TestParamInfo<NoteCase>& p) { return std::string(p.param.name); });

TEST_F(PlaybackTest, NoteOffReleasesInFiveMillisecondsOnlyWithGate)
{
    for (const bool gate : { false, true })
    {
        SCOPED_TRACE(gate ? "gate on" : "gate off");
        PlaybackRig r;
        r.set(kParamOutput, kOutputDbForQuarter);
        r.publishGenerated(makeSet({ 1000, 48000, 4, 2000 }));
        r.set(kParamGate, gate ? 1.0f : 0.0f);
        const MidiEvent events[] = { midi(0, 0x90, 37, 127), midi(100, 0x80, 37, 0) };
        r.process(600, events, 2);

        const float full = kGain * padLevel(1);
        EXPECT_NEAR(r.left(99), full, kTolerance);
        if (gate)
        {
            EXPECT_NEAR(r.left(100), full * (1.0f - kRamp), kTolerance);
            EXPECT_NEAR(r.left(219), full * 0.5f, kTolerance);
            for (uint32_t j = 341; j < 600; ++j)
                ASSERT_EQ(r.left(j), 0.0f) << j;
        }
        else
        {
            EXPECT_NEAR(r.left(599), full, kTolerance);
        }
    }
}

TEST_F(PlaybackTest, AllNotesOffControllersReleaseEveryVoiceWhateverTheGate)
{
    for (const uint8_t controller : { uint8_t{120}, uint8_t{123}, uint8_t{121} })
    {
        SCOPED_TRACE(static_cast<int>(controller));
        PlaybackRig r;
        r.set(kParamOutput, kOutputDbForQuarter);
        r.publishGenerated(makeSet({ 1000, 48000, 4, 2000 }));
        const MidiEvent events[] = { midi(0, 0x90, 36, 127), midi(0, 0x93, 38, 127),
                                     midi(50, 0xB7, controller, 0) };
        r.process(400, events, 3);
        const float full = kGain * (padLevel(0) + padLevel(2));
        if (controller == 121)
        {
            EXPECT_NEAR(r.left(399), full, kTolerance);
        }
        else
        {
            EXPECT_NEAR(r.left(50), full * (1.0f - kRamp), kTolerance);
            EXPECT_EQ(r.left(399), 0.0f);
        }
    }
}

TEST_F(PlaybackTest, NoteOnAndOffAtOneFrameSoundsItsFirstFrameReleased)
{
    publish({});
    rig.set(kParamGate, 1.0f);
    const MidiEvent events[] = { midi(5, 0x90, 36, 127), midi(5, 0x80, 36, 0) };
    rig.process(64, events, 2);
    EXPECT_EQ(rig.left(4), 0.0f);
    EXPECT_NEAR(rig.left(5), kGain * padLevel(0) * (1.0f - kRamp), kTolerance);
    EXPECT_NEAR(rig.left(6), kGain * padLevel(0) * (1.0f - 2.0f * kRamp), kTolerance);
}

TEST_F(PlaybackTest, SeventeenthNoteTakesTheFirstVoice)
{
    publish({});
    std::vector<MidiEvent> events;
    for (int n = 0; n < 16; ++n)
        events.push_back(midi(0, 0x90, 36, 127));
    events.push_back(midi(0, 0x90, 39, 127));
    rig.process(8, events.data(), static_cast<uint32_t>(events.size()));
    EXPECT_NEAR(rig.left(0), kGain * (15.0f * padLevel(0) + padLevel(3)), 1e-4f);
}

TEST_F(PlaybackTest, EventsActFromTheirOwnFrameAndOnlyWithinTheBlock)
{
    publish({});
    MidiEvent shortEvent = midi(0, 0x90, 38, 127);
    shortEvent.size = 2;
    const MidiEvent events[] = { shortEvent, midi(10, 0x90, 36, 127), midi(64, 0x90, 37, 127) };
    rig.process(64, events, 3);
    EXPECT_EQ(rig.left(9), 0.0f);
    EXPECT_NEAR(rig.left(10), kGain * padLevel(0), kTolerance);
    EXPECT_NEAR(rig.left(63), kGain * padLevel(0), kTolerance);
    rig.process(64);
    EXPECT_NEAR(rig.left(0), kGain * padLevel(0), kTolerance) << "the event past the block is never handled";
}

TEST_F(PlaybackTest, LongEventsAreReadFromTheirOwnBytes)
{
    publish({});
    const uint8_t bytes[] = { 0x90, 38, 127, 0, 0, 0 };
    MidiEvent event{};
    event.size = sizeof(bytes);
    event.data[0] = 0x80;  // the inline bytes do not carry a long message
    event.dataExt = bytes;
    rig.process(8, &event, 1);
    EXPECT_NEAR(rig.left(0), kGain * padLevel(2), kTolerance);
}

// ---- output level

TEST_F(PlaybackTest, OutputLevelGlidesPerFrameAndTheSumIsClampedNotLimited)
{
    publish({ 1000, 48000, 4, 48000 });
    rig.set(kParamOutput, 0.0f);  // from the starting gain 0.25 towards 1
    const MidiEvent first = midi(0, 0x90, 36, 127);
    rig.process(1000, &first, 1);
    float gain = 0.25f;
    for (uint32_t j = 0; j < 1000; ++j)
    {
        gain += (1.0f - gain) * 0.002f;
        ASSERT_NEAR(rig.left(j), gain * padLevel(0), 1e-6f) << j;
    }

    // Sixteen voices of the loudest cut sum to 3.2: the output is cut at 1.
    std::vector<MidiEvent> chord(16, midi(0, 0x90, 39, 127));
    rig.process(20000);
    rig.process(64, chord.data(), static_cast<uint32_t>(chord.size()));
    EXPECT_EQ(rig.left(0), 1.0f);
    EXPECT_EQ(rig.right(63), 1.0f);
}

// ---- the editor's audition requests

TEST_F(PlaybackTest, AuditionStartsThePadAtVelocityHundred)
{
    publish({});
    rig.state("action", "2");
    rig.process(16);
    EXPECT_NEAR(rig.left(0), kGain * padLevel(2) * (100.0f / 127.0f), kTolerance);

    // A pad the set does not have is consumed without effect, also later.
    rig.state("action", "7");
    rig.process(400);
    EXPECT_EQ(rig.left(399), 0.0f);
    publish({ 1000, 48000, 16, 300 });
    rig.process(16);
    EXPECT_EQ(rig.left(0), 0.0f);
}

TEST_F(PlaybackTest, ActionStopRewindsTheVariantAndSilencesThePads)
{
    publish({ 48000, 48000, 4, 4000 });
    play(true, true);
    const MidiEvent noteOn = midi(0, 0x90, 36, 127);
    rig.process(1000, &noteOn, 1);
    rig.clearReports();

    rig.state("action", "stop");
    EXPECT_EQ(rig.get(kParamPlay), 0.0f);
    rig.process(480);
    EXPECT_TRUE(reported(kParamPlay, 0.0f, rig.blocks() - 1));
    // No pad left; the variant restarts at frame 0 and fades out from full.
    for (uint32_t j = 0; j < 200; ++j)
    {
        const float fade = 1.0f - static_cast<float>(j + 1) * kRamp;
        ASSERT_NEAR(rig.left(j), kGain * fade * variantLeft(0, j, 48000), kTolerance) << j;
    }
    EXPECT_EQ(rig.left(300), 0.0f);
}

// ---- reports of the plug-in's own changes

TEST_F(PlaybackTest, OwnChangesAreReportedOnceInIndexOrderWithTheirCurrentValue)
{
    publish({ 48000 });
    play(true, true);
    rig.process(64);
    rig.clearReports();

    // As the worker marks start, end and tempo, and a variation change stops play.
    PluginAccess::parameter(rig.plugin(), kParamEnd).store(5.0f);
    PluginAccess::updateMask(rig.plugin()).fetch_or((1u << kParamSourceBpm) | (1u << kParamStart) |
                                                    (1u << kParamEnd) | (uint64_t{1} << 40));
    rig.set(kParamVariation, 1.0f);
    rig.process(64);
    rig.process(64);

    ASSERT_EQ(rig.reportCount(), 4u);
    const uint32_t expectedOrder[] = { kParamStart, kParamEnd, kParamSourceBpm, kParamPlay };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(rig.report(i).index, expectedOrder[i]);
        EXPECT_EQ(rig.report(i).block, 1u);
    }
    EXPECT_EQ(rig.report(1).value, 5.0f);
    EXPECT_EQ(rig.report(3).value, 0.0f);
}

// ---- a set whose address was reused without a block in between

TEST_F(PlaybackTest, VoicesAndPositionStayInsideTheSetInHand)
{
    publish({ 48000, 48000, 16, 4000 });
    play(true, true);
    const MidiEvent events[] = { midi(0, 0x90, 51, 127), midi(0, 0x90, 36, 127) };
    rig.process(2000, events, 2);

    // A smaller set at the address playback remembers: not noticed as new.
    auto smaller = makeSet({ 500, 48000, 4, 4000 });
    ensemble::GeneratedSet* const raw = smaller.get();
    rig.publishGenerated(std::move(smaller));
    PluginAccess::lastSeenSet(rig.plugin()) = raw;

    rig.set(kParamLoop, 0.0f);
    rig.process(64);
    // The voice of cut 15 is dropped, the voice of cut 0 plays on in the new
    // set, and the variant, already past the new end, adds nothing.
    for (uint32_t j = 0; j < 64; ++j)
        ASSERT_NEAR(rig.left(j), kGain * padLevel(0), kTolerance) << j;
    EXPECT_EQ(rig.get(kParamPlay), 0.0f);
}

} // namespace
} // namespace realtime_test
