/*
 * Builds a private desktop session for the dialog tests. It writes a bus config into a fresh
 * temporary folder and starts dbus-daemon with its stdout on a pipe, then reads the bus address
 * back and exports it into the environment. Optionally it starts the portal back end and front
 * end, polling until both own their bus names. Every process started goes into children_, which
 * the destructor stops in reverse order before removing the config. The free functions find
 * windows by exact title with xdotool and drive dialogs with key presses, each polling against a
 * deadline.
 */
#include "desktop_portal.h"

#include "typing_keymap.h"
#include "x11_display.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace hzwin {

namespace {

// Collects everything the shell command writes to stdout. If popen fails, the result is empty, the
// same as a command that printed nothing.
std::string runAndRead(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// Wraps text in single quotes for the shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen). For example, it's becomes 'it'\''s'.
std::string quoted(const std::string& text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// True only when std::system reports a zero status, so a failing command and a shell that could
// not run both give false.
bool run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// A session bus without service directories: nothing is started on demand.
// The services a test wants it starts itself; a portal installed on the
// machine stays out of a session that should have none, and the document
// portal (which outlives its bus and holds a FUSE mount in the shared home
// folder, upsetting the next session's portal) is never started.
constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

// Each failure sets error_ and returns at once, so ready() is false and later steps never run. The
// bus is started first because the portal services must inherit its address from the environment.
DesktopPortal::DesktopPortal(Services services)
{
    // The portal's dialogs go to the same display as the editor.
    hzhost::X11Display::shared();

    // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder's name.
    std::string pattern = "/tmp/hz-bus-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        error_ = "mkdtemp failed";
        return;
    }
    configDir_ = pattern;
    const std::string config = configDir_ + "/session.conf";
    FILE* file = std::fopen(config.c_str(), "w");
    // Any one of opening, writing or closing the file failing counts as a failure.
    if (file == nullptr || std::fputs(kBusConfig, file) < 0 || std::fclose(file) != 0) {
        error_ = "cannot write " + config;
        return;
    }
    // --print-address=1 makes the daemon write its address to fd 1, which spawn points at the
    // pipe's write end.
    const std::vector<std::string> busCommand = {"dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile",
                                                 "--print-address=1"};

    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "pipe failed";
        return;
    }
    const pid_t bus = spawn(busCommand, fds[1]);
    // The parent closes its copy of the write end. Without this, read would never see end-of-file
    // if the daemon died without printing.
    close(fds[1]);
    std::string address;
    char c = 0;
    // Only the first line is the address. Reading stops at the newline or at end-of-file.
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        address += c;
    close(fds[0]);
    // A failed fork gives a pid of -1. A failed exec exits the child with 127 and closes the pipe,
    // which leaves the address empty.
    if (bus <= 0 || address.empty()) {
        error_ = "dbus-daemon did not start";
        return;
    }
    // Overwriting the variable affects this process and every child forked afterwards, including
    // the dbus-send calls in nameHasOwner.
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    // The portal picks its GTK back end for GNOME desktops.
    setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    // GTK is forced to its X11 back end and told not to use portals itself.
    setenv("GDK_BACKEND", "x11", 1);
    setenv("GTK_USE_PORTAL", "0", 1);
    // kBusOnly stops here with error_ still empty, so ready() is true for a bus with no portal on
    // it.
    if (services == kBusOnly)
        return;

    // A spawn failure is not checked here; the wait below then times out and reports it.
    spawn({"/usr/libexec/xdg-desktop-portal-gtk"});
    spawn({"/usr/libexec/xdg-desktop-portal"});

    // Polls every 100 ms, for up to 20 seconds, until both names have owners.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(nameHasOwner(kPortalBusName) &&
             nameHasOwner("org.freedesktop.impl.portal.desktop.gtk"))) {
        if (std::chrono::steady_clock::now() >= deadline) {
            error_ = "the desktop portal did not appear on the session bus";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The bus was spawned first, so walking children_ backwards stops it last. waitpid reaps each
// child before the next is signalled.
DesktopPortal::~DesktopPortal()
{
    // Stop the services before their bus.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        kill(*it, SIGTERM);
        waitpid(*it, nullptr, 0);
    }
    // configDir_ stays empty when mkdtemp failed. The file is removed before rmdir because rmdir
    // only removes an empty folder.
    if (!configDir_.empty()) {
        std::remove((configDir_ + "/session.conf").c_str());
        rmdir(configDir_.c_str());
    }
}

// Returns 0 on a spawn failure or on a timeout. A process that timed out stays in children_ and is
// stopped by the destructor.
pid_t DesktopPortal::startService(const std::vector<std::string>& argv, const std::string& busName)
{
    const pid_t service = spawn(argv);
    if (service <= 0)
        return 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!nameHasOwner(busName)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return service;
}

// Only a pid in children_ is stopped; any other pid is ignored. After reaping it, this waits up to
// 10 seconds for the name to be released and returns silently if it is not.
void DesktopPortal::stopService(pid_t service, const std::string& busName)
{
    const auto it = std::find(children_.begin(), children_.end(), service);
    if (it == children_.end())
        return;
    children_.erase(it);
    kill(service, SIGTERM);
    waitpid(service, nullptr, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (nameHasOwner(busName) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Returns the child's pid, or -1 if fork failed. Only successful children are recorded for
// cleanup.
pid_t DesktopPortal::spawn(const std::vector<std::string>& argv, int stdoutFd)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // Gone with the test, even when it dies without cleaning up.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (stdoutFd >= 0)
            dup2(stdoutFd, STDOUT_FILENO);
        // Keep the test's output readable: the services talk a lot.
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0)
            dup2(devnull, STDERR_FILENO);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // _exit ends the child without running the parent's exit handlers or flushing its copied
        // stdio buffers.
        _exit(127);
    }
    if (pid > 0)
        children_.push_back(pid);
    return pid;
}

// Asks the bus daemon directly, on the bus named by DBUS_SESSION_BUS_ADDRESS. Any failure gives an
// empty reply and so false.
bool DesktopPortal::nameHasOwner(const std::string& name) const
{
    const std::string reply = runAndRead(
        "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
        "org.freedesktop.DBus.NameHasOwner string:" + name + " 2>/dev/null");
    return reply.find("boolean true") != std::string::npos;
}

namespace {

// Whether the window titled `title` goes within `timeoutMs`.
bool windowGoes(const std::string& title, int timeoutMs)
{
    // Returns true at once if the window is already gone, and otherwise polls every 100 ms until
    // the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (windowExists(title)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The entry's completion popup may take a Return; press again while the
// dialog is still there. A loaded machine may take seconds to close it.
bool pressReturnUntilClosed(unsigned long window, const std::string& title)
{
    const std::string focus = "xdotool windowfocus --sync " + std::to_string(window);
    // Makes up to 4 rounds of a 500 ms pause, Return, then up to 5 s of waiting for the dialog to
    // go. It stops early once the window is gone, so the worst case is about 22 seconds.
    for (int attempt = 0; attempt < 4 && windowExists(title); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        run(focus + " && xdotool key Return");
        if (windowGoes(title, 5000))
            return true;
    }
    // After the last round the window may still have gone late, so its absence decides the result.
    return !windowExists(title);
}

} // namespace

unsigned long waitForWindow(const std::string& title, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The title is anchored as a regex, so it must match the whole window name. strtoul reads
        // only the first id when several windows match.
        const std::string out = runAndRead("xdotool search --onlyvisible --name " + quoted("^" + title + "$") + " 2>/dev/null");
        if (!out.empty())
            return std::strtoul(out.c_str(), nullptr, 10);
        if (std::chrono::steady_clock::now() >= deadline)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// One search with no waiting; any output means a matching visible window exists.
bool windowExists(const std::string& title)
{
    return !runAndRead("xdotool search --onlyvisible --name " + quoted("^" + title + "$") + " 2>/dev/null").empty();
}

bool typePathIntoDialog(unsigned long window, const std::string& title, const std::string& path, bool openDialog)
{
    using std::chrono::milliseconds;
    using std::this_thread::sleep_for;

    // Fails early, before touching the dialog, when bindKeysForText reports false for this path.
    if (!bindKeysForText(hzhost::X11Display::shared().display(), path))
        return false;
    const std::string focus = "xdotool windowfocus --sync " + std::to_string(window);
    // A freshly mapped GTK dialog needs a moment before it takes keys.
    if (!run(focus))
        return false;
    sleep_for(milliseconds(500));
    // --clearmodifiers keeps any modifier still held from changing the shortcut.
    if (!run(std::string("xdotool key --clearmodifiers ") + (openDialog ? "ctrl+l" : "ctrl+a")))
        return false;
    sleep_for(milliseconds(200));
    // Types with a 15 ms pause between keys. The path is quoted so spaces and shell characters
    // reach xdotool unchanged.
    if (!run("xdotool type --delay 15 " + quoted(path)))
        return false;
    return pressReturnUntilClosed(window, title);
}

bool acceptDialog(unsigned long window, const std::string& title)
{
    if (!run("xdotool windowfocus --sync " + std::to_string(window)))
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Sends the same Return presses as typePathIntoDialog, only without typing anything first.
    return pressReturnUntilClosed(window, title);
}

bool cancelDialog(unsigned long window)
{
    // True when both commands succeed. Unlike the other two helpers, it does not wait for the
    // window to close.
    return run("xdotool windowfocus --sync " + std::to_string(window)) && run("xdotool key Escape");
}

} // namespace hzwin
