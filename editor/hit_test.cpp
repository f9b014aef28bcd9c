/*
 * Maps a canvas press to what it lands on by testing the layout's regions in a fixed order and
 * returning the first match. The order is top row, waveform (only while a song is loaded), time
 * row, knobs, the other-variant and drag-out buttons, variation row, transport row, then pads.
 * Where regions overlap, the earlier test wins.
 */
#include "hit_test.h"

#include "ui_layout.h"

namespace hzui {

namespace {

bool inBand(float py, float top)
{
    return py >= top && py <= top + kButtonHeight;
}

bool inColumns(float px)
{
    return px >= kContentLeft && px <= kContentRight;
}

constexpr HitTarget kTopRowTargets[kTopRowCount] = {
    HitTarget::LoadSong, HitTarget::Analyze, HitTarget::Mode, HitTarget::Slices, HitTarget::Create,
};

constexpr HitTarget kTransportTargets[kTransportCount] = {
    HitTarget::Play, HitTarget::Rewind, HitTarget::Loop, HitTarget::Gate,
    HitTarget::ExportWav, HitTarget::ExportCuts, HitTarget::Mute,
};

Hit timeRowHit(float px)
{
    const RowButton& reverse = kTimeRow[kReverseButton];
    const RowButton& start = kTimeRow[kStartField];
    const RowButton& end = kTimeRow[kEndField];

    // The reverse button reaches to the window's right edge.
    if (px >= reverse.x)
        return {HitTarget::Reverse, -1};
    // Any point at or past the start field's right edge, up to the end field's right edge, belongs
    // to the end field, so the gap between the two fields goes to the end field.
    if (px >= start.x && px <= end.x + end.width)
        return {px >= start.x + start.width ? HitTarget::EndField : HitTarget::StartField, -1};
    return {};
}

Hit variationHit(float px)
{
    // The whole row takes the press, also where no button stands.
    if (px < kVariationLeft)
        return {HitTarget::Variation, -1};
    const float column = (px - kVariationLeft) / kVariationPitch;
    // Written as a negated comparison so that a NaN column also yields the buttonless index -1;
    // for example, a column of 2.7 gives button 2.
    if (!(column < static_cast<float>(kVariationCount)))
        return {HitTarget::Variation, -1};
    return {HitTarget::Variation, static_cast<int>(column)};
}

Hit padHit(float px, float py)
{
    const int column = static_cast<int>((px - kPadLeft) / kPadPitchX);
    // Presses at or below the second row's top go to row 1, so the index is column plus
    // kPadColumns for that row.
    const int row = py >= kPadTop + kPadPitchY ? 1 : 0;
    return {HitTarget::Pad, column + kPadColumns * row};
}

} // namespace

int knobAt(float x, float y)
{
    for (int i = 0; i < kKnobCount; ++i) {
        const float dx = x - kKnobSpecs[i].cx;
        const float dy = y - kKnobSpecs[i].cy;
        // Strictly inside: a point exactly on the radius misses. If circles overlap, the lowest
        // table row wins.
        if (dx * dx + dy * dy < kKnobHitRadius * kKnobHitRadius)
            return i;
    }
    return -1;
}

Hit hitTestPress(float x, float y, bool songLoaded)
{
    if (inColumns(x) && inBand(y, kTopRowY))
        return {kTopRowTargets[rowButtonAt(kTopRow, x)], -1};

    if (songLoaded && kWaveformPanel.contains(x, y))
        return {HitTarget::Waveform, -1};

    if (inBand(y, kTimeRowY)) {
        const Hit hit = timeRowHit(x);
        if (hit.target != HitTarget::None)
            return hit;
    }

    const int knob = knobAt(x, y);
    if (knob >= 0)
        return {HitTarget::Knob, knob};

    if (kOtherVariantButton.contains(x, y))
        return {HitTarget::OtherVariant, -1};
    if (kDragOutButton.contains(x, y))
        return {HitTarget::DragOut, -1};

    if (inBand(y, kVariationRowY))
        return variationHit(x);

    if (inColumns(x) && inBand(y, kTransportRowY))
        return {kTransportTargets[rowButtonAt(kTransportRow, x)], -1};

    if (inColumns(x) && y >= kPadTop && y <= kPadBandBottom)
        return padHit(x, y);

    return {};
}

} // namespace hzui
