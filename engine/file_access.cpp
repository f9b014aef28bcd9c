// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/file_access.h"

#include <memory>

#include "platform/files.h"
#include "platform/text_utf16.h"

namespace ensemble {
namespace {

struct CloseFile {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<FILE, CloseFile>;

} // namespace

std::u16string utf8ToWide(const char* text) {
    // Malformed input is repaired, never refused: a damaged path then simply
    // names no file and the open that follows fails.
    return platform::utf8ToUtf16(text);
}

std::u16string utf8ToWide(const std::string& text) {
    return utf8ToWide(text.c_str());
}

FILE* openUtf8File(const std::string& path, const char* mode) {
    const std::u16string widePath = utf8ToWide(path);
    const std::u16string wideMode = utf8ToWide(mode);
    return platform::openFile(widePath, wideMode);
}

bool isSameFile(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    // Both opens are attempted; whatever was opened is closed on every exit.
    FileHandle first(openUtf8File(a, "rb"));
    FileHandle second(openUtf8File(b, "rb"));
    if (!first || !second)
        return false;
    platform::FileIdentity idA, idB;
    if (!platform::fileIdentity(first.get(), idA) || !platform::fileIdentity(second.get(), idB))
        return false;
    return idA == idB;
}

} // namespace ensemble
