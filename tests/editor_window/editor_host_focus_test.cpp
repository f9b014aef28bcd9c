// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard focus belongs to the host: it tells an embedded editor that it
// has the focus and hands it the keys, while the X input focus stays where
// the host put it. Xlib's error handler is the host's too, one per process
// (a GTK host's handler ends the host on any error it did not trap), so a
// request the editor makes on its own connection that the server refuses
// reaches the host as an error of its own. Both modules, each through the
// focus call its format has (VST3's onFocus; CLAP's gui has none).
#include "hosted_editor.h" // first: gtest before the X11 headers
#include "x11_display.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include <X11/Xlib.h>

using namespace hzwin;

namespace {

std::atomic<int> hostErrors {0};
std::atomic<int> lastRequest {0};
int hostHandler(Display*, XErrorEvent* error)
{
    ++hostErrors;
    lastRequest = error->request_code;
    return 0;
}

Window inputFocus(Display* display)
{
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(display, &focus, &revertTo);
    return focus;
}

class EditorHostFocus : public ::testing::TestWithParam<Module> {
protected:
    // The input focus is one per X server: a server of this test's own, so
    // that no other program moves it meanwhile.
    static void SetUpTestSuite() { setenv("HZ_PRIVATE_XVFB", "1", 1); }

    void SetUp() override
    {
        display = hzhost::X11Display::shared().display();
        previous = XSetErrorHandler(hostHandler);
        hostErrors = 0;
    }
    void TearDown() override
    {
        XSync(display, False);
        XSetErrorHandler(previous);
    }

    Display* display = nullptr;
    XErrorHandler previous = nullptr;
};

// Ctrl+Q with the editor open: the host says the editor has the focus, then
// quits, unmapping the editor's window before anything else of the editor
// runs, and closes the editor.
TEST_P(EditorHostFocus, ClosingAFocusedEditorRightAwayRaisesNoErrorInTheHost)
{
    auto plugin = HostedEditor::create(GetParam());
    plugin->openEditor();
    plugin->focusEditor();
    XUnmapWindow(display, plugin->parentWindow());
    XSync(display, False);
    plugin->closeEditor();
    XSync(display, False);
    EXPECT_EQ(hostErrors.load(), 0) << "the host's handler got an error of request " << lastRequest.load();
}

// The host's window keeps the X input focus through the editor's life
// (focused by the host, clicked by the user) and after the editor is gone,
// so the host's own shortcuts keep reaching it.
TEST_P(EditorHostFocus, TheHostsWindowKeepsTheInputFocus)
{
    const int screen = DefaultScreen(display);
    const Window hostWindow = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 200, 100, 0,
                                                  BlackPixel(display, screen), BlackPixel(display, screen));
    XMapRaised(display, hostWindow);
    XSync(display, False);
    XSetInputFocus(display, hostWindow, RevertToParent, CurrentTime);
    XSync(display, False);
    ASSERT_EQ(inputFocus(display), hostWindow);

    auto plugin = HostedEditor::create(GetParam());
    plugin->openEditor();
    plugin->focusEditor();
    plugin->click({1075.0f, 815.0f}); // the canvas's empty lower right corner
    plugin->run(300);
    EXPECT_EQ(inputFocus(display), hostWindow) << "with the editor open";
    plugin->closeEditor();
    XSync(display, False);
    EXPECT_EQ(inputFocus(display), hostWindow) << "after the editor closed";
    EXPECT_EQ(hostErrors.load(), 0) << "the host's handler got an error of request " << lastRequest.load();

    XDestroyWindow(display, hostWindow);
}

INSTANTIATE_TEST_SUITE_P(Modules, EditorHostFocus, ::testing::Values(Module::Clap, Module::Vst3),
                         [](const ::testing::TestParamInfo<Module>& param) { return moduleName(param.param); });

} // namespace
