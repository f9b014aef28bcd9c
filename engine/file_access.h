// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdio>
#include <string>

namespace ensemble {

// Paths travel as UTF-8; these convert at the moment a file call needs them.
std::u16string utf8ToWide(const char* text);
std::u16string utf8ToWide(const std::string& text); // up to the first NUL

// Null when the file cannot be opened (also for an empty path or a folder).
FILE* openUtf8File(const std::string& path, const char* mode);

// True when both paths name one file (equal strings, or same device and inode).
bool isSameFile(const std::string& a, const std::string& b);

} // namespace ensemble
