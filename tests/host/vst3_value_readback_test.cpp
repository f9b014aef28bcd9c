// SPDX-License-Identifier: GPL-3.0-or-later
// A VST3 host that reads the parameters back from the edit controller after
// loading a state, as Ardour does to update its own controls (and then sends
// what it read to the processor): every input parameter must read as the
// state set it, the first one included, and the controller must take a value
// for each of them.
#include "dpf_state_blob.h"
#include "halvorn_driver.h"
#include "vst3_component.h"
#include "vst3_module.h"
#include "vst3_processor.h"

#include "travesty/base.h"

#include <gtest/gtest.h>

#include <string>

using namespace hzhost;

namespace {

struct Restored {
    const char* title;
    const char* symbol;
    const char* value;  // none of them the default
};

constexpr Restored kRestored[] = {
    {"Inicio", "start", "2"},
    {"Fin", "end", "5.5"},
    {"BPM del fragmento", "source_bpm", "120"},
    {"BPM de tu beat", "tempo", "91"},
    {"Afinacion", "pitch", "3"},
    {"Cortes", "slices", "2"},
    {"Modo", "mode", "1"},
    {"Propuesta", "variation", "2"},
    {"Otra variante", "seed", "77"},
    {"Fundidos", "fade", "10"},
    {"Duracion del corte", "length", "50"},
    {"Reversa", "reverse", "1"},
    {"Color", "tone", "-25"},
    {"Salida", "output", "-6"},
    {"Escuchar", "play", "1"},
    {"Repetir", "loop", "0"},
    {"Seguir nota MIDI", "gate", "1"},
    {"Silenciar", "bypass", "1"},
};

} // namespace

TEST(Vst3ValueReadback, EveryInputReadsBackAsTheLoadedStateSetIt)
{
    Vst3Module module(HZ_VST3_BUNDLE_PATH);
    Vst3Component component(module);
    Vst3Processor processor(component);

    DpfStateBlob state;
    for (const Restored& r : kRestored)
        state.parameter(r.symbol, r.value);
    ASSERT_TRUE(component.loadState(state.serialize()));

    for (const Restored& r : kRestored) {
        SCOPED_TRACE(r.title);
        const uint32_t id = processor.paramId(r.title);
        const double expected = processor.toNormalized(id, number(r.value));
        EXPECT_NEAR(processor.normalizedValue(id), expected, 1e-6);
        EXPECT_EQ(processor.setNormalizedValue(id, expected), V3_OK);
    }
}
