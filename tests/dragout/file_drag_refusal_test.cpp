// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_drag.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <poll.h>

namespace {

// A stand-in X server: DISPLAY points at a socket of ours that counts every
// connection and closes it at once. A refusal must never get as far as
// opening the display; a call that does gets no display and fails.
class CountingDisplaySocket {
public:
    CountingDisplaySocket()
    {
        mkdir("/tmp/.X11-unix", 01777);
        for (int number = 900; number < 1000 && fd < 0; ++number) {
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            path = "/tmp/.X11-unix/X" + std::to_string(number);
            if (access(lock.c_str(), F_OK) == 0 || access(path.c_str(), F_OK) == 0)
                continue;
            const int s = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
            if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(s, 8) == 0) {
                fd = s;
                display = ":" + std::to_string(number);
            } else {
                close(s);
            }
        }
        if (fd >= 0)
            acceptor = std::thread([this] { acceptAll(); });
    }

    ~CountingDisplaySocket()
    {
        stop = true;
        if (acceptor.joinable())
            acceptor.join();
        if (fd >= 0) {
            close(fd);
            unlink(path.c_str());
        }
    }

    bool ready() const { return fd >= 0; }
    const std::string& name() const { return display; }
    int connections() const { return count.load(); }

private:
    void acceptAll()
    {
        while (!stop) {
            pollfd p {fd, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                const int client = accept(fd, nullptr, nullptr);
                if (client >= 0) {
                    ++count;
                    // Take the client's connection setup before hanging up: a
                    // close that beats the client's first write would end the
                    // test by SIGPIPE instead of by a failed display.
                    pollfd c {client, POLLIN, 0};
                    if (poll(&c, 1, 1000) > 0) {
                        char setup[64];
                        [[maybe_unused]] const ssize_t got = read(client, setup, sizeof setup);
                    }
                    close(client);
                }
            }
        }
    }

    int fd = -1;
    std::string path;
    std::string display;
    std::thread acceptor;
    std::atomic<bool> stop {false};
    std::atomic<int> count {0};
};

class FileDragRefusal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ready());
        const char* old = getenv("DISPLAY");
        savedDisplay = old != nullptr ? old : "";
        hadDisplay = old != nullptr;
        setenv("DISPLAY", server.name().c_str(), 1);

        char pattern[] = "/tmp/hz-dragout-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }

    void TearDown() override
    {
        for (const std::string& file : files)
            unlink(file.c_str());
        rmdir(folder.c_str());
        if (hadDisplay)
            setenv("DISPLAY", savedDisplay.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

    std::string makeFile(const std::string& name)
    {
        const std::string file = folder + "/" + name;
        FILE* f = fopen(file.c_str(), "wb");
        EXPECT_NE(f, nullptr) << file;
        if (f != nullptr)
            fclose(f);
        files.push_back(file);
        return file;
    }

    CountingDisplaySocket server;
    std::string folder;
    std::vector<std::string> files;
    std::string savedDisplay;
    bool hadDisplay = false;
};

TEST_F(FileDragRefusal, RefusesAtOnceWithoutOpeningTheDisplay)
{
    // Names with malformed UTF-8 exist as files here, so only the text check can refuse them.
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"empty path", ""},
        {"stray continuation byte", makeFile("take\x80.wav")},
        {"overlong slash", makeFile("take\xC0\xAF.wav")},
        {"surrogate half", makeFile("take\xED\xA0\x80.wav")},
        {"above U+10FFFF", makeFile("take\xF4\x90\x80\x80.wav")},
        {"cut-off sequence", makeFile("take\xE2\x82")},
        {"byte never in UTF-8", makeFile("take\xFF.wav")},
        {"folder", folder},
        {"folder with a trailing slash", folder + "/"},
        {"missing file", folder + "/deleted-after-export.wav"},
        {"path through a file", makeFile("plain.wav") + "/inner.wav"},
    };
    EXPECT_FALSE(startFileDrag(nullptr));
    for (const Case& c : cases)
        EXPECT_FALSE(startFileDrag(c.path.c_str())) << c.what;
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(FileDragRefusal, AnExistingFileGoesOnToTheDisplayAndFailsWithoutOne)
{
    // Also shows that the stand-in server sees a connection when one is made.
    EXPECT_FALSE(startFileDrag(makeFile("Canci\xC3\xB3n.wav").c_str()));
    EXPECT_GE(server.connections(), 1);
}

} // namespace
