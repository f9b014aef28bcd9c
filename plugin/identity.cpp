// SPDX-License-Identifier: GPL-3.0-or-later
// What a host shows about the plug-in. The texts live as long as the module.
#include "plugin/four_char_code.h"
#include "plugin/halvorn_plugin.h"

START_NAMESPACE_DISTRHO

const char* HalvornPlugin::getLabel() const
{
    return "HalvornZandorelle";
}

const char* HalvornPlugin::getDescription() const
{
    return "Halvorn Zandorelle: selecciona, adapta, corta y transforma audio WAV o MP3 en propuestas y pads MIDI.";
}

const char* HalvornPlugin::getMaker() const
{
    return "Halvorn";
}

const char* HalvornPlugin::getHomePage() const
{
    return HZ_PLUGIN_HOMEPAGE;
}

const char* HalvornPlugin::getLicense() const
{
    return "GPL-3.0-or-later";
}

uint32_t HalvornPlugin::getVersion() const
{
    return d_version(0, 1, 6);
}

int64_t HalvornPlugin::getUniqueId() const
{
    return fourCharCode(DISTRHO_MACRO_AS_STRING(DISTRHO_PLUGIN_UNIQUE_ID));
}

END_NAMESPACE_DISTRHO
