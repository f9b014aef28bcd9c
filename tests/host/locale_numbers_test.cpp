// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers that cross a saved state or a host's value text, through both real
// modules in a host that sets the C locale, as every Qt host does with the
// user's locale (here one with a decimal comma): a state saved under one
// locale reopens under the other with every input exactly as it was, the
// saved values are written with a decimal point, a value text reads the same
// with a decimal point or a decimal comma, and the editor takes the scale
// factor DPF_SCALE_FACTOR gives as it is written.
#include "clap_instance.h"
#include "dpf_state_blob.h"
#include "editor_session.h"
#include "halvorn_driver.h"
#include "host_locale.h"
#include "module_under_test.h"
#include "vst3_component.h"
#include "vst3_controller.h"
#include "vst3_editor_session.h"
#include "vst3_host_application.h"
#include "vst3_module.h"
#include "vst3_processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

using namespace hzhost;

namespace {

constexpr const char kPointLocale[] = "C.UTF-8";
constexpr const char kCommaLocale[] = "es_ES.UTF-8";

struct Input {
    HzParam id;
    const char* title;
    const char* symbol;
    double min, max;
    double value;       // none of them the default; half of them with decimals
    const char* saved;  // as the plug-in writes it into a state
};

constexpr Input kInputs[] = {
    {kHzStart, "Inicio", "start", 0, 600, 2.25, "2.25"},
    {kHzEnd, "Fin", "end", 0, 600, 7.75, "7.75"},
    {kHzSourceBpm, "BPM del fragmento", "source_bpm", 30, 240, 120.2, "120.199996948"},
    {kHzTempo, "BPM de tu beat", "tempo", 30, 240, 97.5, "97.5"},
    {kHzPitch, "Afinacion", "pitch", -12, 12, -3.5, "-3.5"},
    {kHzSlices, "Cortes", "slices", 0, 2, 2, "2"},
    {kHzMode, "Modo", "mode", 0, 2, 1, "1"},
    {kHzVariation, "Propuesta", "variation", 0, 3, 2, "2"},
    {kHzSeed, "Otra variante", "seed", 0, 9999, 77, "77"},
    {kHzFade, "Fundidos", "fade", 1, 40, 12.5, "12.5"},
    {kHzLength, "Duracion del corte", "length", 25, 100, 62.5, "62.5"},
    {kHzReverse, "Reversa", "reverse", 0, 1, 1, "1"},
    {kHzTone, "Color", "tone", -100, 100, -37.5, "-37.5"},
    {kHzOutput, "Salida", "output", -36, 0, -7.25, "-7.25"},
    {kHzPlay, "Escuchar", "play", 0, 1, 0, "0"},
    {kHzLoop, "Repetir", "loop", 0, 1, 0, "0"},
    {kHzGate, "Seguir nota MIDI", "gate", 0, 1, 1, "1"},
    {kHzBypass, "Silenciar", "bypass", 0, 1, 1, "1"},
};

bool hasDecimals(const Input& input) { return input.value != std::floor(input.value); }

enum class Module { Clap, Vst3 };

// One instance of either module, as far as states and value texts go.
class Instance {
public:
    virtual ~Instance() = default;
    virtual bool loadState(const std::string& blob) = 0;
    virtual std::string saveState() = 0;
    // The plug-in's value of an input, as the host reads it back.
    virtual double value(const Input& input) = 0;
    // A host's text for an input turned into a plain value; NaN when refused.
    virtual double valueForText(const Input& input, const std::string& text) = 0;
    // The text the plug-in gives the host for a plain value.
    virtual std::string textForValue(const Input& input, double plain) = 0;
};

class ClapSide : public Instance {
public:
    bool loadState(const std::string& blob) override { return plugin_.loadState(blob); }
    std::string saveState() override { return plugin_.saveState(); }
    double value(const Input& input) override { return plugin_.paramValue(input.id); }
    double valueForText(const Input& input, const std::string& text) override
    {
        double value = 0;
        return params()->text_to_value(plugin_.plugin(), input.id, text.c_str(), &value) ? value : NAN;
    }
    std::string textForValue(const Input& input, double plain) override
    {
        char text[128] = {};
        return params()->value_to_text(plugin_.plugin(), input.id, plain, text, sizeof text) ? text : "";
    }

private:
    const clap_plugin_params_t* params() const { return plugin_.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS); }

