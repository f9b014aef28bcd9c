// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <string>

// Dragging one file out to other X11 windows with the X drag-and-drop protocol
// (XDND, version 5). The drag runs modally on the calling thread over an X
// connection of its own, so it does not depend on any toolkit's event loop, and
// it touches no other connection and no process-wide state (not Xlib's error
// handler, no lock): it may run on a thread of its own while the application's
// own windows keep being served (and take the drop themselves), and drags of
// several plug-in instances in one process run side by side.
namespace platform {

// What the drag loop's owner decides at each step.
enum class DragStep { Continue, Drop, Cancel };

class DragDecider {
public:
    // Asked on every turn of the loop. `escapePressed`: Escape was pressed since
    // the last call (or is held); `leftButtonDown`: the left button is held.
    virtual DragStep decide(bool escapePressed, bool leftButtonDown) = 0;

    // Told whenever the target's answer changes; true lets the loop show its
    // standard cursors (one for "a copy is accepted here", one for "no drop").
    virtual bool useStandardCursors(bool copyAccepted) = 0;

protected:
    ~DragDecider() = default;
};

// The data offered: a "text/uri-list" (one file URI followed by CR LF) and
// the same file as "text/plain" (its absolute path).
struct DragOffer {
    std::string uriList;
    std::string plainText;
};

struct DragTimeouts {
    // How long a drop waits for the target's answer to the last position.
    int statusMs = 2000;
    // How long a drop waits for the target to report that it is done.
    int finishMs = 15000;
};

// Runs the drag until the decider drops or cancels. True only when a target
// took the data and finished with the copy accepted. False when the display
// cannot be opened, when the left button is already up as the drag begins (the
// gesture is over, so it ends as a cancel), on cancel, on a drop where nothing
// accepts a copy, when a target never finishes, or when the drag selection is
// lost. Every window, grab, cursor and the connection are released before
// returning.
//
// `abandon`, when given, may be raised from another thread: the drag then ends
// as a cancel within one turn of the loop (about 10 ms), also while it waits
// for a target's answer, and the result is false.
bool runFileDrag(const DragOffer& offer, DragDecider& decider, const DragTimeouts& timeouts = {},
                 const std::atomic<bool>* abandon = nullptr);

} // namespace platform
