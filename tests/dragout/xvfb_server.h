// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// A private Xvfb server for the whole test program, so X tests run the same on
// a desktop, in parallel and on a machine without a display. The server picks
// a free display number itself and reports it (-displayfd), which avoids
// races between servers started at the same moment.
class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The server must not outlive a test that dies, nor hold its output
            // open (a runner waits for the end of the output).
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int quiet = open("/dev/null", O_RDWR);
            dup2(quiet, STDIN_FILENO);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            close(pipeFds[0]);
            const std::string fd = std::to_string(pipeFds[1]);
            // -noreset: else the server resets whenever its last client goes,
            // refusing connections meanwhile.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0",
                   "1024x768x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        std::string number;
        for (;;) {
            pollfd p {pipeFds[0], POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0)
                break;
            char c = 0;
            if (read(pipeFds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(pipeFds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start (is the xvfb package installed?)";
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }

    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

private:
    pid_t pid = -1;
};
