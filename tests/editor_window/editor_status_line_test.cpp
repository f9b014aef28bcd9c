// SPDX-License-Identifier: GPL-3.0-or-later
// The status line after an operation repeated through the editor: the
// second load, WAV export or generation ends with the same message as the
// first, and the line shows it again instead of the text the editor set
// itself when the operation started. Checked on the pixels of the footer,
// which repeats the status text, against those of the plug-in's first
// report, with a stand-in portal choosing the files. Through both modules:
// the VST3 editor reaches the plug-in through messages and applies its
// parameter edits at once.
#include "dialog_buttons.h"
#include "non_regular_files.h"
#include "portal_editor_test.h"
#include "test_song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace hzhost;
using namespace hzwin;

namespace fs = std::filesystem;

namespace {

constexpr Point kCreateButton{905.0f, 120.0f};
constexpr Point kOtherVariantButton{670.0f, 488.0f};
// The footer line, in canvas units. It repeats the status text in one colour
// whatever the status, so it changes only with the text; the status panel's
// colour may follow a new status a tick before its text does.
constexpr float kFooterLeft = 45.0f, kFooterRight = 1035.0f, kFooterTop = 786.0f, kFooterBottom = 804.0f;

class EditorStatusLine : public PortalEditorTest {
protected:
    void click(Point button) { plugin->click(button); }

    void waitFor(const std::function<bool()>& done, const char* what)
    {
        ASSERT_TRUE(plugin->runUntil(done, 60000)) << what << ": " << plugin->info().raw;
    }

    // The plug-in's status is `status`; a generation has also left the
    // settings clean (a changed setting alone leaves status 3 as it was).
    bool finished(int status)
    {
        const HzInfo info = plugin->info();
        return info.status == status && (status != kHzGenerated || !info.dirty);
    }

    std::vector<uint32_t> statusPixels()
    {
        return plugin->pixelsIn(plugin->capture(), kFooterLeft, kFooterTop, kFooterRight, kFooterBottom);
    }

    // The line once it has text drawn in it.
    std::vector<uint32_t> drawnLine()
    {
        std::vector<uint32_t> line;
        EXPECT_TRUE(plugin->runUntil([&] {
            line = statusPixels();
            return std::adjacent_find(line.begin(), line.end(), std::not_equal_to<>()) != line.end();
        }));
        return line;
    }

    // The line once it no longer shows `before`: after a request from the
    // host, for which the editor sets no text of its own, the plug-in's
    // report is the next thing it shows.
    std::vector<uint32_t> lineAfter(const std::vector<uint32_t>& before)
    {
        std::vector<uint32_t> line;
        EXPECT_TRUE(plugin->runUntil([&] { return (line = statusPixels()) != before; }))
            << "the line did not change: " << plugin->info().message;
        return line;
    }

    // Whether the line comes to show `expected` within a generous deadline.
    bool lineComesToShow(const std::vector<uint32_t>& expected)
    {
        return plugin->runUntil([&] { return statusPixels() == expected; }, 20000);
    }

    bool dragOutOffersAFile()
    {
        return plugin->runUntil(
            [&] { return plugin->capture().pixel(plugin->px(565.0f), plugin->py(518.0f)) == kHighlightedButton; },
            20000);
    }
};

TEST_P(EditorStatusLine, LoadsInARowEndOnTheLoadedMessage)
{
    fs::create_directory(dir.file("Música"));
    const std::string songs[] = {dir.file("Música/canción ñandú 50%.wav"), dir.file("Música/año ¿otra? #2.wav"),
                                 dir.file("Música/¡tercera! ü é.wav")};
    const double seconds[] = {2.0, 3.0, 2.5};
    for (int i = 0; i < 3; ++i)
        writeTestSong(songs[i], seconds[i], 48000, 120.0);
    start({songs[1], songs[2]});
    const std::vector<uint32_t> hint = drawnLine();

    // The message the loads end with, as the line shows it.
    plugin->setState("source", songs[0]);
    waitFor([&] { return finished(kHzReady) && plugin->info().duration == seconds[0]; }, "first load");
    const std::vector<uint32_t> loaded = lineAfter(hint);

    // Through the editor's dialog, which shows "Cargando audio..." meanwhile.
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(songs[i]);
        click(kLoadButton);
        waitFor([&] { return finished(kHzReady) && plugin->info().duration == seconds[i]; }, "load");
        EXPECT_TRUE(lineComesToShow(loaded)) << "the line kept the editor's own loading text";
    }
}

