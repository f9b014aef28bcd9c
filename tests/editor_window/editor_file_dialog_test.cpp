// The three file dialogs opened from the editor's buttons through the XDG
// desktop portal (DPF's only way to a save dialog on Linux), answered from
// the keyboard, and checked on the plug-in: a chosen song loads, a WAV path
// without suffix is exported with ".wav", a cuts folder is created, names
// with accents and URI characters arrive as typed, the save dialogs suggest
// their names, and a cancelled dialog changes nothing.
#include "desktop_portal.h"
#include "dialog_buttons.h"
#include "editor_driver.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "test_song.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace hzhost;
using hzwin::EditorDriver;
using namespace hzwin;

namespace fs = std::filesystem;

namespace {

// Names as Spanish-speaking users write them, in a folder with an accent:
// á é í ó ú ñ ü ¿ ¡, spaces and the characters a file URI escapes ('%', '#',
// '?'). "%41" must stay as it is: decoded twice it would become "A".
constexpr const char* kAccentedFolder = "Música";
constexpr const char* kAccentedSong = "canción más ¿qué? ¡sí! ñandú pingüino 100% #1.wav";
constexpr const char* kAccentedWav = "Año nuevo 97 ¿qué más? ¡sí! canción pingüino ñandú %41 #2"; // no suffix
constexpr const char* kAccentedCuts = "Cortes canción más éxito sí ñandú pingüino ¡ya! ¿no? 50% #3";

class EditorFileDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() { portal = std::make_unique<hzwin::DesktopPortal>(); }
    static void TearDownTestSuite() { portal.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(portal->ready()) << portal->error();
        writeTestSong(song, 6.0, 48000, 120.0);
        plugin.activate(48000.0, 256);
        editor = std::make_unique<EditorSession>(plugin);
        driver = std::make_unique<EditorDriver>(*editor, plugin);
    }

    void TearDown() override
    {
        driver.reset();
        editor.reset();
    }

    // Presses a button and waits for the portal's dialog; 0 when none came.
    unsigned long openDialog(Point button, const char* title)
    {
        driver->click(button.x, button.y);
        return driver->waitForDialog(title);
    }

    // Waits until the dialog has gone and the editor has taken its answer.
    void waitForDialogToClose(const char* title) { EXPECT_TRUE(driver->waitForDialogToClose(title)) << title; }

    void loadAndGenerate() { ASSERT_TRUE(driver->loadAndGenerate(song)); }

    static std::unique_ptr<hzwin::DesktopPortal> portal;
    TempDir dir;
    std::string song = dir.file("tema uno.wav");
    TestHost host;
    ClapInstance plugin{clapModuleUnderTest(), host};
    std::unique_ptr<EditorSession> editor;
    std::unique_ptr<EditorDriver> driver;
};

std::unique_ptr<hzwin::DesktopPortal> EditorFileDialog::portal;

TEST_F(EditorFileDialog, LoadDialogLoadsTheChosenSong)
{
    const unsigned long dialog = openDialog(kLoadButton, kLoadTitle);
    ASSERT_NE(dialog, 0u) << "no load dialog appeared";
    ASSERT_TRUE(hzwin::typePathIntoDialog(dialog, kLoadTitle, song, true));
    waitForDialogToClose(kLoadTitle);

    ASSERT_TRUE(driver->runUntil([&] { return driver->status() == kHzReady; })) << readInfo(plugin).message;
    const DpfStateBlob saved = savedState(plugin);
    ASSERT_NE(saved.findState("source"), nullptr);
    EXPECT_EQ(*saved.findState("source"), song);
    EXPECT_DOUBLE_EQ(driver->param(kHzDuration), 6.0);
}

