// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_xdnd_target.h"
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// This is the highest protocol version spoken here. A target that declares a higher one is
// addressed at this version.
constexpr int kOurVersion = 5;
// A window that declares a version below this one is treated as not aware.
constexpr int kOldestVersion = 3;

// The first 32-bit value of a property of the given type; false when absent
// (or the window is gone: the error comes back with the reply, to us alone).
bool readLongProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                      std::uint32_t& value)
{
    // This asks for one 32-bit unit from offset 0, without deleting it. A property holding several
    // values yields only the first.
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, property, type, 0, 1);
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, &error);
    // A missing property comes back with type None, so it fails the type test just as a wrong type
    // or format does. The length is in bytes, and at least 4 means one whole value is present.
    const bool found = reply != nullptr && reply->type == type && reply->format == 32 &&
                       xcb_get_property_value_length(reply) >= 4;
    if (found)
        std::memcpy(&value, xcb_get_property_value(reply), sizeof value);
    std::free(reply);
    std::free(error);
    return found;
}

XdndTarget awareTarget(xcb_connection_t* connection, xcb_window_t window, const XdndAtoms& atoms)
{
    xcb_window_t messenger = window;
    std::uint32_t proxy = XCB_WINDOW_NONE;
    // A proxy of None counts as no proxy, and the window keeps its own messages.
    if (readLongProperty(connection, window, atoms.proxy, XCB_ATOM_WINDOW, proxy) && proxy != XCB_WINDOW_NONE) {
        // A proxy left behind by a program that has gone does not point to itself.
        std::uint32_t check = XCB_WINDOW_NONE;
        if (readLongProperty(connection, proxy, atoms.proxy, XCB_ATOM_WINDOW, check) && check == proxy)
            messenger = proxy;
    }
    std::uint32_t version = 0;
    // XdndAware holds the version as an ATOM-typed value. Both a missing value and a version below
    // 3 mean the window takes no drops.
    if (!readLongProperty(connection, messenger, atoms.aware, XCB_ATOM_ATOM, version) || version < kOldestVersion)
        return {};
    // For example, a target declaring 4 is spoken to at 4, and one declaring 6 at 5. `window`
    // stays the window under the pointer, even when `messenger` is its proxy.
    return {window, messenger, static_cast<int>(std::min<std::uint32_t>(version, kOurVersion))};
}

} // namespace

XdndTarget findXdndTarget(xcb_connection_t* connection, xcb_window_t root, int rootX, int rootY,
                          const XdndAtoms& atoms)
{
    xcb_window_t window = root;
    bool overRoot = true;
    // The depth limit bounds the descent even if the tree keeps answering with children.
    for (int depth = 0; depth < 64; ++depth) {
        // Each step translates from the root into the current window, and `child` is that window's
        // direct child containing the point.
        const xcb_translate_coordinates_cookie_t cookie = xcb_translate_coordinates(
            connection, root, window, static_cast<std::int16_t>(rootX), static_cast<std::int16_t>(rootY));
        xcb_generic_error_t* error = nullptr;
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(connection, cookie, &error);
        // A failed query, or a point on another screen, yields None and ends the descent.
        const xcb_window_t child =
            reply != nullptr && reply->same_screen ? reply->child : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
        std::free(reply);
        std::free(error);
        if (child == XCB_WINDOW_NONE)
            break;
        overRoot = false;
        window = child;
        // Returning at the first aware window on the way down is what makes the outermost one win.
        const XdndTarget target = awareTarget(connection, window, atoms);
        if (target.window != XCB_WINDOW_NONE)
            return target;
    }
    // Once any child was found, reaching here means none was aware, and the root is not asked.
    return overRoot ? awareTarget(connection, root, atoms) : XdndTarget {};
}

} // namespace platform
