// SPDX-License-Identifier: GPL-3.0-or-later
// Names that hold no regular file, for tests of code that must refuse them:
// named pipes, sockets. Opening a pipe blocks until its other end is opened
// too; should the code under test block there after all, a watchdog opens
// both ends itself once its deadline has passed, so the test fails instead
// of hanging.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace hzspecial {

inline void makePipe(const std::string& path)
{
    if (mkfifo(path.c_str(), 0666) != 0)
        throw std::runtime_error("mkfifo failed: " + path);
}

// A Unix socket bound at `path` (not listening), closed with the object.
class BoundSocket {
public:
    explicit BoundSocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            if (fd_ >= 0)
                close(fd_);
            throw std::runtime_error("cannot bind a socket at " + path);
        }
    }
    ~BoundSocket() { close(fd_); }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

private:
    int fd_;
};

// Opens and closes both ends without waiting: a reader or a writer blocked
// in opening the pipe is let through.
inline void releasePipe(const std::string& path)
{
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0)
        close(writer);
    if (reader >= 0)
        close(reader);
}

// From `deadline` after its construction until its destruction, releases the
// pipe every 50 ms and records that it had to.
class PipeWatchdog {
public:
    PipeWatchdog(std::string path, std::chrono::milliseconds deadline)
        : path_(std::move(path)), thread_([this, deadline] { watch(deadline); })
    {
    }
    ~PipeWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;

    bool fired() const { return fired_.load(); }

private:
    void watch(std::chrono::milliseconds deadline)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, deadline, [this] { return done_; }))
            return;
        fired_ = true;
        do
            releasePipe(path_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; }));
    }

    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

} // namespace hzspecial
