// Dragging the exported WAV file out of the editor onto a window of the host
// itself. A host serves its own windows on the thread that also runs the
// editor's events and idle; the drop target here is served only there, the
// way a DAW's arrangement is. The user's hand is a thread of its own (XTest on
// its own connection), so a drag that holds the host's thread cannot stop it.
#include "xtest_hand.h" // first: it brings gtest before the X11 headers
#include "desktop_portal.h"
#include "dialog_buttons.h"
#include "editor_driver.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "test_song.h"
#include "x11_display.h"
#include "xdnd_test_target.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

using namespace hzhost;
using hzwin::EditorDriver;
using namespace hzwin;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The host's own drop target, beside the editor's window (at the screen's
// origin) and served only by calls from the host's thread.
TargetOptions hostWindow()
{
    TargetOptions options;
    options.ownThread = false;
    options.x = 950;
    options.y = 750;
    return options;
}

class EditorDragOut : public ::testing::Test {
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
        fs::create_directory(folder);
    }

    void TearDown() override
    {
        target.reset();
        driver.reset();
        editor.reset();
    }

    // Loads, generates and exports through the editor's save dialog, so the
    // drag-out button offers `exported`.
    void exportThroughTheEditor()
    {
        ASSERT_TRUE(driver->loadAndGenerate(song));
        driver->click(kExportWavButton.x, kExportWavButton.y);
        const unsigned long dialog = driver->waitForDialog(kExportTitle);
        ASSERT_NE(dialog, 0u) << "no save dialog appeared";
        ASSERT_TRUE(hzwin::typePathIntoDialog(dialog, kExportTitle, exported, false));
        ASSERT_TRUE(driver->waitForDialogToClose(kExportTitle));
        ASSERT_TRUE(driver->runUntil([&] { return driver->status() == kHzExported; }, 20000))
            << readInfo(plugin).message;
        ASSERT_TRUE(fs::is_regular_file(exported));
        driver->run(300); // the editor takes up the confirmed file
    }

    // Exports, opens the host's own window and finds the drag-out button's
    // root position (x, y): where both drags start.
    void prepareDrag()
    {
        ASSERT_NO_FATAL_FAILURE(exportThroughTheEditor());
        target = std::make_unique<XdndTestTarget>(hostWindow());
        ASSERT_TRUE(target->ready());
        Display* display = X11Display::shared().display();
        Window child = None;
        XTranslateCoordinates(display, editor->parentWindow(), DefaultRootWindow(display),
                              driver->px(kDragOutButton.x), driver->py(kDragOutButton.y), &x, &y, &child);
        ASSERT_TRUE(hand.ready());
    }

    // The user presses the drag-out button and moves away from it, far enough
    // to start the drag.
    void pressAndPull() { hand.pressAndPull(x, y); }

    // The host's thread: the editor's events, timers and idle, the audio
    // blocks, and the host's own window.
    bool serve(const std::function<bool()>& done, int timeoutMs)
    {
        return driver->runUntil(
            [&] {
                target->serve();
                return done();
            },
            timeoutMs);
    }

    std::string expectedUri() const
    {
        return "file://" + dir.path() + "/Sesi%C3%B3n%20100%25/mi%20loop%20%231.wav\r\n";
    }

    static std::unique_ptr<hzwin::DesktopPortal> portal;
    TempDir dir;
    std::string song = dir.file("tema.wav");
    // An accent, spaces, '%' and '#', each escaped in the URI.
    std::string folder = dir.file("Sesión 100%");
    std::string exported = folder + "/mi loop #1.wav";
    TestHost host;
    ClapInstance plugin {clapModuleUnderTest(), host};
    std::unique_ptr<EditorSession> editor;
    std::unique_ptr<EditorDriver> driver;
    std::unique_ptr<XdndTestTarget> target;
    Hand hand;
    int x = 0, y = 0;
};

std::unique_ptr<hzwin::DesktopPortal> EditorDragOut::portal;

TEST_F(EditorDragOut, ADropOntoTheHostsOwnWindowArrives)
{
    ASSERT_NO_FATAL_FAILURE(prepareDrag());
    std::atomic<bool> handDone {false};
    Clock::time_point pressedAt;
    std::thread pilot([&] {
        pressedAt = Clock::now();
        pressAndPull();
        EXPECT_TRUE(waitUntil([&] { return hand.dragRunning(); }));
        hand.glide(x + 20, y + 20, target->centreX(), target->centreY());
        EXPECT_TRUE(waitUntil([&] { return target->statuses > 0; })) << "the host's window was never told of the drag";
        hand.leftButton(false);
        handDone = true;
    });
    Clock::time_point droppedAt;
    const bool finished = serve(
        [&] {
            if (target->drops > 0 && droppedAt == Clock::time_point())
                droppedAt = Clock::now();
            return handDone && target->finishes > 0;
        },
        20000);
    pilot.join();
    hand.leftButton(false);

    EXPECT_TRUE(finished);
    EXPECT_EQ(target->drops, 1);
    EXPECT_EQ(target->seen().uriList, expectedUri());
    EXPECT_EQ(target->seen().plainText, exported);
    // The drag has ended and the editor's idle has joined it: nothing is left.
    EXPECT_TRUE(serve([&] { return !hand.dragRunning(); }, 2000));
    hand.expectNothingLeft();
    EXPECT_TRUE(fs::is_regular_file(exported));
    if (target->drops > 0)
        std::printf("press to drop on the host's window: %.0f ms; URI received: %s",
                    inMilliseconds(droppedAt - pressedAt),
                    target->seen().uriList.c_str());
}

TEST_F(EditorDragOut, ClosingTheEditorEndsARunningDrag)
{
    ASSERT_NO_FATAL_FAILURE(prepareDrag());
    std::atomic<bool> overTarget {false}, closed {false};
    std::thread pilot([&] {
        pressAndPull();
        EXPECT_TRUE(waitUntil([&] { return hand.dragRunning(); }));
        hand.glide(x + 20, y + 20, target->centreX(), target->centreY());
        overTarget = true;
        // The button stays down until the window has closed; should the drag
        // hold the host's thread, the hand gives up after a while.
        waitUntil([&] { return closed.load(); }, 5000ms);
        hand.leftButton(false);
    });
    EXPECT_TRUE(serve([&] { return overTarget && target->statuses > 0; }, 10000));
    EXPECT_TRUE(hand.dragRunning()) << "the drag ended before the editor closed";

    // The host closes the editor in the middle of the drag.
    const auto began = Clock::now();
    driver.reset();
    editor.reset();
    const auto took = Clock::now() - began;
    const bool dragGone = !hand.dragRunning();
    closed = true;
    pilot.join();

    EXPECT_TRUE(dragGone) << "the drag outlived the editor";
    // The drag was waiting for a finish that may take 15 s; the bound leaves
    // room for a loaded machine's editor teardown, not for that wait.
    EXPECT_LT(inMilliseconds(took), 5000.0);
    EXPECT_TRUE(waitUntil([&] {
        target->serve();
        return target->leaves == 1;
    }, 10000ms));
    EXPECT_EQ(target->drops, 0);
    hand.expectNothingLeft();
    std::printf("closing the editor during the drag took %.0f ms\n",
                inMilliseconds(took));
}

} // namespace