    TestHost host_;
    ClapInstance plugin_{clapModuleUnderTest(), host_};
};

class Vst3Side : public Instance {
public:
    bool loadState(const std::string& blob) override { return component_.loadState(blob); }
    std::string saveState() override { return component_.saveState(); }
    double value(const Input& input) override
    {
        return plain(input, processor_.normalizedValue(processor_.paramId(input.title)));
    }
    double valueForText(const Input& input, const std::string& text) override
    {
        const std::optional<double> normalized = controller_.valueForString(processor_.paramId(input.title), text);
        return normalized ? plain(input, *normalized) : NAN;
    }
    std::string textForValue(const Input& input, double value) override
    {
        const uint32_t id = processor_.paramId(input.title);
        return controller_.stringForValue(id, processor_.toNormalized(id, value)).value_or("");
    }

private:
    static double plain(const Input& input, double normalized) { return input.min + normalized * (input.max - input.min); }

    Vst3Module module_{HZ_VST3_BUNDLE_PATH};
    Vst3HostApplication application_;
    Vst3Component component_{module_, application_.context()};
    Vst3Processor processor_{component_};
    Vst3Controller controller_{component_, application_.context()};
};

std::unique_ptr<Instance> createInstance(Module module)
{
    if (module == Module::Clap)
        return std::make_unique<ClapSide>();
    return std::make_unique<Vst3Side>();
}

// How near a value read back through VST3's normalised values comes to the
// one set; far below any decimal a cut value loses.
constexpr double kTolerance = 1e-4;

struct LocaleCase {
    Module module;
    const char* saveLocale;
    const char* loadLocale;
};

std::string caseName(const ::testing::TestParamInfo<LocaleCase>& info)
{
    const auto name = [](const char* locale) { return std::string(locale == kPointLocale ? "Point" : "Comma"); };
    return std::string(info.param.module == Module::Clap ? "Clap" : "Vst3") + "_SavedUnder" +
           name(info.param.saveLocale) + "_LoadedUnder" + name(info.param.loadLocale);
}

class LocaleNumbers : public ::testing::TestWithParam<LocaleCase> {
protected:
    void TearDown() override { setHostLocale(kPointLocale); }
};

} // namespace

TEST_P(LocaleNumbers, StateReopensWithEveryInputAsSaved)
{
    const LocaleCase& c = GetParam();

    // The values arrive under the C locale, so the saving side starts from
    // exact values whatever the outcome of the load it is fed from.
    setHostLocale(kPointLocale);
    DpfStateBlob values;
    for (const Input& input : kInputs)
        values.parameter(input.symbol, input.saved);
    std::unique_ptr<Instance> saving = createInstance(c.module);
    ASSERT_TRUE(saving->loadState(values.serialize()));

    setHostLocale(c.saveLocale);
    const std::string saved = saving->saveState();
    const DpfStateBlob savedBlob = DpfStateBlob::parse(saved);
    for (const Input& input : kInputs) {
        SCOPED_TRACE(input.title);
        ASSERT_NE(savedBlob.findParameter(input.symbol), nullptr);
        EXPECT_EQ(*savedBlob.findParameter(input.symbol), input.saved) << "written under " << c.saveLocale;
    }

    setHostLocale(c.loadLocale);
    std::unique_ptr<Instance> loading = createInstance(c.module);
    ASSERT_TRUE(loading->loadState(saved));
    const DpfStateBlob reopened = DpfStateBlob::parse(loading->saveState());
    for (const Input& input : kInputs) {
        SCOPED_TRACE(input.title);
        EXPECT_NEAR(loading->value(input), static_cast<float>(input.value), kTolerance);
        ASSERT_NE(reopened.findParameter(input.symbol), nullptr);
        EXPECT_EQ(*reopened.findParameter(input.symbol), input.saved);
    }
}

