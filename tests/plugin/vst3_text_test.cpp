// SPDX-License-Identifier: GPL-3.0-or-later
// The VST3 wrapper's text conversion at its edges: fixed-size name fields
// cut only between whole characters, malformed input repaired instead of
// dropped, received texts ended by their length or their NUL.
#include "plugin/vst3_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string fieldText(const std::vector<int16_t>& field)
{
    std::u16string text;
    for (const int16_t unit : field) {
        if (unit == 0)
            break;
        text.push_back(static_cast<char16_t>(static_cast<uint16_t>(unit)));
    }
    return text;
}

} // namespace

TEST(Vst3Text, FixedFieldsHoldWholeCharactersOnly)
{
    const struct {
        const char* what;
        const char* text;
        size_t capacity;
        std::u16string expected;
    } cases[] = {
        {"fits", "Canción ñ", 16, u"Canción ñ"},
        {"cut after a BMP character", "añoñ", 4, u"año"},
        {"an emoji that fits whole", "a🎵", 4, u"a🎵"},
        {"an emoji cut in half is left out", "ab🎵", 4, u"ab"},
        {"room for the NUL only", "á", 1, u""},
        {"malformed bytes become U+FFFD", "a\xC3(\xFF" "b", 16, u"a\uFFFD(\uFFFDb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> field(c.capacity + 2, 0x55); // the units after the field must stay
        hzvst3::copyToUtf16(field.data(), c.text, c.capacity);
        EXPECT_EQ(fieldText(field), c.expected);
        EXPECT_EQ(field[c.expected.size()], 0) << "the text is not ended";
        EXPECT_EQ(field[c.capacity], 0x55) << "written beyond the field";
    }
}

TEST(Vst3Text, ReceivedTextsRoundTripAndEndAtTheirLengthOrNul)
{
    const std::string path = "/home/ana/Música/Mi canción ¿qué? ¡sí! pingüino 🎵 100%41.wav";
    const std::u16string wide = hzvst3::toUtf16(path.c_str());
    EXPECT_EQ(wide.size(), 61u) << "lengths count UTF-16 units: the emoji takes two";
    EXPECT_EQ(hzvst3::toUtf8(hzvst3::units(wide), wide.size()), path);
    EXPECT_EQ(hzvst3::toUtf8(hzvst3::units(wide)), path);

    const int16_t cut[] = {'a', int16_t(0xD83C), 'b', 0, 'c'}; // a lone high surrogate, then a NUL
    EXPECT_EQ(hzvst3::toUtf8(cut, 5), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(hzvst3::toUtf8(cut, 1), "a");
    EXPECT_EQ(hzvst3::toUtf8(nullptr, 3), "");
}
