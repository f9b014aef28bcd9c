// SPDX-License-Identifier: GPL-3.0-or-later
// The names the VST3 controller gives its host, read back from the UTF-16
// fields: parameter names and units, the programs' names, and the host's
// texts turned back into values.
#include "vst3_component.h"
#include "vst3_controller.h"
#include "vst3_host_application.h"
#include "vst3_module.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace hzhost;

namespace {

// DPF's program parameter, the first of its own ids before the plug-in's.
constexpr uint32_t kProgramParameter = 0;

} // namespace

TEST(Vst3Names, ParametersAndProgramsReadBackExactly)
{
    Vst3Module module(HZ_VST3_BUNDLE_PATH);
    Vst3HostApplication application;
    Vst3Component component(module, application.context());
    Vst3Controller controller(component, application.context());

    std::map<std::string, Vst3Controller::ParameterInfo> byTitle;
    for (int32_t i = 0; i < controller.parameterCount(); ++i) {
        const Vst3Controller::ParameterInfo info = controller.parameterInfo(i);
        byTitle[info.title] = info;
    }
    const struct {
        const char* title;
        const char* units;
    } parameters[] = {{"Inicio", "s"}, {"BPM de tu beat", "BPM"}, {"Afinacion", "st"},
                      {"Duracion del corte", "%"}, {"Salida", "dB"}, {"Seguir nota MIDI", ""}};
    for (const auto& p : parameters) {
        SCOPED_TRACE(p.title);
        ASSERT_EQ(byTitle.count(p.title), 1u);
        EXPECT_EQ(byTitle[p.title].units, p.units);
    }
    ASSERT_EQ(byTitle.count("Current Program"), 1u);
    EXPECT_EQ(byTitle["Current Program"].id, kProgramParameter);

    const char* const programs[] = {"LOOP", "CORTES", "CONTRATIEMPO"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(programs[i]);
        EXPECT_EQ(controller.stringForValue(kProgramParameter, i / 2.0), std::string(programs[i]));
        const std::optional<double> value = controller.valueForString(kProgramParameter, programs[i]);
        ASSERT_TRUE(value.has_value());
        EXPECT_DOUBLE_EQ(*value, i / 2.0);
    }

    // A number the host's user typed, for the tempo.
    const uint32_t tempo = byTitle["BPM de tu beat"].id;
    const std::optional<double> typed = controller.valueForString(tempo, "135");
    ASSERT_TRUE(typed.has_value());
    EXPECT_NEAR(*typed, (135.0 - 30.0) / 210.0, 1e-9);
}
