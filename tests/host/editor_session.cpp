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

namespace hzhost {

namespace {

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
    const auto setScale = [&] {
        if (scale > 0.0 && !gui_->set_scale(plugin, scale)) {
            gui_->destroy(plugin);
            throw std::runtime_error("gui.set_scale failed");
        }
    };
    if (order != OpenOrder::SizeScaleParent)
        setScale();
    if (order == OpenOrder::ScaleResizableSizeParent)
        gui_->can_resize(plugin);
    if (!gui_->get_size(plugin, &width_, &height_) || width_ == 0 || height_ == 0) {
        gui_->destroy(plugin);
        throw std::runtime_error("gui.get_size failed");
    }
    firstWidth_ = width_;
    firstHeight_ = height_;
    if (order == OpenOrder::SizeScaleParent)
        setScale();

    const int screen = DefaultScreen(display);
    parent_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width_, height_, 0,
                                  BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, parent_, "hz-test-host");
    XSelectInput(display, parent_, StructureNotifyMask);
    XMapRaised(display, parent_);
    XSync(display, False);

    instance_.host().onRequestResize = [this](uint32_t w, uint32_t h) {
        resizeParent(w, h);
        return true;
    };

    clap_window_t window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent_;
    if (!gui_->set_parent(plugin, &window) || !gui_->show(plugin)) {
        instance_.host().onRequestResize = nullptr;
        gui_->destroy(plugin);
        XDestroyWindow(display, parent_);
        XSync(display, False);
        throw std::runtime_error("gui.set_parent or gui.show failed");
    }
    pump(settleMs);
}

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
    Display* display = X11Display::shared().display();
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(ms);
    auto nextBlock = start;
    do {
        if (instance_.isActive() && std::chrono::steady_clock::now() >= nextBlock) {
            hostEvents_.append(instance_.process(std::min<uint32_t>(256, instance_.maxFrames())).events);
            nextBlock += std::chrono::milliseconds(5);
        }
        instance_.host().pumpOnce();
        drainEvents(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < deadline);
}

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

void EditorSession::resizeParent(uint32_t width, uint32_t height)
{
    Display* display = X11Display::shared().display();
    width_ = width;
    height_ = height;
    XResizeWindow(display, parent_, width, height);
    XSync(display, False);
}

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

void EditorSession::screenshot(const std::string& pngPath)
{
    XSync(X11Display::shared().display(), False);
    writeWindowPng(X11Display::shared().name(), parent_, pngPath);
}

void EditorSession::moveTo(int x, int y)
{
    Display* display = X11Display::shared().display();
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(display, parent_, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XFlush(display);
    pump(eventPumpMs_);
}

void EditorSession::press(int button)
{
    Display* display = X11Display::shared().display();
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), True, CurrentTime);
    XFlush(display);
    pump(eventPumpMs_);
}

void EditorSession::release(int button)
{
    Display* display = X11Display::shared().display();
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime);
    XFlush(display);
    pump(eventPumpMs_);
}

void EditorSession::click(int x, int y, int button)
{
    moveTo(x, y);
    press(button);
    release(button);
}

void EditorSession::drag(int fromX, int fromY, int toX, int toY, int steps, int button)
{
    moveTo(fromX, fromY);
    press(button);
    for (int i = 1; i <= steps; ++i)
        moveTo(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    release(button);
}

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