TEST_P(EditorStatusLine, WavExportsInARowAreShownEvenWhenRefused)
{
    const std::string song = dir.file("tema uno.wav");
    const std::string first = dir.file("exportación 1.wav");
    const std::string second = dir.file("exportación 2 ¡ya!.wav");
    const std::string refused = dir.file("rechazada ñ.wav");
    writeTestSong(song, 3.0, 48000, 120.0);
    start({second, refused});
    const std::vector<uint32_t> hint = drawnLine();
    plugin->setState("source", song);
    waitFor([&] { return finished(kHzReady); }, "load");
    const std::vector<uint32_t> loaded = lineAfter(hint);
    plugin->setState("generate", "1");
    waitFor([&] { return finished(kHzGenerated); }, "generation");
    const std::vector<uint32_t> generated = lineAfter(loaded);

    plugin->setState("export", first);
    waitFor([&] { return fs::is_regular_file(first) && finished(kHzExported); }, "first export");
    const std::vector<uint32_t> exported = lineAfter(generated);

    // The same confirmation again, through the editor's dialog.
    click(kExportWavButton);
    waitFor([&] { return fs::is_regular_file(second) && finished(kHzExported); }, "second export");
    EXPECT_TRUE(lineComesToShow(exported)) << "the second confirmation did not show";
    // The drag-out offers a file only once the plug-in confirmed it.
    EXPECT_TRUE(dragOutOffersAFile()) << "the second export was not taken as confirmed";

    // Settings changed since the generation: an export is refused.
    plugin->setParam(kHzPitch, 2.0);
    plugin->setState("export", dir.file("x.wav"));
    waitFor([&] { return finished(kHzError); }, "refusal");
    const std::vector<uint32_t> refusal = lineAfter(exported);
    // "ESCUCHAR" with the changes pending: a text of the editor's own.
    click(Point{100.0f, 641.0f});
    lineAfter(refusal);
    // The same refusal again, through the editor's dialog.
    click(kExportWavButton);
    EXPECT_TRUE(lineComesToShow(refusal)) << "the second refusal did not show: " << plugin->info().raw;
    EXPECT_FALSE(fs::exists(refused));
}

TEST_P(EditorStatusLine, GenerationsInARowEndOnTheResultMessage)
{
    const std::string song = dir.file("tema dos.wav");
    writeTestSong(song, 3.0, 48000, 120.0);
    start({});
    const std::vector<uint32_t> hint = drawnLine();
    plugin->setState("source", song);
    waitFor([&] { return finished(kHzReady); }, "load");
    const std::vector<uint32_t> loaded = lineAfter(hint);
    plugin->setState("generate", "1");
    waitFor([&] { return finished(kHzGenerated); }, "generation");
    const std::vector<uint32_t> generated = lineAfter(loaded);

    // "OTRA VARIANTE" shows "Creando una alternativa nueva..." meanwhile.
    const double seed = plugin->param("seed");
    click(kOtherVariantButton);
    waitFor([&] { return plugin->param("seed") == seed + 1 && finished(kHzGenerated); }, "other variant");
    EXPECT_TRUE(lineComesToShow(generated)) << "the line kept \"Creando una alternativa nueva...\"";

    // A changed setting, then "CREAR 3 PROPUESTAS".
    plugin->setParam(kHzPitch, 2.0);
    waitFor([&] { return plugin->info().dirty; }, "changed setting");
    click(kCreateButton);
    waitFor([&] { return finished(kHzGenerated); }, "generation from the editor");
    EXPECT_TRUE(lineComesToShow(generated));
}

TEST_P(EditorStatusLine, RequestsWithoutATextOfTheirOwnShowNoOldResult)
{
    const std::string song = dir.file("tema tres.wav");
    writeTestSong(song, 3.0, 48000, 120.0);
    start({dir.file("mientras ñ.wav")});
    const std::vector<uint32_t> hint = drawnLine();
    plugin->setState("source", song);
    waitFor([&] { return finished(kHzReady); }, "load");
    lineAfter(hint);

    // The worker waits inside the load of a held file, so whatever is asked
    // meanwhile waits too, and the line shows what the editor shows while
    // its request runs.
    hznonregular::LeasedFile held(dir.file("retenida.wav"), "no es audio");
    plugin->setState("source", held.path());
    waitFor([&] { return held.awaited(); }, "held load");

    click(kExportWavButton);
    EXPECT_TRUE(lineComesToShow(hint)) << "a WAV export went on showing the last result";

    // A changed setting turns the waiting request into a cancel, which has
    // its own text; then "CREAR 3 PROPUESTAS".
    plugin->setParam(kHzPitch, 2.0);
    waitFor([&] { return plugin->status() == kHzCancelled; }, "cancel");
    lineAfter(hint);
    click(kCreateButton);
    EXPECT_TRUE(lineComesToShow(hint)) << "a generation went on showing the cancel text";

    // The held load is dropped; the generation finds no song.
    held.release();
    waitFor([&] { return finished(kHzError); }, "generation without a song");
}

INSTANTIATE_TEST_SUITE_P(Modules, EditorStatusLine, ::testing::Values(Module::Clap, Module::Vst3),
                         [](const ::testing::TestParamInfo<Module>& tried) { return moduleName(tried.param); });

} // namespace
