// SPDX-License-Identifier: GPL-3.0-or-later
#include "vst3_processor.h"

#include "travesty/audio_processor.h"
#include "travesty/edit_controller.h"

#include <stdexcept>
#include <vector>

namespace hzhost {

namespace {

// The interface pointer points at the object's table pointer, so one dereference yields the table
// with its FUnknown entries followed by the interface's.
v3_audio_processor_cpp* processorTable(void* object) { return *static_cast<v3_audio_processor_cpp**>(object); }
v3_edit_controller_cpp* controllerTable(void* object) { return *static_cast<v3_edit_controller_cpp**>(object); }

// Keeps only the low byte of each UTF-16 unit and stops at the first 0 unit.
std::string fromUtf16(const int16_t* text)
{
    std::string out;
    for (; *text != 0; ++text)
        out += static_cast<char>(*text);  // the titles are ASCII
    return out;
}

} // namespace

Vst3Processor::Vst3Processor(Vst3Component& component) : component_(component)
{
    // Both interfaces come from the same component, and each successful query holds a reference
    // that the destructor releases.
    processor_ = component_.queryInterface(v3_audio_processor_iid);
    controller_ = component_.queryInterface(v3_edit_controller_iid);
    // If only one query succeeded, its reference is released here before throwing, because the
    // destructor does not run when a constructor throws.
    if (processor_ == nullptr || controller_ == nullptr) {
        if (processor_ != nullptr)
            processorTable(processor_)->unref(processor_);
        if (controller_ != nullptr)
            controllerTable(controller_)->unref(controller_);
        throw std::runtime_error("the component has no audio processor or no edit controller");
    }
}

Vst3Processor::~Vst3Processor()
{
    // Undoes activate in reverse order: processing is turned off before the component is
    // deactivated, and only then are the references dropped.
    if (active_) {
        processorTable(processor_)->proc.set_processing(processor_, 0);
        component_.setActive(false);
    }
    controllerTable(controller_)->unref(controller_);
    processorTable(processor_)->unref(processor_);
}

uint32_t Vst3Processor::paramId(const std::string& title) const
{
    v3_edit_controller_cpp* const c = controllerTable(controller_);
    // Walks every parameter index and skips any whose info call fails. The first matching title
    // wins, so a repeated title resolves to the lowest index.
    for (int32_t i = 0, n = c->ctrl.get_parameter_count(controller_); i < n; ++i) {
        v3_param_info info{};
        if (c->ctrl.get_parameter_info(controller_, i, &info) == V3_OK && fromUtf16(info.title) == title)
            return info.param_id;
    }
    // A missing title throws instead of returning an id.
    throw std::runtime_error("no parameter titled " + title);
}

double Vst3Processor::toNormalized(uint32_t id, double plain) const
{
    return controllerTable(controller_)->ctrl.plain_parameter_to_normalised(controller_, id, plain);
}

double Vst3Processor::normalizedValue(uint32_t id) const
{
    return controllerTable(controller_)->ctrl.get_parameter_normalised(controller_, id);
}

int32_t Vst3Processor::setNormalizedValue(uint32_t id, double normalized)
{
    // Returns the controller's v3_result unchanged, so callers can compare it with V3_OK.
    return controllerTable(controller_)->ctrl.set_parameter_normalised(controller_, id, normalized);
}

void Vst3Processor::activate(double sampleRate, int32_t maxFrames)
{
    // setup_processing must succeed before set_active and set_processing. A throw at either step
    // leaves active_ false, so process refuses later calls and the destructor skips deactivation.
    v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, maxFrames, sampleRate};
    if (processorTable(processor_)->proc.setup_processing(processor_, &setup) != V3_OK)
        throw std::runtime_error("setup_processing failed");
    if (!component_.setActive(true))
        throw std::runtime_error("set_active failed");
    processorTable(processor_)->proc.set_processing(processor_, 1);
    active_ = true;
    // Stored as the upper bound that process enforces on each block.
    maxFrames_ = maxFrames;
}

int32_t Vst3Processor::process(int32_t frames, Vst3ParamChanges& in, Vst3ParamChanges& out, bool withBuffers)
{
    // A block of exactly maxFrames_ passes, and so does a block of 0 frames, which gets empty
    // buffers.
    if (!active_ || frames > maxFrames_)
        throw std::runtime_error("process on an inactive component or with a block above its maximum");

    // New zero-filled buffers are made for each call and dropped afterwards; only the result and
    // the parameter lists reach the caller.
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    float* channels[2] = {left.data(), right.data()};
    v3_audio_bus_buffers output{};
    output.num_channels = 2;
    output.channel_buffers_32 = channels;

    v3_process_data data{};
    data.process_mode = V3_REALTIME;
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = frames;
    // With withBuffers false, the call has no output bus and a null outputs pointer, the shape of
    // a flush call.
    data.num_output_buses = withBuffers ? 1 : 0;
    data.outputs = withBuffers ? &output : nullptr;
    // Both lists must outlive the call: the plug-in reads from `in` and adds queues and points to
    // `out` through their tables.
    data.input_params = static_cast<v3_param_changes**>(in.object());
    data.output_params = static_cast<v3_param_changes**>(out.object());
    return processorTable(processor_)->proc.process(processor_, &data);
}

int32_t Vst3Processor::processAsGiven(v3_process_data& data)
{
    // Only the active check applies here; nframes is not compared with maxFrames_, and the data
    // goes to the plug-in untouched.
    if (!active_)
        throw std::runtime_error("process on an inactive component");
    return processorTable(processor_)->proc.process(processor_, &data);
}

} // namespace hzhost
