// SPDX-License-Identifier: GPL-3.0-or-later
// Paths with accents, an emoji, spaces and '%' between the VST3 editor and
// the plug-in, both ways, through the real module as a VST3 host holds it
// (component, its edit controller, the editor's view in an X window, the
// host's messages): the song chosen in the load dialog loads, the WAV and the
// cuts go exactly where the save dialogs said and nowhere else, and a song
// named by a restored project shows its name in the editor as the CLAP
// editor shows it. The dialogs' answers come from a stand-in portal.
#include "desktop_portal.h"
#include "dialog_buttons.h"
#include "dpf_state_blob.h"
#include "editor_session.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "platform/file_uri.h"
#include "test_song.h"
#include "test_host.h"
#include "text_file.h"
#include "vst3_component.h"
#include "vst3_controller.h"
#include "vst3_editor_session.h"
#include "vst3_host_application.h"
#include "vst3_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

using namespace hzhost;
using namespace hzwin;

namespace fs = std::filesystem;

namespace {

// á é í ó ú ñ ü ¿ ¡, an emoji (four bytes in UTF-8, a surrogate pair in
// UTF-16), spaces and '%' (with hex digits after it, so a decoder that runs
// twice would turn it into another letter).
constexpr const char* kFolder = "Música ñandú";
constexpr const char* kSong = "Mi canción ¿qué? ¡sí! pingüino éxito 🎵 100%41.wav";
constexpr const char* kWav = "Año nuevo ú ¿ya? ¡sí! 🥁 50%25.wav";
constexpr const char* kCuts = "Cortes í ó ü 🎹 %41 ¡ya!";

constexpr float kCanvasWidth = 1080.0f;
constexpr float kCanvasHeight = 820.0f;

std::string sourceOf(Vst3Component& component)
{
    const DpfStateBlob blob = savedState(component);
    const std::string* source = blob.findState("source");
    return source != nullptr ? *source : std::string();
}

// Keeps the editor running until `done` holds; false when the deadline passes.
bool runUntil(Vst3EditorSession& editor, const std::function<bool()>& done, int timeoutMs = 20000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        editor.pump(20);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

bool waitForStatus(Vst3EditorSession& editor, Vst3Component& component, int status, int timeoutMs = 30000)
{
    return runUntil(editor, [&] { return readInfo(component).status == status; }, timeoutMs);
}

void clickCanvas(Vst3EditorSession& editor, Point point)
{
    editor.click(static_cast<int>(std::lround(point.x * static_cast<float>(editor.width()) / kCanvasWidth)),
                 static_cast<int>(std::lround(point.y * static_cast<float>(editor.height()) / kCanvasHeight)));
}

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class Vst3EditorPaths : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bus = std::make_unique<DesktopPortal>(DesktopPortal::kBusOnly); }
    static void TearDownTestSuite() { bus.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(bus->ready()) << bus->error();
        fs::create_directory(folder);
        writeTestSong(song, 3.0, 48000, 120.0);
    }

    void TearDown() override
    {
        if (portal > 0)
            bus->stopService(portal, kPortalBusName);
    }

    // The stand-in portal answers each dialog with the next of `paths`.
    void startPortal(const std::vector<std::string>& paths)
    {
        std::vector<std::string> command = {HZ_FAKE_FILE_CHOOSER_PATH, log};
        for (const std::string& path : paths)
            command.push_back(platform::fileUriFromAbsolutePath(path));
        portal = bus->startService(command, kPortalBusName);
        ASSERT_GT(portal, 0) << "the stand-in portal did not start";
    }

    // Presses a dialog's button and waits until the portal has answered.
    ::testing::AssertionResult ask(Vst3EditorSession& editor, Point button)
    {
        const size_t calls = lineCount(log);
        clickCanvas(editor, button);
        if (!runUntil(editor, [&] { return lineCount(log) > calls; }, 10000))
            return ::testing::AssertionFailure() << "the portal was not asked";
        return ::testing::AssertionSuccess();
    }

    static std::unique_ptr<DesktopPortal> bus;
    pid_t portal = 0;
    TempDir dir;
    std::string log = dir.file("portal.log");
    fs::path folder = fs::path(dir.path()) / kFolder;
    std::string song = (folder / kSong).string();
    Vst3Module module{HZ_VST3_BUNDLE_PATH};
    Vst3HostApplication application;
};

std::unique_ptr<DesktopPortal> Vst3EditorPaths::bus;

} // namespace

