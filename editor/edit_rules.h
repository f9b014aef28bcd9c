#pragma once

#include <cstdint>

// The rules by which a user's edit of one parameter is shaped before it goes
// to the plug-in: limits, whole numbers, drag speed, and which edits make the
// last export or the last generation stale. Free of DPF so they can be tested.
namespace hzui {

// The value limited to the parameter's range, then rounded (halves away from
// zero) when the parameter only takes whole values.
float limitEdit(uint32_t index, float value);

// An edit from `before` to `after` makes the exported file stale when it
// changes one of the sound-shaping parameters 0 to 13.
bool editClearsExport(uint32_t index, float before, float after);

// Edits of the generation parameters (0 to 12 but the variation) mark the
// editor's settings as changed since the last generation, even when the value
// stays the same.
bool editMarksDirty(uint32_t index);

// Value change per canvas unit of vertical pointer travel while dragging.
float dragSensitivity(uint32_t index);

// Value of a dragged parameter when the pointer is at canvas y `y`, for a drag
// that began at `startY` with the value `startValue`; upward travel raises it.
float dragValue(uint32_t index, float startY, float startValue, float y);

// The next value of a cycling button (mode, cut count, seed): one more than
// the current value truncated, wrapped at `modulo`.
int cycledValue(float current, int modulo);

// Time in seconds under canvas x `x` on the waveform, held to the song.
float waveformTime(float x, float duration);

// The selection between the press's time and the pointer's, in either order,
// held to the range of the start and end parameters.
struct Selection {
    float start;
    float end;
};
Selection selectionBetween(float anchor, float time);

} // namespace hzui
