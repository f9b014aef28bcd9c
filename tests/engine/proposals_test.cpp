// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/proposals.h"
#include "tests/engine/synth_audio.h"

using ensemble::Audio;
using ensemble::GeneratedSet;
using ensemble::ParamSnapshot;
using Order = std::vector<uint32_t>;

namespace {

struct OrderCase {
    int32_t mode;
    uint32_t n, seed;
    Order orders[3];
};

// Each row gives, for proposals 1 to 3, the pad index placed in each of n slots: in the slot tests
// order 1 2 2 0 yields pad levels 0.2, 0.3, 0.3, 0.1. The two 4-slot CORTES rows with seeds 1 and
// 0 share proposal 1 and differ only in proposals 2 and 3.
const OrderCase kOrderCases[] = {
    {ensemble::kModeLoop, 8, 1, {{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 1, 3, 4, 5, 5, 7}, {0, 1, 2, 2, 4, 5, 6, 6}}},
    {ensemble::kModeCortes, 8, 1, {{0, 2, 1, 3, 4, 6, 5, 7}, {2, 7, 6, 1, 3, 4, 5, 0}, {0, 4, 5, 2, 1, 7, 3, 6}}},
    {ensemble::kModeContratiempo, 8, 1, {{1, 2, 2, 4, 5, 6, 6, 0}, {2, 3, 3, 5, 6, 7, 7, 1}, {3, 4, 4, 6, 7, 0, 0, 2}}},
    {ensemble::kModeLoop, 4, 1, {{0, 1, 2, 3}, {0, 1, 1, 3}, {0, 1, 2, 2}}},
    {ensemble::kModeCortes, 4, 1, {{0, 2, 1, 3}, {2, 3, 0, 1}, {0, 3, 2, 1}}},
    {ensemble::kModeContratiempo, 4, 1, {{1, 2, 2, 0}, {2, 3, 3, 1}, {3, 0, 0, 2}}},
    {ensemble::kModeCortes, 4, 0, {{0, 2, 1, 3}, {2, 0, 1, 3}, {2, 1, 0, 3}}},
};

// A set of F frames at 1000 Hz (so `fade` in ms is the fade in frames) whose
// pad k is a constant (k + 1) / 10 of the given length.
GeneratedSet handMadeSet(size_t frames, const std::vector<size_t>& padFrames)
{
    // variants[0] sets F and the rate for the proposals. Its level 0.9 matches no pad level used
    // here (0.1 to 0.4), so it cannot be mistaken for a pad value.
    GeneratedSet set;
    set.variants[0] = hztest::makeAudio(1000, frames, 0.9f);
    for (size_t k = 0; k < padFrames.size(); ++k)
        set.pads.push_back(hztest::makeAudio(1000, padFrames[k], static_cast<float>(k + 1) / 10.0f));
    return set;
}

// Half-open range [from, to) of frames that all hold `value`.
struct Segment { size_t from, to; float value; };

// Every frame of the proposal: inside a segment its value, elsewhere silence.
void expectSegments(const Audio& v, const std::vector<Segment>& segments, const char* what)
{
    for (size_t i = 0; i < v.frames(); ++i) {
        // When segments overlap, the later one in the list wins. Frames covered by no segment must
        // be exactly 0.
        float expected = 0.0f;
        for (const Segment& s : segments)
            if (i >= s.from && i < s.to)
                expected = s.value;
        // Samples are interleaved stereo, so frame i is samples[2i] and samples[2i+1]. Both
        // channels are compared exactly, and the ASSERT stops at the first wrong frame.
        ASSERT_EQ(v.samples[2 * i], expected) << what << " frame " << i;
        ASSERT_EQ(v.samples[2 * i + 1], expected) << what << " frame " << i;
    }
}

ParamSnapshot params(int32_t mode, float length, float fade)
{
    ParamSnapshot p;
    // The mode travels as a float inside the snapshot.
    p.mode = static_cast<float>(mode);
    p.length = length;
    p.fade = fade;
    return p;
}

} // namespace

TEST(ProposalOrder, TablesForEveryMode)
{
    // Proposal i is checked against orders[i - 1].
    for (const OrderCase& c : kOrderCases)
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(ensemble::proposalOrder(c.mode, i, c.n, c.seed), c.orders[i - 1])
                << "mode " << c.mode << " n " << c.n << " seed " << c.seed << " proposal " << i;
}

