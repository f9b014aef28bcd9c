// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor_session.h"

#include "x11_display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <utility>

namespace hzhost {

namespace {

// Each pump lasts at least this many idle ticks of the editor: one to take
// the X events and edits that came before the pump, one more to draw what
// they changed. After a single input event one tick is enough (the next
// pump, before anything is checked, draws).
constexpr uint64_t kTicksPerPump = 2;
// How long a pump waits for those ticks at most.
constexpr std::chrono::seconds kTickWait{60};
// The block a host's audio thread processes at a time.
constexpr uint32_t kBlockFrames = 256;

// Reads and discards every event already queued on the harness's own connection, such as the
// StructureNotify events selected on the parent window. XPending also flushes the output buffer,
// and the loop ends once nothing is left queued.
void drainEvents(Display* display)
{
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

} // namespace

EditorSession::EditorSession(ClapInstance& instance, double scale, OpenOrder order, int settleMs)
    : instance_(instance)
{
    Display* display = X11Display::shared().display();
    const clap_plugin_t* plugin = instance_.plugin();

    gui_ = instance_.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    if (gui_ == nullptr)
        throw std::runtime_error("plug-in has no gui extension");
    if (!gui_->is_api_supported(plugin, CLAP_WINDOW_API_X11, false))
        throw std::runtime_error("plug-in does not support embedded x11 editors");
    if (!gui_->create(plugin, CLAP_WINDOW_API_X11, false))
        throw std::runtime_error("gui.create failed");
    // If this lambda throws, the object is never fully built and the destructor does not run, so
    // it destroys the gui itself before throwing. A `scale` of 0 or below skips set_scale
    // entirely.
    const auto setScale = [&] {
        if (scale > 0.0 && !gui_->set_scale(plugin, scale)) {
            gui_->destroy(plugin);
            throw std::runtime_error("gui.set_scale failed");
        }
    };
    // For ScaleSizeParent and ScaleResizableSizeParent, the scale is set first, so get_size
    // already answers with the scaled size. For SizeScaleParent, the frame takes the size reported
    // before scaling.
    if (order != OpenOrder::SizeScaleParent)
        setScale();
    // The answer is ignored: the call exists only to keep the host's order of calls.
    if (order == OpenOrder::ScaleResizableSizeParent)
        gui_->can_resize(plugin);
    // A zero side is refused because X cannot create a parent window with a zero width or height.
    if (!gui_->get_size(plugin, &width_, &height_) || width_ == 0 || height_ == 0) {
        gui_->destroy(plugin);
        throw std::runtime_error("gui.get_size failed");
    }
    // This is recorded before set_parent and before any resize request can change width_ and
    // height_.
    firstWidth_ = width_;
    firstHeight_ = height_;
    if (order == OpenOrder::SizeScaleParent)
        setScale();

    const int screen = DefaultScreen(display);
    // The parent sits at the root's origin, sized exactly to the reported size, with a zero border
    // and black border and background.
    parent_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width_, height_, 0,
                                  BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, parent_, "hz-test-host");
    XSelectInput(display, parent_, StructureNotifyMask);
    XMapRaised(display, parent_);
    // Syncing makes the parent exist on the server before its id is handed to the editor in
    // set_parent.
    XSync(display, False);

    // The callback is installed before set_parent and show, so a resize request made during either
    // call already resizes the frame.
    instance_.host().onRequestResize = [this](uint32_t w, uint32_t h) {
        resizeParent(w, h);
        return true;
    };

