// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-over of result sets, step by step: the test thread plays both the
// worker (publishing under the mutex) and the audio thread (acquiring and
// releasing the set of a block), so every interleaving here is exact.
#include <gtest/gtest.h>

#include <memory>

#include "playback_rig.h"
#include "set_lifetime_tracker.h"
#include "synthetic_set.h"

namespace realtime_test {
namespace {

ensemble::GeneratedSet* trackedSet()
{
    return SetLifetimeTracker::track(makeSet({ 64, 48000, 4, 16 }));
}

class PublicationTest : public ::testing::Test {
protected:
    HalvornPlugin& plugin() { return rig.plugin(); }
    void publish(ensemble::GeneratedSet* set) { PluginAccess::publish(plugin(), set); }
    ensemble::GeneratedSet* acquire() { return PluginAccess::acquire(plugin()); }
    void release() { PluginAccess::release(plugin()); }
    const std::vector<ensemble::GeneratedSet*>& retired() { return PluginAccess::retired(plugin()); }

    PlaybackRig rig;
};

TEST_F(PublicationTest, SetHeldByABlockSurvivesItsReplacementUntilReleased)
{
    ensemble::GeneratedSet* const a = trackedSet();
    publish(a);
    ASSERT_EQ(acquire(), a);

    ensemble::GeneratedSet* const b = trackedSet();
    publish(b);
    EXPECT_EQ(PluginAccess::current(plugin()), b);
    EXPECT_TRUE(SetLifetimeTracker::isAlive(a));
    ASSERT_EQ(retired().size(), 1u);
    EXPECT_EQ(retired()[0], a);

    release();
    EXPECT_TRUE(SetLifetimeTracker::isAlive(a)) << "only a publication frees";
    ensemble::GeneratedSet* const c = trackedSet();
    publish(c);
    EXPECT_FALSE(SetLifetimeTracker::isAlive(a));
    EXPECT_FALSE(SetLifetimeTracker::isAlive(b));
    EXPECT_TRUE(SetLifetimeTracker::isAlive(c));
    EXPECT_TRUE(retired().empty());
}

TEST_F(PublicationTest, SetHeldAcrossTwoPublicationsIsTheOnlyOneKept)
{
    ensemble::GeneratedSet* const a = trackedSet();
    publish(a);
    acquire();
    ensemble::GeneratedSet* const b = trackedSet();
    publish(b);
    ensemble::GeneratedSet* const c = trackedSet();
    publish(c);

    ASSERT_EQ(retired().size(), 1u);
    EXPECT_EQ(retired()[0], a);
    EXPECT_TRUE(SetLifetimeTracker::isAlive(a));
    EXPECT_FALSE(SetLifetimeTracker::isAlive(b));
    release();
}

TEST_F(PublicationTest, PublishingNothingWithdrawsTheSetAndStillSweepsTheList)
{
    ensemble::GeneratedSet* const a = trackedSet();
    publish(a);
    acquire();
    publish(nullptr);  // as after a load: a is withdrawn but still held
    EXPECT_EQ(PluginAccess::current(plugin()), nullptr);
    EXPECT_TRUE(SetLifetimeTracker::isAlive(a));

    release();
    publish(nullptr);  // nothing to retire; the list is examined anyway
    EXPECT_FALSE(SetLifetimeTracker::isAlive(a));
    EXPECT_TRUE(retired().empty());
}

TEST_F(PublicationTest, BlockTakesTheLatestSetAndReleasesItAtItsEnd)
{
    ensemble::GeneratedSet* const a = trackedSet();
    publish(a);
    rig.process(64);
    EXPECT_EQ(PluginAccess::held(plugin()), nullptr);

    // Between blocks nothing is held, so a publication frees at once.
    publish(trackedSet());
    EXPECT_FALSE(SetLifetimeTracker::isAlive(a));
    EXPECT_TRUE(retired().empty());
}

TEST(PublicationLifetimeTest, DestroyingTheObjectFreesEverySetExactlyOnce)
{
    const long releasedBefore = SetLifetimeTracker::releasedCount();
    ensemble::GeneratedSet* a = nullptr;
    ensemble::GeneratedSet* b = nullptr;
    {
        PlaybackRig rig;
        a = trackedSet();
        PluginAccess::publish(rig.plugin(), a);
        PluginAccess::acquire(rig.plugin());
        b = trackedSet();
        PluginAccess::publish(rig.plugin(), b);  // a stays retired
        PluginAccess::release(rig.plugin());
        ASSERT_EQ(PluginAccess::retired(rig.plugin()).size(), 1u);
    }
    EXPECT_FALSE(SetLifetimeTracker::isAlive(a));
    EXPECT_FALSE(SetLifetimeTracker::isAlive(b));
    EXPECT_EQ(SetLifetimeTracker::releasedCount() - releasedBefore, 2);
}

} // namespace
} // namespace realtime_test
