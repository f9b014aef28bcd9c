// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

// Dragging one file out to other X11 windows with the X drag-and-drop protocol
// (XDND, version 5). The drag runs modally on the calling thread over an X
// connection of its own, so it does not depend on any toolkit's event loop, and
// it touches no other connection and no process-wide state (not Xlib's error
// handler, no lock; of the application's own windows only the cursor of the
// one the gesture began in, and only while the gesture lasts): it may run on
// a thread of its own while the application's own windows keep being served
// (and take the drop themselves), and drags of several plug-in instances in
// one process run side by side.
namespace platform {

// What the drag loop's owner decides at each step.
enum class DragStep { Continue, Drop, Cancel };

class DragDecider {
public:
    // Asked on every turn of the loop. `escapePressed`: Escape was pressed since
    // the last call (or is held); `leftButtonDown`: the left button is held.
    virtual DragStep decide(bool escapePressed, bool leftButtonDown) = 0;

    // Told whenever the target's answer changes while the gesture lasts; true
    // lets the loop show its standard cursors (one for "a copy is accepted
    // here", one for "no drop").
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
    // How long a drop waits for the target to report that it is done (less
    // when the target's window goes away meanwhile).
    int finishMs = 15000;
};

// How a drag is tied to the program it comes from.
struct DragContext {
    // The window the button that began the drag went down in, when it is one
    // of the program's own (0: none). Its X connection then holds the
    // pointer's automatic grab until the button is released, which keeps the
    // drag's own pointer grab (and with it the drag's cursors) out. The drag
    // then shows its cursors on this window instead, which X shows wherever
    // the pointer goes while that grab lasts, and sets the window's cursor
    // back to None (its parent's) as the gesture ends: it must be a window
    // that defines no cursor of its own.
    std::uint32_t pressWindow = 0;
    // May be raised from another thread: the drag then ends as a cancel
    // within one turn of the loop (about 10 ms), also while it waits for a
    // target's answer, and the result is false.
    const std::atomic<bool>* abandon = nullptr;
    // Raised by the drag once the user's gesture is over (dropped, cancelled
    // or abandoned). From then on the drag holds no grab and shows no cursor;
    // it may still answer the target and wait for it to finish.
    std::atomic<bool>* gestureOver = nullptr;
};

// Runs the drag until the decider drops or cancels. True only when a target
// took the data and finished with the copy accepted. False when the display
// cannot be opened, when the left button is already up as the drag begins (the
// gesture is over, so it ends as a cancel), on cancel, on a drop where nothing
// accepts a copy, when a target never finishes or its window goes away before
// it does, or when the drag selection is lost.
//
// The keyboard and pointer grabs and the cursors last only as long as the
// gesture: they are given back the moment the user drops or cancels, before
// the drop is sent, so the desktop has its keyboard and pointer again while
// the drag waits for the target to finish. Every window and the connection
// are released before returning.
bool runFileDrag(const DragOffer& offer, DragDecider& decider, const DragTimeouts& timeouts = {},
                 const DragContext& context = {});

} // namespace platform
