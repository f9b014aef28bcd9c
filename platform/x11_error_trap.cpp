// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_error_trap.h"
#include <atomic>
#include <mutex>

namespace platform {
namespace {

std::mutex trapMutex;
// Read by the error handler on whichever thread an error arrives, also on
// threads of the host that know nothing of the trap.
std::atomic<Display*> trappedDisplay {nullptr};
std::atomic<XErrorHandler> previousHandler {nullptr};

int onError(Display* display, XErrorEvent* error)
{
    if (display == trappedDisplay.load())
        return 0;
    const XErrorHandler previous = previousHandler.load();
    return previous != nullptr ? previous(display, error) : 0;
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
    XSetErrorHandler(previousHandler.load());
    trappedDisplay = nullptr;
    // previousHandler stays: a handler call still under way on another thread
    // passes its error on to it as before.
    trapMutex.unlock();
}

} // namespace platform
