// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_drag.h"
#include "x11_error_trap.h"
#include "x11_xdnd_atoms.h"
#include "x11_xdnd_selection.h"
#include "x11_xdnd_target.h"
#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <poll.h>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// The pointer is sampled this often; events wake the loop sooner.
constexpr int kTickMs = 10;

// One drag over its own display connection. The pointer and the buttons are
// read with XQueryPointer rather than taken from pointer events: when the drag
// starts, the button that began it is normally still held in a window of
// another connection (the editor's), whose automatic grab makes our own
// pointer grab fail until the button is released. The pointer grab is still
// tried, for the cursors and to keep other windows out of the drag, and the
// keyboard grab brings the Escape presses to us.
class XdndDragSession {
public:
    XdndDragSession(Display* connection, const DragOffer& offered, DragDecider& owner,
                    const DragTimeouts& limits, const std::atomic<bool>* abandonFlag)
        : display(connection), offer(offered), decider(owner), timeouts(limits),
          abandon(abandonFlag), root(DefaultRootWindow(connection))
    {
    }

    ~XdndDragSession()
    {
        leave();
        if (keyboardGrabbed)
            XUngrabKeyboard(display, CurrentTime);
        if (pointerGrabbed)
            XUngrabPointer(display, CurrentTime);
        if (source != None)
            XDestroyWindow(display, source); // also gives up the drag selection
        if (copyCursor != None)
            XFreeCursor(display, copyCursor);
        if (noDropCursor != None)
            XFreeCursor(display, noDropCursor);
    }

    XdndDragSession(const XdndDragSession&) = delete;
    XdndDragSession& operator=(const XdndDragSession&) = delete;

    bool run()
    {
        if (!start())
            return false;
        showFeedback();
        for (;;) {
            pumpEvents();
            if (selectionLost || abandoned()) {
                leave();
                return false;
            }
            int x = 0;
            int y = 0;
            unsigned int buttons = 0;
            const bool onScreen = queryPointer(x, y, buttons);
            const bool leftDown = (buttons & Button1Mask) != 0 && !releaseSeen;
            const bool escape = escapePressed || escapeHeld();
            escapePressed = false;
            switch (decider.decide(escape, leftDown)) {
            case DragStep::Cancel:
                leave();
                return false;
            case DragStep::Drop:
                return onScreen && drop(x, y);
            case DragStep::Continue:
                if (onScreen) {
                    track(x, y, false);
                } else {
                    leave();
                    tracked = false;
                }
                break;
            }
            waitForEvents(kTickMs);
        }
    }

private:
    bool abandoned() const { return abandon != nullptr && abandon->load(); }

    bool start()
    {
        if (!internXdndAtoms(display, atoms))
            return false;
        XSetWindowAttributes attributes {};
        attributes.event_mask = PropertyChangeMask;
        attributes.override_redirect = True;
        source = XCreateWindow(display, root, -100, -100, 1, 1, 0, CopyFromParent, InputOnly,
                               CopyFromParent, CWEventMask | CWOverrideRedirect, &attributes);
        if (source == None)
            return false;

        // A server timestamp for the selection and the grabs: the time of a
        // change to a property of our own (unmapped) window.
        XChangeProperty(display, source, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent event {};
        XWindowEvent(display, source, PropertyChangeMask, &event);
        time = event.xproperty.time;

        XSetSelectionOwner(display, atoms.selection, source, time);
        if (XGetSelectionOwner(display, atoms.selection) != source)
            return false;

        escapeKey = XKeysymToKeycode(display, XK_Escape);
        copyCursor = XCreateFontCursor(display, XC_hand2);
        noDropCursor = XCreateFontCursor(display, XC_circle);
        pointerGrabbed = XGrabPointer(display, root, False, ButtonReleaseMask | PointerMotionMask,
                                      GrabModeAsync, GrabModeAsync, None, noDropCursor,
                                      time) == GrabSuccess;
        keyboardGrabbed = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync,
                                        time) == GrabSuccess;
        return true;
    }

    bool queryPointer(int& x, int& y, unsigned int& buttons)
    {
        Window rootReturn = None;
        Window child = None;
        int windowX = 0;
        int windowY = 0;
        return XQueryPointer(display, root, &rootReturn, &child, &x, &y, &windowX, &windowY,
                             &buttons) != False;
    }

    // Escape held down right now: covers a keyboard that another client has grabbed.
    bool escapeHeld()
    {
        if (escapeKey == 0)
            return false;
        char keys[32] = {};
        XQueryKeymap(display, keys);
        return (static_cast<unsigned char>(keys[escapeKey / 8]) & (1u << (escapeKey % 8))) != 0;
    }

    void pumpEvents()
    {
        while (XPending(display) > 0) {
            XEvent event {};
            XNextEvent(display, &event);
            handleEvent(event);
        }
    }

    void waitForEvents(int milliseconds)
    {
        XFlush(display);
        if (XPending(display) > 0)
            return;
        pollfd descriptor {ConnectionNumber(display), POLLIN, 0};
        poll(&descriptor, 1, milliseconds);
    }

