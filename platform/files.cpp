// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

} // namespace

FILE* openFile(const std::u16string& path, const std::u16string& mode) {
    const std::string name = utf16ToUtf8(path);
    const std::string how = utf16ToUtf8(mode);
    FILE* stream = std::fopen(name.c_str(), how.c_str());
    if (stream == nullptr)
        return nullptr;
    // glibc opens folders for reading; a folder is never a file here.
    struct stat info {};
    if (fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(stream);
        return nullptr;
    }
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
    if (std::rename(source.c_str(), target.c_str()) != 0)
        return false;
    const int folder = open(targetFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

bool removeFile(const std::u16string& path) {
    return unlink(utf16ToUtf8(path).c_str()) == 0;
}

bool createDirectory(const std::u16string& path) {
    return mkdir(utf16ToUtf8(path).c_str(), 0777) == 0;
}

} // namespace platform
