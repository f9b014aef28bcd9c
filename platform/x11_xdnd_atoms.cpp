// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_xdnd_atoms.h"

namespace platform {

bool internXdndAtoms(Display* display, XdndAtoms& out)
{
    char* names[] = {
        const_cast<char*>("XdndAware"),    const_cast<char*>("XdndProxy"),
        const_cast<char*>("XdndSelection"), const_cast<char*>("XdndEnter"),
        const_cast<char*>("XdndPosition"), const_cast<char*>("XdndStatus"),
        const_cast<char*>("XdndLeave"),    const_cast<char*>("XdndDrop"),
        const_cast<char*>("XdndFinished"), const_cast<char*>("XdndActionCopy"),
        const_cast<char*>("text/uri-list"), const_cast<char*>("text/plain"),
    };
    constexpr int count = static_cast<int>(sizeof(names) / sizeof(names[0]));
    Atom atoms[count] = {};
    if (XInternAtoms(display, names, count, False, atoms) == 0)
        return false;
    Atom* fields[count] = {
        &out.aware, &out.proxy, &out.selection, &out.enter, &out.position, &out.status,
        &out.leave, &out.drop, &out.finished, &out.actionCopy, &out.uriList, &out.plainText,
    };
    for (int i = 0; i < count; ++i)
        *fields[i] = atoms[i];
    return true;
}

} // namespace platform
