// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_xdnd_atoms.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {

bool internXdndAtoms(xcb_connection_t* connection, XdndAtoms& out)
{
    // Names and fields are paired by position, so both lists must keep the same order.
    const char* const names[] = {
        "XdndAware",    "XdndProxy", "XdndSelection", "XdndEnter",       "XdndPosition",  "XdndStatus",
        "XdndLeave",    "XdndDrop",  "XdndFinished",  "XdndActionCopy", "text/uri-list", "text/plain",
        "TARGETS",      "TIMESTAMP",
    };
    xcb_atom_t* const fields[] = {
        &out.aware, &out.proxy, &out.selection, &out.enter,      &out.position, &out.status,
        &out.leave, &out.drop,  &out.finished,  &out.actionCopy, &out.uriList,  &out.plainText,
        &out.targets, &out.timestamp,
    };
    constexpr int count = static_cast<int>(sizeof(names) / sizeof(names[0]));
    // Catches a name without a field or the reverse, but not two entries swapped within one list.
    static_assert(sizeof(fields) / sizeof(fields[0]) == count, "one field per name");

    // All requests first, then all replies: one round trip.
    xcb_intern_atom_cookie_t cookies[count];
    // The second argument 0 lets the server create any atom that does not exist yet, instead of
    // answering None for it.
    for (int i = 0; i < count; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    bool all = true;
    // Every cookie's reply is collected even after one has failed, so that no reply or error is
    // left unread or unfreed.
    for (int i = 0; i < count; ++i) {
        xcb_generic_error_t* error = nullptr;
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], &error);
        *fields[i] = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        // Once one atom is missing the result stays false, though the remaining fields are still
        // filled.
        all = all && reply != nullptr && reply->atom != XCB_ATOM_NONE;
        std::free(reply);
        std::free(error);
    }
    return all;
}

} // namespace platform
