// SPDX-License-Identifier: GPL-3.0-or-later
// Process calls without frames, which CLAP allows and hosts use to flush
// parameters: the plug-in runs all but its audio loop there, so the changes
// it made itself reach the host in that very call, at frame 0, and the call
// succeeds even without audio buffers. A note in such a call is not lost:
// it sounds from the next block's first frame.
#include "child_checks.h"
#include "clap_instance.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "test_song.h"

#include "clap/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

using namespace hzhost;

namespace {

void expectAllAtFrameZero(const OutputEvents& events)
{
    for (const ClapEventStorage& e : events.events())
        EXPECT_EQ(e.header.time, 0u) << "event of type " << e.header.type << " outside the empty block";
}

// What a host may hand over in a call without frames instead of buffers.
enum class NoBuffers { NullData32, NullChannels, NoOutputBus };

// Runs in the child: exits 0 when the call without frames applied the host's
// parameter event and reported the stop the plug-in made itself, else says
// what went wrong on stderr and exits 1. A read of a missing buffer ends the
// child with a signal instead.
[[noreturn]] void flushWithout(NoBuffers kind)
{
    ChildChecks child;

    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    plugin.activate(48000.0, 256);
    setParams(plugin, {{kHzPlay, 1.0}});
    setState(plugin, "action", "stop");

    float* nullChannels[2] = {nullptr, nullptr};
    clap_audio_buffer_t output{};
    output.channel_count = 2;
    output.data32 = kind == NoBuffers::NullChannels ? nullChannels : nullptr;

    InputEvents in;
    in.paramValue(0, kHzTempo, 91);
    OutputEvents out;
    const bool noBus = kind == NoBuffers::NoOutputBus;
    const clap_process_t proc = processCall(0, noBus ? nullptr : &output, noBus ? 0 : 1, in, out);
    if (plugin.plugin()->process(plugin.plugin(), &proc) == CLAP_PROCESS_ERROR)
        child.fail("the call without frames returned an error");

    if (plugin.paramValue(kHzTempo) != 91)
        child.fail("the host's parameter event was not applied");
    if (out.valuesOf(kHzPlay) != std::vector<double>{0.0})
        child.fail("the stop the plug-in made itself did not reach the host");
    for (const ClapEventStorage& e : out.events())
        if (e.header.time != 0)
            child.fail("an event outside the empty block");
    if (plugin.process(256).frames() != 256)
        child.fail("the next block failed");

    child.exit();
}

} // namespace

TEST(ClapZeroFrames, ACallWithoutFramesReadsNoBufferPointer)
{
    const std::pair<NoBuffers, const char*> cases[] = {
        {NoBuffers::NullData32, "an output bus of 2 channels with data32 null"},
        {NoBuffers::NullChannels, "an output bus of 2 null channel pointers"},
        {NoBuffers::NoOutputBus, "no output bus"},
    };
    expectEachCaseEndsCleanInAChild(cases, flushWithout);
}

TEST(ClapZeroFrames, TheSelectionSetByALoadReachesTheHostInACallWithoutFrames)
{
    TempDir dir;
    writeTestSong(dir.file("song.wav"), 3.0);
    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    plugin.activate(48000.0, 256);
    plugin.process(256);

    // Nothing processes while the song loads; the status is read from the plug-in.
    setState(plugin, "source", dir.file("song.wav"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (plugin.paramValue(kHzStatus) != kHzReady && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(plugin.paramValue(kHzStatus), kHzReady) << readInfo(plugin).raw;
    ASSERT_EQ(plugin.paramValue(kHzEnd), 3.0) << "the load should pull the end (8 s) into the 3 s song";

    const ProcessedAudio flush = plugin.process(0);
    EXPECT_EQ(flush.events.valuesOf(kHzEnd), std::vector<double>{3.0});
    EXPECT_EQ(flush.events.valuesOf(kHzStatus), std::vector<double>{kHzReady});
    expectAllAtFrameZero(flush.events);

    // Reported once: the next block has nothing more to say about it.
    EXPECT_TRUE(plugin.process(256).events.valuesOf(kHzEnd).empty());
}

TEST(ClapZeroFrames, ANoteInACallWithoutFramesSoundsFromTheNextBlocksFirstFrame)
{
    TempDir dir;
    writeTestSong(dir.file("song.wav"), 3.0);
    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    plugin.activate(48000.0, 512);
    generateFourCuts(plugin, dir.file("song.wav"));

    // Half a second of silence first, for the output level's smoothing to settle.
    plugin.render(24000);
    const InputEvents note = InputEvents().midi(0, 0x90, 36, 100);
    // Two blocks, the note at the first one's first frame.
    const ProcessedAudio reference = plugin.render(1024, note);
    ASSERT_GT(reference.peak(), 0.01f);
    // A cut lasts a quarter of a second: past it, the output is silent again.
    ASSERT_EQ(plugin.render(24000).peak(12000), 0.0f);

    const ProcessedAudio flush = plugin.process(0, note);
    EXPECT_EQ(flush.frames(), 0u);
    // The next two blocks: the note once, from the first frame.
    const ProcessedAudio next = plugin.render(1024);
    float largestDifference = 0.0f;
    for (size_t i = 0; i < 1024; ++i)
        largestDifference = std::max({largestDifference, std::abs(next.left[i] - reference.left[i]),
                                       std::abs(next.right[i] - reference.right[i])});
    EXPECT_LT(largestDifference, 1e-6f) << "the note should sound once, as if it came at the block's first frame";
}

TEST(ClapZeroFrames, AStopReachesTheHostInACallWithoutFramesAndWithoutBuffers)
{
    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    plugin.activate(48000.0, 256);
    setParams(plugin, {{kHzPlay, 1.0}});
    ASSERT_EQ(plugin.paramValue(kHzPlay), 1.0);
    setState(plugin, "action", "stop");
    ASSERT_EQ(plugin.paramValue(kHzPlay), 0.0);

    // A flush call as some hosts make it: no frames, no audio buffers.
    OutputEvents out;
    InputEvents in;
    const clap_process_t proc = processCall(0, nullptr, 0, in, out);
    EXPECT_NE(plugin.plugin()->process(plugin.plugin(), &proc), CLAP_PROCESS_ERROR);

    EXPECT_EQ(out.valuesOf(kHzPlay), std::vector<double>{0.0});
    expectAllAtFrameZero(out);
    EXPECT_TRUE(plugin.process(256).events.valuesOf(kHzPlay).empty());
}
