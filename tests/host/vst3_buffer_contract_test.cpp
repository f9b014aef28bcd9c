// SPDX-License-Identifier: GPL-3.0-or-later
// VST3 process calls with sample buffers a host left out: a null channel
// array (hosts flushing parameters without frames send one), null buffers
// (VST3 allows them for an inactive bus), one null channel. None is read or
// written through; the call succeeds and the next proper block plays on.
#include "child_checks.h"
#include "vst3_component.h"
#include "vst3_module.h"
#include "vst3_param_changes.h"
#include "vst3_processor.h"

#include "travesty/audio_processor.h"
#include "travesty/base.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace hzhost;

namespace {

// What a host may hand over on a 2-channel output bus instead of its buffers.
enum class NoBuffers { NullArrayWithoutFrames, NullArray, NullChannels, NullRightChannel };

// Runs in the child: exits 0 when the call succeeded and the next proper
// block went through, else says what went wrong on stderr and exits 1. A
// read or write through a null pointer ends the child with a signal instead.
[[noreturn]] void processWithout(NoBuffers kind)
{
    ChildChecks child;

    Vst3Module module(HZ_VST3_BUNDLE_PATH);
    Vst3Component component(module);
    Vst3Processor processor(component);
    processor.activate(48000.0, 256);

    std::vector<float> left(256, 7.0f);
    float* nullChannels[2] = {nullptr, nullptr};
    float* leftOnly[2] = {left.data(), nullptr};
    v3_audio_bus_buffers output{};
    output.num_channels = 2;
    output.channel_buffers_32 = kind == NoBuffers::NullChannels ? nullChannels
                              : kind == NoBuffers::NullRightChannel ? leftOnly : nullptr;

    Vst3ParamChanges in, out;
    v3_process_data data{};
    data.process_mode = V3_REALTIME;
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = kind == NoBuffers::NullArrayWithoutFrames ? 0 : 256;
    data.num_output_buses = 1;
    data.outputs = &output;
    data.input_params = static_cast<v3_param_changes**>(in.object());
    data.output_params = static_cast<v3_param_changes**>(out.object());
    if (processor.processAsGiven(data) != V3_OK)
        child.fail("the call failed");
    if (kind == NoBuffers::NullRightChannel && left[0] != 0.0f)
        child.fail("the channel the host did hand over was not written");
    Vst3ParamChanges nextIn, nextOut;
    if (processor.process(256, nextIn, nextOut) != V3_OK)
        child.fail("the next block failed");
    child.exit();
}

} // namespace

TEST(Vst3BufferContract, MissingSampleBuffersAreNeverReadOrWritten)
{
    const std::pair<NoBuffers, const char*> cases[] = {
        {NoBuffers::NullArrayWithoutFrames, "0 frames, a 2-channel bus with a null channel array"},
        {NoBuffers::NullArray, "256 frames, a 2-channel bus with a null channel array"},
        {NoBuffers::NullChannels, "256 frames, a 2-channel bus of null buffers (an inactive bus)"},
        {NoBuffers::NullRightChannel, "256 frames, a 2-channel bus whose right buffer is null"},
    };
    expectEachCaseEndsCleanInAChild(cases, processWithout);
}
