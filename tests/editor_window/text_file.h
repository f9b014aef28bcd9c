// SPDX-License-Identifier: GPL-3.0-or-later
// Reading back what the stand-in portal and dialog programs wrote: their
// arguments and call logs, a line per call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

namespace hzwin {

inline std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline size_t lineCount(const std::string& path)
{
    const std::string text = readFile(path);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace hzwin
