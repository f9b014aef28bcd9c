// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One plug-in instance driven the way DPF's wrappers drive it: created through
// DPF's exporter (so requestParameterValueChange reaches a host callback),
// activated, and processed block by block into the rig's own output buffers.
// Nothing here allocates once constructed, so it can run under the
// allocation counter of the real-time safety test.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "src/DistrhoPluginInternal.hpp"

#include "plugin_access.h"

namespace realtime_test {

using DISTRHO::HalvornPlugin;
using DISTRHO::MidiEvent;
using DISTRHO::PluginAccess;
using DISTRHO::PluginExporter;

// A parameter value the plug-in reported to the host, and in which block.
struct HostReport {
    uint32_t index;
    float value;
    uint32_t block;
};

class PlaybackRig {
public:
    static constexpr uint32_t kMaxFrames = 1u << 16;
    static constexpr size_t kMaxReports = 1u << 14;

    explicit PlaybackRig(double sampleRate = 48000.0)
        : left_(kMaxFrames), right_(kMaxFrames)
    {
        DISTRHO::d_nextBufferSize = 4096;
        DISTRHO::d_nextSampleRate = sampleRate;
        DISTRHO::d_nextCanRequestParameterValueChanges = true;
        exporter_ = std::make_unique<PluginExporter>(this, nullptr, &PlaybackRig::onRequest, nullptr);
        exporter_->activate();
    }

    ~PlaybackRig()
    {
        exporter_->deactivateIfNeeded();
    }

    HalvornPlugin& plugin() { return *static_cast<HalvornPlugin*>(exporter_->getInstancePointer()); }
    PluginExporter& exporter() { return *exporter_; }

    void process(uint32_t frames, const MidiEvent* events = nullptr, uint32_t count = 0)
    {
        float* outputs[2] = { left_.data(), right_.data() };
        exporter_->run(nullptr, outputs, frames, events, count);
        ++blocks_;
    }

    float left(size_t frame) const { return left_[frame]; }
    float right(size_t frame) const { return right_[frame]; }

    void set(uint32_t index, float value) { exporter_->setParameterValue(index, value); }
    float get(uint32_t index) const { return exporter_->getParameterValue(index); }
    void state(const char* key, const char* value) { exporter_->setState(key, value); }

    // As a finished generation leaves it: the set published, settings clean.
    void publishGenerated(std::unique_ptr<ensemble::GeneratedSet> set)
    {
        PluginAccess::publish(plugin(), set.release());
        PluginAccess::dirtyFlag(plugin()).store(false);
    }

    uint32_t blocks() const { return blocks_; }
    size_t reportCount() const { return reportCount_; }
    const HostReport& report(size_t i) const { return reports_[i]; }
    void clearReports() { reportCount_ = 0; }

private:
    static bool onRequest(void* ptr, uint32_t index, float value)
    {
        auto* rig = static_cast<PlaybackRig*>(ptr);
        if (rig->reportCount_ < kMaxReports)
            rig->reports_[rig->reportCount_++] = { index, value, rig->blocks_ };
        return true;
    }

    std::unique_ptr<PluginExporter> exporter_;
    std::vector<float> left_;
    std::vector<float> right_;
    uint32_t blocks_ = 0;
    std::array<HostReport, kMaxReports> reports_{};
    size_t reportCount_ = 0;
};

// A three-byte MIDI event at a frame of the block.
inline MidiEvent midi(uint32_t frame, uint8_t status, uint8_t data1, uint8_t data2)
{
    MidiEvent event{};
    event.frame = frame;
    event.size = 3;
    event.data[0] = status;
    event.data[1] = data1;
    event.data[2] = data2;
    return event;
}

} // namespace realtime_test
