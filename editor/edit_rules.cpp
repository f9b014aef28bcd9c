/*
 * Turns edits and pointer motion into parameter values using the ranges in kParamSpecs. dragValue
 * sets its speed with dragSensitivity and then passes the result through limitEdit. waveformTime
 * and selectionBetween map waveform x positions to a start and an end.
 */
#include "edit_rules.h"

#include <algorithm>
#include <cmath>

#include "param_reading.h"
#include "param_table.h"
#include "ui_layout.h"

namespace hzui {

float limitEdit(uint32_t index, float value)
{
    const ParamSpec& row = kParamSpecs[index];
    float v = std::min(value, row.maximum);
    v = std::max(v, row.minimum);
    return isIntegerParameter(index) ? std::round(v) : v;
}

bool editClearsExport(uint32_t index, float before, float after)
{
    return index <= kParamOutput && after != before;
}

bool editMarksDirty(uint32_t index)
{
    return index <= kParamTone && index != kParamVariation;
}

float dragSensitivity(uint32_t index)
{
    switch (index) {
    case kParamStart:
    case kParamEnd:
        return 0.025f;
    case kParamSourceBpm:
    case kParamTempo:
        return 0.5f;
    case kParamPitch:
        return 0.1f;
    case kParamOutput:
        return 0.15f;
    default:
        // The default speed spreads the full range over 180 units of travel: a range of 0 to 1
        // moves by 1/180 per unit.
        return (kParamSpecs[index].maximum - kParamSpecs[index].minimum) / 180.0f;
    }
}

float dragValue(uint32_t index, float startY, float startValue, float y)
{
    return limitEdit(index, (startY - y) * dragSensitivity(index) + startValue);
}

int cycledValue(float current, int modulo)
{
    // The final modulo keeps the result within 0 to modulo minus 1.
    return clampedIndex(current + 1.0f, 0, modulo) % modulo;
}

float waveformTime(float x, float duration)
{
    const float fraction = (x - kWaveformPanel.x) / kWaveformPanel.width;
    // The fraction is clamped, so a pointer left or right of the panel pins to time 0 or the full
    // duration.
    return std::max(std::min(fraction, 1.0f), 0.0f) * duration;
}

Selection selectionBetween(float anchor, float time)
{
    const float limit = kParamSpecs[kParamStart].maximum;
    // The smaller time becomes start and the larger becomes end: anchor 12 and time 5 give 5 to
    // 12, each held to 0 and the start parameter's maximum.
    return {std::max(std::min(std::min(anchor, time), limit), 0.0f),
            std::max(std::min(std::max(anchor, time), limit), 0.0f)};
}

} // namespace hzui
