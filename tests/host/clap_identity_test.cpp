// SPDX-License-Identifier: GPL-3.0-or-later
// What a CLAP host sees of the module before and right after creating an
// instance: the descriptor, which ids yield an instance, ports and gui APIs.
#include "clap_instance.h"
#include "module_under_test.h"

#include "clap/ext/audio-ports.h"
#include "clap/ext/gui.h"
#include "clap/ext/note-ports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace hzhost;

// Checks index 0, the module's only descriptor, field by field, with empty strings expected for
// the URLs and the version.
TEST(ClapIdentity, DescriptorNamesThePlugin)
{
    ClapModule& module = clapModuleUnderTest();
    ASSERT_EQ(module.pluginCount(), 1u);
    const clap_plugin_descriptor_t* d = module.descriptor(0);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(clap_version_is_compatible(d->clap_version));
    EXPECT_STREQ(d->id, "audio.halvorn.zandorelle");
    EXPECT_STREQ(d->name, "Halvorn Zandorelle");
    EXPECT_STREQ(d->vendor, "Halvorn");
    EXPECT_STREQ(d->description,
                 "Halvorn Zandorelle: selecciona, adapta, corta y transforma audio WAV o MP3 en propuestas y pads MIDI.");
    EXPECT_STREQ(d->url, "");
    EXPECT_STREQ(d->manual_url, "");
    EXPECT_STREQ(d->support_url, "");
    EXPECT_STREQ(d->version, "");

    std::vector<std::string> features;
    // The feature array ends at a null entry, and a null array counts as no features.
    for (const char* const* f = d->features; f != nullptr && *f != nullptr; ++f)
        features.emplace_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"instrument", "synthesizer", "stereo"}));
}

TEST(ClapIdentity, OnlyItsOwnIdYieldsAnInstance)
{
    ClapModule& module = clapModuleUnderTest();
    TestHost host;
    // Each id differs from the real one only by a suffix, letter case, a missing part or being
    // empty, so the factory passes only if it matches the id exactly.
    for (const char* id : {"audio.halvorn.other", "", "audio.halvorn.zandorelle2", "AUDIO.HALVORN.ZANDORELLE",
                           "audio.halvorn"}) {
        const clap_plugin_t* plugin = createPluginRaw(module, host, id);
        EXPECT_EQ(plugin, nullptr) << "an instance was created for id '" << id << "'";
        // Any instance wrongly created is destroyed so it does not live on into the checks that
        // follow.
        if (plugin != nullptr)
            plugin->destroy(plugin);
    }
    const clap_plugin_t* plugin = createPluginRaw(module, host, kHzClapId);
    ASSERT_NE(plugin, nullptr);
    // The instance's own descriptor must carry the id it was created with.
    EXPECT_STREQ(plugin->desc->id, kHzClapId);
    plugin->destroy(plugin);
}

TEST(ClapIdentity, OneStereoMainOutputAndOneMidiInput)
{
    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);

    const auto* audio = plugin.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(audio, nullptr);
    // Input count zero: the instrument takes no audio in.
    EXPECT_EQ(audio->count(plugin.plugin(), true), 0u);
    ASSERT_EQ(audio->count(plugin.plugin(), false), 1u);
    clap_audio_port_info_t out{};
    ASSERT_TRUE(audio->get(plugin.plugin(), 0, false, &out));
    EXPECT_STREQ(out.name, "Audio Output");
    EXPECT_EQ(out.channel_count, 2u);
    EXPECT_TRUE(out.flags & CLAP_AUDIO_PORT_IS_MAIN);

    const auto* notes = plugin.extension<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->count(plugin.plugin(), false), 0u);
    ASSERT_EQ(notes->count(plugin.plugin(), true), 1u);
    clap_note_port_info_t in{};
    ASSERT_TRUE(notes->get(plugin.plugin(), 0, true, &in));
    EXPECT_STREQ(in.name, "Event/MIDI Input");
    // The whole bitmask is compared, so any dialect beyond MIDI would fail.
    EXPECT_EQ(in.supported_dialects, uint32_t(CLAP_NOTE_DIALECT_MIDI));
    EXPECT_EQ(in.preferred_dialect, uint32_t(CLAP_NOTE_DIALECT_MIDI));
}

TEST(ClapIdentity, EditorIsOfferedEmbeddedForX11Only)
{
    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    const auto* gui = plugin.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(gui->is_api_supported(plugin.plugin(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui->is_api_supported(plugin.plugin(), CLAP_WINDOW_API_WAYLAND, false));
    EXPECT_FALSE(gui->is_api_supported(plugin.plugin(), CLAP_WINDOW_API_WIN32, false));
    const char* api = nullptr;
    // floating starts true and api starts null, so a call that reports success without writing
    // them fails the checks below.
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(plugin.plugin(), &api, &floating));
    EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE(floating);
}
