// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

// A four-character code as one 32-bit value, the first character in the most
// significant byte ("Qvtm" -> 'Q' << 24 | 'v' << 16 | 't' << 8 | 'm').
constexpr uint32_t fourCharCode(const char (&code)[5]) noexcept
{
    return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24)
         | (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16)
         | (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8)
         | static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}
