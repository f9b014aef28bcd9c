// SPDX-License-Identifier: GPL-3.0-or-later
// A long load is abandoned as soon as its outcome is no longer wanted:
// closing the plug-in, a newer song or action "cancel" never waits for it,
// through the CLAP and the VST3 module alike.
#include "clap_instance.h"
#include "halvorn_driver.h"
#include "test_song.h"
#include "vst3_component.h"
#include "vst3_module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace hzhost;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// SetUp times one complete load of the long song in a fresh instance. The tests measure against
// this baseline, so the bounds scale with the speed of the machine.
class LoadAbandon : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeLongMp3(longSong);
        writeTestSong(shortSong, 2.0);
        // How long the whole load takes here and now.
        TestHost host;
        ClapInstance plugin(module, host);
        const auto started = Clock::now();
        setState(plugin, "source", longSong);
        // The first load gets up to 120 s because it is the baseline itself, not the thing under
        // test.
        ASSERT_EQ(waitWhileBusy(plugin, 120000), kHzReady);
        wholeLoad = Clock::now() - started;
        EXPECT_NEAR(plugin.paramValue(kHzDuration), 600.0, 1e-3);
    }

    TempDir dir;
    const std::string longSong = dir.file("diez minutos.mp3");
    const std::string shortSong = dir.file("corta.wav");
    ClapModule module{HZ_CLAP_MODULE_PATH};
    Clock::duration wholeLoad{};
};

} // namespace

// The clock starts just before each inner scope closes, so `took` measures only the destructor's
// run. The CLAP side is activated and processes one block; the VST3 component is only given the
// source.
TEST_F(LoadAbandon, DestroyingThePluginDuringALoadReturnsPromptly)
{
    {
        TestHost host;
        Clock::time_point started;
        {
            ClapInstance plugin(module, host);
            plugin.activate();
            setState(plugin, "source", longSong);
            plugin.process(256);
            // A fifth of the measured load puts the destroy in the middle of the long song's
            // decode.
            std::this_thread::sleep_for(wholeLoad / 5); // well into the load
            started = Clock::now();
        }
        const auto took = Clock::now() - started;
        std::printf("CLAP destroy %.3f s, whole load %.3f s\n", seconds(took), seconds(wholeLoad));
        EXPECT_LT(took, wholeLoad / 3) << "CLAP: " << seconds(took) << " s, a whole load " << seconds(wholeLoad) << " s";
    }
    {
        Vst3Module vst3(HZ_VST3_BUNDLE_PATH);
        Clock::time_point started;
        {
            Vst3Component component(vst3);
            setState(component, "source", longSong);
            std::this_thread::sleep_for(wholeLoad / 5);
            started = Clock::now();
        }
        const auto took = Clock::now() - started;
        std::printf("VST3 destroy %.3f s\n", seconds(took));
        EXPECT_LT(took, wholeLoad / 3) << "VST3: " << seconds(took) << " s, a whole load " << seconds(wholeLoad) << " s";
    }
}

// The first part replaces a running load directly with a newer song. The second part sends
// "cancel" first and starts timing only afterwards, so it measures the short load that follows the
// cancel.
TEST_F(LoadAbandon, ANewerSongOrACancelDoesNotWaitForTheLoad)
{
    TestHost host;
    ClapInstance plugin(module, host);
    plugin.activate();

    setState(plugin, "source", longSong);
    std::this_thread::sleep_for(wholeLoad / 10);
    auto started = Clock::now();
    setState(plugin, "source", shortSong);
    ASSERT_EQ(waitWhileBusy(plugin), kHzReady);
    auto took = Clock::now() - started;
    EXPECT_LT(took, wholeLoad / 3) << seconds(took) << " s, a whole load " << seconds(wholeLoad) << " s";
    // A duration of 2 s shows that the short song won, not the long one.
    EXPECT_NEAR(plugin.paramValue(kHzDuration), 2.0, 1e-4);

    setState(plugin, "source", longSong);
    std::this_thread::sleep_for(wholeLoad / 10);
    setState(plugin, "action", "cancel");
    started = Clock::now();
    setState(plugin, "source", shortSong);
    ASSERT_EQ(waitWhileBusy(plugin), kHzReady);
    took = Clock::now() - started;
    EXPECT_LT(took, wholeLoad / 3) << seconds(took) << " s, a whole load " << seconds(wholeLoad) << " s";
}
