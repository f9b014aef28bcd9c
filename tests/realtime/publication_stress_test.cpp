// SPDX-License-Identifier: GPL-3.0-or-later
// Stress run of the result-set hand-over, meant for ThreadSanitizer: a host
// thread sends states and parameter changes and polls like the editor, a
// publishing thread stands in for the worker's publications (thousands of
// small sets), and the audio thread plays blocks with MIDI and automation.
// Afterwards every set must have been freed exactly once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "playback_rig.h"
#include "set_lifetime_tracker.h"
#include "synthetic_set.h"

namespace realtime_test {
namespace {

using namespace DISTRHO;

constexpr int kPublications = 4000;

TEST(PublicationStressTest, ThousandsOfPublicationsWhilePlayingFreeEverySetOnce)
{
    const long trackedBefore = SetLifetimeTracker::trackedCount();
    const long releasedBefore = SetLifetimeTracker::releasedCount();
    std::atomic<bool> publishing{true};
    std::atomic<long> audibleBlocks{0};
    long blocks = 0;
    {
        PlaybackRig rig;
        HalvornPlugin& plugin = rig.plugin();

        std::thread audio([&] {
            const MidiEvent events[] = { midi(0, 0x90, 36, 127), midi(5, 0x93, 39, 100),
                                         midi(20, 0x80, 36, 0), midi(40, 0xB0, 120, 0),
                                         midi(50, 0x90, 51, 80) };
            uint32_t n = 0;
            while (publishing.load())
            {
                rig.set(kParamGate, (n & 1) != 0 ? 1.0f : 0.0f);
                rig.set(kParamLoop, (n % 5) != 0 ? 1.0f : 0.0f);
                if (n % 3 == 0)
                    rig.set(kParamPlay, 1.0f);
                rig.process(64, events, 5);
                if (rig.left(10) != 0.0f || rig.left(60) != 0.0f)
                    audibleBlocks.fetch_add(1);
                (void)rig.get(kParamPosition);
                ++n;
            }
            blocks = n;
        });

        std::thread host([&] {
            const char* const actions[] = { "2", "stop", "0", "cancel", "15" };
            int n = 0;
            while (publishing.load())
            {
                rig.state("action", actions[n % 5]);
                rig.set(kParamVariation, static_cast<float>(n % 4));
                rig.set(kParamPlay, 1.0f);
                rig.set(kParamBypass, n % 11 == 0 ? 1.0f : 0.0f);
                if (n % 50 == 0)
                    rig.state("generate", "1");  // no song: the worker's job fails
                (void)plugin.getInfo();
                (void)plugin.isPlaying();
                ++n;
                std::this_thread::yield();
            }
        });

        // The worker's part: publish under the mutex, then mark the settings clean.
        for (int i = 0; i < kPublications; ++i)
        {
            if (i % 16 == 15)
                PluginAccess::publish(plugin, nullptr);
            else
                PluginAccess::publish(plugin, SetLifetimeTracker::track(
                    makeSet({ 64 + static_cast<size_t>(i % 5) * 32, 48000, size_t{4} << (i % 3), 48 })));
            PluginAccess::dirtyFlag(plugin).store(false);
            if (i % 4 == 0)
                std::this_thread::yield();
        }
        publishing = false;
        audio.join();
        host.join();

        // Only the published set and at most one retired set are still alive.
        EXPECT_LE(SetLifetimeTracker::aliveCount(), 2);
        EXPECT_LE(PluginAccess::retired(plugin).size(), 1u);
    }

    EXPECT_GT(blocks, 0);
    EXPECT_GT(audibleBlocks.load(), 0) << "the audio thread never played from a published set";
    const long tracked = SetLifetimeTracker::trackedCount() - trackedBefore;
    EXPECT_EQ(tracked, kPublications - kPublications / 16);
    EXPECT_EQ(SetLifetimeTracker::releasedCount() - releasedBefore, tracked);
    EXPECT_EQ(SetLifetimeTracker::aliveCount(), 0);
}

} // namespace
} // namespace realtime_test
