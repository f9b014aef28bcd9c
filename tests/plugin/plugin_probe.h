// SPDX-License-Identifier: GPL-3.0-or-later
// A plug-in object built the way DPF's wrappers build one, with its inner
// fields in reach of the tests, and waiting helpers for the worker.
#pragma once
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugin/halvorn_plugin.h"

START_NAMESPACE_DISTRHO
extern uint32_t d_nextBufferSize;
extern double d_nextSampleRate;
extern bool d_nextCanRequestParameterValueChanges;
END_NAMESPACE_DISTRHO

namespace hztest {

struct Probe : DISTRHO::HalvornPlugin {
    using HalvornPlugin::auditionRequest;
    using HalvornPlugin::cancelRequested;
    using HalvornPlugin::currentSet;
    using HalvornPlugin::dirty;
    using HalvornPlugin::getName; // kept from DPF, which declares it protected
    using HalvornPlugin::hostUpdateMask;
    using HalvornPlugin::isCurrent;
    using HalvornPlugin::mutex;
    using HalvornPlugin::parameterValues;
    using HalvornPlugin::pendingJob;
    using HalvornPlugin::progress;
    using HalvornPlugin::requestGeneration;
    using HalvornPlugin::song;
    using HalvornPlugin::stateGeneration;
    using HalvornPlugin::status;

    int statusCode() const { return static_cast<int>(getParameterValue(DISTRHO::kParamStatus)); }
    float param(uint32_t index) const { return getParameterValue(index); }

    DISTRHO::JobKind pending()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return pendingJob;
    }
    bool hasSong()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return song != nullptr;
    }
    std::string statusMessage() const
    {
        const std::string info = getInfo();
        size_t pos = 0;
        for (int field = 0; field < 10; ++field)
            pos = info.find(' ', pos) + 1;
        return info.substr(pos);
    }
};

// As a wrapper does before it creates an instance.
inline std::unique_ptr<Probe> makeProbe()
{
    DISTRHO::d_nextBufferSize = 512;
    DISTRHO::d_nextSampleRate = 48000.0;
    DISTRHO::d_nextCanRequestParameterValueChanges = true;
    auto probe = std::make_unique<Probe>();
    DISTRHO::d_nextBufferSize = 0;
    DISTRHO::d_nextSampleRate = 0.0;
    DISTRHO::d_nextCanRequestParameterValueChanges = false;
    return probe;
}

template <class Pred>
bool waitFor(Pred pred, std::chrono::seconds timeout = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The status a queued job ends with (status 2 lasts until the worker is done).
inline int finishedStatus(Probe& p)
{
    waitFor([&] { return p.statusCode() != DISTRHO::kStatusBusy; });
    return p.statusCode();
}

// The ten numeric fields of the info line, as text.
inline std::vector<std::string> infoFields(const std::string& info)
{
    std::vector<std::string> fields;
    size_t pos = 0;
    for (int field = 0; field < 10; ++field)
    {
        const size_t space = info.find(' ', pos);
        if (space == std::string::npos)
            break;
        fields.push_back(info.substr(pos, space - pos));
        pos = space + 1;
    }
    return fields;
}

} // namespace hztest
