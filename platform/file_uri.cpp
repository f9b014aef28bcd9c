// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_uri.h"
#include <cerrno>
#include <unistd.h>
#include <vector>

namespace platform {

std::string absolutePath(const std::string& path)
{
    // An empty path skips this test and returns the working folder with a trailing slash.
    if (!path.empty() && path[0] == '/')
        return path;
    std::vector<char> buffer(4096);
    // getcwd fails with ERANGE while the buffer is too short, so the buffer doubles from 4096 up
    // to 1 MiB; any other error, or a longer folder, gives an empty result.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() >= (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
    std::string folder(buffer.data());
    // The root folder already ends in a slash, so "/" and "a" join as "/a".
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + path;
}

std::string fileUriFromAbsolutePath(const std::string& absolute)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : absolute) {
        const auto byte = static_cast<unsigned char>(c);
        const bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                          byte == '_' || byte == '~' || byte == '/';
        if (keep) {
            uri += c;
        } else {
            // Two uppercase hex digits of the byte follow, so a space (0x20) becomes "%20".
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 0xF];
        }
    }
    return uri;
}

} // namespace platform
