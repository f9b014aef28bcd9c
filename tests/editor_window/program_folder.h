// SPDX-License-Identifier: GPL-3.0-or-later
// A folder to put alone on PATH while the editor looks for a dialog program,
// holding `program` (a script) when one is named, so that what the editor
// finds is exactly what the test offers.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace hzwin {

inline std::string programFolder(const std::string& parent, const std::string& program, const std::string& script)
{
    const std::filesystem::path bin = std::filesystem::path(parent) / "bin";
    std::filesystem::create_directories(bin);
    if (!program.empty()) {
        std::ofstream(bin / program) << script;
        chmod((bin / program).c_str(), 0755);
    }
    return bin.string();
}

} // namespace hzwin
