// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_error_trap.h"
#include <mutex>

namespace platform {
namespace {

std::mutex trapMutex;
Display* trappedDisplay = nullptr;
XErrorHandler previousHandler = nullptr;

int onError(Display* display, XErrorEvent* error)
{
    if (display == trappedDisplay)
        return 0;
    return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

} // namespace

X11ErrorTrap::X11ErrorTrap(Display* trapped) : display(trapped)
{
    trapMutex.lock();
    trappedDisplay = display;
    previousHandler = XSetErrorHandler(onError);
}

X11ErrorTrap::~X11ErrorTrap()
{
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    trappedDisplay = nullptr;
    previousHandler = nullptr;
    trapMutex.unlock();
}

} // namespace platform
