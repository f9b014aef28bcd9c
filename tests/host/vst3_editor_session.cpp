// SPDX-License-Identifier: GPL-3.0-or-later
#include "vst3_editor_session.h"

#include "x11_display.h"

#include "travesty/view.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace hzhost {

namespace {

// Interface ids are 16 raw bytes, so they are compared byte for byte.
bool sameId(const v3_tuid a, const v3_tuid b) { return std::memcmp(a, b, sizeof(v3_tuid)) == 0; }

v3_plugin_view_cpp* vtable(void* view) { return *static_cast<v3_plugin_view_cpp**>(view); }

// Every VST3 interface's vtable begins with the FUnknown part, so ref and unref can be reached
// through any interface.
v3_funknown* unknown(void* object) { return *static_cast<v3_funknown**>(object); }

// Reads and discards every queued event, so nothing piles up on the shared connection between
// pumps.
void drainEvents(Display* display)
{
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

} // namespace

// The frame's and run loop's entry points; both interfaces are parts of the
// session and live as long as it does, so their references are not counted.
struct Vst3EditorCallbacks {
    // self points at one of the session's two HostSide interfaces, each of which carries its
    // session pointer beside the vtable.
    static Vst3EditorSession& sessionOf(void* self)
    {
        return *static_cast<Vst3EditorSession::HostSide::Interface*>(self)->session;
    }

    // Either interface answers for both: FUnknown and IPlugFrame give the frame, IRunLoop the run
    // loop, and anything else gives nothing.
    static v3_result V3_API queryInterface(void* self, const v3_tuid iid, void** iface)
    {
        Vst3EditorSession& session = sessionOf(self);
        if (sameId(iid, v3_funknown_iid) || sameId(iid, v3_plugin_frame_iid)) {
            *iface = &session.host_.frame;
            return V3_OK;
        }
        if (sameId(iid, v3_run_loop_iid)) {
            *iface = &session.host_.runLoop;
            return V3_OK;
        }
        *iface = nullptr;
        return V3_NO_INTERFACE;
    }
    // The counts are fixed because both objects live inside the session and end with it.
    static uint32_t V3_API ref(void*) { return 1; }
    static uint32_t V3_API unref(void*) { return 1; }

    // The editor asks for a new size: the parent window follows first, then the view is told
    // through on_size with the same rect; for example, {0,0,640,480} makes the parent 640×480.
    static v3_result V3_API resizeView(void* self, v3_plugin_view** view, v3_view_rect* rect)
    {
        Vst3EditorSession& session = sessionOf(self);
        session.resizeParent(static_cast<uint32_t>(rect->right - rect->left),
                             static_cast<uint32_t>(rect->bottom - rect->top));
        return vtable(view)->view.on_size(view, rect);
    }

    static v3_result V3_API registerEventHandler(void* self, v3_event_handler** handler, int fd)
    {
        // The session keeps a reference until the handler is unregistered or the session is
        // destroyed.
        unknown(handler)->ref(handler);
        sessionOf(self).handlers_.push_back({handler, fd});
        return V3_OK;
    }
    static v3_result V3_API unregisterEventHandler(void* self, v3_event_handler** handler)
    {
        auto& handlers = sessionOf(self).handlers_;
        const auto it = std::find_if(handlers.begin(), handlers.end(), [&](const auto& h) { return h.handler == handler; });
        // A handler that was never registered is refused, so nothing is released twice.
        if (it == handlers.end())
            return V3_INVALID_ARG;
        handlers.erase(it);
        unknown(handler)->unref(handler);
        return V3_OK;
    }
    static v3_result V3_API registerTimer(void* self, v3_timer_handler** handler, uint64_t ms)
    {
        unknown(handler)->ref(handler);
        const auto interval = std::chrono::milliseconds(ms);
        // Each timer is first due one interval after registration: a 16 ms timer first fires on
        // the first pump pass at or after now + 16 ms.
        sessionOf(self).timers_.push_back({handler, interval, std::chrono::steady_clock::now() + interval});
        return V3_OK;
    }
    static v3_result V3_API unregisterTimer(void* self, v3_timer_handler** handler)
    {
        auto& timers = sessionOf(self).timers_;
        const auto it = std::find_if(timers.begin(), timers.end(), [&](const auto& t) { return t.handler == handler; });
        if (it == timers.end())
            return V3_INVALID_ARG;
        // Erased before unref, so the list never holds a handler whose reference has already been
        // given back.
        timers.erase(it);
        unknown(handler)->unref(handler);
        return V3_OK;
    }
};

namespace {

const v3_plugin_frame_cpp kFrameVtable = {
    {Vst3EditorCallbacks::queryInterface, Vst3EditorCallbacks::ref, Vst3EditorCallbacks::unref},
    {Vst3EditorCallbacks::resizeView}};

const v3_run_loop_cpp kRunLoopVtable = {
    {Vst3EditorCallbacks::queryInterface, Vst3EditorCallbacks::ref, Vst3EditorCallbacks::unref},
    {Vst3EditorCallbacks::registerEventHandler, Vst3EditorCallbacks::unregisterEventHandler,
     Vst3EditorCallbacks::registerTimer, Vst3EditorCallbacks::unregisterTimer}};

} // namespace

Vst3EditorSession::Vst3EditorSession(Vst3Controller& controller, int settleMs) : controller_(controller)
{
    Display* display = X11Display::shared().display();
    // Both interfaces must point back at this session before the view sees either of them.
    host_.frame = {&kFrameVtable, this};
    host_.runLoop = {&kRunLoopVtable, this};

    view_ = controller_.createView();
    if (view_ == nullptr)
        throw std::runtime_error("createView gave no editor");
    // Each failure path after createView releases the view before throwing, since the destructor
    // does not run for a constructor that throws.
    const auto fail = [&](const char* what) {
        vtable(view_)->unref(view_);
        throw std::runtime_error(what);
    };
    // Checked before set_frame, so an editor that cannot embed in X11 is refused before anything
    // is handed to it.
    if (vtable(view_)->view.is_platform_type_supported(view_, V3_VIEW_PLATFORM_TYPE_X11) != V3_OK)
        fail("the editor does not embed in X11 windows");
    if (vtable(view_)->view.set_frame(view_, reinterpret_cast<v3_plugin_frame**>(&host_.frame)) != V3_OK)
        fail("setFrame failed");
    v3_view_rect rect{};
    // A zero or negative width or height counts as failure, because the parent window is created
    // at exactly this size.
    if (vtable(view_)->view.get_size(view_, &rect) != V3_OK || rect.right <= rect.left || rect.bottom <= rect.top)
        fail("getSize failed");
    width_ = static_cast<uint32_t>(rect.right - rect.left);
    height_ = static_cast<uint32_t>(rect.bottom - rect.top);

    const int screen = DefaultScreen(display);
    parent_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width_, height_, 0,
                                  BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, parent_, "hz-test-host");
    XMapRaised(display, parent_);
    // Syncs so the window exists on the server before its id is handed to the editor.
    XSync(display, False);

