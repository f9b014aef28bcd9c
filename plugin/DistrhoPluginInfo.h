// SPDX-License-Identifier: GPL-3.0-or-later
// Build settings shared by the VST3 and the CLAP module. DPF reads this header by name.
#pragma once

#define DISTRHO_PLUGIN_NAME "Halvorn Zandorelle"
#define DISTRHO_PLUGIN_BRAND "Halvorn"
// DPF 1.6 insists on an URI even though neither of our formats uses it.
#define DISTRHO_PLUGIN_URI "urn:halvorn:zandorelle"

// Four-character codes, written as bare tokens; the build turns them into
// the packed 32-bit values (first character in the most significant byte).
#define DISTRHO_PLUGIN_UNIQUE_ID Qvtm
#define DISTRHO_PLUGIN_BRAND_ID Wqlb

#define DISTRHO_PLUGIN_CLAP_ID "audio.halvorn.zandorelle"
#define DISTRHO_PLUGIN_CLAP_FEATURES "instrument", "synthesizer", "stereo"
#define DISTRHO_PLUGIN_VST3_CATEGORIES "Instrument|Synth"

// The maker's web address, reported to VST3 hosts.
#define HZ_PLUGIN_HOMEPAGE "https://halvorn.audio/zandorelle"

#define DISTRHO_PLUGIN_NUM_INPUTS 0
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2
#define DISTRHO_PLUGIN_WANT_MIDI_INPUT 1
#define DISTRHO_PLUGIN_WANT_MIDI_OUTPUT 0
#define DISTRHO_PLUGIN_WANT_LATENCY 0
#define DISTRHO_PLUGIN_WANT_PROGRAMS 1
#define DISTRHO_PLUGIN_WANT_STATE 1
#define DISTRHO_PLUGIN_WANT_FULL_STATE 1
#define DISTRHO_PLUGIN_WANT_DIRECT_ACCESS 1
#define DISTRHO_PLUGIN_WANT_TIMEPOS 1
#define DISTRHO_PLUGIN_WANT_PARAMETER_VALUE_CHANGE_REQUEST 1

// The editor can be left out for a build without the editor sources
// (HZ_PLUGIN_WITHOUT_UI); the shipped modules always have it.
#ifndef HZ_PLUGIN_WITHOUT_UI
#define DISTRHO_PLUGIN_HAS_UI 1
#else
#define DISTRHO_PLUGIN_HAS_UI 0
#endif
#define DISTRHO_UI_USE_NANOVG 1
#define DISTRHO_UI_FILE_BROWSER 1
#define DISTRHO_UI_USER_RESIZABLE 1
#define DISTRHO_UI_DEFAULT_WIDTH 840
#define DISTRHO_UI_DEFAULT_HEIGHT 638