    template <typename Done>
    bool pumpUntil(int milliseconds, Done done)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            pumpEvents();
            if (done())
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            waitForEvents(static_cast<int>(std::min<long long>(left, kTickMs)));
        }
    }

    void handleEvent(XEvent& event)
    {
        switch (event.type) {
        case KeyPress:
            time = event.xkey.time;
            if (event.xkey.keycode == escapeKey)
                escapePressed = true;
            break;
        case ButtonRelease:
            time = event.xbutton.time;
            if (event.xbutton.button == Button1)
                releaseSeen = true;
            break;
        case MotionNotify:
            time = event.xmotion.time;
            break;
        case SelectionRequest:
            answerSelectionRequest(display, event.xselectionrequest, atoms, offer);
            break;
        case SelectionClear:
            if (event.xselectionclear.selection == atoms.selection)
                selectionLost = true;
            break;
        case ClientMessage:
            handleMessage(event.xclient);
            break;
        default:
            break;
        }
    }

    bool fromCurrentTarget(const XClientMessageEvent& message) const
    {
        const auto sender = static_cast<Window>(message.data.l[0]);
        return target.window != None && (sender == target.window || sender == target.messenger);
    }

    void handleMessage(const XClientMessageEvent& message)
    {
        if (message.message_type == atoms.status && fromCurrentTarget(message)) {
            statusPending = false;
            accepted = (message.data.l[1] & 1) != 0;
            acceptedAction = static_cast<Atom>(message.data.l[4]);
            if (positionWanted)
                sendPosition();
            showFeedback();
        } else if (message.message_type == atoms.finished && fromCurrentTarget(message)) {
            finished = true;
            finishedAccepted = (message.data.l[1] & 1) != 0;
            finishedAction = static_cast<Atom>(message.data.l[2]);
        }
    }

    bool copyAccepted() const
    {
        return target.window != None && accepted && acceptedAction == atoms.actionCopy;
    }

    void showFeedback()
    {
        const int now = copyAccepted() ? 1 : 0;
        if (now == shownFeedback)
            return;
        shownFeedback = now;
        if (decider.useStandardCursors(now == 1) && pointerGrabbed)
            XChangeActivePointerGrab(display, ButtonReleaseMask | PointerMotionMask,
                                     now == 1 ? copyCursor : noDropCursor, CurrentTime);
    }

    void send(Atom type, long l1, long l2, long l3, long l4)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = target.window;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(source);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(display, target.messenger, False, NoEventMask, &event);
    }

    void sendPosition()
    {
        send(atoms.position, 0, (static_cast<long>(lastX) << 16) | (lastY & 0xFFFF),
             static_cast<long>(time), static_cast<long>(atoms.actionCopy));
        statusPending = true;
        positionWanted = false;
    }

    // Follows the pointer: leaves the old target and enters the new one when the
    // window under the pointer changes, and reports every move to the target,
    // one position at a time (the next waits for the answer to the last).
    void track(int x, int y, bool force)
    {
        if (!force && tracked && x == lastX && y == lastY)
            return;
        tracked = true;
        lastX = x;
        lastY = y;
        const XdndTarget under = findXdndTarget(display, root, x, y, atoms);
        if (under.window != target.window) {
            leave();
            target = under;
            if (target.window != None)
                send(atoms.enter, static_cast<long>(target.version) << 24,
                     static_cast<long>(atoms.uriList), static_cast<long>(atoms.plainText), None);
            showFeedback();
        }
        if (target.window == None)
            return;
        if (statusPending)
            positionWanted = true;
        else
            sendPosition();
    }

    void leave()
    {
        if (target.window != None)
            send(atoms.leave, 0, 0, 0, 0);
        target = {};
        statusPending = false;
        positionWanted = false;
        accepted = false;
        acceptedAction = None;
    }

    bool drop(int x, int y)
    {
        track(x, y, true); // the target under the final position, told where it is
        if (target.window == None)
            return false;
        // A drop waits for the answer to the last position before it decides.
        pumpUntil(timeouts.statusMs, [this] { return !statusPending || selectionLost || abandoned(); });
        if (statusPending || selectionLost || abandoned() || !copyAccepted()) {
            leave();
            return false;
        }
        send(atoms.drop, 0, static_cast<long>(time), 0, 0);
        const int version = target.version;
        pumpUntil(timeouts.finishMs, [this] { return finished || abandoned(); });
        target = {}; // after a drop the target is not left, whatever it answers
        if (!finished)
            return false;
        // Before version 5 the finish carries no result; the accepted copy stands.
        return version < 5 || (finishedAccepted && finishedAction == atoms.actionCopy);
    }

    Display* display;
    const DragOffer& offer;
    DragDecider& decider;
    const DragTimeouts& timeouts;
    const std::atomic<bool>* abandon;
    Window root;
    XdndAtoms atoms {};
    Window source = None;
    Time time = CurrentTime;
    KeyCode escapeKey = 0;
    Cursor copyCursor = None;
    Cursor noDropCursor = None;
    bool pointerGrabbed = false;
    bool keyboardGrabbed = false;

    bool escapePressed = false;
    bool releaseSeen = false;
    bool selectionLost = false;

    XdndTarget target;
    bool tracked = false;
    int lastX = 0;
    int lastY = 0;
    bool statusPending = false;
    bool positionWanted = false;
    bool accepted = false;
    Atom acceptedAction = None;
    int shownFeedback = -1;

    bool finished = false;
    bool finishedAccepted = false;
    Atom finishedAction = None;
};

} // namespace

bool runFileDrag(const DragOffer& offer, DragDecider& decider, const DragTimeouts& timeouts,
                 const std::atomic<bool>* abandon)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    bool result = false;
    {
        X11ErrorTrap trap(display);
        XdndDragSession session(display, offer, decider, timeouts, abandon);
        result = session.run();
    }
    XCloseDisplay(display);
    return result;
}

} // namespace platform
