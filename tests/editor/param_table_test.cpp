#include <gtest/gtest.h>

#include <cstring>

#include "param_table.h"
#include "plugin/param_table.h"

// The editor keeps its own copy of the plug-in's parameter table; the two
// halves only agree on ranges and defaults if the copies are identical.
TEST(ParamTable, EditorCopyMatchesThePlugin)
{
    ASSERT_EQ(hzui::kParameterCount, static_cast<uint32_t>(DISTRHO::kParamCount));
    for (uint32_t i = 0; i < hzui::kParameterCount; ++i) {
        const hzui::ParamSpec& ed = hzui::kParamSpecs[i];
        const DISTRHO::ParamSpec& pl = DISTRHO::kParamSpecs[i];
        EXPECT_STREQ(ed.name, pl.name) << i;
        EXPECT_STREQ(ed.symbol, pl.symbol) << i;
        EXPECT_STREQ(ed.unit, pl.unit) << i;
        EXPECT_EQ(ed.minimum, pl.minimum) << i;
        EXPECT_EQ(ed.maximum, pl.maximum) << i;
        EXPECT_EQ(ed.defaultValue, pl.defaultValue) << i;
        EXPECT_EQ(hzui::isIntegerParameter(i), DISTRHO::isIntegerParam(i)) << i;
    }
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_STREQ(hzui::kModeNames[i], DISTRHO::kModeNames[i]) << i;
}