// Only the shuffled "CORTES" proposals depend on the seed.
TEST(ProposalOrder, OnlyTheShufflesDependOnTheSeed)
{
    int shufflesDiffering = 0;
    for (uint32_t seed = 0; seed < 40; ++seed) {
        for (uint32_t n : {4u, 8u, 16u}) {
            for (int32_t mode : {0, 1, 2}) {
                for (int i = 1; i <= 3; ++i) {
                    const Order a = ensemble::proposalOrder(mode, i, n, seed);
                    // Seed 1 is the reference, so seed 1 itself compares equal and never adds to
                    // the count.
                    const Order b = ensemble::proposalOrder(mode, i, n, 1);
                    if (mode == ensemble::kModeCortes && i > 1) {
                        shufflesDiffering += a != b;
                        Order sorted = a; // still a permutation
                        std::sort(sorted.begin(), sorted.end());
                        for (uint32_t k = 0; k < n; ++k)
                            ASSERT_EQ(sorted[k], k);
                    } else {
                        ASSERT_EQ(a, b) << "mode " << mode << " proposal " << i << " seed " << seed;
                    }
                }
            }
        }
    }
    // 40 seeds × 3 sizes × 2 shuffled proposals give 240 comparisons. More than 100 must change
    // with the seed.
    EXPECT_GT(shufflesDiffering, 100);
}

// Slots of F / n frames each take the start of one pad: a short pad leaves
// the end of its slot silent, a long one is cut at the slot's end.
TEST(AddProposals, PlacesPadBeginningsInEqualSlots)
{
    struct Case { int32_t mode; float length; int proposal; std::vector<Segment> segments; };
    // F = 400 and four pads give 100-frame slots. Pad 1 has 60 frames and falls silent at 160,
    // while pad 2 has 150 frames and is cut at 300. In these rows U is the smaller of pad and slot
    // length: pad 1 gives U = 60, so 15 frames at length 25 and an offset of 15 in CONTRATIEMPO;
    // pad 2 gives U = 100, so 25 frames.
    const Case cases[] = {
        {ensemble::kModeLoop, 100.0f, 1, {{0, 100, 0.1f}, {100, 160, 0.2f}, {200, 300, 0.3f}, {300, 400, 0.4f}}},
        {ensemble::kModeLoop, 100.0f, 2, {{0, 100, 0.1f}, {100, 160, 0.2f}, {200, 260, 0.2f}, {300, 400, 0.4f}}},
        // length 25: trunc(U * 0.25) frames per piece
        {ensemble::kModeLoop, 25.0f, 1, {{0, 25, 0.1f}, {100, 115, 0.2f}, {200, 225, 0.3f}, {300, 325, 0.4f}}},
        // order 1 2 2 0; each piece starts floor(U / 4) frames into its slot
        {ensemble::kModeContratiempo, 100.0f, 1, {{15, 60, 0.2f}, {125, 200, 0.3f}, {225, 300, 0.3f}, {325, 400, 0.1f}}},
    };
    for (const Case& c : cases) {
        // A fresh set is built for each case, because addProposals fills the set in place.
        GeneratedSet set = handMadeSet(400, {100, 60, 150, 100});
        ensemble::addProposals(set, params(c.mode, c.length, 0.0f), nullptr, {});
        EXPECT_EQ(set.variants[static_cast<size_t>(c.proposal)].sampleRate, 1000u);
        expectSegments(set.variants[static_cast<size_t>(c.proposal)], c.segments, "slots");
    }
}

TEST(AddProposals, PiecesFadeOverTheirOwnLength)
{
    GeneratedSet set = handMadeSet(400, {100, 3, 1, 100});
    // The fade of 2 ms is 2 frames at 1000 Hz.
    ensemble::addProposals(set, params(ensemble::kModeLoop, 100.0f, 2.0f), nullptr, {});
    const Audio& v = set.variants[1];
    // Gain rises by l / 2 over the first two frames of pad 0 (level 0.1), giving 0, 0.05, then
    // full. The end mirrors this from frame 99 backwards.
    const float expected[] = {0.0f, 0.05f, 0.1f, 0.1f};
    for (size_t l = 0; l < 4; ++l) {
        EXPECT_EQ(v.samples[2 * l], expected[l]) << l;
        EXPECT_EQ(v.samples[2 * (99 - l)], expected[l]) << l;
    }
    // 3 frames: fl = 1, so 0, full, 0; 1 frame: fl = 0, full gain.
    EXPECT_EQ(v.samples[2 * 100], 0.0f);
    EXPECT_EQ(v.samples[2 * 101], 0.2f);
    EXPECT_EQ(v.samples[2 * 102], 0.0f);
    EXPECT_EQ(v.samples[2 * 200], 0.3f);
}

