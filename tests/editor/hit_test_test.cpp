#include <gtest/gtest.h>

#include "hit_test.h"

using hzui::Hit;
using hzui::HitTarget;
using hzui::hitTestPress;
using hzui::knobAt;

namespace {

struct PressCase {
    float x;
    float y;
    bool songLoaded;
    HitTarget target;
    int index;
};

// Each row probes one edge: the inclusive band limits, the split points
// between neighbouring buttons and the gaps that belong to a neighbour.
const PressCase kPressCases[] = {
    // Top row: band 40..1040 x 104..136, split at 220, 400, 580, 760.
    {40.0f, 104.0f, false, HitTarget::LoadSong, -1},
    {219.9f, 120.0f, false, HitTarget::LoadSong, -1},
    {220.0f, 120.0f, false, HitTarget::Analyze, -1},
    {225.0f, 120.0f, false, HitTarget::Analyze, -1},  // gap belongs to the right
    {400.0f, 120.0f, false, HitTarget::Mode, -1},
    {580.0f, 120.0f, false, HitTarget::Slices, -1},
    {760.0f, 120.0f, false, HitTarget::Create, -1},
    {1040.0f, 136.0f, false, HitTarget::Create, -1},
    {39.9f, 120.0f, false, HitTarget::None, -1},
    {1040.1f, 120.0f, false, HitTarget::None, -1},
    {500.0f, 103.9f, false, HitTarget::None, -1},
    // Waveform only with a song; without one the press falls through.
    {40.0f, 170.0f, true, HitTarget::Waveform, -1},
    {1040.0f, 275.0f, true, HitTarget::Waveform, -1},
    {540.0f, 222.0f, false, HitTarget::None, -1},
    {540.0f, 275.1f, true, HitTarget::None, -1},
    // Time row: start 40..<260, end 260..490, reverse from 800 with no right limit.
    {40.0f, 292.0f, false, HitTarget::StartField, -1},
    {259.9f, 300.0f, false, HitTarget::StartField, -1},
    {260.0f, 300.0f, false, HitTarget::EndField, -1},
    {490.0f, 324.0f, false, HitTarget::EndField, -1},
    {490.1f, 300.0f, false, HitTarget::None, -1},
    {799.9f, 300.0f, false, HitTarget::None, -1},
    {800.0f, 300.0f, false, HitTarget::Reverse, -1},
    {1079.0f, 300.0f, false, HitTarget::Reverse, -1},
    // Knobs: strictly inside a radius of 50.
    {150.0f, 390.0f, false, HitTarget::Knob, 0},
    {930.0f, 510.0f, false, HitTarget::Knob, 6},
    {410.0f, 559.9f, false, HitTarget::Knob, 5},
    {410.0f, 560.0f, false, HitTarget::None, -1},
    // Middle buttons.
    {560.0f, 472.0f, false, HitTarget::OtherVariant, -1},
    {780.0f, 504.0f, false, HitTarget::OtherVariant, -1},
    {670.0f, 509.0f, false, HitTarget::None, -1},
    {560.0f, 514.0f, false, HitTarget::DragOut, -1},
    {780.0f, 546.0f, false, HitTarget::DragOut, -1},
    {781.0f, 530.0f, false, HitTarget::None, -1},
    // Variation row: pitch 253 from 40, gaps belong to the left; the whole
    // row is taken even where no button stands.
    {39.9f, 590.0f, false, HitTarget::Variation, -1},
    {40.0f, 580.0f, false, HitTarget::Variation, 0},
    {290.0f, 612.0f, false, HitTarget::Variation, 0},
    {293.0f, 590.0f, false, HitTarget::Variation, 1},
    {1051.9f, 590.0f, false, HitTarget::Variation, 3},
    {1052.0f, 590.0f, false, HitTarget::Variation, -1},
    // Transport row: splits at 165, 265, 405, 545, 750, 945.
    {40.0f, 625.0f, false, HitTarget::Play, -1},
    {164.9f, 640.0f, false, HitTarget::Play, -1},
    {165.0f, 640.0f, false, HitTarget::Rewind, -1},
    {265.0f, 640.0f, false, HitTarget::Loop, -1},
    {405.0f, 640.0f, false, HitTarget::Gate, -1},
    {545.0f, 640.0f, false, HitTarget::ExportWav, -1},
    {750.0f, 640.0f, false, HitTarget::ExportCuts, -1},
    {945.0f, 657.0f, false, HitTarget::Mute, -1},
    {1040.0f, 640.0f, false, HitTarget::Mute, -1},
    // Pads: 8 columns of pitch 126, second row from y 723.
    {40.0f, 680.0f, false, HitTarget::Pad, 0},
    {165.9f, 700.0f, false, HitTarget::Pad, 0},
    {166.0f, 700.0f, false, HitTarget::Pad, 1},
    {300.0f, 722.9f, false, HitTarget::Pad, 2},   // gap between rows: upper row
    {300.0f, 723.0f, false, HitTarget::Pad, 10},
    {1040.0f, 755.0f, false, HitTarget::Pad, 15},
    {500.0f, 755.1f, false, HitTarget::None, -1},
    // Outside every region.
    {20.0f, 20.0f, false, HitTarget::None, -1},
    {-5.0f, -5.0f, false, HitTarget::None, -1},
    {1e9f, 1e9f, false, HitTarget::None, -1},
};

TEST(HitTest, PressLandsOnTheRegionOfItsRowAndSplit)
{
    for (const PressCase& c : kPressCases) {
        const Hit hit = hitTestPress(c.x, c.y, c.songLoaded);
        EXPECT_EQ(static_cast<int>(hit.target), static_cast<int>(c.target))
            << "press at (" << c.x << ", " << c.y << ")";
        EXPECT_EQ(hit.index, c.index) << "press at (" << c.x << ", " << c.y << ")";
    }
}

TEST(HitTest, KnobCircleExcludesItsEdge)
{
    // (410, 390) is the tempo knob; 30-40-50 triangle puts the point exactly on
    // the circle.
    EXPECT_EQ(knobAt(440.0f, 430.0f), -1);
    EXPECT_EQ(knobAt(410.0f, 439.9f), 1);
    EXPECT_EQ(knobAt(670.0f, 510.0f), -1);  // the place without a knob
    EXPECT_EQ(knobAt(930.0f, 510.0f), 6);
}

} // namespace
