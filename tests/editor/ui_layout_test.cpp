/*
 * Checks the editor's fixed geometry: button rows stay inside the content area without overlap,
 * grids fit, the pressable bands stack without overlapping, and knob hit circles stay apart from
 * each other and from two buttons. It also checks the guarded readers that turn raw parameter
 * floats into cut counts, indices, status matches and switch states.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "canvas_mapping.h"
#include "param_reading.h"
#include "param_table.h"
#include "ui_layout.h"

using namespace hzui;

namespace {

// Takes the row as an array reference so N is the row's real length and no button is missed.
template <int N>
void expectOrderedRow(const RowButton (&row)[N], const char* name)
{
    for (int i = 0; i < N; ++i) {
        EXPECT_GE(row[i].x, kContentLeft) << name << " button " << i;
        EXPECT_LE(row[i].x + row[i].width, kContentRight) << name << " button " << i;
        if (i > 0) {
            // The comparison is strict: a button whose right edge touches the next one's left edge
            // fails, so neighbours always keep a gap.
            EXPECT_LT(row[i - 1].x + row[i - 1].width, row[i].x) << name << " button " << i;
        }
    }
}

} // namespace

TEST(UiLayout, RowsStayInsideTheContentWithoutOverlap)
{
    expectOrderedRow(kTopRow, "top");
    expectOrderedRow(kTimeRow, "time");
    expectOrderedRow(kTransportRow, "transport");
    // The last button of each full-width row ends at the content's right edge,
    // which is where its hit band ends.
    EXPECT_EQ(kTopRow[kCreateButton].x + kTopRow[kCreateButton].width, kContentRight);
    EXPECT_EQ(kTransportRow[kMuteButton].x + kTransportRow[kMuteButton].width, kContentRight);
    EXPECT_EQ(kTimeRow[kReverseButton].x + kTimeRow[kReverseButton].width, kContentRight);

    // Grids: buttons narrower than their pitch, last one inside the content.
    EXPECT_LT(kVariationWidth, kVariationPitch);
    // The variation grid must end exactly at the right edge. The pad grid only has to stay within
    // it, and its last row must end exactly at the pad band's bottom.
    EXPECT_EQ(variationButtonX(kVariationCount - 1) + kVariationWidth, kContentRight);
    EXPECT_LT(kPadWidth, kPadPitchX);
    EXPECT_LT(kButtonHeight, kPadPitchY);
    EXPECT_LE(padX(kPadCount - 1) + kPadWidth, kContentRight);
    EXPECT_EQ(padY(kPadCount - 1) + kButtonHeight, kPadBandBottom);
    EXPECT_LT(kPadBandBottom, kSeparatorY);
}

TEST(UiLayout, BandsDoNotOverlap)
{
    // Vertical extents, top to bottom, of everything a press can hit.
    const float bands[][2] = {
        {kTopRowY, kTopRowY + kButtonHeight},
        {kWaveformPanel.y, kWaveformPanel.bottom()},
        {kTimeRowY, kTimeRowY + kButtonHeight},
        {kKnobSpecs[0].cy - kKnobHitRadius, kKnobSpecs[4].cy + kKnobHitRadius},
        {kVariationRowY, kVariationRowY + kButtonHeight},
        {kTransportRowY, kTransportRowY + kButtonHeight},
        {kPadTop, kPadBandBottom},
    };
    // Each band must end at or above the start of the next, so touching is allowed but overlap is
    // not.
    for (size_t i = 1; i < sizeof(bands) / sizeof(bands[0]); ++i)
        EXPECT_LE(bands[i - 1][1], bands[i][0]) << "band " << i;
    // The lowest band must also fit on the canvas.
    EXPECT_LE(kPadBandBottom, kCanvasHeight);
}

TEST(UiLayout, KnobHitCirclesNeverOverlapOrMeetTheMiddleButtons)
{
    for (int i = 0; i < kKnobCount; ++i) {
        EXPECT_LT(kKnobSpecs[i].parameter, kParameterCount);
        for (int j = i + 1; j < kKnobCount; ++j) {
            const float dx = kKnobSpecs[i].cx - kKnobSpecs[j].cx;
            const float dy = kKnobSpecs[i].cy - kKnobSpecs[j].cy;
            // Every pair of knob centres must be at least 120 units apart.
            EXPECT_GE(std::sqrt(dx * dx + dy * dy), 120.0f) << i << " and " << j;
        }
        // The drawn track lies inside the knob's own hit circle.
        EXPECT_LT(kKnobRadius + kKnobTrackWidth * 0.5f, kKnobHitRadius);
        for (const Rect& button : {kOtherVariantButton, kDragOutButton}) {
            // Clamping the knob centre into the rectangle gives the rectangle's nearest point. For
            // a centre at x 600 and a button spanning 640 to 700, nx = max(640, min(600, 700)) =
            // 640.
            const float nx = std::fmax(button.x, std::fmin(kKnobSpecs[i].cx, button.right()));
            const float ny = std::fmax(button.y, std::fmin(kKnobSpecs[i].cy, button.bottom()));
            const float dx = kKnobSpecs[i].cx - nx;
            const float dy = kKnobSpecs[i].cy - ny;
            // Squared distance is compared with the squared hit radius, so no square root is
            // needed. A centre inside the rectangle gives distance 0 and fails.
            EXPECT_GE(dx * dx + dy * dy, kKnobHitRadius * kKnobHitRadius) << "knob " << i;
        }
    }
}

TEST(ParamReading, IntegerReadingsAreGuarded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Slices {
        float value;
        unsigned cuts;
    };
    // Readings below 1 (including negatives and NaN) give 4 cuts, readings from 1 up to below 2
    // give 8, and 2 and above (including huge values and infinity) give 16.
    const Slices slices[] = {{0.0f, 4}, {1.0f, 8}, {1.99f, 8}, {2.0f, 16},
                             {-3.0f, 4}, {40.0f, 16}, {1e30f, 16}, {nan, 4}, {inf, 16}};
    for (const Slices& s : slices)
        EXPECT_EQ(cutCount(s.value), s.cuts) << s.value;

    // The value is truncated, not rounded (2.7 → 2, 1.9 → 1), and then clamped to the given range
    // (7 → 2, -0.5 → 0).
    EXPECT_EQ(clampedIndex(2.7f, 0, 2), 2);
    EXPECT_EQ(clampedIndex(1.9f, 0, 2), 1);
    EXPECT_EQ(clampedIndex(-0.5f, 0, 2), 0);
    EXPECT_EQ(clampedIndex(7.0f, 0, 2), 2);

    // Status codes compare by truncation toward zero.
    EXPECT_TRUE(truncatesTo(2.0f, 2));
    EXPECT_TRUE(truncatesTo(2.99f, 2));
    EXPECT_FALSE(truncatesTo(3.0f, 2));
    EXPECT_FALSE(truncatesTo(1.99f, 2));
    // -0.5 truncates toward zero to 0 and matches. NaN and infinity never match any code.
    EXPECT_TRUE(truncatesTo(-0.5f, 0));
    EXPECT_FALSE(truncatesTo(nan, 0));
    EXPECT_FALSE(truncatesTo(inf, 6));

    // A switch at exactly one half is off.
    EXPECT_FALSE(isOn(0.5f));
    EXPECT_TRUE(isOn(0.51f));
}
