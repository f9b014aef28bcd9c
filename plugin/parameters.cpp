// SPDX-License-Identifier: GPL-3.0-or-later
// Parameter description, reading and writing. Real-time safe: DPF calls these
// on the audio thread too, so they use nothing but the table and atomics.
#include <algorithm>
#include <cmath>

#include "plugin/halvorn_plugin.h"

START_NAMESPACE_DISTRHO

void HalvornPlugin::initParameter(uint32_t index, Parameter& parameter)
{
    if (index >= kParamCount)
        return;
    const ParamSpec& row = kParamSpecs[index];
    parameter.name = row.name;
    parameter.symbol = row.symbol;
    parameter.unit = row.unit;
    parameter.ranges.def = row.defaultValue;
    parameter.ranges.min = row.minimum;
    parameter.ranges.max = row.maximum;
    parameter.hints = paramHints(index);
}

float HalvornPlugin::getParameterValue(uint32_t index) const
{
    switch (index)
    {
    case kParamDirty:
        return dirty.load() ? 1.0f : 0.0f;
    case kParamProgress:
        return progress.load();
    case kParamStatus:
        return static_cast<float>(status.load());
    default:
        return index < kParamCount ? parameterValues[index].load() : 0.0f;
    }
}

void HalvornPlugin::setParameterValue(uint32_t index, float value)
{
    if (index >= kFirstOutputParam || !std::isfinite(value))
        return;

    const ParamSpec& row = kParamSpecs[index];
    value = std::max(std::min(value, row.maximum), row.minimum);
    if (isIntegerParam(index))
        value = std::round(value); // halves away from zero

    const float previous = parameterValues[index].exchange(value);
    if (previous == value)
        return;

    if (isGenerationParam(index))
    {
        // The published results no longer match the settings: stop the
        // engine at its next poll, make the worker drop what it is running,
        // mute playback until a new generation. A pending job stays pending
        // and runs later with the new values; the worker is not woken.
        cancelRequested = true;
        ++requestGeneration;
        dirty = true;
        stopPlayback();
        if (status.load() == kStatusBusy)
            status.store(kStatusCancelled);
    }
    else if (index == kParamVariation)
    {
        stopPlayback();
    }
}

void HalvornPlugin::stopPlayback() noexcept
{
    // Either sign of zero counts as "was not playing".
    if (parameterValues[kParamPlay].exchange(0.0f) != 0.0f)
        hostUpdateMask.fetch_or(uint64_t{1} << kParamPlay);
}

END_NAMESPACE_DISTRHO
