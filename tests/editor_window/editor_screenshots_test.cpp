// Pictures of the editor in its main situations, for people to look at
// (scripts/screenshots.sh collects them): fresh, with a song and a selection,
// with a generated set, and showing an error. Each picture is also checked
// for the one thing it is meant to show.
#include "dialog_buttons.h"
#include "editor_driver.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "test_song.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace hzhost;
using hzwin::EditorDriver;
using hzwin::kHighlightedButton;
using hzwin::kPlainButton;

namespace {

std::string screenshotPath(const std::string& name)
{
    const char* dir = std::getenv("HZ_SCREENSHOT_DIR");
    const std::filesystem::path folder(dir != nullptr && *dir != '\0' ? dir : ".");
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

// Colour of the window pixel at a canvas point.
uint32_t colourAt(EditorSession& editor, const EditorDriver& driver, float cx, float cy)
{
    return editor.capture().pixel(driver.px(cx), driver.py(cy));
}

constexpr uint32_t kStatusPanel = 0x1C2C39;       // 28, 44, 57
constexpr uint32_t kErrorPanel = 0x552622;        // 85, 38, 34

class EditorScreenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeTestSong(song, 20.0, 48000, 96.0);
        plugin.activate(48000.0, 256);
    }

    void shoot(EditorSession& editor, const std::string& name)
    {
        const std::string path = screenshotPath(name);
        editor.screenshot(path);
        EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
    }

    TempDir dir;
    std::string song = dir.file("demo-96bpm.wav");
    TestHost host;
    ClapInstance plugin{clapModuleUnderTest(), host};
};

TEST_F(EditorScreenshots, FreshEditor)
{
    EditorSession editor(plugin);
    EditorDriver driver(editor, plugin);
    driver.run(200);
    shoot(editor, "editor-fresh.png");
    EXPECT_EQ(colourAt(editor, driver, 1030.0f, 333.0f), kStatusPanel);
    // No generation yet: the pads are not highlighted.
    EXPECT_EQ(colourAt(editor, driver, 45.0f, 685.0f), kPlainButton);
}

TEST_F(EditorScreenshots, SongWithSelectionThenGeneratedSet)
{
    EditorSession editor(plugin);
    EditorDriver driver(editor, plugin);
    setState(plugin, "source", song);
    ASSERT_TRUE(driver.runUntil([&] { return driver.status() == kHzReady; }));
    // Select 5 s to 9 s of the 20 s song on the waveform.
    driver.drag(290.0f, 222.0f, 490.0f, 222.0f);
    ASSERT_TRUE(driver.runUntil([&] { return driver.param(kHzEnd) > 8.5 && driver.param(kHzStart) > 4.5; }, 20000));
    driver.run(200);
    shoot(editor, "editor-song-selection.png");

    driver.click(900.0f, 120.0f);
    ASSERT_TRUE(driver.runUntil([&] { return driver.status() == kHzGenerated; }, 60000)) << readInfo(plugin).message;
    driver.click(420.0f, 596.0f); // "1 / CERCANA"
    driver.run(300);
    shoot(editor, "editor-generated.png");
    // A clean generation lights the pads.
    EXPECT_EQ(colourAt(editor, driver, 45.0f, 685.0f), kHighlightedButton);
}

TEST_F(EditorScreenshots, ErrorStatus)
{
    EditorSession editor(plugin);
    EditorDriver driver(editor, plugin);
    // Creating without a song fails with a message.
    driver.click(900.0f, 120.0f);
    ASSERT_TRUE(driver.runUntil([&] { return driver.status() == kHzError; }, 10000));
    driver.run(200);
    shoot(editor, "editor-error.png");
    EXPECT_EQ(colourAt(editor, driver, 1030.0f, 333.0f), kErrorPanel);
}

} // namespace
