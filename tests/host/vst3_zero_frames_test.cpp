// SPDX-License-Identifier: GPL-3.0-or-later
// VST3 process calls without frames, which hosts use to flush parameters
// while no audio runs: the host's changes in such a call reach the plug-in,
// and the plug-in runs all but its audio loop, so a change it made itself
// reaches the host in that same call.
#include "dpf_state_blob.h"
#include "vst3_component.h"
#include "vst3_module.h"
#include "vst3_processor.h"

#include "travesty/base.h"

#include <gtest/gtest.h>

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
