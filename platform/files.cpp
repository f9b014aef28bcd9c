// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/text_utf16.h"

namespace platform {
namespace {

std::string parentFolder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The open(2) flags of a stdio mode ("rb", "wb", "a+", "wx", ...); false for
// a mode that stdio refuses too. A "w" mode's truncation is left to the
// caller, which must first know what it opened.
bool openFlags(const std::string& mode, int& flags, bool& truncate) {
    if (mode.empty())
        return false;
    const bool update = mode.find('+') != std::string::npos;
    const int access = update ? O_RDWR : (mode[0] == 'r' ? O_RDONLY : O_WRONLY);
    truncate = false;
    switch (mode[0]) {
    case 'r': flags = access; break;
    case 'w': flags = access | O_CREAT; truncate = true; break;
    case 'a': flags = access | O_CREAT | O_APPEND; break;
    default: return false;
    }
    if (mode.find('x') != std::string::npos)
        flags |= O_EXCL;
    return true;
}

// False when the UTF-8 path names something that must not be replaced by
// another file: anything but a regular file, or a regular file without any
// write permission bit. The mode bits are what the user set to protect a
// file, so they are tested rather than access(2), which lets root write
// anything. A path that cannot be looked at is left to the calls that follow.
bool replaceable(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return true;
    return S_ISREG(info.st_mode) && (info.st_mode & 0222) != 0;
}

// open(2) that never waits on what the name holds (a pipe would block it
// until someone opens the other end). The one wait kept is for a regular
// file that another program holds a lease on, as a file server does: the
// open has asked the holder to give it up, and the kernel takes the lease
// away after /proc/sys/fs/lease-break-time (45 s unless set otherwise).
int openWithoutBlocking(const std::string& name, int flags) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const int fd = open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= giveUp)
            return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

FILE* openFile(const std::u16string& path, const std::u16string& mode) {
    const std::string name = utf16ToUtf8(path);
    const std::string how = utf16ToUtf8(mode);
    int flags = 0;
    bool truncate = false;
    if (!openFlags(how, flags, truncate))
        return nullptr;
    // Only a regular file is a file here. A folder, a named pipe, a socket or
    // a device is refused, without being opened where a look at the name
    // shows what it is, and checked again once opened, since the name may
    // have changed in between.
    struct stat info {};
    if (stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return nullptr;
    const int fd = openWithoutBlocking(name, flags);
    if (fd < 0)
        return nullptr;
    const int status = fcntl(fd, F_GETFL);
    // Truncated only once it is known to be a regular file.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || status < 0 ||
        fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 || (truncate && ftruncate(fd, 0) != 0)) {
        close(fd);
        return nullptr;
    }
    FILE* stream = fdopen(fd, how.c_str());
    if (stream == nullptr)
        close(fd);
    return stream;
}

bool fileIdentity(FILE* stream, FileIdentity& out) {
    struct stat info {};
    if (stream == nullptr || fstat(fileno(stream), &info) != 0)
        return false;
    out.device = static_cast<uint64_t>(info.st_dev);
    out.inode = static_cast<uint64_t>(info.st_ino);
    return true;
}

bool syncStream(FILE* stream) {
    return stream != nullptr && std::fflush(stream) == 0 && fsync(fileno(stream)) == 0;
}

bool replaceFile(const std::u16string& from, const std::u16string& to) {
    // Every name is made before the move: once it has happened nothing may
    // fail with an exception, or the caller would take a done move for a
    // failed one.
    const std::string source = utf16ToUtf8(from);
    const std::string target = utf16ToUtf8(to);
    const std::string targetFolder = parentFolder(target);
    if (!replaceable(target) || std::rename(source.c_str(), target.c_str()) != 0)
        return false;
    const int folder = open(targetFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

bool mayReplace(const std::u16string& path) {
    return replaceable(utf16ToUtf8(path));
}

bool removeFile(const std::u16string& path) {
    return unlink(utf16ToUtf8(path).c_str()) == 0;
}

bool createDirectory(const std::u16string& path) {
    return mkdir(utf16ToUtf8(path).c_str(), 0777) == 0;
}

} // namespace platform