    clap_window_t window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent_;
    // On failure, the steps already taken are undone: the callback that captures `this` is cleared
    // first, then the gui is destroyed, then the parent window.
    if (!gui_->set_parent(plugin, &window) || !gui_->show(plugin)) {
        instance_.host().onRequestResize = nullptr;
        gui_->destroy(plugin);
        XDestroyWindow(display, parent_);
        XSync(display, False);
        throw std::runtime_error("gui.set_parent or gui.show failed");
    }
    // With settleMs of 0, this still runs two editor ticks; only a negative value skips the pump.
    if (settleMs >= 0)
        pump(settleMs);
}

// Teardown order: the editor is hidden and destroyed while its parent still exists, then the
// resize callback is cleared, and the parent goes last. The final drain leaves no events from this
// window queued on the shared display for the next session.
EditorSession::~EditorSession()
{
    Display* display = X11Display::shared().display();
    const clap_plugin_t* plugin = instance_.plugin();
    gui_->hide(plugin);
    gui_->destroy(plugin);
    instance_.host().onRequestResize = nullptr;
    XDestroyWindow(display, parent_);
    XSync(display, False);
    drainEvents(display);
}

void EditorSession::pump(int ms)
{
    pumpFor(ms, kTicksPerPump);
}

// Returns only once both conditions hold: `ms` has passed, and `ticks` more timer rounds have run
// (or no timer is registered). Example: ms 30 and ticks 1 return after at least 30 ms and one
// round; if the editor never ticks, the call returns at 60 s.
void EditorSession::pumpFor(int ms, uint64_t ticks)
{
    TestHost& host = instance_.host();
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + std::chrono::milliseconds(ms);
    // An editor that stops ticking (or never registered its timer) must not
    // hang the test; the check that follows then fails on its own terms.
    const auto tickDeadline = std::max(until, start + kTickWait);
    // The count is relative to the rounds already run, so earlier ticks do not count toward this
    // pump.
    const uint64_t ticksWanted = host.timerRounds() + ticks;
    // Restarting the clock here means the time between pumps is not processed later as a backlog
    // of blocks.
    startBlockClock();
    for (;;) {
        pumpRound();
        const auto now = std::chrono::steady_clock::now();
        const bool ticked = host.timerCount() == 0 || host.timerRounds() >= ticksWanted;
        if (now >= until && (ticked || now >= tickDeadline))
            return;
        // The 1 ms sleep keeps the loop from spinning a core between rounds.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// `done` is checked before the deadline, so a condition met in the last round still returns true.
// A timeout of 0 still runs one round.
bool EditorSession::pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    startBlockClock();
    for (;;) {
        pumpRound();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void EditorSession::startBlockClock()
{
    nextBlock_ = std::chrono::steady_clock::now();
}

void EditorSession::pumpRound()
{
    processDueBlocks();
    instance_.host().pumpOnce();
    drainEvents(X11Display::shared().display());
    // The blocks that came due while the editor drew, at once: a host's
    // audio thread would have run them meanwhile.
    processDueBlocks();
}

// Does nothing while the plug-in is inactive, and leaves nextBlock_ as it was. Example: at 48000
// Hz a 256-frame block lasts about 5.33 ms, so if a round took 20 ms, about four blocks run back
// to back here.
void EditorSession::processDueBlocks()
{
    if (!instance_.isActive())
        return;
    const uint32_t frames = std::min<uint32_t>(kBlockFrames, instance_.maxFrames());
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(frames / instance_.sampleRate()));
    const auto now = std::chrono::steady_clock::now();
    while (nextBlock_ <= now) {
        // Each block is processed without input events; only its output events and peak are kept.
        const ProcessedAudio block = instance_.process(frames);
        hostEvents_.append(block.events);
        audioPeak_ = std::max(audioPeak_, block.peak());
        nextBlock_ += period;
    }
}

// The sync ensures the query sees every request already sent. The children list is freed before
// the throw so it is never leaked, and the x and y values are relative to the parent.
EditorSession::WindowBox EditorSession::editorWindow() const
{
    Display* display = X11Display::shared().display();
    XSync(display, False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    WindowBox box;
    if (XQueryTree(display, parent_, &root, &parent, &children, &count) == 0)
        throw std::runtime_error("XQueryTree failed");
    const bool one = count == 1;
    XWindowAttributes attrs{};
    if (one)
        XGetWindowAttributes(display, children[0], &attrs);
    if (children != nullptr)
        XFree(children);
    if (!one)
        throw std::runtime_error("the parent window does not hold exactly one editor window");
    box.x = attrs.x;
    box.y = attrs.y;
    box.width = static_cast<uint32_t>(attrs.width);
    box.height = static_cast<uint32_t>(attrs.height);
    return box;
}

// Called both by the editor's resize request and by resize(). It keeps width_ and height_ equal to
// the parent's size.
void EditorSession::resizeParent(uint32_t width, uint32_t height)
{
    Display* display = X11Display::shared().display();
    width_ = width;
    height_ = height;
    XResizeWindow(display, parent_, width, height);
    XSync(display, False);
}

// adjust_size may change the requested size, and the parent takes the adjusted one. The pump that
// follows lasts at least 90 ms with the default eventPumpMs_ of 30.
bool EditorSession::resize(uint32_t width, uint32_t height)
{
    const clap_plugin_t* plugin = instance_.plugin();
    if (!gui_->can_resize(plugin))
        return false;
    gui_->adjust_size(plugin, &width, &height);
    if (!gui_->set_size(plugin, width, height))
        return false;
    resizeParent(width, height);
    pump(eventPumpMs_ * 3);
    return true;
}

ScreenImage EditorSession::capture()
{
    Display* display = X11Display::shared().display();
    XSync(display, False);
    return captureWindow(display, parent_);
}

// A frame of one colour, such as the black background before anything is drawn, never counts as
// settled, however long it stays the same. Each pump(0) between captures still waits for two
// editor ticks.
ScreenImage EditorSession::captureSettled(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    ScreenImage last = capture();
    for (;;) {
        pump(0);
        ScreenImage now = capture();
        const bool settled = now.width == last.width && now.height == last.height && now.pixels == last.pixels &&
                             now.distinctColors() > 1;
        if (settled || std::chrono::steady_clock::now() >= deadline)
            return now;
        last = std::move(now);
    }
}

// writeWindowPng is given the display's name, not this connection, so the sync first pushes out
// any pending requests.
void EditorSession::screenshot(const std::string& pngPath)
{
    XSync(X11Display::shared().display(), False);
    writeWindowPng(X11Display::shared().name(), parent_, pngPath);
}

// Input is synced, not only flushed: once the server has handled the fake
// event, what it made of it is on its way to the editor's connection and the
// editor's next tick reads it. A flush can leave it behind that tick on a
// busy machine.
void EditorSession::sendMotion(int x, int y)
{
    // The point is moved from parent coordinates to root coordinates. A screen number of -1 makes
    // XTest use the current screen, and the child window returned here is not used.
    Display* display = X11Display::shared().display();
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(display, parent_, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XSync(display, False);
}

void EditorSession::sendButton(int button, bool pressed)
{
    Display* display = X11Display::shared().display();
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), pressed ? True : False, CurrentTime);
    XSync(display, False);
}

void EditorSession::moveTo(int x, int y)
{
    sendMotion(x, y);
    pumpAfterInput();
}

void EditorSession::press(int button)
{
    sendButton(button, true);
    pumpAfterInput();
}

void EditorSession::release(int button)
{
    sendButton(button, false);
    pumpAfterInput();
}

// Waits 30 ms by default and one tick, which is enough for the editor to read the event; the next
// pump draws what it changed.
void EditorSession::pumpAfterInput()
{
    pumpFor(eventPumpMs_, 1);
}

// Each of the three steps pumps on its own, so the editor gets a tick between the move, the press
// and the release.
void EditorSession::click(int x, int y, int button)
{
    moveTo(x, y);
    press(button);
    release(button);
}

// Intermediate points use integer division. Example: from 0 to 100 in 8 steps gives 12, 25, 37,
// 50, 62, 75, 87, 100, so the last point is always exactly the target. With `steps` of 0 or below,
// the pointer jumps from the press point straight to the release.
void EditorSession::drag(int fromX, int fromY, int toX, int toY, int steps, int button)
{
    moveTo(fromX, fromY);
    press(button);
    for (int i = 1; i <= steps; ++i)
        moveTo(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    release(button);
}

// With `steps` of 0 the loop never runs, so only the move is sent. Example: -3 gives three
// press-and-release pairs of button 5.
void EditorSession::scroll(int x, int y, int steps)
{
    moveTo(x, y);
    const int button = steps > 0 ? 4 : 5;
    for (int i = 0; i < (steps > 0 ? steps : -steps); ++i) {
        press(button);
        release(button);
    }
}

std::string screenshotFile(const std::string& name)
{
    const char* dir = std::getenv("HZ_SCREENSHOT_DIR");
    return (std::filesystem::path(dir != nullptr ? dir : ".") / name).string();
}

} // namespace hzhost
