// SPDX-License-Identifier: GPL-3.0-or-later
// The X display GUI tests run on. When DISPLAY is unset (or HZ_PRIVATE_XVFB=1)
// the harness starts its own Xvfb (1920x1440x24, room for the editor at twice
// its size; a free display number chosen by the server itself) and points
// DISPLAY at it, so GUI tests need no wrapper and may run in parallel. The
// plug-in's editor opens its own connection through DISPLAY, so the display
// must exist before the editor.
#pragma once

#include <string>
#include <sys/types.h>

typedef struct _XDisplay Display;

namespace hzhost {

class X11Display {
public:
    // The display of this process, opened on first use. Throws
    // std::runtime_error when there is none and Xvfb cannot be started.
    static X11Display& shared();

    Display* display() const { return display_; }
    const std::string& name() const { return name_; }
    bool isPrivateServer() const { return server_ > 0; }

    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

private:
    X11Display();
    void startXvfb();

    Display* display_ = nullptr;
    std::string name_;
    pid_t server_ = -1;
};

} // namespace hzhost
