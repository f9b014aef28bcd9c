// SPDX-License-Identifier: GPL-3.0-or-later
// The 23 parameters as a CLAP host lists and sets them.
#include "clap_instance.h"
#include "halvorn_driver.h"
#include "module_under_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace hzhost;

namespace {

// Each row describes the expected parameter. Kind decides the flags: Output means read-only and
// not automatable, and Integer means stepped.
struct ExpectedParam {
    const char* name;
    const char* symbol;
    double min, max, def;
    enum Kind { Continuous, Integer, Output } kind;
};

// A row's index is also its CLAP id; the test checks info.id == i.
const ExpectedParam kExpected[kHzParamCount] = {
    {"Inicio", "start", 0, 600, 0, ExpectedParam::Continuous},
    {"Fin", "end", 0, 600, 8, ExpectedParam::Continuous},
    {"BPM del fragmento", "source_bpm", 30, 240, 100, ExpectedParam::Continuous},
    {"BPM de tu beat", "tempo", 30, 240, 100, ExpectedParam::Continuous},
    {"Afinacion", "pitch", -12, 12, 0, ExpectedParam::Continuous},
    {"Cortes", "slices", 0, 2, 1, ExpectedParam::Integer},
    {"Modo", "mode", 0, 2, 0, ExpectedParam::Integer},
    {"Propuesta", "variation", 0, 3, 0, ExpectedParam::Integer},
    {"Otra variante", "seed", 0, 9999, 1, ExpectedParam::Integer},
    {"Fundidos", "fade", 1, 40, 5, ExpectedParam::Continuous},
    {"Duracion del corte", "length", 25, 100, 100, ExpectedParam::Continuous},
    {"Reversa", "reverse", 0, 1, 0, ExpectedParam::Integer},
    {"Color", "tone", -100, 100, 0, ExpectedParam::Continuous},
    {"Salida", "output", -36, 0, -12, ExpectedParam::Continuous},
    {"Escuchar", "play", 0, 1, 0, ExpectedParam::Integer},
    {"Repetir", "loop", 0, 1, 1, ExpectedParam::Integer},
    {"Seguir nota MIDI", "gate", 0, 1, 0, ExpectedParam::Integer},
    {"Silenciar", "bypass", 0, 1, 0, ExpectedParam::Integer},
    {"Posicion", "position", 0, 100, 0, ExpectedParam::Output},
    {"Estado", "status", 0, 9, 0, ExpectedParam::Output},
    {"Progreso", "progress", 0, 100, 0, ExpectedParam::Output},
    {"Duracion audio", "duration", 0, 600, 0, ExpectedParam::Output},
    {"Pendiente", "dirty", 0, 1, 1, ExpectedParam::Output},
};

} // namespace

TEST(ClapParams, ListsTheTwentyThreeParametersWithTheirRangesAndFlags)
{
    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    ASSERT_EQ(plugin.paramCount(), uint32_t(kHzParamCount));

    for (uint32_t i = 0; i < kHzParamCount; ++i) {
        SCOPED_TRACE(i);
        const ExpectedParam& e = kExpected[i];
        const clap_param_info_t info = plugin.paramInfo(i);
        EXPECT_EQ(info.id, i);
        EXPECT_STREQ(info.name, e.name);
        // The info's module field must hold the parameter's symbol, not a group path.
        EXPECT_STREQ(info.module, e.symbol);
        EXPECT_EQ(info.min_value, e.min);
        EXPECT_EQ(info.max_value, e.max);
        EXPECT_EQ(info.default_value, e.def);

        const bool output = e.kind == ExpectedParam::Output;
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_READONLY) != 0, output);
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0, !output);
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, e.kind == ExpectedParam::Integer);
        // No parameter carries the CLAP bypass flag, not even the one with symbol "bypass" at
        // index 17.
        EXPECT_EQ(info.flags & CLAP_PARAM_IS_BYPASS, 0u);

        // A fresh instance holds every default (dirty starts set).
        EXPECT_EQ(plugin.paramValue(i), e.def);
    }
}

TEST(ClapParams, HostValuesAreClampedAndRoundedAndOutputsCannotBeSet)
{
    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    plugin.activate();

    struct Case {
        clap_id id;
        double sent, stored;
    };
    // Worked cases: start 700 clamps to 600, fade 0 rises to its minimum 1, slices 1.5 rounds to 2
    // and mode 1.49 to 1, seed 12345 clamps to 9999, and pitch -20 to -12. Tempo 87.5 is kept
    // because it is continuous. Writes to the outputs status, dirty and duration leave their
    // defaults 0, 1 and 0.
    const Case cases[] = {
        {kHzStart, 700, 600},     {kHzFade, 0, 1},       {kHzSlices, 1.5, 2}, {kHzSeed, 12345, 9999},
        {kHzTempo, 87.5, 87.5},   {kHzPitch, -20, -12},  {kHzMode, 1.49, 1},  {kHzOutput, -6, -6},
        {kHzStatus, 5, 0},        {kHzDirty, 0, 1},      {kHzDuration, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Each case is sent on its own, so a rejected write cannot be hidden by another change in
        // the same batch.
        setParams(plugin, {{c.id, c.sent}});
        EXPECT_EQ(plugin.paramValue(c.id), c.stored);
    }

    // Values that are not numbers change nothing.
    setParams(plugin, {{kHzTempo, std::numeric_limits<double>::quiet_NaN()},
                       {kHzPitch, std::numeric_limits<double>::infinity()}});
    // The expected 87.5 and -12 are the values left by the cases loop above. NaN and infinity must
    // leave them as they are.
    EXPECT_EQ(plugin.paramValue(kHzTempo), 87.5);
    EXPECT_EQ(plugin.paramValue(kHzPitch), -12);
}

TEST(ClapParams, ProgramsSetTheModeThroughState)
{
    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    // The order 2, 1, 0 makes every load a change: 2 differs from the default mode 0, and the last
    // 0 differs from the previous 1. A blob that ignored program would then fail.
    for (int program : {2, 1, 0}) {
        DpfStateBlob blob;
        blob.program = program;
        ASSERT_TRUE(plugin.loadState(blob.serialize()));
        EXPECT_EQ(plugin.paramValue(kHzMode), program);
        // Saving the state afterwards reports the same program, so program and mode stay in step
        // both ways.
        EXPECT_EQ(savedState(plugin).program, program);
    }
}