// The piece length U * length * 0.01 is a single-precision product: for some
// long slots it falls just below U and the slot's last frame stays silent.
TEST(AddProposals, LongSlotsFollowSinglePrecisionLength)
{
    size_t U = 600000;
    // The loop finds the first U from 600000 up whose float product U × 100 × 0.01 truncates below
    // U. For that U, one frame of each piece is lost.
    while (static_cast<uint64_t>(static_cast<float>(U) * 100.0f * 0.01f) >= U)
        ++U;
    // With four pads of U frames, each slot is exactly U frames, so frame U - 1 is the last frame
    // of slot 0.
    GeneratedSet set = handMadeSet(4 * U, {U, U, U, U});
    ensemble::addProposals(set, params(ensemble::kModeLoop, 100.0f, 0.0f), nullptr, {});
    EXPECT_EQ(set.variants[1].samples[2 * (U - 2)], 0.1f);
    EXPECT_EQ(set.variants[1].samples[2 * (U - 1)], 0.0f);
}

TEST(AddProposals, ProgressAndCancelBetweenProposals)
{
    struct Case { float cancelAt; std::vector<float> reported; };
    // Progress is 50, 75 and 100 after proposals 1, 2 and 3. A cancelAt of 0 never matches, so
    // that run completes. A cancelAt of 50 stops the run before proposal 2 reports.
    for (const Case& c : {Case{0.0f, {50, 75, 100}}, Case{50.0f, {50}}, Case{75.0f, {50, 75}}}) {
        GeneratedSet set = handMadeSet(400, {100, 100, 100, 100});
        std::atomic<bool> cancel{false};
        std::vector<float> reported;
        auto report = [&](float percent) {
            reported.push_back(percent);
            if (percent == c.cancelAt)
                cancel = true; // raised while this proposal finishes: seen by the next poll
        };
        if (c.cancelAt == 0.0f) {
            ensemble::addProposals(set, params(0, 100.0f, 5.0f), &cancel, report);
            // orders[3] holds the order of proposal 3, one entry per slot.
            EXPECT_EQ(set.orders[3].size(), 4u);
        } else {
            try {
                ensemble::addProposals(set, params(0, 100.0f, 5.0f), &cancel, report);
                ADD_FAILURE() << "not cancelled";
            } catch (const std::runtime_error& e) {
                // The cancel error is told apart by its exact message text.
                EXPECT_STREQ(e.what(), "Operacion cancelada.");
            }
        }
        EXPECT_EQ(reported, c.reported);
    }
}

TEST(CheckAndLimitLevel, LowersACommonPeakAboveLimitOnly)
{
    struct Case { float peak; float scale; };
    // The rows show the limit is 0.98. A peak of 1.96 halves every sample, since 1.96 × 0.5 =
    // 0.98, while a peak of exactly 0.98 or below leaves levels untouched.
    for (const Case& c : {Case{1.96f, 0.5f}, Case{0.98f, 1.0f}, Case{0.5f, 1.0f}}) {
        GeneratedSet set = handMadeSet(400, {100, 100, 100, 100});
        for (Audio& v : set.variants)
            v = hztest::makeAudio(1000, 400, 0.25f);
        // The sample at index 7 is the right channel of frame 3. The loudest sample is placed only
        // in a pad, so the scale must come from pads as well as variants.
        set.pads[2].samples[7] = -c.peak; // the peak may sit in a pad alone
        ensemble::checkAndLimitLevel(set);
        for (const Audio& v : set.variants)
            for (float x : v.samples)
                ASSERT_EQ(x, 0.25f * c.scale) << c.peak;
        EXPECT_EQ(set.pads[2].samples[7], -c.peak * c.scale);
        // Pad 3, at level 0.4, gets the same factor as the loudest pad, so every buffer shares one
        // scale.
        EXPECT_EQ(set.pads[3].samples[0], 0.4f * c.scale);
    }
}

TEST(CheckAndLimitLevel, NonFiniteVariantFails)
{
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // The bad sample is tried in both the first and the last variant.
        for (size_t v : {size_t{0}, size_t{3}}) {
            GeneratedSet set = handMadeSet(400, {100, 100, 100, 100});
            for (Audio& variant : set.variants)
                variant = hztest::makeAudio(1000, 400, 0.25f);
            set.variants[v].samples[123] = bad;
            // The inner catch checks the message and then rethrows, so EXPECT_THROW still sees a
            // runtime_error.
            EXPECT_THROW(
                {
                    try {
                        ensemble::checkAndLimitLevel(set);
                    } catch (const std::runtime_error& e) {
                        EXPECT_STREQ(e.what(), "Resultado de audio invalido.");
                        throw;
                    }
                },
                std::runtime_error);
        }
    }
}
