// SPDX-License-Identifier: GPL-3.0-or-later
// Files that opening may wait for, for tests of code that must not wait, or
// must wait only so long. Opening a named pipe blocks until its other end is
// opened too; should the code under test block there after all, a watchdog
// opens both ends itself once its deadline has passed, so the test fails
// instead of hanging. Sockets are refused by open. A regular file with a
// lease on it keeps others' opens waiting until the holder gives it up.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace hznonregular {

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

// A regular file holding `contents` that this process holds a write lease
// on: another open of it waits until release() (or the kernel's
// lease-break-time) has passed.
class LeasedFile {
public:
    LeasedFile(std::string path, const std::string& contents) : path_(std::move(path))
    {
        // The kernel tells a lease holder with SIGIO that someone waits,
        // which would end the process.
        std::signal(SIGIO, SIG_IGN);
        fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ < 0 || write(fd_, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size()) ||
            fcntl(fd_, F_SETLEASE, F_WRLCK) != 0)
            throw std::runtime_error("cannot hold a lease on " + path_);
    }
    ~LeasedFile()
    {
        release();
        close(fd_);
    }
    LeasedFile(const LeasedFile&) = delete;
    LeasedFile& operator=(const LeasedFile&) = delete;

    const std::string& path() const { return path_; }

    // True while an open waits for the file.
    bool awaited() const { return !released_ && fcntl(fd_, F_GETLEASE) != F_WRLCK; }

    // Lets an open waiting for the file go on; first waits (at most 30 s)
    // for one to be there.
    void release()
    {
        if (released_)
            return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!awaited() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        fcntl(fd_, F_SETLEASE, F_UNLCK);
        released_ = true;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool released_ = false;
};

} // namespace hznonregular
