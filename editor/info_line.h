#pragma once

#include <cstdint>
#include <string>

namespace hzui {

// One parsed info line: the ten numeric fields the plug-in reports on every
// idle tick, followed by its status message.
struct InfoLine {
    int32_t status = 0;
    float progress = 0.0f;
    float duration = 0.0f;
    float position = 0.0f;
    int32_t dirty = 0;
    float start = 0.0f;
    float end = 0.0f;
    float sourceBpm = 0.0f;
    uint32_t analysisCount = 0;
    int32_t analysisOk = 0;
    // Offset of the message in the line: just past the white space that
    // follows the tenth field.
    int messageOffset = 0;
    // The message, cut to kInfoMessageMaxBytes bytes.
    std::string message;
};

// The status panel has room for this many bytes of the plug-in's message.
constexpr std::size_t kInfoMessageMaxBytes = 142;

// Reads an info line as scanf's "%d %f %f %f %d %f %f %f %u %d %n" reads it in
// the "C" locale, whatever locale the host has set. Returns false, leaving
// `out` untouched, unless all ten numeric fields convert; a null text counts
// as malformed.
bool readInfoLine(const char* text, InfoLine& out);

} // namespace hzui
