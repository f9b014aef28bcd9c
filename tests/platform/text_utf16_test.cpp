// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/text_utf16.h"

namespace {

// repaired is the text the lenient converter must yield; valid says whether the strict converter
// accepts the input, and when it does it must yield that same text.
struct Case {
    const char* name;
    const char* utf8;
    std::u16string repaired;
    bool valid;
};

// A truncated sequence repairs to one replacement character, while overlong, surrogate and
// out-of-range forms repair to one replacement character per byte.
const Case kCases[] = {
    {"empty", "", u"", true},
    {"ascii", "Corte-1.wav", u"Corte-1.wav", true},
    {"two-byte", "\xC3\xB1" "and\xC3\xBA", u"\u00F1and\u00FA", true},
    {"three-byte", "\xE2\x82\xAC", u"\u20AC", true},
    {"four-byte", "\xF0\x9F\x8E\xB5", u"\U0001F3B5", true},
    {"highest scalar", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
    {"lone 0xFF", "a\xFF" "b", u"a\uFFFDb", false},
    {"lone continuation", "\x80", u"\uFFFD", false},
    {"truncated then ascii", "\xE2\x82" "A", u"\uFFFDA", false},
    {"truncated at end", "ab\xF0\x9F\x8E", u"ab\uFFFD", false},
    {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD", false},
    {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
    {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"lead without continuation", "\xC3" "a", u"\uFFFDa", false},
};

} // namespace

TEST(TextUtf16, LenientAndStrictConversion) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::utf8ToUtf16(c.utf8), c.repaired);
        // out starts non-empty, so the check proves that a rejected input clears it.
        std::u16string out = u"old";
        EXPECT_EQ(platform::utf8ToUtf16Strict(c.utf8, out), c.valid);
        EXPECT_EQ(out, c.valid ? c.repaired : u"");
    }
    // A null pointer converts leniently to empty text but fails the strict check.
    EXPECT_EQ(platform::utf8ToUtf16(nullptr), u"");
    std::u16string out;
    EXPECT_FALSE(platform::utf8ToUtf16Strict(nullptr, out));
}

TEST(TextUtf16, BackToUtf8) {
    for (const auto& c : kCases) {
        // Only valid cases can round-trip, because a repaired string differs from its input.
        if (c.valid) {
            EXPECT_EQ(platform::utf16ToUtf8(c.repaired), c.utf8) << c.name;
        }
    }
    // An unpaired surrogate at either end is replaced, and the neighbouring x passes through
    // unchanged.
    EXPECT_EQ(platform::utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(platform::utf16ToUtf8(u"x" + std::u16string(1, char16_t(0xDC00))), "x\xEF\xBF\xBD");
}
