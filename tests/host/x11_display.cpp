// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_display.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace hzhost {

namespace {

// The editors draw with Mesa's software GL here, and llvmpipe starts a
// drawing thread per CPU in every process that draws: a few GUI tests at
// once would have dozens of them competing for the cores, and drawing time
// would swing with whatever else runs. Two per test process is plenty for
// one editor window. Set before main, while the process has one thread (a
// later setenv could race the plug-in's threads); a value the caller set
// wins.
[[maybe_unused]] const bool kSoftwareGlThreadsBounded = setenv("LP_NUM_THREADS", "2", 0) == 0;

} // namespace

X11Display& X11Display::shared()
{
    static X11Display instance;
    return instance;
}

X11Display::X11Display()
{
    const char* existing = std::getenv("DISPLAY");
    const char* forcePrivate = std::getenv("HZ_PRIVATE_XVFB");
    const bool usePrivate = existing == nullptr || existing[0] == '\0' ||
                            (forcePrivate != nullptr && std::string(forcePrivate) == "1");
    if (usePrivate)
        startXvfb();

    name_ = std::getenv("DISPLAY");
    display_ = XOpenDisplay(name_.c_str());
    if (display_ == nullptr)
        throw std::runtime_error("cannot open X display " + name_);
}

X11Display::~X11Display()
{
    if (display_ != nullptr)
        XCloseDisplay(display_);
    if (server_ > 0) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
}

void X11Display::startXvfb()
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");

    server_ = fork();
    if (server_ < 0)
        throw std::runtime_error("fork failed");
    if (server_ == 0) {
        close(fds[0]);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1440x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);

    // The server writes its display number and a newline once it accepts clients.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number.push_back(c);
    close(fds[0]);
    if (number.empty()) {
        waitpid(server_, nullptr, 0);
        server_ = -1;
        throw std::runtime_error("Xvfb did not start (is it installed?)");
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
}

} // namespace hzhost
