// The save dialogs on a desktop without a file chooser portal: a session bus
// where no portal runs or can be started, or where the portal runs but cannot
// show a file chooser. The desktop's own dialog program stands in (zenity,
// else kdialog), started with the dialog's title and suggested name while the
// editor keeps running; with neither installed, the status line says so.
// Checked on the plug-in, the files and the window.
#include "desktop_portal.h"
#include "dialog_buttons.h"
#include "editor_driver.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "program_folder.h"
#include "test_song.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <vector>

using namespace hzhost;
using hzwin::EditorDriver;
using namespace hzwin;

namespace fs = std::filesystem;

namespace {

// The status panel's text row and the footer line, in canvas units.
constexpr float kStatusLeft = 45.0f, kStatusRight = 1035.0f, kStatusTop = 332.0f, kStatusBottom = 352.0f;
constexpr float kFooterTop = 786.0f, kFooterBottom = 804.0f;

class EditorSaveFallback : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bus = std::make_unique<hzwin::DesktopPortal>(hzwin::DesktopPortal::kBusOnly); }
    static void TearDownTestSuite() { bus.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(bus->ready()) << bus->error();
        const char* path = std::getenv("PATH");
        savedPath = path != nullptr ? path : "/usr/bin:/bin";
        savedFolder = fs::current_path();
        // The dialogs suggest their names in the working folder.
        fs::current_path(dir.path());
        writeTestSong(song, 6.0, 48000, 120.0);
        plugin.activate(48000.0, 256);
        openEditor();
    }

    void TearDown() override
    {
        driver.reset();
        editor.reset();
        fs::current_path(savedFolder);
    }

    void openEditor()
    {
        driver.reset();
        editor.reset();
        editor = std::make_unique<EditorSession>(plugin);
        driver = std::make_unique<EditorDriver>(*editor, plugin);
        driver->run(200);
    }

    // From now on the editor's clicks find programs only in a folder of our
    // own, holding `program` (a script) when one is named.
    void offerOnlyProgram(const std::string& program, const std::string& script)
    {
        clickPath = programFolder(dir.path(), program, script);
    }

    // A click on the editor, with the PATH a dialog program is looked up in
    // while the editor handles it (the test's own helpers need the usual one).
    void click(Point button)
    {
        if (!clickPath.empty())
            setenv("PATH", clickPath.c_str(), 1);
        driver->click(button.x, button.y);
        setenv("PATH", savedPath.c_str(), 1);
    }

    void loadAndGenerate() { ASSERT_TRUE(driver->loadAndGenerate(song)); }

    // Presses a button and waits for a dialog titled `title`; 0 when none came.
    unsigned long openDialog(Point button, const char* title, int timeoutMs = 60000)
    {
        click(button);
        return driver->waitForDialog(title, timeoutMs);
    }

    void waitForDialogToClose(const char* title) { EXPECT_TRUE(driver->waitForDialogToClose(title)) << title; }

    // The pixels of the status panel's text and of the footer line.
    std::vector<uint32_t> statusPixels()
    {
        const ScreenImage image = editor->capture();
        std::vector<uint32_t> pixels;
        for (const auto& rows : {std::make_pair(kStatusTop, kStatusBottom), std::make_pair(kFooterTop, kFooterBottom)})
            for (int y = driver->py(rows.first); y < driver->py(rows.second); ++y)
                for (int x = driver->px(kStatusLeft); x < driver->px(kStatusRight); ++x)
                    pixels.push_back(image.pixel(x, y));
        return pixels;
    }

    // The status line changes when `button` is pressed, and no dialog opens.
    void expectMessageWithoutDialog(Point button, const char* title)
    {
        openEditor();
        const std::vector<uint32_t> before = statusPixels();
        EXPECT_EQ(openDialog(button, title, 1500), 0u) << "a dialog appeared";
        EXPECT_NE(statusPixels(), before) << "the status line did not change";
    }

    static std::unique_ptr<hzwin::DesktopPortal> bus;
    std::string savedPath;
    std::string clickPath;
    fs::path savedFolder;
    TempDir dir;
    std::string song = dir.file("tema uno.wav");
    TestHost host;
    ClapInstance plugin{clapModuleUnderTest(), host};
    std::unique_ptr<EditorSession> editor;
    std::unique_ptr<EditorDriver> driver;
};

