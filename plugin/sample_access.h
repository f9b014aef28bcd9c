// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>

#include "DistrhoPlugin.hpp"

START_NAMESPACE_DISTRHO

// What the editor reads from the plug-in object on every idle tick, through
// DPF's direct pointer to it. The four operations come after all of Plugin's
// own virtual operations, and the class adds no data, so the pointer DPF hands
// the editor (a Plugin*) converts to SampleAccess* without adjustment.
class SampleAccess : public Plugin
{
public:
    SampleAccess(uint32_t parameterCount, uint32_t programCount, uint32_t stateCount)
        : Plugin(parameterCount, programCount, stateCount) {}

    // The info line: ten space-separated fields, then the status message.
    virtual std::string getInfo() const = 0;
    // The wave text of the loaded song: 400 peaks, each followed by a space.
    virtual std::string getWave() const = 0;
    // 1 while parameter play is above 0.5, else 0.
    virtual int isPlaying() const = 0;
    // How many reports the plug-in has made: it advances each time a job ends
    // or fails, on a cancel and when a request brings its own message. Two
    // reports may carry the same message (a second load ends as the first
    // did), so this, read before getInfo, is how the editor tells them apart.
    virtual uint32_t getReportCount() const = 0;
};

END_NAMESPACE_DISTRHO
