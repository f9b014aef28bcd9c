// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/vst3_text.h"

#include "platform/text_utf16.h"

#include <algorithm>

namespace hzvst3 {

namespace {

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800u && unit <= 0xDBFFu; }

} // namespace

std::u16string toUtf16(const char* text)
{
    return platform::utf8ToUtf16(text);
}

void copyToUtf16(int16_t* dst, const char* text, size_t capacity)
{
    if (dst == nullptr || capacity == 0)
        return;
    const std::u16string wide = platform::utf8ToUtf16(text);
    // One unit is always kept for the closing NUL, so at most capacity - 1 units are copied.
    size_t count = std::min(wide.size(), capacity - 1);
    // Example: capacity 4 and the units a, b, high, low: count is min(4, 3) = 3, wide[2] is a high
    // surrogate, so count drops to 2 and the pair is left out whole, writing a, b, NUL.
    if (count < wide.size() && count > 0 && isHighSurrogate(wide[count - 1]))
        --count;
    for (size_t i = 0; i < count; ++i)
        dst[i] = static_cast<int16_t>(wide[i]);
    dst[count] = 0;
}

std::string toUtf8(const int16_t* text, size_t length)
{
    std::u16string wide;
    // Reading stops at the first NUL unit even when length is larger; the cast through uint16_t
    // keeps units above 0x7FFF unchanged.
    if (text != nullptr)
        for (size_t i = 0; i < length && text[i] != 0; ++i)
            wide.push_back(static_cast<char16_t>(static_cast<uint16_t>(text[i])));
    return platform::utf16ToUtf8(wide);
}

std::string toUtf8(const int16_t* text)
{
    size_t length = 0;
    if (text != nullptr)
        while (text[length] != 0)
            ++length;
    return toUtf8(text, length);
}

} // namespace hzvst3