TEST_F(Vst3EditorPaths, LoadDialogLoadsTheSongByItsWholePath)
{
    startPortal({song});
    Vst3Component component(module, application.context());
    Vst3Controller controller(component, application.context());
    Vst3EditorSession editor(controller);

    ASSERT_TRUE(ask(editor, kLoadButton));
    ASSERT_TRUE(waitForStatus(editor, component, kHzReady)) << readInfo(component).raw;
    EXPECT_EQ(sourceOf(component), song);
    EXPECT_DOUBLE_EQ(readInfo(component).duration, 3.0);
}

TEST_F(Vst3EditorPaths, SaveDialogsWriteExactlyWhereTheyWereTold)
{
    const fs::path wav = folder / kWav;
    const fs::path cuts = folder / kCuts;
    startPortal({wav.string(), cuts.string()});
    Vst3Component component(module, application.context());
    Vst3Controller controller(component, application.context());
    Vst3EditorSession editor(controller);

    setState(component, "source", song);
    ASSERT_TRUE(waitForStatus(editor, component, kHzReady)) << readInfo(component).raw;
    setState(component, "generate", "1");
    ASSERT_TRUE(waitForStatus(editor, component, kHzGenerated, 60000)) << readInfo(component).raw;

    ASSERT_TRUE(ask(editor, kExportWavButton));
    ASSERT_TRUE(waitForStatus(editor, component, kHzExported)) << readInfo(component).raw;
    EXPECT_TRUE(fs::is_regular_file(wav));

    ASSERT_TRUE(ask(editor, kExportCutsButton));
    EXPECT_TRUE(runUntil(editor, [&] { return fs::is_regular_file(cuts / "Corte-1.wav"); }))
        << readInfo(component).raw;

    // Nothing was written under another name, in the folder or beside it.
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{kSong, kWav, kCuts}));
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{kFolder, "portal.log"}));
}

// The line under the top row where the editor writes the song's name, in
// window pixels of the default 840 x 638 editor (canvas 30..800 x 138..164).
struct Box {
    int left, top, right, bottom;
};
constexpr Box kFileLine{23, 107, 622, 128};

// Colours in `box`: a line with text on it shows several.
size_t coloursIn(const ScreenImage& image, Box box)
{
    std::set<uint32_t> colours;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

// Pixels of `box` that differ between two captures.
int differingPixels(const ScreenImage& a, const ScreenImage& b, Box box)
{
    int count = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return count;
}

TEST_F(Vst3EditorPaths, RestoredSongShowsItsNameAsTheClapEditorDoes)
{
    DpfStateBlob restored;
    restored.state("source", song);

    // The CLAP module handles the name right: its editor is the reference.
    ScreenImage reference;
    {
        TestHost host;
        ClapInstance plugin(clapModuleUnderTest(), host);
        EditorSession clapEditor(plugin);
        ASSERT_TRUE(plugin.loadState(restored.serialize()));
        ASSERT_EQ(waitForStatus(plugin, {kHzReady, kHzError}), kHzReady) << readInfo(plugin).message;
        clapEditor.pump(500);
        reference = clapEditor.capture();
    }
    ASSERT_GT(coloursIn(reference, kFileLine), 4u) << "the reference shows no name on its file line";

    // The project is restored while the editor is open, and the editor is
    // opened on a restored project: both roads to the editor.
    for (const bool openFirst : {true, false}) {
        SCOPED_TRACE(openFirst ? "restored under the open editor" : "editor opened after the restore");
        Vst3Component component(module, application.context());
        Vst3Controller controller(component, application.context());
        std::unique_ptr<Vst3EditorSession> editor;
        if (openFirst)
            editor = std::make_unique<Vst3EditorSession>(controller);
        ASSERT_TRUE(component.loadState(restored.serialize()));
        if (!openFirst)
            editor = std::make_unique<Vst3EditorSession>(controller);
        ASSERT_TRUE(waitForStatus(*editor, component, kHzReady)) << readInfo(component).raw;
        EXPECT_EQ(sourceOf(component), song);
        editor->pump(500);
        ASSERT_EQ(static_cast<int>(editor->width()), reference.width);
        const ScreenImage shown = editor->capture();
        const int differing = differingPixels(shown, reference, kFileLine);
        if (differing != 0)
            editor->screenshot(screenshotFile(openFirst ? "vst3-restored-name-open.png" : "vst3-restored-name.png"));
        EXPECT_EQ(differing, 0) << "the song's name is drawn differently from the CLAP editor's";
    }
}
