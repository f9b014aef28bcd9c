// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tests' side of a drag: the user's hand, driven through XTest, and
// waiting for a condition with a deadline, and measuring how long things took.
#include <gtest/gtest.h> // before the X11 headers, whose macros clash with it
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A span of the steady clock in milliseconds, for the tests' timing checks.
inline double inMilliseconds(std::chrono::steady_clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

// The user's hand: pointer, left button and Escape, through XTest.
class Hand {
public:
    Hand() : display(XOpenDisplay(nullptr)) {}
    ~Hand()
    {
        if (pressWindow != None)
            XDestroyWindow(display, pressWindow);
        if (display != nullptr)
            XCloseDisplay(display);
    }
    bool ready() const { return display != nullptr; }

    void moveTo(int x, int y)
    {
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XSync(display, False);
    }
    void glide(int fromX, int fromY, int toX, int toY)
    {
        for (int step = 1; step <= 8; ++step) {
            moveTo(fromX + (toX - fromX) * step / 8, fromY + (toY - fromY) * step / 8);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    }
    // Presses the left button at (x, y) and pulls 20 pixels away, down and
    // to the right: far enough to start a drag from what was pressed.
    void pressAndPull(int x, int y)
    {
        moveTo(x, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        leftButton(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        glide(x, y, x + 20, y + 20);
    }
    // A window of this connection that takes button presses, like the
    // editor's: a press there gives this connection the pointer's automatic
    // grab, so the drag's own pointer grab fails while the button is held.
    void openPressWindow(int x, int y)
    {
        pressWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), x - 30, y - 30, 60, 60, 0, 0, 0);
        XSelectInput(display, pressWindow, ButtonPressMask | ButtonReleaseMask | PointerMotionMask);
        XMapWindow(display, pressWindow);
        XSync(display, False);
    }
    void leftButton(bool down)
    {
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        XSync(display, False);
    }
    void tapEscape()
    {
        const KeyCode key = XKeysymToKeycode(display, XK_Escape);
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XSync(display, False);
    }
    bool dragRunning()
    {
        return XGetSelectionOwner(display, XInternAtom(display, "XdndSelection", False)) != None;
    }
    // When this client could first grab both the keyboard and the pointer
    // (letting go at once), polling until `limit` has passed; nothing then.
    std::optional<std::chrono::steady_clock::time_point> inputFreeAt(std::chrono::milliseconds limit)
    {
        const Window root = DefaultRootWindow(display);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            const bool keyboard =
                XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
            const auto at = std::chrono::steady_clock::now();
            const bool pointer = keyboard && XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync,
                                                          GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
            XUngrabPointer(display, CurrentTime);
            XUngrabKeyboard(display, CurrentTime);
            XSync(display, False);
            if (pointer)
                return at;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return std::nullopt;
    }

    // After a drag nothing of it may be left: no selection owner, no grabs.
    void expectNothingLeft()
    {
        EXPECT_FALSE(dragRunning());
        const Window root = DefaultRootWindow(display);
        EXPECT_EQ(XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                               None, None, CurrentTime), GrabSuccess);
        EXPECT_EQ(XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime),
                  GrabSuccess);
        XUngrabPointer(display, CurrentTime);
        XUngrabKeyboard(display, CurrentTime);
        XSync(display, False);
    }

private:
    Display* display;
    Window pressWindow = None;
};

