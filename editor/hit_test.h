#pragma once

#include <cstdint>

namespace hzui {

// What a left press on the canvas lands on. The regions follow the drawn
// layout; the gaps between buttons belong to a neighbour so that no press
// inside a row falls between two buttons.
enum class HitTarget {
    None,
    LoadSong,
    Analyze,
    Mode,
    Slices,
    Create,
    Waveform,
    Reverse,
    StartField,
    EndField,
    Knob,        // index: row of kKnobSpecs
    OtherVariant,
    DragOut,
    Variation,   // index: 0..3, or -1 for the part of the row without a button
    Play,
    Rewind,
    Loop,
    Gate,
    ExportWav,
    ExportCuts,
    Mute,
    Pad,         // index: 0..15
};

struct Hit {
    HitTarget target = HitTarget::None;
    int index = -1;
};

// Hit-tests a press at canvas point (x, y). The waveform only takes presses
// while a song is loaded; otherwise they fall through to what lies below.
Hit hitTestPress(float x, float y, bool songLoaded);

// Row of kKnobSpecs whose knob circle holds (x, y) strictly inside, or -1.
int knobAt(float x, float y);

} // namespace hzui
