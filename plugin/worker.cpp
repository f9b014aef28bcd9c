// SPDX-License-Identifier: GPL-3.0-or-later
// The worker thread: takes one job at a time with its own copies of what it
// needs, runs the engine without the lock, and stores the outcome only while
// no later request has made it obsolete.
#include <exception>
#include <stdexcept>

#include "plugin/halvorn_plugin.h"
#include "plugin/snapshot.h"

START_NAMESPACE_DISTRHO

void HalvornPlugin::workerLoop()
{
    for (;;)
    {
        if (quitRequested)
            return;

        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex);
            while (!quitRequested && pendingJob == kJobNone)
                wakeup.wait(lock);
            // A pending job that has not started is abandoned on quit.
            if (quitRequested)
                return;

            job.kind = pendingJob;
            pendingJob = kJobNone;
            job.sourcePath = sourcePath;
            job.exportTarget = exportTarget;
            job.song = song;
            job.params = hzplugin::takeSnapshot(parameterValues);
            job.generation = requestGeneration;
            job.stateGeneration = stateGeneration;
            cancelRequested = false;
            loadCancelRequested = false;
        }

        try
        {
            runJob(job);
        }
        catch (const std::exception& e)
        {
            failJob(job, e.what());
        }
    }
}

void HalvornPlugin::runJob(const Job& job)
{
    if (job.kind == kJobLoad)
    {
        runLoadJob(job);
        return;
    }
    if (!job.song)
        throw std::runtime_error("Carga una cancion WAV o MP3 primero.");

    switch (job.kind)
    {
    case kJobAnalyze:
        runAnalyzeJob(job);
        break;
    case kJobGenerate:
        runGenerateJob(job);
        break;
    case kJobExport:
    case kJobCuts:
        runExportJob(job);
        break;
    default:
        break;
    }
}

bool HalvornPlugin::isCurrent(const Job& job) const noexcept
{
    // Parameters do not invalidate a load (see `stateGeneration`).
    if (job.kind == kJobLoad)
        return stateGeneration == job.stateGeneration;
    return requestGeneration.load() == job.generation;
}

void HalvornPlugin::failJob(const Job& job, const char* what)
{
    const std::lock_guard<std::mutex> lock(mutex);
    if (!isCurrent(job))
        return;
    if (job.kind == kJobAnalyze)
    {
        ++analysisCount;
        analysisOk = false;
    }
    // A load ignores the cancel flag (only a state request can drop it, and
    // then its outcome is no longer current), so a load that failed was not
    // cancelled, whatever raised the flag.
    status = (job.kind != kJobLoad && cancelRequested.load()) ? kStatusCancelled : kStatusError;
    message = what;
    if (job.kind == kJobLoad)
    {
        // The previous song went when this load was asked for: nothing may
        // still show it as loaded (its waveform, its duration). The path and
        // the message stay, naming the file that failed.
        waveText.clear();
        parameterValues[kParamDuration].store(0.0f);
    }
    ++reportCount;
}

END_NAMESPACE_DISTRHO
