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
// out of the drag, and the keyboard grab brings the Escape presses to us.
class XdndDragSession {
public:
    XdndDragSession(xcb_connection_t* connection, xcb_window_t rootWindow, const DragOffer& offered,
                    DragDecider& owner, const DragTimeouts& limits, const std::atomic<bool>* abandonFlag)
        : c(connection), offer(offered), decider(owner), timeouts(limits), abandon(abandonFlag), root(rootWindow)
    {
    }

    ~XdndDragSession()
    {
        leave();
        if (keyboardGrabbed)
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        if (pointerGrabbed)
            xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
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
                leave();
                return false;
            }
            Pointer pointer = queryPointer();
            const bool leftDown = pointer.leftDown && !releaseSeen;
            // The gesture that began the drag is over before the drag could
            // follow it (the session waited, or the user let go at once):
            // nothing says where the user meant to drop, so nothing is dropped.
            if (firstTurn && !leftDown)
                return false;
            const bool escape = escapePressed || keyHeld(c, escapeKey);
            escapePressed = false;
            switch (decider.decide(escape, leftDown)) {
            case DragStep::Cancel:
                leave();
                return false;
            case DragStep::Drop:
                return pointer.onScreen && drop(pointer.x, pointer.y);
            case DragStep::Continue:
                if (pointer.onScreen) {
                    track(pointer.x, pointer.y, false);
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

        xcb_set_selection_owner(c, source, atoms.selection, time);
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
            answerSelectionRequest(c, reinterpret_cast<const xcb_selection_request_event_t&>(event), atoms, offer);
            break;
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
        if (now == shownFeedback)
            return;
        shownFeedback = now;
        if (decider.useStandardCursors(now == 1) && pointerGrabbed)
            xcb_change_active_pointer_grab(c, now == 1 ? copyCursor : noDropCursor, XCB_CURRENT_TIME,
                                           kGrabbedPointerEvents);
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
            if (target.window != XCB_WINDOW_NONE)
                send(atoms.enter, static_cast<std::uint32_t>(target.version) << 24, atoms.uriList, atoms.plainText,
                     XCB_ATOM_NONE);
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
        if (target.window != XCB_WINDOW_NONE)
            send(atoms.leave, 0, 0, 0, 0);
        target = {};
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
        pumpUntil(timeouts.statusMs, [this] { return !statusPending || mustStop(); });
        if (statusPending || mustStop() || !copyAccepted()) {
            leave();
            return false;
        }
        send(atoms.drop, 0, time, 0, 0);
        const int version = target.version;
        pumpUntil(timeouts.finishMs, [this] { return finished || mustStop(); });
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
    xcb_window_t root;
    XdndAtoms atoms {};
    xcb_window_t source = XCB_WINDOW_NONE;
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    bool timeKnown = false;
    xcb_keycode_t escapeKey = 0;
    xcb_cursor_t copyCursor = XCB_CURSOR_NONE;
    xcb_cursor_t noDropCursor = XCB_CURSOR_NONE;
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
                 const std::atomic<bool>* abandon)
{
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    bool result = false;
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_window_t root = rootOfScreen(connection, screen);
        if (root != XCB_WINDOW_NONE) {
            XdndDragSession session(connection, root, offer, decider, timeouts, abandon);
            result = session.run();
        }
    }
    xcb_disconnect(connection); // also for a connection that failed, which must be freed too
    return result;
}

} // namespace platform