std::unique_ptr<hzwin::DesktopPortal> EditorSaveFallback::bus;

TEST_F(EditorSaveFallback, ZenityStandsInForTheMissingPortal)
{
    ASSERT_EQ(std::system("command -v zenity >/dev/null"), 0) << "zenity is not installed";
    loadAndGenerate();

    // Cancelled: nothing happens.
    unsigned long dialog = openDialog(kExportCutsButton, kCutsTitle);
    ASSERT_NE(dialog, 0u) << "no cuts dialog appeared";
    ASSERT_TRUE(hzwin::cancelDialog(dialog));
    waitForDialogToClose(kCutsTitle);
    EXPECT_EQ(driver->status(), kHzGenerated);

    // Accepted as it opened: the suggested name in the working folder.
    dialog = openDialog(kExportWavButton, kExportTitle);
    ASSERT_NE(dialog, 0u) << "no WAV dialog appeared";
    EXPECT_TRUE(hzwin::acceptDialog(dialog, kExportTitle));
    waitForDialogToClose(kExportTitle);
    ASSERT_TRUE(driver->runUntil([&] { return driver->status() == kHzExported; }, 20000)) << readInfo(plugin).message;
    EXPECT_TRUE(fs::is_regular_file(dir.file("Halvorn-Zandorelle.wav")));

    // A typed name with accents and URI characters, in a folder with an accent.
    const std::string cuts = dir.file("Música/Cortes ñandú ¿sí? ¡ya! 50% #3");
    fs::create_directory(dir.file("Música"));
    dialog = openDialog(kExportCutsButton, kCutsTitle);
    ASSERT_NE(dialog, 0u) << "no cuts dialog appeared";
    ASSERT_TRUE(hzwin::typePathIntoDialog(dialog, kCutsTitle, cuts, false));
    waitForDialogToClose(kCutsTitle);
    EXPECT_TRUE(driver->runUntil([&] { return fs::is_regular_file(cuts + "/Corte-1.wav"); }, 20000))
        << readInfo(plugin).message;
    // Only the song, the WAV export and the folder holding the cuts.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST_F(EditorSaveFallback, DragOutButtonAsksZenityWhereToSave)
{
    ASSERT_EQ(std::system("command -v zenity >/dev/null"), 0) << "zenity is not installed";
    setState(plugin, "source", song);
    ASSERT_TRUE(driver->runUntil([&] { return driver->status() == kHzReady; }));

    // Generates first; the save dialog opens once the set is ready.
    click(kDragOutButton);
    const unsigned long dialog = driver->waitForDialog(kExportTitle, 60000);
    ASSERT_NE(dialog, 0u) << readInfo(plugin).message;
    const std::string wav = dir.file("para arrastrar ¿ñ?.wav");
    ASSERT_TRUE(hzwin::typePathIntoDialog(dialog, kExportTitle, wav, false));
    waitForDialogToClose(kExportTitle);

    ASSERT_TRUE(driver->runUntil([&] { return driver->status() == kHzExported; }, 20000)) << readInfo(plugin).message;
    EXPECT_TRUE(fs::is_regular_file(wav));
    driver->run(200);
    EXPECT_EQ(editor->capture().pixel(driver->px(565.0f), driver->py(518.0f)), kHighlightedButton);
}

TEST_F(EditorSaveFallback, KdialogWhenZenityIsMissing)
{
    // A stand-in for kdialog that records its arguments and answers with a
    // path without suffix.
    const std::string arguments = dir.file("kdialog-arguments");
    const std::string chosen = dir.file("Exportación ñ #1");
    offerOnlyProgram("kdialog", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments + "'\nprintf '%s\\n' '" + chosen + "'\n");
    loadAndGenerate();

    click(kExportWavButton);
    ASSERT_TRUE(driver->runUntil([&] { return driver->status() == kHzExported; }, 20000)) << readInfo(plugin).message;
    EXPECT_TRUE(fs::is_regular_file(chosen + ".wav"));

    std::ifstream recorded(arguments);
    std::stringstream text;
    text << recorded.rdbuf();
    EXPECT_EQ(text.str(), "--title\nExportar propuesta WAV\n--getsavefilename\n" + fs::current_path().string() +
                              "/Halvorn-Zandorelle.wav\n");
}

TEST_F(EditorSaveFallback, APortalThatCannotShowAFileChooserIsNoPortal)
{
    ASSERT_EQ(std::system("command -v zenity >/dev/null"), 0) << "zenity is not installed";
    const std::string noBackEnds = dir.file("no-back-ends");
    fs::create_directory(noBackEnds);
    const std::string log = dir.file("portal.log");
    const std::string failed = "error:org.freedesktop.DBus.Error.Failed";

    const struct {
        const char* what;
        std::vector<std::string> portal;
        bool canShowChooser;
    } desktops[] = {
        {"the desktop portal without a file chooser back end",
         {"env", "XDG_DESKTOP_PORTAL_DIR=" + noBackEnds, "/usr/libexec/xdg-desktop-portal"}, false},
        {"a file chooser that refuses the call", {HZ_FAKE_FILE_CHOOSER_PATH, log, failed, failed}, false},
        // Its only answer is a cancel.
        {"a file chooser the user cancels", {HZ_FAKE_FILE_CHOOSER_PATH, log}, true},
    };
    loadAndGenerate();
    const std::string exported = dir.file("Halvorn-Zandorelle.wav");

    for (const auto& desktop : desktops) {
        SCOPED_TRACE(desktop.what);
        const pid_t portal = bus->startService(desktop.portal, kPortalBusName);
        ASSERT_GT(portal, 0) << "the portal did not start";
        openEditor();

        if (desktop.canShowChooser) {
            // A cancel in the portal's dialog stays a cancel.
            click(kExportWavButton);
            EXPECT_TRUE(driver->runUntil([&] { return fs::exists(log) && fs::file_size(log) > 0; }, 30000))
                << "the portal was not asked";
            EXPECT_EQ(driver->waitForDialog(kExportTitle, 2000), 0u) << "a dialog program started";
        } else {
            // zenity, accepted as it opened: the suggested name in the working folder.
            fs::remove(exported);
            const unsigned long dialog = openDialog(kExportWavButton, kExportTitle);
            EXPECT_NE(dialog, 0u) << "no WAV dialog appeared";
            if (dialog != 0) {
                EXPECT_TRUE(hzwin::acceptDialog(dialog, kExportTitle));
                waitForDialogToClose(kExportTitle);
                EXPECT_TRUE(driver->runUntil(
                    [&] { return fs::is_regular_file(exported) && driver->status() == kHzExported; }, 20000))
                    << readInfo(plugin).message;
            }

            // No dialog program either: the status line says so.
            offerOnlyProgram("", "");
            expectMessageWithoutDialog(kExportCutsButton, kCutsTitle);
            clickPath.clear();
        }
        bus->stopService(portal, kPortalBusName);
    }
    EXPECT_EQ(driver->status(), kHzExported);
}

TEST_F(EditorSaveFallback, WithoutAnyDialogProgramTheStatusLineSaysSo)
{
    offerOnlyProgram("", "");
    loadAndGenerate();
    const std::string stateBefore = plugin.saveState();

    const struct {
        Point button;
        const char* title;
    } buttons[] = {{kExportWavButton, kExportTitle}, {kExportCutsButton, kCutsTitle}, {kDragOutButton, kExportTitle}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.title);
        expectMessageWithoutDialog(b.button, b.title);
        // The message stays while the plug-in says nothing new.
        const std::vector<uint32_t> shown = statusPixels();
        driver->run(500);
        EXPECT_EQ(statusPixels(), shown);
    }

    EXPECT_EQ(plugin.saveState(), stateBefore);
    EXPECT_EQ(driver->status(), kHzGenerated);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2); // song, bin
}

} // namespace
