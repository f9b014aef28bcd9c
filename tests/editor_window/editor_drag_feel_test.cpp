// SPDX-License-Identifier: GPL-3.0-or-later
// The drag-out as the user's hand feels it, through the real editor of each
// module: the button pressed in the editor's window (whose connection, the
// host's, then holds the pointer), the pointer pulled away and on over the
// desktop. What the user sees is read back with XFixes (the cursor on screen),
// what the desktop gets with grabs of another client, and drop targets of the
// tests' own on their own connections stand for other programs.
#include "xtest_hand.h" // first: it brings gtest before the X11 headers
#include "dialog_buttons.h"
#include "platform/file_uri.h"
#include "portal_editor_test.h"
#include "test_song.h"
#include "x11_display.h"
#include "xdnd_test_target.h"

#include <X11/extensions/Xfixes.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

using namespace hzhost;
using namespace hzwin;
using namespace std::chrono_literals;

namespace fs = std::filesystem;

namespace {

// The cursor X shows right now, as the serial XFixes gives each cursor.
class CursorOnScreen {
public:
    CursorOnScreen() : display(XOpenDisplay(nullptr))
    {
        int event = 0, error = 0, major = 6, minor = 0;
        usable = display != nullptr && XFixesQueryExtension(display, &event, &error) &&
                 XFixesQueryVersion(display, &major, &minor);
    }
    ~CursorOnScreen()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    CursorOnScreen(const CursorOnScreen&) = delete;
    CursorOnScreen& operator=(const CursorOnScreen&) = delete;

    bool ready() const { return usable; }
    unsigned long serial()
    {
        XFixesCursorImage* image = XFixesGetCursorImage(display);
        const unsigned long value = image != nullptr ? image->cursor_serial : 0;
        if (image != nullptr)
            XFree(image);
        return value;
    }
    // The cursor once it is no longer `old`; `old` itself when it stays.
    unsigned long changedFrom(unsigned long old)
    {
        unsigned long now = old;
        waitUntil([&] { return (now = serial()) != old; }, 2000ms);
        return now;
    }

private:
    Display* display;
    bool usable = false;
};

// Other programs' windows, beside the editor (at the screen's origin).
TargetOptions otherProgram(int x, int y)
{
    TargetOptions options;
    options.x = x;
    options.y = y;
    return options;
}

// A spot of the bare desktop, under no window.
constexpr int kDesktopX = 1100, kDesktopY = 300;

class EditorDragFeel : public PortalEditorTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PortalEditorTest::SetUp());
        ASSERT_TRUE(hand.ready());
        writeTestSong(song, 3.0, 48000, 120.0);
    }

    void TearDown() override
    {
        hand.leftButton(false);
        PortalEditorTest::TearDown();
    }

    // Loads, generates and exports through the editor's save dialog (the
    // stand-in portal answers with `exported`), until the drag-out button
    // offers the file; then finds the button's place on the screen.
    void exportThroughTheEditor()
    {
        ASSERT_NO_FATAL_FAILURE(start({exported}));
        plugin->setState("source", song);
        waitFor([&] { return plugin->status() == kHzReady; }, "load");
        plugin->setState("generate", "1");
        waitFor([&] { return plugin->status() == kHzGenerated && !plugin->info().dirty; }, "generation");
        plugin->click(kExportWavButton);
        waitFor([&] { return plugin->status() == kHzExported && fs::is_regular_file(exported); }, "export");
        waitFor([&] { return plugin->capture().pixel(plugin->px(565.0f), plugin->py(518.0f)) == kHighlightedButton; },
                "the drag-out button offering the file");
        Display* display = X11Display::shared().display();
        Window child = None;
        XTranslateCoordinates(display, plugin->parentWindow(), DefaultRootWindow(display),
                              plugin->px(kDragOutButton.x), plugin->py(kDragOutButton.y), &buttonX, &buttonY, &child);
    }

    void waitFor(const std::function<bool()>& done, const char* what)
    {
        ASSERT_TRUE(plugin->runUntil(done, 60000)) << what << ": " << plugin->info().raw;
    }

    // The user presses the drag-out button and pulls away from it, far
    // enough to start the drag and still over the editor.
    void pressAndPull() { hand.pressAndPull(buttonX, buttonY); }

    // The host's thread serves the editor while the hand, on a thread of its
    // own, does `gesture`.
    void whileTheHand(const std::function<void()>& gesture)
    {
        std::atomic<bool> done {false};
        std::thread pilot([&] {
            gesture();
            done = true;
        });
        const bool ended = plugin->runUntil([&] { return done.load(); }, 60000);
        pilot.join();
        EXPECT_TRUE(ended);
    }

    std::string expectedUri() const { return platform::fileUriFromAbsolutePath(exported) + "\r\n"; }

    std::string song = dir.file("tema.wav");
    std::string exported = dir.file("mi loop #1 ñ.wav");
    Hand hand;
    int buttonX = 0, buttonY = 0;
};

