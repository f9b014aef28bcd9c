// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_xdnd_selection.h"

namespace platform {

void answerSelectionRequest(Display* display, const XSelectionRequestEvent& request,
                            const XdndAtoms& atoms, const DragOffer& offer)
{
    XEvent reply {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;

    const std::string* data = nullptr;
    if (request.selection == atoms.selection) {
        if (request.target == atoms.uriList)
            data = &offer.uriList;
        else if (request.target == atoms.plainText)
            data = &offer.plainText;
    }
    if (data != nullptr) {
        // Requestors from before the property field was required pass None.
        const Atom property = request.property != None ? request.property : request.target;
        XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data->data()),
                        static_cast<int>(data->size()));
        reply.xselection.property = property;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
}

} // namespace platform