INSTANTIATE_TEST_SUITE_P(BothModules, LocaleNumbers, ::testing::Values(
    LocaleCase{Module::Clap, kPointLocale, kCommaLocale},
    LocaleCase{Module::Clap, kCommaLocale, kPointLocale},
    LocaleCase{Module::Clap, kPointLocale, kPointLocale},
    LocaleCase{Module::Clap, kCommaLocale, kCommaLocale},
    LocaleCase{Module::Vst3, kPointLocale, kCommaLocale},
    LocaleCase{Module::Vst3, kCommaLocale, kPointLocale},
    LocaleCase{Module::Vst3, kPointLocale, kPointLocale},
    LocaleCase{Module::Vst3, kCommaLocale, kCommaLocale}), caseName);

class LocaleValueTexts : public ::testing::TestWithParam<std::pair<Module, const char*>> {
protected:
    void TearDown() override { setHostLocale(kPointLocale); }
};

TEST_P(LocaleValueTexts, DecimalPointAndCommaReadAlike)
{
    setHostLocale(GetParam().second);
    std::unique_ptr<Instance> plugin = createInstance(GetParam().first);
    for (const Input& input : kInputs) {
        if (!hasDecimals(input))
            continue;
        SCOPED_TRACE(input.title);
        std::string point = input.saved, comma = input.saved;
        comma[comma.find('.')] = ',';
        EXPECT_NEAR(plugin->valueForText(input, point), input.value, kTolerance) << point;
        EXPECT_NEAR(plugin->valueForText(input, comma), input.value, kTolerance) << comma;
        // The plug-in's own text for the value reads back as that value.
        const std::string shown = plugin->textForValue(input, input.value);
        EXPECT_NEAR(plugin->valueForText(input, shown), input.value, 0.01) << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(BothModules, LocaleValueTexts, ::testing::Values(
    std::make_pair(Module::Clap, kPointLocale), std::make_pair(Module::Clap, kCommaLocale),
    std::make_pair(Module::Vst3, kPointLocale), std::make_pair(Module::Vst3, kCommaLocale)),
    [](const ::testing::TestParamInfo<std::pair<Module, const char*>>& p) {
        return std::string(p.param.first == Module::Clap ? "Clap" : "Vst3") +
               (p.param.second == kPointLocale ? "_Point" : "_Comma");
    });

// The editor opened by a host that gives it no scale of its own takes the
// one in DPF_SCALE_FACTOR, written with a decimal point, under the host's
// locale with a decimal comma: 1.5 times its 840 x 638 pixels.
TEST(LocaleScaleFactor, EditorTakesAFractionalScaleFromTheEnvironment)
{
    setHostLocale(kCommaLocale);
    setenv("DPF_SCALE_FACTOR", "1.5", 1);
    {
        TestHost host;
        ClapInstance plugin(clapModuleUnderTest(), host);
        EditorSession editor(plugin);
        EXPECT_EQ(editor.width(), 1260u) << "CLAP";
        EXPECT_EQ(editor.height(), 957u) << "CLAP";
    }
    {
        Vst3Module module(HZ_VST3_BUNDLE_PATH);
        Vst3HostApplication application;
        Vst3Component component(module, application.context());
        Vst3Controller controller(component, application.context());
        Vst3EditorSession editor(controller);
        EXPECT_EQ(editor.width(), 1260u) << "VST3";
        EXPECT_EQ(editor.height(), 957u) << "VST3";
    }
    unsetenv("DPF_SCALE_FACTOR");
    setHostLocale(kPointLocale);
}
