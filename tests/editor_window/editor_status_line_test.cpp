// SPDX-License-Identifier: GPL-3.0-or-later
// The status line after an operation repeated through the editor: the
// second load, WAV export or generation ends with the same message as the
// first, and the line shows it again instead of the text the editor set
// itself when the operation started. Checked on the pixels of the status
// panel's text and the footer against those of the first run, with a
// stand-in portal choosing the files.
#include "desktop_portal.h"
#include "dialog_buttons.h"
#include "editor_driver.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "platform/file_uri.h"
#include "test_song.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace hzhost;
using hzwin::EditorDriver;
using namespace hzwin;

namespace fs = std::filesystem;

namespace {

constexpr Point kCreateButton{905.0f, 120.0f};
constexpr Point kOtherVariantButton{670.0f, 488.0f};
// The status panel's text row and the footer line, in canvas units.
constexpr float kStatusLeft = 45.0f, kStatusRight = 1035.0f, kStatusTop = 332.0f, kStatusBottom = 352.0f;
constexpr float kFooterTop = 786.0f, kFooterBottom = 804.0f;

class EditorStatusLine : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bus = std::make_unique<hzwin::DesktopPortal>(hzwin::DesktopPortal::kBusOnly); }
    static void TearDownTestSuite() { bus.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(bus->ready()) << bus->error();
        plugin.activate(48000.0, 256);
    }

    void TearDown() override
    {
        driver.reset();
        editor.reset();
        if (portal > 0)
            bus->stopService(portal, kPortalBusName);
    }

    // Starts the stand-in portal, which answers the editor's dialogs with
    // these files in turn, then the editor.
    void start(const std::vector<std::string>& chosenFiles)
    {
        std::vector<std::string> command = {HZ_FAKE_FILE_CHOOSER_PATH, dir.file("portal.log")};
        for (const std::string& file : chosenFiles)
            command.push_back(platform::fileUriFromAbsolutePath(file));
        portal = bus->startService(command, kPortalBusName);
        ASSERT_GT(portal, 0) << "the stand-in portal did not start";
        editor = std::make_unique<EditorSession>(plugin);
        driver = std::make_unique<EditorDriver>(*editor, plugin);
        driver->run(200);
    }

    void click(Point button) { driver->click(button.x, button.y); }

    // Runs until `done` holds, then lets the editor poll and redraw.
    void runUntil(const std::function<bool()>& done, const char* what, int timeoutMs = 60000)
    {
        ASSERT_TRUE(driver->runUntil(done, timeoutMs)) << what << ": " << readInfo(plugin).message;
        driver->run(300);
    }

    // The plug-in's status is `status`; a generation has also left the
    // settings clean (a changed setting alone leaves status 3 as it was).
    bool finished(int status) const
    {
        return driver->status() == status && (status != kHzGenerated || plugin.paramValue(kHzDirty) == 0.0);
    }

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

    bool dragOutOffersAFile() { return editor->capture().pixel(driver->px(565.0f), driver->py(518.0f)) == kHighlightedButton; }

    static std::unique_ptr<hzwin::DesktopPortal> bus;
    pid_t portal = 0;
    TempDir dir;
    TestHost host;
    ClapInstance plugin{clapModuleUnderTest(), host};
    std::unique_ptr<EditorSession> editor;
    std::unique_ptr<EditorDriver> driver;
};

std::unique_ptr<hzwin::DesktopPortal> EditorStatusLine::bus;

TEST_F(EditorStatusLine, SecondLoadEndsOnTheLoadedMessage)
{
    fs::create_directory(dir.file("Música"));
    const std::string first = dir.file("Música/canción ñandú 50%.wav");
    const std::string second = dir.file("Música/año ¿otra? #2.wav");
    writeTestSong(first, 2.0, 48000, 120.0);
    writeTestSong(second, 3.0, 48000, 120.0);
    start({first, second});
    const std::vector<uint32_t> hint = statusPixels();

    click(kLoadButton);
    runUntil([&] { return finished(kHzReady) && plugin.paramValue(kHzDuration) == 2.0; }, "first load");
    const std::vector<uint32_t> loaded = statusPixels();
    ASSERT_NE(loaded, hint) << "the first load's message did not show";

    click(kLoadButton);
    runUntil([&] { return finished(kHzReady) && plugin.paramValue(kHzDuration) == 3.0; }, "second load");
    EXPECT_EQ(statusPixels(), loaded) << "the line kept the editor's own loading text";
}

TEST_F(EditorStatusLine, SecondWavExportIsConfirmedAndOffered)
{
    const std::string song = dir.file("tema uno.wav");
    const std::string first = dir.file("exportación 1.wav");
    const std::string second = dir.file("exportación 2 ¡ya!.wav");
    writeTestSong(song, 3.0, 48000, 120.0);
    start({first, second});
    ASSERT_TRUE(driver->loadAndGenerate(song));

    click(kExportWavButton);
    runUntil([&] { return fs::is_regular_file(first) && driver->status() == kHzExported; }, "first export");
    const std::vector<uint32_t> exported = statusPixels();
    EXPECT_TRUE(dragOutOffersAFile());

    click(kExportWavButton);
    runUntil([&] { return fs::is_regular_file(second) && driver->status() == kHzExported; }, "second export");
    EXPECT_EQ(statusPixels(), exported) << "the second confirmation did not show";
    // The drag-out offers a file only once the plug-in confirmed it.
    EXPECT_TRUE(dragOutOffersAFile()) << "the second export was not taken as confirmed";
}

TEST_F(EditorStatusLine, SecondGenerationEndsOnTheResultMessage)
{
    const std::string song = dir.file("tema dos.wav");
    writeTestSong(song, 3.0, 48000, 120.0);
    start({});
    setState(plugin, "source", song);
    runUntil([&] { return finished(kHzReady); }, "load");

    click(kCreateButton);
    runUntil([&] { return finished(kHzGenerated); }, "first generation");
    const std::vector<uint32_t> generated = statusPixels();

    // "OTRA VARIANTE" shows a text of its own until the new set is ready.
    const double seed = plugin.paramValue(kHzSeed);
    click(kOtherVariantButton);
    runUntil([&] { return plugin.paramValue(kHzSeed) == seed + 1 && finished(kHzGenerated); }, "other variant");
    EXPECT_EQ(statusPixels(), generated) << "the line kept \"Creando una alternativa nueva...\"";

    // A changed setting, then "CREAR 3 PROPUESTAS" again.
    setParams(plugin, {{kHzPitch, 2.0}});
    ASSERT_EQ(plugin.paramValue(kHzDirty), 1.0);
    click(kCreateButton);
    runUntil([&] { return finished(kHzGenerated); }, "second generation");
    EXPECT_EQ(statusPixels(), generated);
}

} // namespace
