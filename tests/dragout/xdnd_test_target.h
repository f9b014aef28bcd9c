// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

// A drop target of the tests' own: a mapped window on its own display
// connection that speaks the target side of X drag and drop and records what
// it was told. On a drop it fetches the "text/uri-list" and then the
// "text/plain" data before it finishes. It is served by a thread of its own,
// or, like a host's own windows, only when its owner calls serve() on the
// thread that also runs the host's (and the editor's) event processing.
struct TargetOptions {
    bool aware = true;              // declares XdndAware (else a window that takes no drops)
    bool viaProxy = false;          // messages go to a proxy window named by XdndProxy
    bool rootProxy = false;         // no window of its own: the root's drop proxy, as a desktop program's
    bool answerPositions = true;    // answers each position (else stays silent, as a hung target)
    bool acceptCopy = true;         // the status answers accept a copy
    bool finish = true;             // sends XdndFinished after fetching the data
    bool finishAccepted = true;     // ... reporting the copy as done
    bool vanishOnPosition = false;  // destroys its window at the first position, answering nothing
    bool vanishOnDrop = false;      // destroys its window at the drop, fetching nothing
    std::vector<std::string> askFirst; // targets asked for before the data, in order ("TARGETS")
    bool ownThread = true;          // else served only by calls to serve()
    int x = 400, y = 300;           // the window's place on the screen
};

class XdndTestTarget {
public:
    static constexpr int kSize = 200;

    explicit XdndTestTarget(const TargetOptions& options) : opts(options)
    {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        // A source that gave up may be gone by the time the target answers it;
        // the error that brings must fail no test program (the test's checks do).
        ignoredDisplay = display;
        previousHandler = XSetErrorHandler(ignoreOwnErrors);
        const char* names[] = {"XdndAware", "XdndProxy", "XdndSelection", "XdndEnter", "XdndPosition",
                               "XdndStatus", "XdndLeave", "XdndDrop", "XdndFinished",
                               "XdndActionCopy", "text/uri-list", "text/plain", "HZ_TEST_DROP"};
        Atom* fields[] = {&aware, &proxy, &selection, &enter, &position, &status, &leave, &drop,
                          &finished, &actionCopy, &uriList, &plainText, &dropProperty};
        for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
            *fields[i] = XInternAtom(display, names[i], False);

        const Window root = DefaultRootWindow(display);
        const unsigned long version = 5;
        if (opts.rootProxy) {
            // The messages about the root come to the proxy, which answers
            // for itself and fetches the data into its own property.
            proxyWindow = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
            setProperty(proxyWindow, proxy, XA_WINDOW, proxyWindow);
            setProperty(proxyWindow, aware, XA_ATOM, version);
            setProperty(root, proxy, XA_WINDOW, proxyWindow);
            window = proxyWindow;
            XSync(display, False);
            startServing();
            return;
        }
        window = XCreateSimpleWindow(display, root, opts.x, opts.y, kSize, kSize, 0, 0, 0xFFFFFF);
        if (opts.viaProxy) {
            proxyWindow = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
            setProperty(proxyWindow, proxy, XA_WINDOW, proxyWindow);
            setProperty(proxyWindow, aware, XA_ATOM, version);
            setProperty(window, proxy, XA_WINDOW, proxyWindow);
        } else if (opts.aware) {
            setProperty(window, aware, XA_ATOM, version);
        }
        XMapWindow(display, window);
        XSync(display, False);
        startServing();
    }

    ~XdndTestTarget()
    {
        stop = true;
        if (worker.joinable())
            worker.join();
        if (display == nullptr)
            return;
        if (opts.rootProxy)
            XDeleteProperty(display, DefaultRootWindow(display), proxy);
        if (!vanished) {
            if (window != proxyWindow)
                XDestroyWindow(display, window);
            if (proxyWindow != None)
                XDestroyWindow(display, proxyWindow);
        }
        XSync(display, False);
        XSetErrorHandler(previousHandler);
        ignoredDisplay = nullptr;
        XCloseDisplay(display);
    }

    bool ready() const { return display != nullptr; }
    int centreX() const { return opts.x + kSize / 2; }
    int centreY() const { return opts.y + kSize / 2; }

    // Handles whatever has arrived, without waiting.
    void serve()
    {
        while (XPending(display) > 0) {
            XEvent event {};
            XNextEvent(display, &event);
            if (event.type == ClientMessage)
                onMessage(event.xclient);
            else if (event.type == SelectionNotify)
                onData(event.xselection);
        }
    }

    std::atomic<int> enters {0}, positions {0}, statuses {0}, leaves {0}, drops {0}, finishes {0};
    std::atomic<bool> vanished {false};

    struct Seen {
        long version = 0;
        std::vector<std::string> types;
        Window messagesAbout = None; // the window field of the messages
        std::string uriList, plainText;
        // Every answer to a request, by target: atoms as their names, each
        // followed by a space; an integer in decimal; text as it came. A
        // refused request: "(refused)".
        std::map<std::string, std::string> answers;
        std::chrono::steady_clock::time_point droppedAt; // when the XdndDrop came
        unsigned long dropTime = 0;                       // the server time it carried
    };
    Seen seen()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return record;
    }
    Window visibleWindow() const { return window; }

