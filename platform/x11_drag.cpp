// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_drag.h"
#include "x11_xcb_cursor.h"
#include "x11_xcb_keyboard.h"
#include "x11_xdnd_atoms.h"
#include "x11_xdnd_selection.h"
#include "x11_xdnd_target.h"
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <xcb/xcb.h>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// The pointer and the abandon flag are looked at this often; events wake the
// loop sooner.
constexpr int kTickMs = 10;

constexpr std::uint32_t kEscapeKeysym = 0xFF1B;
constexpr std::uint16_t kGrabbedPointerEvents = XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;

// One drag over an XCB connection of its own. The other clients' windows it
// talks to may vanish at any moment; the errors that brings come back on this
// connection alone (with a reply, or as an error event the loop drops), so
// Xlib's process-wide error handler, which the host owns, is never touched,
// and nothing here is shared with another instance's drag.
//
// The pointer and the buttons are read with QueryPointer rather than taken
// from pointer events: when the drag starts, the button that began it is
// normally still held in a window of another connection (the editor's), whose
// automatic grab makes our own pointer grab fail until the button is released.
// The pointer grab is still tried, for the cursors and to keep other windows
// out of the drag; where it fails, the cursors go on the window of that
// automatic grab when the owner names it. The keyboard grab brings the Escape
// presses to us. Grabs and cursors belong to the gesture only: they are given
// back the moment it ends, and whatever follows (the wait for the target's
// answer and its finish, the data it asks for) holds nothing of the desktop's.
class XdndDragSession {
public:
    XdndDragSession(xcb_connection_t* connection, xcb_window_t rootWindow, const DragOffer& offered,
                    DragDecider& owner, const DragTimeouts& limits, const DragContext& context)
        : c(connection), offer(offered), decider(owner), timeouts(limits), abandon(context.abandon),
          gestureOver(context.gestureOver), pressWindow(context.pressWindow), root(rootWindow)
    {
    }

