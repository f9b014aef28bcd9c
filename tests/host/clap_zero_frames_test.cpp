// SPDX-License-Identifier: GPL-3.0-or-later
// Process calls without frames, which CLAP allows and hosts use to flush
// parameters: the plug-in runs all but its audio loop there, so the changes
// it made itself reach the host in that very call, at frame 0, and the call
// succeeds even without audio buffers.
#include "clap_instance.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "test_song.h"

#include "clap/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace hzhost;

namespace {

void expectAllAtFrameZero(const OutputEvents& events)
{
    for (const ClapEventStorage& e : events.events())
        EXPECT_EQ(e.header.time, 0u) << "event of type " << e.header.type << " outside the empty block";
}

} // namespace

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
    clap_process_t proc{};
    proc.steady_time = -1;
    proc.frames_count = 0;
    proc.in_events = in.list();
    proc.out_events = out.list();
    EXPECT_NE(plugin.plugin()->process(plugin.plugin(), &proc), CLAP_PROCESS_ERROR);

    EXPECT_EQ(out.valuesOf(kHzPlay), std::vector<double>{0.0});
    expectAllAtFrameZero(out);
    EXPECT_TRUE(plugin.process(256).events.valuesOf(kHzPlay).empty());
}
