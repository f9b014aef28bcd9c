// SPDX-License-Identifier: GPL-3.0-or-later
// The load dialog ("CARGAR WAV / MP3") on every desktop: where no portal can
// show a file chooser (none on the bus, one without a back end, one that
// refuses the call), the desktop's own dialog program opens the song (zenity,
// else kdialog); with neither installed, DPF's built-in dialog, which lists
// accented names as they are written; and when even that cannot open, the
// status line says so. Every click opens a dialog again. Checked on the
// plug-in, the files and the windows, through both modules.
#include "dialog_buttons.h"
#include "portal_editor_test.h"
#include "program_folder.h"
#include "screen_image.h"
#include "test_song.h"
#include "text_file.h"
#include "x11_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <vector>

using namespace hzhost;
using namespace hzwin;

namespace fs = std::filesystem;

namespace {

// The status panel's text row and the footer line, in canvas units.
constexpr float kStatusLeft = 45.0f, kStatusRight = 1035.0f, kStatusTop = 332.0f, kStatusBottom = 352.0f;
constexpr float kFooterTop = 786.0f, kFooterBottom = 804.0f;

// The built-in dialog marks the selected row with this colour across the
// file list.
constexpr uint32_t kSelectedRow = 0x303030;

// The pixels of the built-in dialog's selected row, or none when no row is
// selected: the tallest band of image rows mostly in `kSelectedRow` (the
// frame lines share the colour, one pixel wide), across the longest run of
// that colour in its top row (above the text).
std::vector<uint32_t> selectedRow(const ScreenImage& image, int& width, int& rowTop)
{
    int top = 0, height = 0;
    for (int y = 0, run = 0; y < image.height; ++y) {
        int count = 0;
        for (int x = 0; x < image.width; ++x)
            count += image.pixel(x, y) == kSelectedRow ? 1 : 0;
        run = count * 2 > image.width ? run + 1 : 0;
        if (run > height) {
            height = run;
            top = y - run + 1;
        }
    }
    int left = 0, right = -1;
    for (int x = 0, run = 0; x < image.width && height > 0; ++x) {
        run = image.pixel(x, top) == kSelectedRow ? run + 1 : 0;
        if (run > right - left + 1) {
            left = x - run + 1;
            right = x;
        }
    }
    std::vector<uint32_t> row;
    width = right - left + 1;
    rowTop = top;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x <= right; ++x)
            row.push_back(image.pixel(x, y));
    return row;
}

class EditorLoadFallback : public PortalEditorTest {
protected:
    void SetUp() override
    {
        const char* path = std::getenv("PATH");
        savedPath = path != nullptr ? path : "/usr/bin:/bin";
        savedFolder = fs::current_path();
        // The dialogs open in the working folder.
        fs::current_path(dir.path());
        fs::create_directory(folder);
        writeTestSong(song, 3.0, 48000, 120.0);
        ASSERT_NO_FATAL_FAILURE(PortalEditorTest::SetUp());
        openEditor();
    }

    void TearDown() override
    {
        PortalEditorTest::TearDown();
        fs::current_path(savedFolder);
    }

    void openEditor()
    {
        plugin->openEditor();
        plugin->run(200);
    }

    // From now on the editor's clicks find programs only in a folder of our
    // own, holding `program` (a script) when one is named.
    void offerOnlyProgram(const std::string& program, const std::string& script)
    {
        clickPath = programFolder(dir.path(), program, script);
    }

    // A click on the load button, with the PATH a dialog program is looked
    // up in while the editor handles it (the test's own helpers need the
    // usual one).
    void clickLoad()
    {
        if (!clickPath.empty())
            setenv("PATH", clickPath.c_str(), 1);
        plugin->click(kLoadButton);
        setenv("PATH", savedPath.c_str(), 1);
    }

    unsigned long openLoadDialog(int timeoutMs = 15000)
    {
        clickLoad();
        return plugin->waitForDialog(kLoadTitle, timeoutMs);
    }

    std::string source() { return plugin->state("source"); }

    // Waits until `song` is the plug-in's loaded song.
    ::testing::AssertionResult loaded(const std::string& path)
    {
        if (!plugin->runUntil([&] { return plugin->status() == kHzReady && source() == path; }))
            return ::testing::AssertionFailure() << "source \"" << source() << "\", " << plugin->info().message;
        return ::testing::AssertionSuccess();
    }

