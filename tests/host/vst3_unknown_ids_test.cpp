// SPDX-License-Identifier: GPL-3.0-or-later
// A VST3 host that sends parameter changes for ids the plug-in never
// declared, at the start of a block and inside it: the unknown ids are
// ignored and the changes listed after them in the same call still apply.
#include "dpf_state_blob.h"
#include "vst3_component.h"
#include "vst3_module.h"
#include "vst3_processor.h"

#include "travesty/base.h"

#include <gtest/gtest.h>

using namespace hzhost;

TEST(Vst3UnknownIds, ChangesAfterAnUndeclaredIdStillApply)
{
    Vst3Module module(HZ_VST3_BUNDLE_PATH);

    uint32_t pastTheLast = 0;
    {
        Vst3Component component(module);
        Vst3Processor processor(component);
        pastTheLast = processor.paramId("Pendiente") + 1;  // the last parameter's id, plus one
    }
    const uint32_t unknownIds[] = {pastTheLast, 0xFFFFFFFFu, 100000000u};

    for (const uint32_t unknown : unknownIds) {
        for (const int32_t offset : {0, 100}) {
            SCOPED_TRACE(testing::Message() << "id " << unknown << " at frame " << offset);
            Vst3Component component(module);
            Vst3Processor processor(component);
            processor.activate(48000.0, 256);
            const uint32_t tempo = processor.paramId("BPM de tu beat");
            const uint32_t pitch = processor.paramId("Afinacion");

            Vst3ParamChanges in, out;
            in.add(tempo, offset, processor.toNormalized(tempo, 91.0))
              .add(unknown, offset, 0.5)
              .add(pitch, offset, processor.toNormalized(pitch, 3.0));
            EXPECT_EQ(processor.process(256, in, out), V3_OK);
            EXPECT_TRUE(out.pointsOf(unknown).empty()) << "the host was told about the unknown id";

            const DpfStateBlob saved = DpfStateBlob::parse(component.saveState());
            ASSERT_NE(saved.findParameter("tempo"), nullptr);
            EXPECT_EQ(*saved.findParameter("tempo"), "91");
            ASSERT_NE(saved.findParameter("pitch"), nullptr);
            EXPECT_EQ(*saved.findParameter("pitch"), "3") << "the change after the unknown id was dropped";
        }
    }
}
