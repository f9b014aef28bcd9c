// SPDX-License-Identifier: GPL-3.0-or-later
// The eight states: requests from the editor (and a restoring host) and the
// texts the plug-in reports.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "plugin/halvorn_plugin.h"

START_NAMESPACE_DISTRHO

namespace {

// A pad number as strtol reads it (leading blanks, optional sign, digits up to
// the first other character). False when the text does not begin with a
// number or the number does not fit a signed 32-bit integer.
bool parsePadNumber(const char* text, int32_t& out)
{
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE)
        return false;
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(number);
    return true;
}

} // namespace

void HalvornPlugin::initState(uint32_t index, State& state)
{
    if (index >= kStateCount)
        return;
    state.key = kStateKeys[index];
    state.label = kStateKeys[index];
    state.hints = stateHints(index);
}

String HalvornPlugin::getState(const char* key) const
{
    if (key == nullptr)
        return String();
    if (std::strcmp(key, "info") == 0)
        return String(getInfo().c_str());
    if (std::strcmp(key, "wave") == 0)
        return String(getWave().c_str());

    const std::lock_guard<std::mutex> lock(mutex);
    if (std::strcmp(key, "source") == 0)
        return String(sourcePath.c_str());
    return String();
}

void HalvornPlugin::setState(const char* key, const char* value)
{
    // Empty values are what a host restores for the request states; they
    // must not repeat the request.
    if (key == nullptr || value == nullptr || value[0] == '\0')
        return;

    JobKind job = kJobNone;
    const bool isAction = std::strcmp(key, "action") == 0;
    if (!isAction)
    {
        if (std::strcmp(key, "source") == 0)
            job = kJobLoad;
        else if (std::strcmp(key, "generate") == 0)
            job = kJobGenerate;
        else if (std::strcmp(key, "analyze") == 0)
            job = kJobAnalyze;
        else if (std::strcmp(key, "export") == 0)
            job = kJobExport;
        else if (std::strcmp(key, "cuts") == 0)
            job = kJobCuts;
        else
            return; // "info", "wave" and unknown keys carry nothing to do
    }

    const std::lock_guard<std::mutex> lock(mutex);

    if (isAction)
    {
        if (std::strcmp(value, "stop") == 0)
        {
            stopPlayback();
            auditionRequest = kAuditionStopAll;
        }
        else if (std::strcmp(value, "cancel") == 0)
        {
            cancelRequested = true;
            ++requestGeneration;
            ++stateGeneration;
            loadCancelRequested = true;
            pendingJob = kJobNone;
            dirty = true;
            status = kStatusCancelled;
            ++reportCount;
        }
        else
        {
            int32_t pad = 0;
            if (parsePadNumber(value, pad) && pad >= 0 && pad <= 15)
                auditionRequest = pad;
        }
        return;
    }

    // A newer request replaces whatever is pending and makes the worker drop
    // the result of a load, tempo estimate or generation it may be running.
    cancelRequested = true;
    ++requestGeneration;
    ++stateGeneration;
    loadCancelRequested = true;
    stopPlayback();

    switch (job)
    {
    case kJobLoad:
        sourcePath = value;
        song.reset();
        dirty = true;
        break;
    case kJobGenerate:
        dirty = true;
        break;
    case kJobAnalyze:
        message = "Analizando BPM del fragmento seleccionado...";
        ++reportCount;
        break;
    case kJobExport:
    case kJobCuts:
        exportTarget = value;
        break;
    case kJobNone:
        break;
    }
    pendingJob = job;
    status = kStatusBusy;
    progress = 0.0f;
    wakeup.notify_one();
}

END_NAMESPACE_DISTRHO
