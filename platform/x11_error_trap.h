// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <X11/Xlib.h>

namespace platform {

// While alive, X protocol errors on `display` are ignored instead of reaching
// Xlib's default handler, which would end the whole host process. A drag talks
// to other clients' windows, and any of them may disappear between two
// requests. Errors on other connections still go to the handler that was
// installed before. Xlib's handler is process-wide, so only one trap exists at
// a time; a second one waits for the first to go.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap(); // flushes the connection first, so late errors are caught too
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

private:
    Display* display;
};

} // namespace platform
