// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text_utf16.h"

#include <cstdint>

namespace platform {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool isContinuation(unsigned char c) { return (c & 0xC0u) == 0x80u; }

// Decodes one sequence at `p`. Returns the code point, or -1 for a malformed
// sequence; `length` receives the bytes consumed, which for a malformed one is
// its maximal ill-formed subpart (at least one byte, never the next lead byte).
long decodeOne(const unsigned char* p, size_t& length) {
    const unsigned char lead = p[0];
    length = 1;
    if (lead < 0x80u)
        return lead;

    int trail;
    uint32_t value;
    unsigned char low = 0x80u, high = 0xBFu; // allowed range of the second byte
    if (lead >= 0xC2u && lead <= 0xDFu) {
        trail = 1;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0u && lead <= 0xEFu) {
        trail = 2;
        value = lead & 0x0Fu;
        if (lead == 0xE0u)
            low = 0xA0u; // no overlong forms
        else if (lead == 0xEDu)
            high = 0x9Fu; // no surrogates
    } else if (lead >= 0xF0u && lead <= 0xF4u) {
        trail = 3;
        value = lead & 0x07u;
        if (lead == 0xF0u)
            low = 0x90u; // no overlong forms
        else if (lead == 0xF4u)
            high = 0x8Fu; // nothing above U+10FFFF
    } else {
        return -1; // continuation byte, C0, C1 or F5..FF as a lead
    }

    for (int i = 1; i <= trail; ++i) {
        const unsigned char c = p[i]; // the terminator stops this: it is no continuation
        const bool ok = (i == 1) ? (c >= low && c <= high) : isContinuation(c);
        if (!ok)
            return -1;
        value = (value << 6) | (c & 0x3Fu);
        length = static_cast<size_t>(i) + 1;
    }
    return static_cast<long>(value);
}

void appendUtf16(std::u16string& out, uint32_t cp) {
    if (cp < 0x10000u) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000u;
        out.push_back(static_cast<char16_t>(0xD800u + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00u + (cp & 0x3FFu)));
    }
}

// Converts until the terminator; returns false at the first malformed
// sequence when `strict`, otherwise repairs it.
bool convert(const char* text, std::u16string& out, bool strict) {
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        size_t length;
        const long cp = decodeOne(p, length);
        if (cp < 0) {
            if (strict) {
                out.clear();
                return false;
            }
            out.push_back(kReplacement);
        } else {
            appendUtf16(out, static_cast<uint32_t>(cp));
        }
        p += length;
    }
    return true;
}

} // namespace

std::u16string utf8ToUtf16(const char* text) {
    std::u16string out;
    if (text != nullptr)
        convert(text, out, false);
    return out;
}

bool utf8ToUtf16Strict(const char* text, std::u16string& out) {
    if (text == nullptr) {
        out.clear();
        return false;
    }
    return convert(text, out, true);
}

std::string utf16ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800u && cp <= 0xDBFFu && i + 1 < text.size() && text[i + 1] >= 0xDC00u &&
            text[i + 1] <= 0xDFFFu) {
            cp = 0x10000u + ((cp - 0xD800u) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (cp >= 0xD800u && cp <= 0xDFFFu) {
            cp = 0xFFFDu;
        }
        if (cp < 0x80u) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800u) {
            out.push_back(static_cast<char>(0xC0u | (cp >> 6)));
            out.push_back(static_cast<char>(0x80u | (cp & 0x3Fu)));
        } else if (cp < 0x10000u) {
            out.push_back(static_cast<char>(0xE0u | (cp >> 12)));
            out.push_back(static_cast<char>(0x80u | ((cp >> 6) & 0x3Fu)));
            out.push_back(static_cast<char>(0x80u | (cp & 0x3Fu)));
        } else {
            out.push_back(static_cast<char>(0xF0u | (cp >> 18)));
            out.push_back(static_cast<char>(0x80u | ((cp >> 12) & 0x3Fu)));
            out.push_back(static_cast<char>(0x80u | ((cp >> 6) & 0x3Fu)));
            out.push_back(static_cast<char>(0x80u | (cp & 0x3Fu)));
        }
    }
    return out;
}

} // namespace platform
