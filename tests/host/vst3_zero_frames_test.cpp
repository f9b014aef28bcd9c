// SPDX-License-Identifier: GPL-3.0-or-later
// VST3 process calls without frames, which hosts use to flush parameters
// while no audio runs: the host's changes in such a call reach the plug-in,
// and the plug-in runs all but its audio loop, so a change it made itself
// reaches the host in that same call. A note in such a call sounds from the
// next block's first frame.
#include "dpf_state_blob.h"
#include "halvorn_driver.h"
#include "test_song.h"
#include "vst3_component.h"
#include "vst3_event_list.h"
#include "vst3_module.h"
#include "vst3_processor.h"

#include "travesty/audio_processor.h"
#include "travesty/base.h"
#include "travesty/events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace hzhost;

TEST(Vst3ZeroFrames, AFlushCallTakesTheHostsChangesAndReportsThePluginsOwn)
{
    Vst3Module module(HZ_VST3_BUNDLE_PATH);
    Vst3Component component(module);
    Vst3Processor processor(component);
    processor.activate(48000.0, 256);
    const uint32_t play = processor.paramId("Escuchar");
    const uint32_t tempo = processor.paramId("BPM de tu beat");

    {
        Vst3ParamChanges in, out;
        in.add(play, 0, 1.0);
        ASSERT_EQ(processor.process(256, in, out), V3_OK);
    }
    // The stop action turns play off; only the next process call can tell the host.
    DpfStateBlob stop;
    stop.state("action", "stop");
    ASSERT_TRUE(component.loadState(stop.serialize()));

    // A flush as hosts make it: no frames, no audio buffers.
    Vst3ParamChanges in, out;
    in.add(tempo, 0, processor.toNormalized(tempo, 91.0));
    EXPECT_EQ(processor.process(0, in, out, false), V3_OK);

    const DpfStateBlob saved = DpfStateBlob::parse(component.saveState());
    ASSERT_NE(saved.findParameter("tempo"), nullptr);
    EXPECT_EQ(*saved.findParameter("tempo"), "91") << "the host's change in the flush call was lost";
    ASSERT_EQ(out.pointsOf(play).size(), 1u) << "the host did not hear the stop in the flush call";
    EXPECT_EQ(out.pointsOf(play)[0].value, 0.0);
}

namespace {

struct Vst3Block {
    int32_t result = 0;
    std::vector<float> left, right;
};

// One block on a stereo output bus, with the notes given.
Vst3Block processBlock(Vst3Processor& processor, int32_t frames, Vst3EventList* notes = nullptr)
{
    Vst3Block block;
    block.left.assign(static_cast<size_t>(frames), 1234.5f);
    block.right.assign(static_cast<size_t>(frames), 1234.5f);
    float* channels[2] = {block.left.data(), block.right.data()};
    v3_audio_bus_buffers output{};
    output.num_channels = 2;
    output.channel_buffers_32 = channels;
    Vst3ParamChanges in, out;

    v3_process_data data{};
    data.process_mode = V3_REALTIME;
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = frames;
    data.num_output_buses = 1;
    data.outputs = &output;
    data.input_params = static_cast<v3_param_changes**>(in.object());
    data.output_params = static_cast<v3_param_changes**>(out.object());
    data.input_events = notes != nullptr ? static_cast<v3_event_list**>(notes->object()) : nullptr;
    block.result = processor.processAsGiven(data);
    return block;
}

float peakOf(const Vst3Block& block, size_t from = 0)
{
    float peak = 0.0f;
    for (size_t i = from; i < block.left.size(); ++i)
        peak = std::max({peak, std::abs(block.left[i]), std::abs(block.right[i])});
    return peak;
}

} // namespace

TEST(Vst3ZeroFrames, ANoteInACallWithoutFramesSoundsFromTheNextBlocksFirstFrame)
{
    TempDir dir;
    writeTestSong(dir.file("song.wav"), 3.0);
    Vst3Module module(HZ_VST3_BUNDLE_PATH);
    Vst3Component component(module);
    Vst3Processor processor(component);
    processor.activate(48000.0, 512);
    generateFourCuts(component, dir.file("song.wav"));

    // Half a second of silence first, for the output level's smoothing to settle.
    for (int i = 0; i < 47; ++i)
        processBlock(processor, 512);
    Vst3EventList note;
    note.noteOn(0, 36, 100.0f / 127.0f);
    // Two blocks, the note at the first one's first frame.
    const Vst3Block reference[2] = {processBlock(processor, 512, &note), processBlock(processor, 512)};
    ASSERT_EQ(reference[0].result, V3_OK);
    ASSERT_GT(peakOf(reference[0]), 0.01f);
    // A cut lasts a quarter of a second: past it, the output is silent again.
    for (int i = 0; i < 24; ++i)
        processBlock(processor, 512);
    ASSERT_EQ(peakOf(processBlock(processor, 512)), 0.0f);

    EXPECT_EQ(processBlock(processor, 0, &note).result, V3_OK);
    // The next two blocks: the note once, from the first frame.
    const Vst3Block next[2] = {processBlock(processor, 512), processBlock(processor, 512)};
    float largestDifference = 0.0f;
    for (int b = 0; b < 2; ++b)
        for (size_t i = 0; i < 512; ++i)
            largestDifference = std::max({largestDifference, std::abs(next[b].left[i] - reference[b].left[i]),
                                          std::abs(next[b].right[i] - reference[b].right[i])});
    EXPECT_LT(largestDifference, 1e-6f) << "the note should sound once, as if it came at the block's first frame";
}
