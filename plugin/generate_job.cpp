// SPDX-License-Identifier: GPL-3.0-or-later
#include <memory>

#include "plugin/halvorn_plugin.h"

START_NAMESPACE_DISTRHO

void HalvornPlugin::runGenerateJob(const Job& job)
{
    // Generation runs without the lock, polling the cancel flag and updating `progress` as it
    // goes.
    std::unique_ptr<ensemble::GeneratedSet> set(new ensemble::GeneratedSet(
        ensemble::generateSet(*job.song, job.params, &cancelRequested, &progress)));

    const std::lock_guard<std::mutex> lock(mutex);
    // A stale or cancelled set is not published. The unique_ptr still owns it and frees it on
    // return.
    if (!isCurrent(job) || cancelRequested.load())
        return; // the set is destroyed here

    // Ownership passes to publishSet only after the checks, so no path leaks the set or frees it
    // twice.
    publishSet(set.release());
    dirty = false;
    status = kStatusGenerated;
    message = "Listo: compara Adaptado y tres propuestas. Pads MIDI: Do2 (36) en adelante.";
    ++reportCount;
}

END_NAMESPACE_DISTRHO