    // Presses a key in the built-in dialog, which reads it from the editor's idle.
    void pressKey(unsigned long dialog, const std::string& key)
    {
        ASSERT_EQ(std::system(("xdotool key --window " + std::to_string(dialog) + " " + key).c_str()), 0);
        plugin->run(100);
    }

    // The built-in dialog's selected row once the dialog has taken every key
    // sent: a row is selected, not at `notAt`, and the window stays the same
    // for a moment.
    std::vector<uint32_t> selectionAfterKeys(unsigned long dialog, int& width, int& top, int notAt = -1)
    {
        std::vector<uint32_t> row;
        ScreenImage last;
        plugin->runUntil(
            [&] {
                const ScreenImage now = captureWindow(X11Display::shared().display(), dialog);
                const bool same = now.pixels == last.pixels;
                last = now;
                row = selectedRow(now, width, top);
                if (!same || row.empty() || top == notAt)
                    return false;
                plugin->run(300);
                return captureWindow(X11Display::shared().display(), dialog).pixels == now.pixels;
            },
            15000);
        return row;
    }

    std::vector<uint32_t> statusPixels()
    {
        const ScreenImage image = plugin->capture();
        std::vector<uint32_t> pixels = plugin->pixelsIn(image, kStatusLeft, kStatusTop, kStatusRight, kStatusBottom);
        const std::vector<uint32_t> footer =
            plugin->pixelsIn(image, kStatusLeft, kFooterTop, kStatusRight, kFooterBottom);
        pixels.insert(pixels.end(), footer.begin(), footer.end());
        return pixels;
    }

    std::string savedPath;
    std::string clickPath;
    fs::path savedFolder;
    std::string folder = dir.file("Música");
    std::string song = dir.file("Música/canción ñandú ¿sí? ¡ya! 100% #1.wav");
};

TEST_P(EditorLoadFallback, ZenityOpensTheSongWhereNoPortalCanShowADialog)
{
    ASSERT_EQ(std::system("command -v zenity >/dev/null"), 0) << "zenity is not installed";
    const std::string noBackEnds = dir.file("no-back-ends");
    fs::create_directory(noBackEnds);
    const std::string failed = "error:org.freedesktop.DBus.Error.Failed";

    const struct {
        const char* what;
        std::vector<std::string> portal; // none: no portal on the bus
    } desktops[] = {
        {"no portal on the bus", {}},
        {"the desktop portal without a file chooser back end",
         {"env", "XDG_DESKTOP_PORTAL_DIR=" + noBackEnds, "/usr/libexec/xdg-desktop-portal"}},
        {"a file chooser that refuses the call",
         {HZ_FAKE_FILE_CHOOSER_PATH, dir.file("portal.log"), failed, failed}},
    };
    for (const auto& desktop : desktops) {
        SCOPED_TRACE(desktop.what);
        if (!desktop.portal.empty()) {
            portal = bus->startService(desktop.portal, kPortalBusName);
            ASSERT_GT(portal, 0) << "the portal did not start";
        }
        openEditor();

        // Every click opens the dialog again: first cancelled, then used.
        unsigned long dialog = openLoadDialog();
        ASSERT_NE(dialog, 0u) << "no load dialog appeared";
        ASSERT_TRUE(cancelDialog(dialog));
        EXPECT_TRUE(plugin->waitForDialogToClose(kLoadTitle));

        dialog = openLoadDialog();
        ASSERT_NE(dialog, 0u) << "no load dialog appeared the second time";
        ASSERT_TRUE(typePathIntoDialog(dialog, kLoadTitle, song, true));
        EXPECT_TRUE(plugin->waitForDialogToClose(kLoadTitle));
        EXPECT_TRUE(loaded(song));

        if (portal > 0)
            bus->stopService(portal, kPortalBusName);
        portal = 0;
        plugin->setState("source", dir.file("otra"));
        plugin->run(300);
    }
}

TEST_P(EditorLoadFallback, KdialogWhenZenityIsMissing)
{
    // A stand-in for kdialog that records its arguments and answers with
    // the song.
    const std::string arguments = dir.file("kdialog-arguments");
    offerOnlyProgram("kdialog", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments + "'\nprintf '%s\\n' '" + song + "'\n");

    clickLoad();
    EXPECT_TRUE(loaded(song));
    EXPECT_EQ(readFile(arguments), "--title\nCargar cancion WAV o MP3\n--getopenfilename\n" + fs::current_path().string() +
                                       "/\n*.wav *.WAV *.mp3 *.MP3|Canciones WAV y MP3\n*|Todos los archivos\n");
}

