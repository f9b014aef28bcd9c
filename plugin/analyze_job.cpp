// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "engine/selection.h"
#include "plugin/halvorn_plugin.h"

START_NAMESPACE_DISTRHO

void HalvornPlugin::runAnalyzeJob(const Job& job)
{
    float bpm = 0.0f;
    {
        const ensemble::Audio selection = ensemble::extractSelection(*job.song, job.params);
        // The cancel flag lets the estimate stop early. Whatever it returns then is dropped below,
        // if a newer request made this job stale.
        bpm = ensemble::estimateBpm(selection, &cancelRequested);
    } // the fragment is freed before the lock is taken

    const std::lock_guard<std::mutex> lock(mutex);
    // A newer request owns the parameters and status, so a stale estimate changes nothing.
    if (!isCurrent(job))
        return;

    // This clamps to the source_bpm parameter's range of 30 to 240. For example, 250 becomes 240
    // and 12 becomes 30.
    float value = std::min(bpm, 240.0f);
    value = std::max(value, 30.0f);
    // For example, 123.45 becomes 1234.5, which rounds to 1235, giving 123.5.
    const float rounded = std::round(value * 10.0f) / 10.0f; // halves away from zero
    // The host is told only when the stored value actually changed, through one bit per parameter
    // index.
    if (parameterValues[kParamSourceBpm].exchange(rounded) != rounded)
        hostUpdateMask.fetch_or(uint64_t{1} << kParamSourceBpm);

    analysisOk = true;
    ++analysisCount;
    dirty = true;
    status = kStatusReady;

    std::ostringstream text;
    // The classic locale keeps a decimal point in the number, whatever locale the host runs with.
    text.imbue(std::locale::classic());
    text << "BPM estimado: " << rounded
         << ". Aplicado a BPM DEL SAMPLE. Revisa mitad/doble; despues genera de nuevo.";
    message = text.str();
    ++reportCount;
}

END_NAMESPACE_DISTRHO
