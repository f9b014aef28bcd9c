// SPDX-License-Identifier: GPL-3.0-or-later
// The VST3 editor opened the way a Linux VST3 host opens it: createView on
// the edit controller, setFrame with a frame that also offers the host's run
// loop (the view's only source of timers on Linux), getSize, then attached to
// a parent X window the harness owns. pump() runs the run loop's timers and
// handlers; pointer input goes through XTest as real X events.
//
//   hzhost::Vst3HostApplication app;
//   hzhost::Vst3Component component(module, app.context());
//   hzhost::Vst3Controller controller(component, app.context());
//   hzhost::Vst3EditorSession editor(controller);
//   editor.click(100, 200);
#pragma once

#include "screen_image.h"
#include "vst3_controller.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace hzhost {

class Vst3EditorSession {
public:
    // Throws std::runtime_error when a view call fails.
    explicit Vst3EditorSession(Vst3Controller& controller, int settleMs = 300);
    // removed(), the view released, then the parent window.
    ~Vst3EditorSession();
    Vst3EditorSession(const Vst3EditorSession&) = delete;
    Vst3EditorSession& operator=(const Vst3EditorSession&) = delete;

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    // The host's window the view is attached to.
    unsigned long parentWindow() const { return parent_; }

    // Runs the run loop's due timers and ready handlers and reads X events
    // for `ms` milliseconds.
    void pump(int ms);

    ScreenImage capture();
    void screenshot(const std::string& pngPath);

    // Pointer input at window coordinates; each pumps briefly afterwards.
    void moveTo(int x, int y);
    void click(int x, int y);

    // The host tells the view whether it has the keyboard focus
    // (IPlugView::onFocus), and does nothing else: no pumping.
    void focus(bool focused);

    // The run loop and frame the view was given, laid out as travesty objects.
    struct Timer {
        void* handler;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point next;
    };
    struct Handler {
        void* handler;
        int fd;
    };
    struct HostSide {
        struct Interface {
            const void* vtable;
            Vst3EditorSession* session;
        };
        Interface frame;
        Interface runLoop;
    };

private:
    friend struct Vst3EditorCallbacks;
    void resizeParent(uint32_t width, uint32_t height);

    Vst3Controller& controller_;
    void* view_ = nullptr;
    HostSide host_{};
    std::vector<Timer> timers_;
    std::vector<Handler> handlers_;
    unsigned long parent_ = 0;
    uint32_t width_ = 0, height_ = 0;
};

} // namespace hzhost