TEST_P(EditorLoadFallback, TheBuiltInDialogListsAccentedNamesAsWritten)
{
    // Beside the song, a name that differs from it only in its accents.
    const std::string plain = dir.file("Música/cancion nandu ¿si? ¡ya! 100% #1.wav");
    fs::copy_file(song, plain);
    fs::last_write_time(plain, fs::last_write_time(song));
    offerOnlyProgram("", "");

    const unsigned long dialog = openLoadDialog();
    ASSERT_NE(dialog, 0u) << "the built-in dialog did not appear";
    // Into "Música", then both songs selected in turn, from the top.
    pressKey(dialog, "m");
    pressKey(dialog, "Return");
    pressKey(dialog, "c");
    pressKey(dialog, "Up");
    int firstWidth = 0, secondWidth = 0, firstTop = -1, secondTop = -1;
    const std::vector<uint32_t> first = selectionAfterKeys(dialog, firstWidth, firstTop);
    ASSERT_FALSE(first.empty()) << "no row was selected";
    pressKey(dialog, "Down");
    const std::vector<uint32_t> second = selectionAfterKeys(dialog, secondWidth, secondTop, firstTop);
    ASSERT_GT(secondTop, firstTop) << "the selection did not move down";
    ASSERT_EQ(first.size(), second.size());
    ASSERT_EQ(firstWidth, secondWidth);

    // Shown as written, the two rows differ only where the accents are: in
    // the columns of "ó", "ñ", "ú", "í". Shown byte by byte, every accented
    // letter takes two characters and all of the name after the first one
    // moves.
    const auto differs = [&](int x) {
        for (size_t at = static_cast<size_t>(x); at < first.size(); at += static_cast<size_t>(firstWidth))
            if (first[at] != second[at])
                return true;
        return false;
    };
    const auto inked = [&](int x) {
        for (size_t at = static_cast<size_t>(x); at < first.size(); at += static_cast<size_t>(firstWidth))
            if (first[at] != kSelectedRow || second[at] != kSelectedRow)
                return true;
        return false;
    };
    int different = 0, written = 0;
    for (int x = 0; x < firstWidth; ++x) {
        different += differs(x) ? 1 : 0;
        written += inked(x) ? 1 : 0;
    }
    ASSERT_GT(written, 0);
    EXPECT_LT(different * 4, written) << different << " of " << written << " written columns differ";

    // The selected song, the one with the accents (it sorts after the plain
    // name), is chosen.
    pressKey(dialog, "Return");
    EXPECT_TRUE(plugin->waitForDialogToClose(kLoadTitle));
    EXPECT_TRUE(loaded(song));
}

TEST_P(EditorLoadFallback, TheBuiltInDialogStaysOpenWhenThePortalRefuses)
{
    portal = bus->startService({HZ_FAKE_FILE_CHOOSER_PATH, dir.file("portal.log"), "error:org.freedesktop.DBus.Error.Failed"},
                               kPortalBusName);
    ASSERT_GT(portal, 0) << "the stand-in portal did not start";
    offerOnlyProgram("", "");
    openEditor();

    const unsigned long dialog = openLoadDialog();
    ASSERT_NE(dialog, 0u) << "the built-in dialog did not appear";
    plugin->run(1000);
    EXPECT_TRUE(windowExists(kLoadTitle)) << "the built-in dialog closed by itself";
    pressKey(dialog, "Escape");
    EXPECT_TRUE(plugin->waitForDialogToClose(kLoadTitle));
    EXPECT_EQ(source(), "");
}

TEST_P(EditorLoadFallback, WithoutAnyDialogTheStatusLineSaysSo)
{
    offerOnlyProgram("", "");
    // Not even the built-in dialog can open: it finds no display.
    const std::string display = std::getenv("DISPLAY");
    const std::vector<uint32_t> before = statusPixels();
    unsetenv("DISPLAY");
    clickLoad();
    setenv("DISPLAY", display.c_str(), 1);

    EXPECT_EQ(plugin->waitForDialog(kLoadTitle, 1500), 0u) << "a dialog appeared";
    EXPECT_NE(statusPixels(), before) << "the status line did not change";
    EXPECT_EQ(source(), "");
}

INSTANTIATE_TEST_SUITE_P(Modules, EditorLoadFallback, ::testing::Values(Module::Clap, Module::Vst3),
                         [](const ::testing::TestParamInfo<Module>& tried) { return moduleName(tried.param); });

} // namespace
