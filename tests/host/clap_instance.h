// SPDX-License-Identifier: GPL-3.0-or-later
// One plug-in instance driven the way a CLAP host drives it: created through
// the module's factory with a TestHost, initialised, then parameters, state
// and audio processing on the calling thread (which plays both main and
// audio thread).
#pragma once

#include "clap_events.h"
#include "clap_module.h"
#include "test_host.h"

#include "clap/ext/params.h"
#include "clap/plugin.h"
#include "clap/process.h"

#include <functional>
#include <string>
#include <vector>

namespace hzhost {

struct ProcessedAudio {
    std::vector<float> left, right;
    OutputEvents events;

    size_t frames() const { return left.size(); }
    // Largest absolute sample of both channels over [from, to).
    float peak(size_t from = 0, size_t to = static_cast<size_t>(-1)) const;
    double rms(size_t from = 0, size_t to = static_cast<size_t>(-1)) const;
};

class ClapInstance {
public:
    // Creates and initialises the plug-in with the given id (default: the id
    // of the module's first descriptor). Throws std::runtime_error on failure.
    ClapInstance(const ClapModule& module, TestHost& host, const std::string& pluginId = {});
    ~ClapInstance();
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    const clap_plugin_t* plugin() const { return plugin_; }
    TestHost& host() const { return host_; }

    template <class T>
    const T* extension(const char* id) const
    {
        return static_cast<const T*>(plugin_->get_extension(plugin_, id));
    }

    // Parameters.
    uint32_t paramCount() const;
    clap_param_info_t paramInfo(uint32_t index) const;
    double paramValue(clap_id id) const;
    // Hands events to params.flush outside processing; records what comes out.
    OutputEvents flushParams(const InputEvents& in = {});

    // State through the state extension (a DPF blob, see dpf_state_blob.h).
    // `maxChunk` > 0 makes the host's streams move at most that many bytes
    // per call, as CLAP allows.
    std::string saveState(size_t maxChunk = 0) const;
    bool loadState(const std::string& blob, size_t maxChunk = 0);

    // Audio.
    void activate(double sampleRate = 48000.0, uint32_t maxFrames = 1024);
    void deactivate();
    bool isActive() const { return active_; }
    double sampleRate() const { return sampleRate_; }
    uint32_t maxFrames() const { return maxFrames_; }
    // One process call of `frames` frames (at most maxFrames).
    ProcessedAudio process(uint32_t frames, const InputEvents& in = {});
    // Many process calls; event times are absolute over the whole run.
    ProcessedAudio render(uint32_t frames, const InputEvents& in = {});
    int64_t steadyTime() const { return steadyTime_; }

    // Processes blocks (or, when inactive, polls) until done(outputParamValue)
    // holds for parameter `id`, or the timeout passes. Returns the last value.
    double waitForParam(clap_id id, const std::function<bool(double)>& done, int timeoutMs = 20000,
                        OutputEvents* seen = nullptr);

private:
    const clap_plugin_params_t* params() const;

    TestHost& host_;
    const clap_plugin_t* plugin_ = nullptr;
    bool active_ = false;
    bool processing_ = false;
    double sampleRate_ = 48000.0;
    uint32_t maxFrames_ = 1024;
    int64_t steadyTime_ = 0;
};

// A process call as a host fills it in: `frames` frames, the given output
// buses and event lists, no transport and no inputs, its steady time unknown
// (-1). The tests use it for calls ClapInstance::process does not make.
clap_process_t processCall(uint32_t frames, clap_audio_buffer_t* outputs, uint32_t outputCount,
                           const InputEvents& in, OutputEvents& out);

// Creates a plug-in through the factory without initialising it; null when the
// factory refuses. The caller destroys it.
const clap_plugin_t* createPluginRaw(const ClapModule& module, TestHost& host, const char* pluginId);

} // namespace hzhost
