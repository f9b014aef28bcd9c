// SPDX-License-Identifier: GPL-3.0-or-later
// Parameters and programs of the plug-in object.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugin_probe.h"

using namespace DISTRHO;
using hztest::makeProbe;
using hztest::Probe;

namespace {

// The bit that the play parameter has in hostUpdateMask.
constexpr uint64_t kPlayBit = uint64_t{1} << kParamPlay;

TEST(Parameters, FreshObjectHoldsTheDefaults)
{
    // One default per parameter index; a fresh object also starts idle and dirty, since it has
    // generated nothing yet.
    const float defaults[kParamCount] = {0, 8, 100, 100, 0, 1, 0, 0, 1, 5, 100, 0, 0, -12, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    auto p = makeProbe();
    for (uint32_t i = 0; i < kParamCount; ++i)
        EXPECT_EQ(p->param(i), defaults[i]) << "parameter " << i;
    EXPECT_EQ(p->statusCode(), kStatusIdle);
    EXPECT_EQ(p->param(kParamProgress), 0.0f);
    EXPECT_EQ(p->param(kParamDirty), 1.0f);
    EXPECT_EQ(p->param(23), 0.0f);
}

TEST(Parameters, DescribedToDpfWithTheirHints)
{
    // These are DPF hint flags: 1 is automatable, 5 adds integer, 7 adds boolean as well, and 16
    // marks an output that the plug-in writes.
    const uint32_t hints[kParamCount] = {1, 1, 1, 1, 1, 5, 5, 5, 5, 1, 1, 5, 1, 1, 7, 7, 7, 7, 16, 16, 16, 16, 16};
    auto p = makeProbe();
    for (uint32_t i = 0; i < kParamCount; ++i)
    {
        Parameter param;
        p->initParameter(i, param);
        EXPECT_EQ(param.hints, hints[i]) << "parameter " << i;
        // Every other field comes from the kParamSpecs entry with the same index.
        EXPECT_STREQ(param.symbol.buffer(), kParamSpecs[i].symbol);
        EXPECT_STREQ(param.name.buffer(), kParamSpecs[i].name);
        EXPECT_STREQ(param.unit.buffer(), kParamSpecs[i].unit);
        EXPECT_EQ(param.ranges.min, kParamSpecs[i].minimum);
        EXPECT_EQ(param.ranges.max, kParamSpecs[i].maximum);
        EXPECT_EQ(param.ranges.def, kParamSpecs[i].defaultValue);
        EXPECT_TRUE(param.shortName.isEmpty());
    }
    Parameter play;
    p->initParameter(kParamPlay, play);
    EXPECT_STREQ(play.name.buffer(), "Escuchar");
    EXPECT_STREQ(play.symbol.buffer(), "play");
}

struct StoreCase {
    uint32_t index;
    float value;
    float stored;
};

TEST(Parameters, ValuesAreClampedAndIntegersRounded)
{
    // Values outside a range are clamped (700 to 600, 0 to 1). Integer and boolean parameters
    // round halves upward (1.5 to 2, 2.5 to 3, 0.5 to 1), and continuous ones such as pitch and
    // source BPM keep their fractions.
    const StoreCase cases[] = {
        {kParamStart, 700.0f, 600.0f},   {kParamFade, 0.0f, 1.0f},        {kParamSlices, 1.5f, 2.0f},
        {kParamSlices, 1.49f, 1.0f},     {kParamSeed, 12345.0f, 9999.0f}, {kParamSeed, 2.5f, 3.0f},
        {kParamPitch, -0.5f, -0.5f},     {kParamTone, -150.0f, -100.0f},  {kParamPlay, 0.5f, 1.0f},
        {kParamVariation, -2.5f, 0.0f},  {kParamOutput, 3.0f, 0.0f},      {kParamSourceBpm, 127.96f, 127.96f},
    };
    for (const StoreCase& c : cases)
    {
        auto p = makeProbe();
        p->setParameterValue(c.index, c.value);
        EXPECT_EQ(p->param(c.index), c.stored) << "parameter " << c.index << " set to " << c.value;
    }
}

TEST(Parameters, RejectedWritesChangeNothing)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Infinities, NaN, writes to output parameters and a write to index 40 are all dropped: the
    // value stays at its default and no work is invalidated.
    const StoreCase cases[] = {
        {kParamStart, inf, 0.0f}, {kParamStart, -inf, 0.0f}, {kParamEnd, std::nanf(""), 8.0f},
        {kParamPosition, 50.0f, 0.0f}, {kParamStatus, 3.0f, 0.0f}, {kParamProgress, 50.0f, 0.0f},
        {kParamDuration, 10.0f, 0.0f}, {kParamDirty, 0.0f, 1.0f}, {40, 1.0f, 0.0f},
    };
    for (const StoreCase& c : cases)
    {
        auto p = makeProbe();
        p->setParameterValue(c.index, c.value);
        EXPECT_EQ(p->param(c.index), c.stored) << "parameter " << c.index;
        EXPECT_EQ(p->requestGeneration.load(), 0);
        EXPECT_FALSE(p->cancelRequested.load());
    }
}

// A generation parameter changed while busy cancels the job, bumps the request counter and marks
// the work dirty. It also stops playback, reports that stop through the mask, and turns busy into
// cancelled, which is status 9.
TEST(Parameters, GenerationParameterInvalidatesWork)
{
    auto p = makeProbe();
    p->setParameterValue(kParamPlay, 1.0f);
    p->dirty = false;
    p->hostUpdateMask = 0;
    p->status = kStatusBusy;

    p->setParameterValue(kParamSourceBpm, 120.0f);

    EXPECT_EQ(p->param(kParamSourceBpm), 120.0f);
    EXPECT_TRUE(p->cancelRequested.load());
    EXPECT_EQ(p->requestGeneration.load(), 1);
    EXPECT_TRUE(p->dirty.load());
    EXPECT_EQ(p->param(kParamPlay), 0.0f);
    EXPECT_EQ(p->hostUpdateMask.load(), kPlayBit);
    EXPECT_EQ(p->statusCode(), kStatusCancelled);
    EXPECT_EQ(p->param(kParamStatus), 9.0f);
}

// Only a busy status becomes cancelled; a finished one stays as it was, although the work is still
// marked dirty.
TEST(Parameters, FinishedStatusSurvivesInvalidation)
{
    auto p = makeProbe();
    p->status = kStatusGenerated;
    p->dirty = false;
    p->setParameterValue(kParamTone, 10.0f);
    EXPECT_EQ(p->statusCode(), kStatusGenerated);
    EXPECT_TRUE(p->dirty.load());
    EXPECT_EQ(p->requestGeneration.load(), 1);
    // play was already 0: nothing to tell the host
    EXPECT_EQ(p->hostUpdateMask.load(), 0u);
}

TEST(Parameters, SameValueDoesNothing)
{
    auto p = makeProbe();
    p->setParameterValue(kParamPlay, 1.0f);
    p->dirty = false;
    p->hostUpdateMask = 0;
    p->setParameterValue(kParamEnd, 8.0f);
    // 1.2 is rounded before the comparison, so it matches the stored 1 and counts as no change.
    p->setParameterValue(kParamSlices, 1.2f); // rounds to the current 1
    EXPECT_FALSE(p->cancelRequested.load());
    EXPECT_EQ(p->requestGeneration.load(), 0);
    EXPECT_FALSE(p->dirty.load());
    EXPECT_EQ(p->param(kParamPlay), 1.0f);
    EXPECT_EQ(p->hostUpdateMask.load(), 0u);
}

// A variation change stops playback but invalidates nothing, because the export takes the variant
// from sets that are already generated.
TEST(Parameters, VariationOnlyStopsPlayback)
{
    auto p = makeProbe();
    p->setParameterValue(kParamPlay, 1.0f);
    p->dirty = false;
    p->hostUpdateMask = 0;
    p->setParameterValue(kParamVariation, 2.0f);
    EXPECT_EQ(p->param(kParamVariation), 2.0f);
    EXPECT_EQ(p->param(kParamPlay), 0.0f);
    EXPECT_EQ(p->hostUpdateMask.load(), kPlayBit);
    EXPECT_FALSE(p->cancelRequested.load());
    EXPECT_EQ(p->requestGeneration.load(), 0);
    EXPECT_FALSE(p->dirty.load());
}

TEST(Parameters, PlaybackParametersOnlyStore)
{
    // Every index from output to bypass is only stored, even while busy, with no cancel, no
    // counter or dirty change and no mask bit.
    for (uint32_t index = kParamOutput; index <= kParamBypass; ++index)
    {
        auto p = makeProbe();
        p->dirty = false;
        p->status = kStatusBusy;
        const float value = index == kParamOutput ? -20.0f : (index == kParamLoop ? 0.0f : 1.0f);
        p->setParameterValue(index, value);
        EXPECT_EQ(p->param(index), value) << "parameter " << index;
        EXPECT_FALSE(p->cancelRequested.load());
        EXPECT_EQ(p->requestGeneration.load(), 0);
        EXPECT_FALSE(p->dirty.load());
        EXPECT_EQ(p->statusCode(), kStatusBusy);
        EXPECT_EQ(p->hostUpdateMask.load(), 0u);
    }
}

TEST(Parameters, NegativeZeroPlayIsNotReportedAsAStop)
{
    auto p = makeProbe();
    // -0.0f compares equal to 0, so play counts as already stopped and no stop is reported.
    p->parameterValues[kParamPlay] = -0.0f;
    p->setParameterValue(kParamVariation, 1.0f);
    EXPECT_EQ(p->hostUpdateMask.load(), 0u);
}

TEST(Programs, NamesAndLoading)
{
    auto p = makeProbe();
    const char* names[] = {"LOOP", "CORTES", "CONTRATIEMPO"};
    for (uint32_t i = 0; i < 3; ++i)
    {
        String name;
        p->initProgramName(i, name);
        EXPECT_STREQ(name.buffer(), names[i]);
    }

    p->dirty = false;
    // Loading program 2 sets the mode to 2 and invalidates work the same way a generation
    // parameter does.
    p->loadProgram(2);
    EXPECT_EQ(p->param(kParamMode), 2.0f);
    EXPECT_TRUE(p->dirty.load());
    EXPECT_TRUE(p->cancelRequested.load());
    EXPECT_EQ(p->requestGeneration.load(), 1);

    // Reloading the current program, or loading one that does not exist, leaves both the mode and
    // the counter as they were.
    p->loadProgram(2); // already set
    p->loadProgram(3); // no such program
    EXPECT_EQ(p->param(kParamMode), 2.0f);
    EXPECT_EQ(p->requestGeneration.load(), 1);
}

} // namespace