private:
    static int ignoreOwnErrors(Display* d, XErrorEvent* error)
    {
        if (d == ignoredDisplay)
            return 0;
        return previousHandler != nullptr ? previousHandler(d, error) : 0;
    }
    static inline std::atomic<Display*> ignoredDisplay {nullptr};
    static inline XErrorHandler previousHandler = nullptr;

    void startServing()
    {
        if (opts.ownThread)
            worker = std::thread([this] {
                while (!stop) {
                    serve();
                    pollfd p {ConnectionNumber(display), POLLIN, 0};
                    poll(&p, 1, 10);
                }
            });
    }

    void setProperty(Window w, Atom property, Atom type, unsigned long value)
    {
        XChangeProperty(display, w, property, type, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
    }

    void sendToSource(Atom type, long l1, long l2, long l3, long l4)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = source;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(window);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(display, source, False, NoEventMask, &event);
        XFlush(display);
    }

    std::string atomName(long atom)
    {
        if (atom == None)
            return {};
        char* name = XGetAtomName(display, static_cast<Atom>(atom));
        std::string text = name != nullptr ? name : "";
        if (name != nullptr)
            XFree(name);
        return text;
    }

    void onMessage(const XClientMessageEvent& m)
    {
        if (vanished)
            return;
        if (m.message_type == enter) {
            source = static_cast<Window>(m.data.l[0]);
            std::lock_guard<std::mutex> lock(mutex);
            record.version = (m.data.l[1] >> 24) & 0xFF;
            record.messagesAbout = m.window;
            for (int i = 2; i <= 4; ++i)
                if (m.data.l[i] != None)
                    record.types.push_back(atomName(m.data.l[i]));
            ++enters;
        } else if (m.message_type == position) {
            if (opts.vanishOnPosition) {
                XDestroyWindow(display, window);
                if (proxyWindow != None)
                    XDestroyWindow(display, proxyWindow);
                XFlush(display);
                vanished = true;
                ++positions;
                return;
            }
            ++positions;
            if (!opts.answerPositions)
                return;
            sendToSource(status, opts.acceptCopy ? 1 : 0, 0, 0,
                         opts.acceptCopy ? static_cast<long>(actionCopy) : None);
            ++statuses;
        } else if (m.message_type == leave) {
            ++leaves;
        } else if (m.message_type == drop) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                record.droppedAt = std::chrono::steady_clock::now();
                record.dropTime = static_cast<unsigned long>(m.data.l[2]) & 0xFFFFFFFFul;
            }
            dropTime = static_cast<Time>(m.data.l[2]);
            if (opts.vanishOnDrop) {
                XDestroyWindow(display, window);
                XFlush(display);
                vanished = true;
                ++drops;
                return;
            }
            for (const std::string& name : opts.askFirst)
                asking.push_back(XInternAtom(display, name.c_str(), False));
            asking.push_back(uriList);
            asking.push_back(plainText);
            askNext();
            ++drops;
        }
    }

    void askNext()
    {
        XConvertSelection(display, selection, asking.front(), dropProperty, window, dropTime);
        XFlush(display);
    }

    // An answer as Seen::answers keeps it.
    std::string answerText(Atom type, int format, const unsigned char* data, unsigned long items)
    {
        if (type == XA_ATOM && format == 32) {
            std::string names;
            for (unsigned long i = 0; i < items; ++i)
                names += atomName(reinterpret_cast<const long*>(data)[i]) + " ";
            return names;
        }
        if (type == XA_INTEGER && format == 32 && items == 1)
            return std::to_string(static_cast<unsigned long>(reinterpret_cast<const long*>(data)[0]) & 0xFFFFFFFFul);
        return std::string(reinterpret_cast<const char*>(data), items);
    }

    void onData(const XSelectionEvent& e)
    {
        if (asking.empty() || e.target != asking.front())
            return;
        asking.pop_front();
        std::string text = "(refused)";
        if (e.property != None) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, remaining = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(display, window, e.property, 0, 65536, True, AnyPropertyType, &type,
                               &format, &items, &remaining, &data);
            text.clear();
            if (data != nullptr) {
                text = answerText(type, format, data, items);
                XFree(data);
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            record.answers[atomName(static_cast<long>(e.target))] = text;
            const std::string data = e.property != None ? text : std::string();
            if (e.target == uriList)
                record.uriList = data;
            else if (e.target == plainText)
                record.plainText = data;
        }
        if (!asking.empty()) {
            askNext();
        } else {
            if (opts.finish) {
                sendToSource(finished, opts.finishAccepted ? 1 : 0,
                             opts.finishAccepted ? static_cast<long>(actionCopy) : None, 0, 0);
                ++finishes;
            }
        }
    }

    TargetOptions opts;
    Display* display = nullptr;
    Window window = None;
    Window proxyWindow = None;
    Window source = None;
    Time dropTime = CurrentTime;
    std::deque<Atom> asking; // the targets still to ask for after a drop
    Atom aware = None, proxy = None, selection = None, enter = None, position = None, status = None,
         leave = None, drop = None, finished = None, actionCopy = None, uriList = None,
         plainText = None, dropProperty = None;
    std::atomic<bool> stop {false};
    std::thread worker;
    std::mutex mutex;
    Seen record;
};
