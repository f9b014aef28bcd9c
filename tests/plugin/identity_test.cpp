// SPDX-License-Identifier: GPL-3.0-or-later
// What the plug-in object tells the wrappers about itself.
#include <gtest/gtest.h>

#include <cstring>

#include "plugin/four_char_code.h"
#include "plugin_probe.h"

using namespace DISTRHO;

namespace {

TEST(Identity, TextsAndCodes)
{
    const auto p = hztest::makeProbe();
    const hztest::Probe& plugin = *p;
    EXPECT_STREQ(plugin.getName(), "Halvorn Zandorelle");
    EXPECT_STREQ(plugin.getLabel(), "HalvornZandorelle");
    EXPECT_STREQ(plugin.getMaker(), "Halvorn");
    EXPECT_STREQ(plugin.getDescription(),
                 "Halvorn Zandorelle: selecciona, adapta, corta y transforma audio WAV o MP3 en propuestas y pads MIDI.");
    EXPECT_NE(std::strlen(plugin.getHomePage()), 0u);
    EXPECT_NE(std::strlen(plugin.getLicense()), 0u);
    EXPECT_EQ(plugin.getVersion(), 0x106u); // 0.1.6
    // 'Q' 'v' 't' 'm', the first character in the most significant byte.
    EXPECT_EQ(plugin.getUniqueId(), int64_t{0x5176746D});
    EXPECT_EQ(fourCharCode("Wqlb"), 0x57716C62u);
}

} // namespace
