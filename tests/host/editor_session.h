// SPDX-License-Identifier: GPL-3.0-or-later
// The plug-in's editor opened the way a Linux CLAP host opens it: through the
// gui extension with the "x11" API, embedded in a parent window the harness
// owns, kept alive by running the host timers the editor registers. Pointer
// input goes through XTest as real X events at window coordinates.
//
//   hzhost::ClapModule module(HZ_CLAP_MODULE_PATH);
//   hzhost::TestHost host;
//   hzhost::ClapInstance plugin(module, host);
//   hzhost::EditorSession editor(plugin);      // opens, shows, draws
//   editor.click(100, 200);                    // press and release button 1
//   editor.pump(100);                          // let the editor idle and redraw
//   editor.screenshot("/tmp/editor.png");      // PNG via ImageMagick
//   hzhost::ScreenImage img = editor.capture();// pixels for assertions
#pragma once

#include "clap_instance.h"
#include "screen_image.h"

#include "clap/ext/gui.h"

#include <cstdint>
#include <string>

namespace hzhost {

// The order of the host's gui calls between create and show. Each asks
// get_size before set_parent and sizes its frame from the answer; set_scale is
// called only when the session is given a scale.
enum class OpenOrder {
    // set_scale, get_size, set_parent, show
    ScaleSizeParent,
    // set_scale, can_resize, get_size, set_parent, show: CLAP's documented order
    ScaleResizableSizeParent,
    // get_size, set_scale, set_parent, show
    SizeScaleParent,
};

class EditorSession {
public:
    // Opens the editor in `order`; `scale` > 0 is handed to gui.set_scale.
    // Throws std::runtime_error when any gui call fails.
    explicit EditorSession(ClapInstance& instance, double scale = 0.0, OpenOrder order = OpenOrder::ScaleSizeParent,
                           int settleMs = 300);
    // Hides and destroys the editor, then the parent window.
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    const clap_plugin_gui_t* gui() const { return gui_; }
    unsigned long parentWindow() const { return parent_; }
    // The frame: the parent window's size, from get_size and then from the
    // editor's resize requests and resize().
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    // What gui.get_size answered before set_parent: the frame's first size.
    uint32_t firstReportedWidth() const { return firstWidth_; }
    uint32_t firstReportedHeight() const { return firstHeight_; }

    // The editor's own X window inside the parent: its place and size.
    struct WindowBox {
        int x = 0, y = 0;
        uint32_t width = 0, height = 0;
    };
    WindowBox editorWindow() const;

    // Runs the host's timers and fds and reads X events for `ms` milliseconds.
    // While the plug-in is active it also processes a 256-frame block about
    // every 5 ms, as a host's audio thread would, so the editor's edits and
    // gestures reach the host; their output events collect in hostEvents().
    void pump(int ms);
    const OutputEvents& hostEvents() const { return hostEvents_; }
    void clearHostEvents() { hostEvents_.clear(); }

    // Asks the editor to adjust then take the size, and resizes the parent.
    bool resize(uint32_t width, uint32_t height);

    ScreenImage capture();
    void screenshot(const std::string& pngPath);

    // Pointer input at window coordinates (origin: the editor's top left).
    // Each call pumps briefly afterwards so the editor handles the event.
    void moveTo(int x, int y);
    void press(int button = 1);
    void release(int button = 1);
    void click(int x, int y, int button = 1);
    void drag(int fromX, int fromY, int toX, int toY, int steps = 8, int button = 1);
    // Wheel steps: positive scrolls up (button 4), negative down (button 5).
    void scroll(int x, int y, int steps);

private:
    void resizeParent(uint32_t width, uint32_t height);

    ClapInstance& instance_;
    const clap_plugin_gui_t* gui_ = nullptr;
    unsigned long parent_ = 0;
    uint32_t width_ = 0, height_ = 0;
    uint32_t firstWidth_ = 0, firstHeight_ = 0;
    int eventPumpMs_ = 30;
    OutputEvents hostEvents_;
};

// Where a test's screenshot `name` goes: HZ_SCREENSHOT_DIR when set, else the
// working folder.
std::string screenshotFile(const std::string& name);

} // namespace hzhost