    if (vtable(view_)->view.attached(view_, reinterpret_cast<void*>(parent_), V3_VIEW_PLATFORM_TYPE_X11) != V3_OK) {
        // The parent is destroyed before fail releases the view, undoing the set-up steps in
        // reverse order.
        XDestroyWindow(display, parent_);
        XSync(display, False);
        fail("attached failed");
    }
    // Lets the editor's timers and fds run for settleMs so it can draw its first frames.
    pump(settleMs);
}

Vst3EditorSession::~Vst3EditorSession()
{
    Display* display = X11Display::shared().display();
    // Teardown mirrors set-up: removed detaches the editor from the parent, then the frame is
    // withdrawn and the view is released.
    vtable(view_)->view.removed(view_);
    vtable(view_)->view.set_frame(view_, nullptr);
    vtable(view_)->unref(view_);
    // Timers and handlers the editor left registered still hold the session's references, and
    // these are given back here.
    for (const Timer& timer : timers_)
        unknown(timer.handler)->unref(timer.handler);
    for (const Handler& handler : handlers_)
        unknown(handler.handler)->unref(handler.handler);
    XDestroyWindow(display, parent_);
    XSync(display, False);
    // Events caused by the destroyed window are discarded, so the next session starts with an
    // empty queue.
    drainEvents(display);
}

void Vst3EditorSession::pump(int ms)
{
    Display* display = X11Display::shared().display();
    // Because this is a do-while, even with ms at 0 every due timer and ready fd gets one pass.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        const auto now = std::chrono::steady_clock::now();
        // By index: a handler may register or unregister others.
        for (size_t i = 0; i < timers_.size(); ++i) {
            // A timer fires at most once a pass, and its next time counts from now, so missed
            // ticks are dropped rather than caught up; a timer registered during this pass is due
            // later than now and waits.
            if (timers_[i].next > now)
                continue;
            timers_[i].next = now + timers_[i].interval;
            void* handler = timers_[i].handler;
            (*static_cast<v3_timer_handler_cpp**>(handler))->timer.on_timer(handler);
        }
        for (size_t i = 0; i < handlers_.size(); ++i) {
            // poll with a zero timeout only tests readiness, so a quiet fd never blocks the loop.
            pollfd ready{handlers_[i].fd, POLLIN, 0};
            if (poll(&ready, 1, 0) > 0) {
                void* handler = handlers_[i].handler;
                (*static_cast<v3_event_handler_cpp**>(handler))->handler.on_fd_is_set(handler, ready.fd);
            }
        }
        drainEvents(display);
        // Keeps the loop from spinning a core while it waits out the deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < deadline);
}

void Vst3EditorSession::resizeParent(uint32_t width, uint32_t height)
{
    Display* display = X11Display::shared().display();
    // Stored so that later reads of the size match what the editor asked for.
    width_ = width;
    height_ = height;
    XResizeWindow(display, parent_, width, height);
    XSync(display, False);
}

ScreenImage Vst3EditorSession::capture()
{
    Display* display = X11Display::shared().display();
    // Syncs first so that drawing already requested has reached the server before any pixels are
    // read.
    XSync(display, False);
    return captureWindow(display, parent_);
}

void Vst3EditorSession::screenshot(const std::string& pngPath)
{
    XSync(X11Display::shared().display(), False);
    // Uses the display's name rather than its connection, after the same sync that capture does.
    writeWindowPng(X11Display::shared().name(), parent_, pngPath);
}

void Vst3EditorSession::moveTo(int x, int y)
{
    Display* display = X11Display::shared().display();
    int rootX = 0, rootY = 0;
    Window child;
    // XTest moves the pointer in root coordinates, so the window-relative point is translated
    // first; the child window it finds is not used.
    XTranslateCoordinates(display, parent_, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    // A screen of -1 means the pointer's current screen.
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XFlush(display);
    // 30 ms of pumping lets the editor handle the motion before anything else is sent.
    pump(30);
}

void Vst3EditorSession::click(int x, int y)
{
    Display* display = X11Display::shared().display();
    moveTo(x, y);
    // Button 1 is pressed and released with pumping in between, so the editor sees a separate
    // press and release and handles each before the next.
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    pump(30);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    pump(30);
}

void Vst3EditorSession::focus(bool focused)
{
    if (vtable(view_)->view.on_focus(view_, focused) != V3_OK)
        throw std::runtime_error("onFocus failed");
}

} // namespace hzhost
