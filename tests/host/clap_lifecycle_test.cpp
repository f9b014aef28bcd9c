// SPDX-License-Identifier: GPL-3.0-or-later
// Lifecycles a host puts the module through: unloading and loading it again,
// several instances side by side, destroying instances with work under way,
// and activating again at another sample rate.
#include "clap_instance.h"
#include "halvorn_driver.h"
#include "test_song.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace hzhost;

// Each round builds its own ClapModule inside the loop, so its destructor runs deinit and dlclose
// before the next round opens the same file again. Three rounds show that loading, creating an
// instance and rendering still work after an unload.
TEST(ClapLifecycle, ModuleLoadsAgainAfterUnload)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ClapModule module(HZ_CLAP_MODULE_PATH);
        ASSERT_EQ(module.pluginCount(), 1u);
        TestHost host;
        ClapInstance plugin(module, host);
        plugin.activate();
        // With no song loaded and no note sent, the render must be exact digital silence, not
        // merely quiet.
        EXPECT_EQ(plugin.render(1024).peak(), 0.0f);
    }
}

TEST(ClapLifecycle, InstancesKeepTheirOwnSongs)
{
    TempDir dir;
    writeTestSong(dir.file("short.wav"), 2.0);
    writeTestSong(dir.file("long.wav"), 5.0);

    ClapModule module(HZ_CLAP_MODULE_PATH);
    TestHost hostA, hostB;
    // Both instances come from one module but have separate hosts, so any song or state held at
    // module level rather than per instance would show up as a crossed duration or source below.
    ClapInstance a(module, hostA), b(module, hostB);
    setState(a, "source", dir.file("short.wav"));
    setState(b, "source", dir.file("long.wav"));
    ASSERT_EQ(waitWhileBusy(a), kHzReady);
    ASSERT_EQ(waitWhileBusy(b), kHzReady);
    EXPECT_NEAR(a.paramValue(kHzDuration), 2.0, 1e-4);
    EXPECT_NEAR(b.paramValue(kHzDuration), 5.0, 1e-4);
    // The saved state carries each instance's own source path, not the one loaded last.
    EXPECT_EQ(*savedState(a).findState("source"), dir.file("short.wav"));
    EXPECT_EQ(*savedState(b).findState("source"), dir.file("long.wav"));
}

TEST(ClapLifecycle, DestroyingAnInstanceWithWorkUnderWayReturnsPromptly)
{
    TempDir dir;
    writeTestSong(dir.file("song.wav"), 6.0);
    ClapModule module(HZ_CLAP_MODULE_PATH);
    TestHost host;

    // For "source" the instance is destroyed while the load is still running. For the other keys
    // the load is awaited, the selection is cut to 5 s, and the job is started just before
    // destruction.
    for (const char* key : {"source", "analyze", "generate"}) {
        SCOPED_TRACE(key);
        const auto started = std::chrono::steady_clock::now();
        {
            ClapInstance plugin(module, host);
            plugin.activate();
            setState(plugin, "source", dir.file("song.wav"));
            if (std::string(key) != "source") {
                ASSERT_EQ(waitWhileBusy(plugin), kHzReady);
                setParams(plugin, {{kHzStart, 0.0}, {kHzEnd, 5.0}});
                setState(plugin, key, "1");
            }
            // A single block of processing runs with the job pending, so the instance is torn down
            // from an active, processed state.
            plugin.process(256);
        }
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_LT(took, std::chrono::seconds(5));
    }
}

TEST(ClapLifecycle, ReactivationAtAnotherRateKeepsTheGeneratedSet)
{
    TempDir dir;
    writeTestSong(dir.file("song.wav"), 3.0);
    ClapModule module(HZ_CLAP_MODULE_PATH);
    TestHost host;
    ClapInstance plugin(module, host);
    plugin.activate(48000.0, 512);
    setState(plugin, "source", dir.file("song.wav"));
    ASSERT_EQ(waitWhileBusy(plugin), kHzReady);
    setParams(plugin, {{kHzStart, 0.0}, {kHzEnd, 1.0}});
    setState(plugin, "generate", "1");
    ASSERT_EQ(waitWhileBusy(plugin, 60000), kHzGenerated);

    // Each pass reactivates at a new rate with an uneven block limit of 333, so render splits its
    // 2048 frames into blocks of 333 frames plus a remainder of 50.
    for (double rate : {44100.0, 96000.0, 48000.0}) {
        SCOPED_TRACE(rate);
        plugin.activate(rate, 333);
        EXPECT_EQ(plugin.render(2048).peak(), 0.0f);
        // A note-on for note 36 at velocity 127 at time 0 must sound (rms above 0.005) at every
        // rate without clipping past 1.0.
        const ProcessedAudio note = plugin.render(2048, InputEvents().midi(0, 0x90, 36, 127));
        EXPECT_GT(note.rms(), 0.005);
        EXPECT_LE(note.peak(), 1.0f);
    }
    plugin.deactivate();
    // Deactivating after several rate changes leaves the generated set in place, so the status
    // still reads generated.
    EXPECT_EQ(plugin.paramValue(kHzStatus), kHzGenerated);
}
