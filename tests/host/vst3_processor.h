// SPDX-License-Identifier: GPL-3.0-or-later
// The audio side of one VST3 component, as a host drives it: its audio
// processor set up and active, process calls with parameter changes in and
// out, and its edit controller for parameter ids and value conversions.
#pragma once

#include "vst3_component.h"
#include "vst3_param_changes.h"

#include <cstdint>
#include <string>

struct v3_process_data;

namespace hzhost {

class Vst3Processor {
public:
    // Throws std::runtime_error when the component lacks either interface.
    explicit Vst3Processor(Vst3Component& component);
    // Stops processing and deactivates when active.
    ~Vst3Processor();
    Vst3Processor(const Vst3Processor&) = delete;
    Vst3Processor& operator=(const Vst3Processor&) = delete;

    // The id the edit controller lists for the parameter with this title.
    uint32_t paramId(const std::string& title) const;
    double toNormalized(uint32_t id, double plain) const;
    // The edit controller's value of a parameter, normalised, as a host reads
    // it back (after a state load, for its own controls); and the host
    // setting one, with the controller's answer.
    double normalizedValue(uint32_t id) const;
    int32_t setNormalizedValue(uint32_t id, double normalized);

    // Sets up processing (32-bit, real time), then activates and starts it.
    void activate(double sampleRate = 48000.0, int32_t maxFrames = 1024);
    // One process call of `frames` frames (a stereo output bus unless
    // `withBuffers` is false); the plug-in's parameter changes land in `out`.
    // Returns the call's result.
    int32_t process(int32_t frames, Vst3ParamChanges& in, Vst3ParamChanges& out, bool withBuffers = true);
    // One process call with the host's data exactly as given (a v3_process_data,
    // buffers and lists included), for calls the one above does not make.
    int32_t processAsGiven(v3_process_data& data);

private:
    Vst3Component& component_;
    void* processor_ = nullptr;
    void* controller_ = nullptr;
    bool active_ = false;
    int32_t maxFrames_ = 0;
};

} // namespace hzhost
