// SPDX-License-Identifier: GPL-3.0-or-later
// The three programs are presets of the mode parameter.
#include "plugin/halvorn_plugin.h"

START_NAMESPACE_DISTRHO

void HalvornPlugin::initProgramName(uint32_t index, String& programName)
{
    if (index < kProgramCount)
        programName = kModeNames[index];
}

void HalvornPlugin::loadProgram(uint32_t index)
{
    // Through the virtual call, so a change of mode invalidates work exactly
    // like a user's change, and the program already set does nothing.
    if (index < kProgramCount)
        setParameterValue(kParamMode, static_cast<float>(index));
}

END_NAMESPACE_DISTRHO
