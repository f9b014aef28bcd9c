#include <gtest/gtest.h>

#include "edit_rules.h"

using namespace hzui;

namespace {

struct LimitCase {
    uint32_t index;
    float value;
    float expected;
};

TEST(EditRules, LimitsToTheRangeAndRoundsWholeParameters)
{
    const LimitCase cases[] = {
        {0, 700.0f, 600.0f},    // start above its range
        {9, 0.0f, 1.0f},        // fade below its range
        {4, 3.3f, 3.3f},        // pitch keeps fractions
        {5, 1.5f, 2.0f},        // slices: halves away from zero
        {5, 1.49f, 1.0f},
        {8, 12345.0f, 9999.0f}, // seed
        {14, 0.7f, 1.0f},       // a toggle computed from a mirror of 0.3
        {14, 0.5f, 1.0f},
        {14, 0.49f, 0.0f},
        {11, -1.0f, 0.0f},
        {13, -40.0f, -36.0f},
    };
    for (const LimitCase& c : cases)
        EXPECT_FLOAT_EQ(limitEdit(c.index, c.value), c.expected) << "parameter " << c.index << " value " << c.value;
}

TEST(EditRules, ExportAndDirtyRules)
{
    // Which parameters make the export stale when they change, and which mark
    // the settings as changed since the last generation.
    for (uint32_t index = 0; index <= 17; ++index) {
        EXPECT_EQ(editClearsExport(index, 0.0f, 1.0f), index <= 13) << index;
        EXPECT_FALSE(editClearsExport(index, 1.0f, 1.0f)) << index;
        EXPECT_EQ(editMarksDirty(index), index <= 12 && index != 7) << index;
    }
}

TEST(EditRules, DragFollowsTheDistanceFromThePress)
{
    // tempo from 100 BPM: 100 units up gives 150, 300 units hits 240, back at
    // the press point it is 100 again.
    EXPECT_FLOAT_EQ(dragValue(3, 400.0f, 100.0f, 300.0f), 150.0f);
    EXPECT_FLOAT_EQ(dragValue(3, 400.0f, 100.0f, 100.0f), 240.0f);
    EXPECT_FLOAT_EQ(dragValue(3, 400.0f, 100.0f, 400.0f), 100.0f);
    // Downward travel lowers; start moves 0.025 s per unit.
    EXPECT_FLOAT_EQ(dragValue(0, 300.0f, 10.0f, 340.0f), 9.0f);
    EXPECT_FLOAT_EQ(dragValue(13, 500.0f, -12.0f, 480.0f), -9.0f);
    EXPECT_FLOAT_EQ(dragSensitivity(4), 0.1f);
    EXPECT_FLOAT_EQ(dragSensitivity(9), 39.0f / 180.0f);
    EXPECT_FLOAT_EQ(dragSensitivity(10), 75.0f / 180.0f);
    EXPECT_FLOAT_EQ(dragSensitivity(12), 200.0f / 180.0f);
}

TEST(EditRules, CyclingButtonsWrap)
{
    EXPECT_EQ(cycledValue(0.0f, 3), 1);
    EXPECT_EQ(cycledValue(2.0f, 3), 0);
    EXPECT_EQ(cycledValue(1.0f, 3), 2);
    EXPECT_EQ(cycledValue(9999.0f, 10000), 0);
    EXPECT_EQ(cycledValue(41.0f, 10000), 42);
}

TEST(EditRules, SelectionFollowsThePointerInEitherDirection)
{
    // Duration 100 s over the 1000 units of the waveform.
    EXPECT_FLOAT_EQ(waveformTime(540.0f, 100.0f), 50.0f);
    EXPECT_FLOAT_EQ(waveformTime(1500.0f, 100.0f), 100.0f);  // past the right edge
    EXPECT_FLOAT_EQ(waveformTime(-20.0f, 100.0f), 0.0f);     // past the left edge

    const Selection right = selectionBetween(10.0f, 25.0f);
    EXPECT_FLOAT_EQ(right.start, 10.0f);
    EXPECT_FLOAT_EQ(right.end, 25.0f);
    const Selection left = selectionBetween(10.0f, 4.0f);  // anchor becomes the end
    EXPECT_FLOAT_EQ(left.start, 4.0f);
    EXPECT_FLOAT_EQ(left.end, 10.0f);
    const Selection beyond = selectionBetween(10.0f, 900.0f);
    EXPECT_FLOAT_EQ(beyond.end, 600.0f);
}

} // namespace
