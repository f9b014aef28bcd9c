// SPDX-License-Identifier: GPL-3.0-or-later
// A load that fails after a song was loaded and a fragment selected, chosen
// through the editor's dialog (a stand-in portal answers it): the plug-in has
// released the song, so nothing may still show one as loaded. The waveform
// panel comes back to its empty look, pixel for pixel, and the song's
// duration reads 0; the failed file's name and the error stay; and the
// selection is the one the user had, so that loading the right song again
// finds it. Through both modules.
#include "dialog_buttons.h"
#include "portal_editor_test.h"
#include "test_song.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace hzhost;
using namespace hzwin;

namespace fs = std::filesystem;

namespace {

// The waveform panel, in canvas units.
constexpr float kPanelLeft = 40.0f, kPanelTop = 170.0f, kPanelRight = 1040.0f, kPanelBottom = 275.0f;

constexpr float kStart = 2.25f, kEnd = 7.75f;

void writeLittleEndian(std::ofstream& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A 16-bit mono WAV of 40 minutes at 16 kHz: a header that says so, then a
// hole (a sparse file), since the length is refused before any sample is read.
void writeLongWav(const std::string& path)
{
    const uint32_t dataBytes = 40u * 60u * 16000u * 2u;
    {
        std::ofstream out(path, std::ios::binary);
        out.write("RIFF", 4);
        writeLittleEndian(out, 36 + dataBytes, 4);
        out.write("WAVEfmt ", 8);
        writeLittleEndian(out, 16, 4);
        writeLittleEndian(out, 1, 2);      // PCM
        writeLittleEndian(out, 1, 2);      // mono
        writeLittleEndian(out, 16000, 4);  // rate
        writeLittleEndian(out, 32000, 4);  // bytes per second
        writeLittleEndian(out, 2, 2);      // block
        writeLittleEndian(out, 16, 2);     // bits
        out.write("data", 4);
        writeLittleEndian(out, dataBytes, 4);
    }
    fs::resize_file(path, 44u + dataBytes);
}

class EditorFailedLoad : public PortalEditorTest {
protected:
    std::vector<uint32_t> panelPixels()
    {
        return plugin->pixelsIn(plugin->capture(), kPanelLeft, kPanelTop, kPanelRight, kPanelBottom);
    }

    bool selectionIs(float start, float end)
    {
        const HzInfo info = plugin->info();
        return info.start == start && info.end == end;
    }
};

} // namespace

TEST_P(EditorFailedLoad, NothingShowsTheReleasedSongAndTheSelectionStays)
{
    const std::string song = dir.file("canción buena.wav");
    writeTestSong(song, 10.0, 48000, 120.0);
    const std::string text = dir.file("letra renombrada.mp3");
    std::ofstream(text) << "Esto es texto, no audio.\nSegunda linea del archivo.\n";
    const std::string empty = dir.file("vacío.wav");
    std::ofstream{empty};
    const std::string tooLong = dir.file("cuarenta minutos.wav");
    writeLongWav(tooLong);
    const struct {
        std::string file;
        const char* message;  // why the plug-in refuses it
    } failing[] = {{text, "MP3 invalido o danado."},
                   {empty, "Audio vacio o mayor de 256 MB."},
                   {tooLong, "Importa una frase entre 0.1 y 600 segundos."}};

    start({text, empty, tooLong});
    const std::vector<uint32_t> emptyPanel = panelPixels();

    for (const auto& [file, message] : failing) {
        SCOPED_TRACE(file);
        // A song loaded and a fragment selected.
        plugin->setState("source", song);
        ASSERT_TRUE(plugin->runUntil([&] { return plugin->status() == kHzReady; }, 60000)) << plugin->info().raw;
        plugin->setParam(kHzStart, kStart);
        plugin->setParam(kHzEnd, kEnd);
        ASSERT_TRUE(plugin->runUntil([&] { return selectionIs(kStart, kEnd); })) << plugin->info().raw;
        ASSERT_TRUE(plugin->runUntil([&] { return panelPixels() != emptyPanel; })) << "no wave drawn";

        // The failing file, chosen in the editor's dialog.
        plugin->click(kLoadButton);
        ASSERT_TRUE(plugin->runUntil([&] { return plugin->status() == kHzError; }, 60000)) << plugin->info().raw;

        EXPECT_TRUE(plugin->runUntil([&] { return panelPixels() == emptyPanel; }))
            << "the panel still shows a song";
        const HzInfo info = plugin->info();
        EXPECT_EQ(info.duration, 0.0);
        EXPECT_EQ(info.message, message);
        EXPECT_EQ(plugin->state("source"), file);
        EXPECT_TRUE(plugin->runUntil([&] { return selectionIs(kStart, kEnd); }))
            << "the selection is not the one the user had: " << plugin->info().raw;
        plugin->run(300);
        EXPECT_FLOAT_EQ(static_cast<float>(plugin->param("start")), kStart);
        EXPECT_FLOAT_EQ(static_cast<float>(plugin->param("end")), kEnd);
        EXPECT_EQ(plugin->status(), kHzError) << "the selection's return must not hide the error";
        EXPECT_EQ(plugin->info().message, message);
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, EditorFailedLoad, ::testing::Values(Module::Clap, Module::Vst3),
                         [](const ::testing::TestParamInfo<Module>& tried) { return moduleName(tried.param); });
