/*
 * Checks the strings the editor's labels show: knob values per parameter, start, end and fragment
 * times, the cut count, pad labels and the song's displayed file name. It also checks that number
 * formatting ignores a host locale that uses a decimal comma.
 */
#include <gtest/gtest.h>

#include "decimal_comma_locale.h"

#include <clocale>
#include <string>

#include "label_text.h"

using namespace hzui;

TEST(LabelText, KnobValuesOfAFreshEditor)
{
    struct Case {
        uint32_t parameter;
        float value;
        const char* text;
    };
    // The table shows that parameters 2, 3 and 13 get one decimal and 4, 9, 10 and 12 get none.
    // 97.25 shows as "97.2", so the tie is not rounded up. -11.6 rounds to "-12", and -0.04 keeps
    // its sign as "-0.0".
    const Case cases[] = {
        {2, 100.0f, "100.0"}, {3, 100.0f, "100.0"}, {4, 0.0f, "0"},      {12, 0.0f, "0"},
        {9, 5.0f, "5"},       {10, 100.0f, "100"},  {13, -12.0f, "-12.0"}, {3, 97.25f, "97.2"},
        {4, -11.6f, "-12"},   {13, -0.04f, "-0.0"},
    };
    // Streaming the parameter and value names the failing row, since every row goes through the
    // same EXPECT.
    for (const Case& c : cases)
        EXPECT_EQ(knobValueText(c.parameter, c.value), c.text) << c.parameter << " " << c.value;
}

TEST(LabelText, TimeFieldsAndFragment)
{
    EXPECT_EQ(secondsLabel("INICIO", 0.0f), "INICIO 0.00 s");
    EXPECT_EQ(secondsLabel("FIN", 8.0f), "FIN 8.00 s");
    // Two decimals, so 599.999 rounds and carries into "600.00".
    EXPECT_EQ(secondsLabel("FIN", 599.999f), "FIN 600.00 s");
    EXPECT_EQ(fragmentLabel(0.0f, 8.0f), "FRAGMENTO 8.00 s");
    // The length is end minus start: 20.75 − 12.5 = 8.25.
    EXPECT_EQ(fragmentLabel(12.5f, 20.75f), "FRAGMENTO 8.25 s");
    // An end before the start, or equal to it, shows no negative length.
    EXPECT_EQ(fragmentLabel(5.0f, 3.0f), "FRAGMENTO 0.00 s");
    EXPECT_EQ(fragmentLabel(4.0f, 4.0f), "FRAGMENTO 0.00 s");
}

TEST(LabelText, NumbersIgnoreTheHostLocale)
{
    // A host may switch the process to a locale with a decimal comma.
    hztest::DecimalCommaLocale comma;
    const char* chosen = comma.name();
    // name() is null when the helper found no installed locale with a decimal comma, so the test
    // cannot show anything and is skipped.
    if (chosen == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";

    // Both strings are built while the comma locale is active; only the comparisons wait until it
    // is restored.
    const std::string start = secondsLabel("INICIO", 1.5f);
    const std::string knob = knobValueText(13, -12.0f);
    // The locale is set back before the checks, so the assertions run under the process's usual
    // locale.
    comma.restore();
    EXPECT_EQ(start, "INICIO 1.50 s") << chosen;
    EXPECT_EQ(knob, "-12.0") << chosen;
}

TEST(LabelText, CutsAndPads)
{
    EXPECT_EQ(cutsLabel(8), "CORTES: 8");
    // The index is shown one-based with two digits: 0 gives "01", 7 gives "08".
    EXPECT_EQ(padLabel(0, 8), "01 / 36");
    EXPECT_EQ(padLabel(7, 8), "08 / 43");
    // An index equal to the count gives a fixed marker string instead of a number; the count-4
    // case below does the same.
    EXPECT_EQ(padLabel(8, 8), "\xE2\x80\x94");
    EXPECT_EQ(padLabel(15, 16), "16 / 51");
    EXPECT_EQ(padLabel(4, 4), "\xE2\x80\x94");
}

TEST(LabelText, FileNameOfTheSong)
{
    struct Case {
        std::string path;
        std::string shown;
    };
    // Both separator kinds end the folder part, even mixed in one path. A path ending in a
    // separator, and an empty path, give an empty name.
    const Case cases[] = {
        {"C:\\musica\\tema.mp3", "tema.mp3"},
        {"musica/tema.mp3", "tema.mp3"},
        {"/home/ana/musica\\raro/tema.wav", "tema.wav"},
        {"tema.mp3", "tema.mp3"},
        {"C:\\musica\\", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(displayedFileName(c.path), c.shown) << c.path;

    const std::string longName(200, 'a');
    // A 200-character name is cut to its first 130 characters.
    EXPECT_EQ(displayedFileName("/songs/" + longName), std::string(130, 'a'));
}
