// SPDX-License-Identifier: GPL-3.0-or-later
// A CLAP host that loads states on its main thread while its audio thread
// processes blocks carrying parameter events for the same parameters. Built
// with ThreadSanitizer (scripts/test.sh) this finds any unsynchronised
// access of the wrapper or the plug-in to their shared parameter values.
#include "clap_instance.h"
#include "dpf_state_blob.h"
#include "halvorn_driver.h"
#include "module_under_test.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace hzhost;

TEST(ClapParameterThreads, StateLoadsOverlapParameterEventsOnTheAudioThread)
{
    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    plugin.activate(48000.0, 256);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        for (int n = 0; !stop.load(); ++n) {
            InputEvents in;
            in.paramValue(0, kHzTempo, 60 + n % 100).paramValue(0, kHzGate, n & 1).paramValue(0, kHzOutput, -(n % 30));
            plugin.process(256, in);
            blocks.fetch_add(1);
        }
    });

    // A deadline, not a count: a loaded machine gets fewer rounds, never a timeout.
    int loads = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < deadline || blocks.load() < 2 || loads < 2) {
        DpfStateBlob blob;
        blob.parameter("tempo", std::to_string(150 + loads % 50))
            .parameter("gate", std::to_string(loads & 1))
            .parameter("output", std::to_string(-(loads % 20)));
        ASSERT_TRUE(plugin.loadState(blob.serialize()));
        ++loads;
    }
    stop = true;
    audio.join();

    // Both threads' writes land where they should once the other is quiet.
    DpfStateBlob last;
    last.parameter("tempo", "91");
    ASSERT_TRUE(plugin.loadState(last.serialize()));
    EXPECT_EQ(plugin.paramValue(kHzTempo), 91.0);
    setParams(plugin, {{kHzTempo, 120.0}});
    EXPECT_EQ(plugin.paramValue(kHzTempo), 120.0);
}