    ~XdndDragSession()
    {
        leave();
        endGesture();
        if (source != XCB_WINDOW_NONE)
            xcb_destroy_window(c, source); // also gives up the drag selection
        if (copyCursor != XCB_CURSOR_NONE)
            xcb_free_cursor(c, copyCursor);
        if (noDropCursor != XCB_CURSOR_NONE)
            xcb_free_cursor(c, noDropCursor);
        // One round trip, so all of the above has taken effect when the drag
        // returns: the next drag, ours or anyone's, finds nothing of this one.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    XdndDragSession(const XdndDragSession&) = delete;
    XdndDragSession& operator=(const XdndDragSession&) = delete;

    bool run()
    {
        if (!start())
            return false;
        showFeedback();
        for (bool firstTurn = true;; firstTurn = false) {
            pumpEvents();
            if (mustStop()) {
                endGesture();
                leave();
                return false;
            }
            Pointer pointer = queryPointer();
            const bool leftDown = pointer.leftDown && !releaseSeen;
            // The gesture that began the drag is over before the drag could
            // follow it (the session waited, or the user let go at once):
            // nothing says where the user meant to drop, so nothing is dropped.
            if (firstTurn && !leftDown) {
                endGesture();
                return false;
            }
            const bool escape = escapePressed || keyHeld(c, escapeKey);
            escapePressed = false;
            switch (decider.decide(escape, leftDown)) {
            case DragStep::Cancel:
                endGesture();
                leave();
                return false;
            case DragStep::Drop:
                endGesture();
                return pointer.onScreen && drop(pointer.x, pointer.y);
            case DragStep::Continue:
                if (pointer.onScreen) {
                    // A target that went away is replaced by whatever is under
                    // the pointer now, even if the pointer did not move.
                    track(pointer.x, pointer.y, targetDestroyed);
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
    struct Pointer {
        bool onScreen = false;
        bool leftDown = false;
        int x = 0;
        int y = 0;
    };

    bool abandoned() const { return abandon != nullptr && abandon->load(); }
    bool mustStop() const { return selectionLost || abandoned() || xcb_connection_has_error(c) != 0; }

    bool start()
    {
        if (!internXdndAtoms(c, atoms))
            return false;
        source = xcb_generate_id(c);
        const std::uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE}; // override-redirect, events
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, source, root, -100, -100, 1, 1, 0,
                                         XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                                         XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values));
        if (error != nullptr) {
            std::free(error);
            source = XCB_WINDOW_NONE;
            return false;
        }

        // A server timestamp for the selection and the grabs: the time of a
        // change to a property of our own (unmapped) window.
        xcb_change_property(c, XCB_PROP_MODE_APPEND, source, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        if (!pumpUntil(timeouts.statusMs, [this] { return timeKnown || mustStop(); }) || !timeKnown)
            return false;

        selectionTime = time;
        xcb_set_selection_owner(c, source, atoms.selection, selectionTime);
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms.selection), nullptr);
        const bool owned = owner != nullptr && owner->owner == source;
        std::free(owner);
        if (!owned)
            return false;

        escapeKey = keycodeOfKeysym(c, kEscapeKeysym);
        copyCursor = createFontCursor(c, kCursorHand2);
        noDropCursor = createFontCursor(c, kCursorCircle);
        xcb_grab_pointer_reply_t* pointer = xcb_grab_pointer_reply(
            c,
            xcb_grab_pointer(c, 0, root, kGrabbedPointerEvents, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                             XCB_WINDOW_NONE, noDropCursor, time),
            nullptr);
        pointerGrabbed = pointer != nullptr && pointer->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(pointer);
        cursorOnPressWindow = !pointerGrabbed && pressWindow != XCB_WINDOW_NONE;
        xcb_grab_keyboard_reply_t* keyboard = xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, root, time, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        keyboardGrabbed = keyboard != nullptr && keyboard->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(keyboard);
        return true;
    }

    Pointer queryPointer()
    {
        Pointer pointer;
        xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
        if (reply != nullptr) {
            pointer.onScreen = reply->same_screen != 0;
            pointer.leftDown = (reply->mask & XCB_BUTTON_MASK_1) != 0;
            pointer.x = reply->root_x;
            pointer.y = reply->root_y;
        }
        std::free(reply);
        return pointer;
    }

    void pumpEvents()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            handleEvent(*event);
            std::free(event);
        }
    }

    // Waits for the server's next word or `milliseconds`, whichever comes
    // first. Replies read meanwhile may have queued events without the socket
    // showing anything new; those are taken first.
    void waitForEvents(int milliseconds)
    {
        xcb_flush(c);
        if (xcb_generic_event_t* event = xcb_poll_for_queued_event(c)) {
            handleEvent(*event);
            std::free(event);
            return;
        }
        pollfd descriptor {xcb_get_file_descriptor(c), POLLIN, 0};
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
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            waitForEvents(static_cast<int>(std::min<long long>(left, kTickMs)));
        }
    }

    void handleEvent(const xcb_generic_event_t& event)
    {
        // Errors (type 0) of requests that expect no reply come here; every
        // one of them concerns a window of another client that has gone, and
        // the loop learns that from the answers that stop coming.
        switch (event.response_type & 0x7F) {
        case XCB_KEY_PRESS: {
            const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
            time = key.time;
            if (key.detail == escapeKey)
                escapePressed = true;
            break;
        }
        case XCB_BUTTON_RELEASE: {
            const auto& button = reinterpret_cast<const xcb_button_release_event_t&>(event);
            time = button.time;
            if (button.detail == 1)
                releaseSeen = true;
            break;
        }
        case XCB_MOTION_NOTIFY:
            time = reinterpret_cast<const xcb_motion_notify_event_t&>(event).time;
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (property.window == source && !timeKnown) {
                time = property.time;
                timeKnown = true;
            }
            break;
        }
        case XCB_SELECTION_REQUEST:
            answerSelectionRequest(c, reinterpret_cast<const xcb_selection_request_event_t&>(event), atoms, offer,
                                   selectionTime);
            break;
        case XCB_DESTROY_NOTIFY: {
            const xcb_window_t gone = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
            if (target.window != XCB_WINDOW_NONE && (gone == target.window || gone == target.messenger))
                targetDestroyed = true;
            break;
        }
        case XCB_SELECTION_CLEAR:
            if (reinterpret_cast<const xcb_selection_clear_event_t&>(event).selection == atoms.selection)
                selectionLost = true;
            break;
        case XCB_CLIENT_MESSAGE:
            handleMessage(reinterpret_cast<const xcb_client_message_event_t&>(event));
            break;
        default:
            break;
        }
    }

    bool fromCurrentTarget(const xcb_client_message_event_t& message) const
    {
        const xcb_window_t sender = message.data.data32[0];
        return target.window != XCB_WINDOW_NONE && (sender == target.window || sender == target.messenger);
    }

    void handleMessage(const xcb_client_message_event_t& message)
    {
        if (message.format != 32)
            return;
        if (message.type == atoms.status && fromCurrentTarget(message)) {
            statusPending = false;
            accepted = (message.data.data32[1] & 1) != 0;
            acceptedAction = message.data.data32[4];
            if (positionWanted)
                sendPosition();
            showFeedback();
        } else if (message.type == atoms.finished && fromCurrentTarget(message)) {
            finished = true;
            finishedAccepted = (message.data.data32[1] & 1) != 0;
            finishedAction = message.data.data32[2];
        }
    }

    bool copyAccepted() const
    {
        return target.window != XCB_WINDOW_NONE && accepted && acceptedAction == atoms.actionCopy;
    }

    void showFeedback()
    {
        const int now = copyAccepted() ? 1 : 0;
        if (gestureEnded || now == shownFeedback)
            return;
        shownFeedback = now;
        if (!decider.useStandardCursors(now == 1))
            return;
        const xcb_cursor_t cursor = now == 1 ? copyCursor : noDropCursor;
        if (pointerGrabbed) {
            xcb_change_active_pointer_grab(c, cursor, XCB_CURRENT_TIME, kGrabbedPointerEvents);
        } else if (cursorOnPressWindow) {
            // The window of the automatic grab: while that grab lasts X shows
            // its cursor wherever the pointer is.
            xcb_change_window_attributes(c, pressWindow, XCB_CW_CURSOR, &cursor);
            pressWindowCursorSet = true;
        }
    }

    // The user's gesture is over: the keyboard, the pointer and the cursor are
    // given back at once, in this order before anything else is sent, so a
    // target that takes the drop finds the desktop free.
    void endGesture()
    {
        if (gestureEnded)
            return;
        gestureEnded = true;
        if (keyboardGrabbed)
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        if (pointerGrabbed)
            xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        keyboardGrabbed = false;
        pointerGrabbed = false;
        if (pressWindowCursorSet) {
            // A window that is gone meanwhile only earns an error event.
            const std::uint32_t parentsCursor = XCB_CURSOR_NONE;
            xcb_change_window_attributes(c, pressWindow, XCB_CW_CURSOR, &parentsCursor);
            pressWindowCursorSet = false;
        }
        xcb_flush(c);
        if (gestureOver != nullptr)
            gestureOver->store(true);
    }

    // Asks the server to tell us when the target's window (or its proxy)
    // is destroyed, so that no wait outlasts it. False when it is gone already.
    bool watchTarget()
    {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        bool alive = true;
        for (const xcb_window_t window : {target.window, target.messenger}) {
            xcb_generic_error_t* error =
                xcb_request_check(c, xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &mask));
            alive = alive && error == nullptr;
            std::free(error);
        }
        return alive;
    }

    // Drops our interest in a target we are done with (each client has its
    // own event mask on a window: the owner's stays as it is). A window that
    // is gone only earns an error event.
    void unwatch(const XdndTarget& left)
    {
        const std::uint32_t none = 0;
        for (const xcb_window_t window : {left.window, left.messenger})
            xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &none);
    }

    void send(xcb_atom_t type, std::uint32_t d1, std::uint32_t d2, std::uint32_t d3, std::uint32_t d4)
    {
        xcb_client_message_event_t message {};
        static_assert(sizeof(message) == 32, "an X event is 32 bytes on the wire");
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = target.window;
        message.type = type;
        message.data.data32[0] = source;
        message.data.data32[1] = d1;
        message.data.data32[2] = d2;
        message.data.data32[3] = d3;
        message.data.data32[4] = d4;
        xcb_send_event(c, 0, target.messenger, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    }

    void sendPosition()
    {
        const auto packed =
            (static_cast<std::uint32_t>(lastX & 0xFFFF) << 16) | static_cast<std::uint32_t>(lastY & 0xFFFF);
        send(atoms.position, 0, packed, time, atoms.actionCopy);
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
        const XdndTarget under = findXdndTarget(c, root, x, y, atoms);
        if (under.window != target.window) {
            leave();
            target = under;
            if (target.window != XCB_WINDOW_NONE) {
                if (watchTarget()) {
                    send(atoms.enter, static_cast<std::uint32_t>(target.version) << 24, atoms.uriList,
                         atoms.plainText, XCB_ATOM_NONE);
                } else {
                    unwatch(target);
                    target = {};
                }
            }
            showFeedback();
        }
        if (target.window == XCB_WINDOW_NONE)
            return;
        if (statusPending)
            positionWanted = true;
        else
            sendPosition();
    }

    void leave()
    {
        if (target.window != XCB_WINDOW_NONE) {
            if (!targetDestroyed)
                send(atoms.leave, 0, 0, 0, 0);
            unwatch(target);
        }
        target = {};
        targetDestroyed = false;
        statusPending = false;
        positionWanted = false;
        accepted = false;
        acceptedAction = XCB_ATOM_NONE;
    }

    bool drop(int x, int y)
    {
        track(x, y, true); // the target under the final position, told where it is
        if (target.window == XCB_WINDOW_NONE)
            return false;
        // A drop waits for the answer to the last position before it decides.
        pumpUntil(timeouts.statusMs, [this] { return !statusPending || mustStop() || targetDestroyed; });
        if (statusPending || mustStop() || targetDestroyed || !copyAccepted()) {
            leave();
            return false;
        }
        send(atoms.drop, 0, time, 0, 0);
        const int version = target.version;
        pumpUntil(timeouts.finishMs, [this] { return finished || mustStop() || targetDestroyed; });
        unwatch(target);
        target = {}; // after a drop the target is not left, whatever it answers
        if (!finished)
            return false;
        // Before version 5 the finish carries no result; the accepted copy stands.
        return version < 5 || (finishedAccepted && finishedAction == atoms.actionCopy);
    }

    xcb_connection_t* c;
    const DragOffer& offer;
    DragDecider& decider;
    const DragTimeouts& timeouts;
    const std::atomic<bool>* abandon;
    std::atomic<bool>* gestureOver;
    xcb_window_t pressWindow;
    xcb_window_t root;
    XdndAtoms atoms {};
    xcb_window_t source = XCB_WINDOW_NONE;
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    xcb_timestamp_t selectionTime = XCB_CURRENT_TIME;
    bool timeKnown = false;
    xcb_keycode_t escapeKey = 0;
    xcb_cursor_t copyCursor = XCB_CURSOR_NONE;
    xcb_cursor_t noDropCursor = XCB_CURSOR_NONE;
    bool pointerGrabbed = false;
    bool keyboardGrabbed = false;
    bool cursorOnPressWindow = false;
    bool pressWindowCursorSet = false;
    bool gestureEnded = false;

    bool escapePressed = false;
    bool releaseSeen = false;
    bool selectionLost = false;

    XdndTarget target;
    bool targetDestroyed = false;
    bool tracked = false;
    int lastX = 0;
    int lastY = 0;
    bool statusPending = false;
    bool positionWanted = false;
    bool accepted = false;
    xcb_atom_t acceptedAction = XCB_ATOM_NONE;
    int shownFeedback = -1;

    bool finished = false;
    bool finishedAccepted = false;
    xcb_atom_t finishedAction = XCB_ATOM_NONE;
};

xcb_window_t rootOfScreen(xcb_connection_t* connection, int number)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; screens.rem > 0; ++i, xcb_screen_next(&screens))
        if (i == number)
            return screens.data->root;
    return XCB_WINDOW_NONE;
}

} // namespace

bool runFileDrag(const DragOffer& offer, DragDecider& decider, const DragTimeouts& timeouts,
                 const DragContext& context)
{
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    bool result = false;
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_window_t root = rootOfScreen(connection, screen);
        if (root != XCB_WINDOW_NONE) {
            XdndDragSession session(connection, root, offer, decider, timeouts, context);
            result = session.run();
        }
    }
    xcb_disconnect(connection); // also for a connection that failed, which must be freed too
    return result;
}

} // namespace platform
