/*
 * Turns numbers, pad indices and paths into label texts, with every decimal passing through
 * formatFixed, where std::to_chars writes a point whatever locale the host has set.
 */
#include "label_text.h"

#include "ui_layout.h"

#include <charconv>
#include <cstdio>

namespace hzui {

std::string formatFixed(double value, int decimals)
{
    // std::to_chars never consults the locale; the buffer holds any double
    // in fixed notation with the few decimals used here.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value,
                                      std::chars_format::fixed, decimals);
    // A failed conversion yields an empty label rather than a partial buffer.
    if (result.ec != std::errc())
        return std::string();
    return std::string(buffer, result.ptr);
}

std::string secondsLabel(const char* prefix, float seconds)
{
    return std::string(prefix) + " " + formatFixed(static_cast<double>(seconds), 2) + " s";
}

std::string fragmentLabel(float start, float end)
{
    // An end before the start gives 0.00 s; start 1.25 and end 3.5 give "FRAGMENTO 2.25 s".
    const float length = end - start > 0.0f ? end - start : 0.0f;
    return secondsLabel("FRAGMENTO", length);
}

std::string knobValueText(uint32_t parameter, float value)
{
    // Indices 2, 3 and 13 are source_bpm, tempo and output in the parameter table.
    const bool oneDecimal = parameter == 2 || parameter == 3 || parameter == 13;
    return formatFixed(static_cast<double>(value), oneDecimal ? 1 : 0);
}

std::string cutsLabel(unsigned count)
{
    return "CORTES: " + std::to_string(count);
}

std::string padLabel(int pad, unsigned activeCount)
{
    if (pad < 0 || static_cast<unsigned>(pad) >= activeCount)
        return "\xE2\x80\x94"; // em dash, U+2014
    char buffer[32];
    // Pad 3 gives "04 / 39": its number from one in two digits, then its MIDI note.
    std::snprintf(buffer, sizeof(buffer), "%02u / %u", static_cast<unsigned>(pad) + 1u,
                  static_cast<unsigned>(pad) + kFirstPadNote);
    return buffer;
}

std::string displayedFileName(const std::string& path)
{
    const size_t separator = path.find_last_of("\\/");
    const size_t begin = separator == std::string::npos ? 0 : separator + 1;
    return path.substr(begin, 130);
}

} // namespace hzui