TEST_F(EditorFileDialog, ExportDialogAddsTheSuffixAndWritesTheFile)
{
    loadAndGenerate();
    const unsigned long dialog = openDialog(kExportWavButton, kExportTitle);
    ASSERT_NE(dialog, 0u) << "no save dialog appeared";
    ASSERT_TRUE(hzwin::typePathIntoDialog(dialog, kExportTitle, dir.file("mi-sample"), false));
    waitForDialogToClose(kExportTitle);

    ASSERT_TRUE(driver->runUntil([&] { return driver->status() == kHzExported; }, 20000)) << readInfo(plugin).message;
    EXPECT_TRUE(fs::is_regular_file(dir.file("mi-sample.wav")));
    EXPECT_FALSE(fs::exists(dir.file("mi-sample")));
    // The confirmed file is now offered by the drag-out button.
    driver->run(200);
    EXPECT_EQ(editor->capture().pixel(driver->px(565.0f), driver->py(518.0f)), kHighlightedButton);
}

TEST_F(EditorFileDialog, DragOutButtonGeneratesFirstThenAsksWhereToSave)
{
    setState(plugin, "source", song);
    ASSERT_TRUE(driver->runUntil([&] { return driver->status() == kHzReady; }));
    driver->run(200);
    EXPECT_EQ(editor->capture().pixel(driver->px(565.0f), driver->py(518.0f)), kPlainButton);

    // Nothing generated yet: the button asks for a generation, and the save
    // dialog opens by itself once the set is ready.
    driver->click(kDragOutButton.x, kDragOutButton.y);
    const unsigned long dialog = driver->waitForDialog(kExportTitle, 60000);
    ASSERT_NE(dialog, 0u) << readInfo(plugin).message;
    EXPECT_EQ(driver->status(), kHzGenerated);
    ASSERT_TRUE(hzwin::typePathIntoDialog(dialog, kExportTitle, dir.file("para-arrastrar.wav"), false));
    waitForDialogToClose(kExportTitle);

    ASSERT_TRUE(driver->runUntil([&] { return driver->status() == kHzExported; }, 20000)) << readInfo(plugin).message;
    EXPECT_TRUE(fs::is_regular_file(dir.file("para-arrastrar.wav")));
    driver->run(200);
    EXPECT_EQ(editor->capture().pixel(driver->px(565.0f), driver->py(518.0f)), kHighlightedButton);
}

TEST_F(EditorFileDialog, CutsDialogCreatesTheFolder)
{
    loadAndGenerate();
    const unsigned long dialog = openDialog(kExportCutsButton, kCutsTitle);
    ASSERT_NE(dialog, 0u) << "no save dialog appeared";
    ASSERT_TRUE(hzwin::typePathIntoDialog(dialog, kCutsTitle, dir.file("cortes"), false));
    waitForDialogToClose(kCutsTitle);

    ASSERT_TRUE(driver->runUntil([&] { return driver->status() == kHzExported; }, 20000)) << readInfo(plugin).message;
    EXPECT_TRUE(fs::is_regular_file(dir.file("cortes/Corte-1.wav")));
}

TEST_F(EditorFileDialog, LoadDialogTakesAccentedNames)
{
    const fs::path folder = fs::path(dir.path()) / kAccentedFolder;
    fs::create_directory(folder);
    const std::string accented = (folder / kAccentedSong).string();
    writeTestSong(accented, 6.0, 48000, 120.0);

    const unsigned long dialog = openDialog(kLoadButton, kLoadTitle);
    ASSERT_NE(dialog, 0u) << "no load dialog appeared";
    ASSERT_TRUE(hzwin::typePathIntoDialog(dialog, kLoadTitle, accented, true));
    waitForDialogToClose(kLoadTitle);

    // The plug-in got the path as it is on disk, and could open it.
    driver->runUntil([&] { return driver->status() == kHzReady; });
    const DpfStateBlob saved = savedState(plugin);
    ASSERT_NE(saved.findState("source"), nullptr);
    EXPECT_EQ(*saved.findState("source"), accented);
    EXPECT_EQ(driver->status(), kHzReady) << readInfo(plugin).message;
    EXPECT_DOUBLE_EQ(driver->param(kHzDuration), 6.0);
}

