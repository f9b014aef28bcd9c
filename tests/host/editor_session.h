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
//   editor.pumpUntil(isDone, 20000);           // pump until a condition holds
//   editor.screenshot("/tmp/editor.png");      // PNG via ImageMagick
//   hzhost::ScreenImage img = editor.capture();// pixels for assertions
#pragma once

#include "clap_instance.h"
#include "screen_image.h"

#include "clap/ext/gui.h"

#include <chrono>
#include <cstdint>
#include <functional>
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
    // Pumps for `settleMs` afterwards; a negative `settleMs` leaves the
    // editor's first ticks to the caller.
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

    // Runs the host's timers and fds and reads X events for at least `ms`
    // milliseconds and at least two of the editor's idle ticks (one takes
    // what came before the call, the next draws what it changed), however
    // long the editor takes to draw.
    // While the plug-in is active it also processes 256-frame blocks on the
    // clock, as a host's audio thread would: every block that has come due,
    // also those due while the editor was drawing, so audio advances with
    // time and not with the redraw rate. The editor's edits and gestures
    // reach the host so; their output events collect in hostEvents().
    void pump(int ms);
    // Pumps the same way until `done` holds (checked after every round) or
    // `timeoutMs` passes; returns whether it held.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs);
    const OutputEvents& hostEvents() const { return hostEvents_; }
    void clearHostEvents() { hostEvents_.clear(); }
    // Largest sample of the blocks processed since clearAudioPeak().
    float audioPeak() const { return audioPeak_; }
    void clearAudioPeak() { audioPeak_ = 0.0f; }

    // Asks the editor to adjust then take the size, and resizes the parent.
    bool resize(uint32_t width, uint32_t height);

    ScreenImage capture();
    // The frame once the editor has settled: pumps until two captures a pump
    // apart are the same and show more than one colour, or `timeoutMs`
    // passes (then the last capture). However slowly the editor draws, what
    // it shows is then what it drew last, not a frame half drawn or drawn
    // for an older size.
    ScreenImage captureSettled(int timeoutMs = 30000);
    void screenshot(const std::string& pngPath);

    // Pointer input at window coordinates (origin: the editor's top left).
    // Each call pumps afterwards until the editor has had a tick to handle
    // the event.
    void moveTo(int x, int y);
    void press(int button = 1);
    void release(int button = 1);
    void click(int x, int y, int button = 1);
    void drag(int fromX, int fromY, int toX, int toY, int steps = 8, int button = 1);
    // Wheel steps: positive scrolls up (button 4), negative down (button 5).
    void scroll(int x, int y, int steps);
    // The same input without the pump: on the server at once, taken by the
    // editor at its next tick, in order. For traffic of many events whose
    // frames in between nobody looks at; pump() before checking anything.
    void sendMotion(int x, int y);
    void sendButton(int button, bool pressed);

private:
    void resizeParent(uint32_t width, uint32_t height);
    // Pumps until the editor has had a tick to take the input just sent.
    void pumpAfterInput();
    // Restarts the block clock: the first block is due at once.
    void startBlockClock();
    // Pumps for at least `ms` and at least `ticks` idle ticks of the editor.
    void pumpFor(int ms, uint64_t ticks);
    // Due blocks, the host's timers and fds, X events, due blocks again.
    void pumpRound();
    void processDueBlocks();

    ClapInstance& instance_;
    const clap_plugin_gui_t* gui_ = nullptr;
    unsigned long parent_ = 0;
    uint32_t width_ = 0, height_ = 0;
    uint32_t firstWidth_ = 0, firstHeight_ = 0;
    int eventPumpMs_ = 30;
    OutputEvents hostEvents_;
    float audioPeak_ = 0.0f;
    std::chrono::steady_clock::time_point nextBlock_;
};

// Where a test's screenshot `name` goes: HZ_SCREENSHOT_DIR when set, else the
// working folder.
std::string screenshotFile(const std::string& name);

} // namespace hzhost