// The editor's connection holds the pointer from the press to the release,
// so the drag's own pointer grab, and the cursors it carries, cannot be had.
TEST_P(EditorDragFeel, TheCursorShowsWhatTheTargetUnderThePointerSays)
{
    ASSERT_NO_FATAL_FAILURE(exportThroughTheEditor());
    // A target that asks which targets the drag answers before it takes the file.
    TargetOptions options = otherProgram(1300, 900);
    options.askFirst = {"TARGETS"};
    XdndTestTarget taking(options);
    ASSERT_TRUE(taking.ready());
    CursorOnScreen cursor;
    ASSERT_TRUE(cursor.ready());

    unsigned long before = 0, overNothing = 0, overTarget = 0, after = 0;
    whileTheHand([&] {
        hand.moveTo(buttonX, buttonY);
        std::this_thread::sleep_for(100ms);
        before = cursor.serial();
        pressAndPull();
        EXPECT_TRUE(waitUntil([&] { return hand.dragRunning(); }));
        hand.glide(buttonX + 20, buttonY + 20, kDesktopX, kDesktopY);
        overNothing = cursor.changedFrom(before);
        hand.glide(kDesktopX, kDesktopY, taking.centreX(), taking.centreY());
        EXPECT_TRUE(waitUntil([&] { return taking.statuses > 0; }));
        overTarget = cursor.changedFrom(overNothing);
        hand.leftButton(false);
        EXPECT_TRUE(waitUntil([&] { return taking.finishes > 0; }, 10000ms));
        EXPECT_TRUE(waitUntil([&] { return !hand.dragRunning(); }));
        // Back over the editor, whose cursor it is again.
        hand.moveTo(buttonX, buttonY);
        waitUntil([&] { return (after = cursor.serial()) == before; }, 2000ms);
    });

    EXPECT_NE(overNothing, before) << "no drag cursor over the bare desktop";
    EXPECT_NE(overTarget, overNothing) << "the same cursor over a target that takes the copy as over nothing";
    EXPECT_NE(overTarget, before);
    EXPECT_EQ(after, before) << "the editor's window kept a drag cursor";
    XdndTestTarget::Seen seen = taking.seen();
    EXPECT_EQ(seen.answers["TARGETS"], "text/uri-list text/plain TARGETS TIMESTAMP ");
    EXPECT_EQ(seen.uriList, expectedUri());
    EXPECT_EQ(seen.plainText, exported);
    hand.expectNothingLeft();
    std::printf("cursor (XFixes serial) over the editor %lu, over the bare desktop %lu, over the target %lu, "
                "over the editor after the drop %lu\n",
                before, overNothing, overTarget, after);
}

// After the drop the drag only waits for the target's finish, holding nothing
// of the desktop's, and the user can drag again at once.
TEST_P(EditorDragFeel, AfterADropTheKeyboardIsFreeAndTheNextDragStarts)
{
    ASSERT_NO_FATAL_FAILURE(exportThroughTheEditor());
    TargetOptions silentOptions = otherProgram(1000, 900);
    silentOptions.finish = false; // takes the file, never says it is done
    XdndTestTarget silent(silentOptions);
    XdndTestTarget taking(otherProgram(1400, 900));
    ASSERT_TRUE(silent.ready() && taking.ready());

    std::optional<std::chrono::steady_clock::time_point> freeAt;
    whileTheHand([&] {
        pressAndPull();
        EXPECT_TRUE(waitUntil([&] { return hand.dragRunning(); }));
        hand.glide(buttonX + 20, buttonY + 20, silent.centreX(), silent.centreY());
        EXPECT_TRUE(waitUntil([&] { return silent.statuses > 0; }));
        hand.leftButton(false);
        freeAt = hand.inputFreeAt(3000ms);
        EXPECT_TRUE(waitUntil([&] { return !silent.seen().plainText.empty(); }));

        // The same button again while the first drag waits for its target.
        pressAndPull();
        hand.glide(buttonX + 20, buttonY + 20, taking.centreX(), taking.centreY());
        EXPECT_TRUE(waitUntil([&] { return taking.statuses > 0; })) << "the second drag never started";
        hand.leftButton(false);
        EXPECT_TRUE(waitUntil([&] { return taking.finishes > 0; }));
    });

    ASSERT_TRUE(freeAt.has_value()) << "the keyboard stayed grabbed after the drop";
    const double freeAfterDrop = inMilliseconds(*freeAt - silent.seen().droppedAt);
    EXPECT_LE(freeAfterDrop, 100.0);
    EXPECT_EQ(silent.seen().uriList, expectedUri());
    EXPECT_EQ(taking.drops, 1);
    EXPECT_EQ(taking.seen().uriList, expectedUri());
    EXPECT_TRUE(plugin->runUntil([&] { return !hand.dragRunning(); }, 3000));
    hand.expectNothingLeft();
    std::printf("keyboard and pointer free %.1f ms after the drop\n", freeAfterDrop);
}

// The editor's window takes no drops, nor does the host's around it: letting
// go there drops nothing, even on a desktop that takes drops on the root.
TEST_P(EditorDragFeel, ReleasedOverTheEditorNothingLandsOnTheDesktop)
{
    ASSERT_NO_FATAL_FAILURE(exportThroughTheEditor());
    TargetOptions options;
    options.rootProxy = true;
    XdndTestTarget desktop(options);
    ASSERT_TRUE(desktop.ready());

    whileTheHand([&] {
        pressAndPull();
        EXPECT_TRUE(waitUntil([&] { return hand.dragRunning(); }));
        // Time for the drag to look where the pointer is, more than once.
        std::this_thread::sleep_for(300ms);
        hand.leftButton(false);
        EXPECT_TRUE(waitUntil([&] { return !hand.dragRunning(); }));
    });

    EXPECT_EQ(desktop.enters, 0) << "the desktop was offered a drag over the editor";
    EXPECT_EQ(desktop.drops, 0);
    hand.expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Modules, EditorDragFeel, ::testing::Values(Module::Clap, Module::Vst3),
                         [](const ::testing::TestParamInfo<Module>& tried) { return moduleName(tried.param); });

} // namespace
