// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_xdnd_target.h"
#include <X11/Xatom.h>
#include <algorithm>

namespace platform {
namespace {

constexpr int kOurVersion = 5;
constexpr int kOldestVersion = 3;

// The first 32-bit value of a property of the given type; false when absent
// (or the window is gone).
bool readLongProperty(Display* display, Window window, Atom property, Atom type, unsigned long& value)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType,
                                          &actualFormat, &items, &remaining, &data);
    const bool found = status == Success && data != nullptr && actualType == type &&
                       actualFormat == 32 && items >= 1;
    if (found)
        value = reinterpret_cast<unsigned long*>(data)[0];
    if (data != nullptr)
        XFree(data);
    return found;
}

XdndTarget awareTarget(Display* display, Window window, const XdndAtoms& atoms)
{
    Window messenger = window;
    unsigned long proxy = None;
    if (readLongProperty(display, window, atoms.proxy, XA_WINDOW, proxy) && proxy != None) {
        // A proxy left behind by a program that has gone does not point to itself.
        unsigned long check = None;
        if (readLongProperty(display, proxy, atoms.proxy, XA_WINDOW, check) && check == proxy)
            messenger = proxy;
    }
    unsigned long version = 0;
    if (!readLongProperty(display, messenger, atoms.aware, XA_ATOM, version) || version < kOldestVersion)
        return {};
    return {window, messenger, static_cast<int>(std::min<unsigned long>(version, kOurVersion))};
}

} // namespace

XdndTarget findXdndTarget(Display* display, Window root, int rootX, int rootY, const XdndAtoms& atoms)
{
    Window window = root;
    for (int depth = 0; depth < 64; ++depth) {
        Window child = None;
        int x = 0;
        int y = 0;
        if (!XTranslateCoordinates(display, root, window, rootX, rootY, &x, &y, &child) || child == None)
            break;
        window = child;
        const XdndTarget target = awareTarget(display, window, atoms);
        if (target.window != None)
            return target;
    }
    return awareTarget(display, root, atoms);
}

} // namespace platform
