// SPDX-License-Identifier: GPL-3.0-or-later
// The VST3 module's factory as a host reads it: vendor, the one class and the
// class ids DPF reports.
#include "vst3_module.h"

#include <gtest/gtest.h>

#include <string>

using namespace hzhost;

namespace {

// Splits a word into its four characters, most significant byte first, which undoes fourCharCode.
// For example, fourCharCode("ctrl") comes back as "ctrl".
std::string codeText(uint32_t word)
{
    return {char(word >> 24), char(word >> 16), char(word >> 8), char(word)};
}

// Checks every word of a DPF class id. The first word is fixed, and the second tells the kind
// apart ("clas" for the component, "ctrl" for the controller). The last two must match the
// expected words, so a component and its controller share them.
void expectDpfId(const Vst3ClassId& id, const char (&kind)[5])
{
    EXPECT_EQ(codeText(id[0]), "DPF ");
    EXPECT_EQ(codeText(id[1]), kind);
    EXPECT_EQ(codeText(id[2]), "Qvtm") << "unique id word";
    EXPECT_EQ(codeText(id[3]), "Wqlb") << "brand id word";
}

} // namespace

TEST(Vst3Factory, ExportsTheModuleEntryPoints)
{
    Vst3Module module(HZ_VST3_BUNDLE_PATH);
    for (const char* symbol : {"GetPluginFactory", "ModuleEntry", "ModuleExit"})
        EXPECT_TRUE(module.hasSymbol(symbol)) << symbol;
    // The VST3 bundle must not also export a CLAP entry point.
    EXPECT_FALSE(module.hasSymbol("clap_entry"));
}

TEST(Vst3Factory, ReportsVendorAndOneInstrumentClass)
{
    Vst3Module module(HZ_VST3_BUNDLE_PATH);
    const Vst3FactoryInfo factory = module.factoryInfo();
    EXPECT_EQ(factory.vendor, "Halvorn");
    EXPECT_EQ(factory.url.rfind("https://", 0), 0u) << factory.url;
    EXPECT_EQ(factory.email, "");

    // ASSERT rather than EXPECT, so classInfo(0) is never read from a factory that lists no class.
    ASSERT_EQ(module.classCount(), 1);
    const Vst3ClassInfo info = module.classInfo(0);
    EXPECT_EQ(info.category, "Audio Module Class");
    EXPECT_EQ(info.name, "Halvorn Zandorelle");
    EXPECT_EQ(info.subCategories, "Instrument|Synth");
    EXPECT_EQ(info.vendor, "Halvorn");
    EXPECT_EQ(info.version, "0.1.6");
    expectDpfId(info.id, "clas");
}

TEST(Vst3Factory, ComponentNamesItsControllerWithTheSameIdentity)
{
    Vst3Module module(HZ_VST3_BUNDLE_PATH);
    const Vst3ClassInfo info = module.classInfo(0);
    const auto controller = module.controllerIdOfComponent(info.id);
    ASSERT_TRUE(controller.has_value()) << "the factory did not create the listed class";
    expectDpfId(*controller, "ctrl");

    // An id that differs in the brand word is not ours.
    Vst3ClassId other = info.id;
    // Only the last word changes. The factory must then refuse the id, so no component is created
    // and no controller id comes back.
    other[3] = fourCharCode("XXXX");
    EXPECT_FALSE(module.controllerIdOfComponent(other).has_value());
}