TEST_F(EditorFileDialog, SaveDialogsTakeAccentedNames)
{
    loadAndGenerate();
    const fs::path folder = fs::path(dir.path()) / kAccentedFolder;
    fs::create_directory(folder);

    unsigned long dialog = openDialog(kExportWavButton, kExportTitle);
    ASSERT_NE(dialog, 0u) << "no save dialog appeared";
    ASSERT_TRUE(hzwin::typePathIntoDialog(dialog, kExportTitle, (folder / kAccentedWav).string(), false));
    waitForDialogToClose(kExportTitle);
    ASSERT_TRUE(driver->runUntil([&] { return driver->status() == kHzExported; }, 20000)) << readInfo(plugin).message;
    EXPECT_TRUE(fs::is_regular_file(folder / (std::string(kAccentedWav) + ".wav")));

    dialog = openDialog(kExportCutsButton, kCutsTitle);
    ASSERT_NE(dialog, 0u) << "no save dialog appeared";
    ASSERT_TRUE(hzwin::typePathIntoDialog(dialog, kCutsTitle, (folder / kAccentedCuts).string(), false));
    waitForDialogToClose(kCutsTitle);
    ASSERT_TRUE(driver->runUntil([&] { return fs::is_regular_file(folder / kAccentedCuts / "Corte-1.wav"); }, 20000))
        << readInfo(plugin).message;

    // Nothing was written under another (escaped or half-decoded) name.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST_F(EditorFileDialog, SaveDialogsSuggestTheirNames)
{
    loadAndGenerate();
    // The dialogs open in the working folder; accepting them as they open
    // keeps the suggested name.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());

    unsigned long dialog = openDialog(kExportWavButton, kExportTitle);
    ASSERT_NE(dialog, 0u) << "no save dialog appeared";
    EXPECT_TRUE(hzwin::acceptDialog(dialog, kExportTitle)) << "the dialog did not accept its suggested name";
    waitForDialogToClose(kExportTitle);
    EXPECT_TRUE(driver->runUntil([&] { return fs::is_regular_file(dir.file("Halvorn-Zandorelle.wav")); }, 20000))
        << readInfo(plugin).message;

    dialog = openDialog(kExportCutsButton, kCutsTitle);
    ASSERT_NE(dialog, 0u) << "no save dialog appeared";
    EXPECT_TRUE(hzwin::acceptDialog(dialog, kCutsTitle)) << "the dialog did not accept its suggested name";
    waitForDialogToClose(kCutsTitle);
    EXPECT_TRUE(driver->runUntil([&] { return fs::is_regular_file(dir.file("Halvorn-Zandorelle-Cortes/Corte-1.wav")); },
                                 20000))
        << readInfo(plugin).message;

    fs::current_path(before);
}

TEST_F(EditorFileDialog, CancelledDialogsChangeNothing)
{
    loadAndGenerate();
    const std::string before = plugin.saveState();
    const HzInfo infoBefore = readInfo(plugin);

    const struct {
        Point button;
        const char* title;
    } dialogs[] = {{kLoadButton, kLoadTitle}, {kExportWavButton, kExportTitle}, {kExportCutsButton, kCutsTitle}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.title);
        const unsigned long dialog = openDialog(d.button, d.title);
        ASSERT_NE(dialog, 0u) << "no dialog appeared";
        ASSERT_TRUE(hzwin::cancelDialog(dialog));
        waitForDialogToClose(d.title);
    }

    EXPECT_EQ(plugin.saveState(), before);
    const HzInfo infoAfter = readInfo(plugin);
    EXPECT_EQ(infoAfter.status, kHzGenerated);
    EXPECT_EQ(infoAfter.message, infoBefore.message);
    EXPECT_FALSE(infoAfter.dirty);
    // Nothing but the song was written.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

} // namespace
