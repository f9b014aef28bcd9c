/*
 * Checks readInfoLine, which parses ten space-separated numeric fields followed by a free-text
 * message into an InfoLine. The message starts at messageOffset, after the white space that
 * follows the tenth field, and is cut to 142 bytes. A malformed line makes the reader return false
 * and leaves the output unchanged. Its parsing is compared field by field with sscanf in the
 * classic locale, and it must keep reading decimal points after the process switches to a
 * decimal-comma locale.
 */
#include <gtest/gtest.h>

#include "decimal_comma_locale.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

#include "info_line.h"

using hzui::InfoLine;
using hzui::readInfoLine;

namespace {

TEST(InfoLine, ReadsTheTenFieldsAndTheMessage)
{
    InfoLine line;
    // The fields in order are status, progress, duration, position, dirty, start, end, sourceBpm,
    // analysisCount and analysisOk; everything after them is the message.
    ASSERT_TRUE(readInfoLine("3 100 215.3 0 0 12.5 20.5 98.5 2 1 Listo: compara Adaptado y tres propuestas.", line));
    EXPECT_EQ(line.status, 3);
    EXPECT_FLOAT_EQ(line.progress, 100.0f);
    EXPECT_FLOAT_EQ(line.duration, 215.3f);
    EXPECT_FLOAT_EQ(line.position, 0.0f);
    EXPECT_EQ(line.dirty, 0);
    EXPECT_FLOAT_EQ(line.start, 12.5f);
    EXPECT_FLOAT_EQ(line.end, 20.5f);
    EXPECT_FLOAT_EQ(line.sourceBpm, 98.5f);
    EXPECT_EQ(line.analysisCount, 2u);
    EXPECT_EQ(line.analysisOk, 1);
    EXPECT_EQ(line.message, "Listo: compara Adaptado y tres propuestas.");
}

TEST(InfoLine, FreshPluginLineHasAnEmptyMessage)
{
    InfoLine line;
    // A trailing space after the tenth field still makes a complete line, and the message that
    // starts after it is empty.
    ASSERT_TRUE(readInfoLine("0 0 0 0 1 0 8 100 0 0 ", line));
    EXPECT_EQ(line.dirty, 1);
    EXPECT_FLOAT_EQ(line.end, 8.0f);
    EXPECT_GT(line.messageOffset, 0);
    EXPECT_EQ(line.message, "");
}

TEST(InfoLine, ExponentFormsAreRead)
{
    InfoLine line;
    ASSERT_TRUE(readInfoLine("2 1e-05 1.23457e+06 0 1 0 8 100 0 0 x", line));
    EXPECT_FLOAT_EQ(line.progress, 1e-05f);
    EXPECT_FLOAT_EQ(line.duration, 1.23457e+06f);
}

TEST(InfoLine, LongMessageIsCutTo142Bytes)
{
    const std::string message(200, 'm');
    InfoLine line;
    ASSERT_TRUE(readInfoLine(("6 0 0 0 1 0 8 100 0 0 " + message).c_str(), line));
    EXPECT_EQ(line.message, message.substr(0, 142));
}

TEST(InfoLine, MalformedLinesAreIgnoredAndLeaveTheOutputAlone)
{
    const char* const malformed[] = {
        "",
        "3 100 215.3 0 0 12.5 20.5 98.5 2",  // nine fields
        "3 100 215.3 0 0 12.5 x 98.5 2 1 mensaje",
        "listo",
    };
    for (const char* text : malformed) {
        InfoLine line;
        line.status = 42;
        line.message = "anterior";
        EXPECT_FALSE(readInfoLine(text, line)) << text;
        EXPECT_EQ(line.status, 42) << text;
        EXPECT_EQ(line.message, "anterior") << text;
    }
    InfoLine line;
    EXPECT_FALSE(readInfoLine(nullptr, line));
}

// The line as the C library's scanf reads it in the locale in force.
bool scanfReads(const char* text, InfoLine& out)
{
    // The offset is reset first because %n is stored only when scanning reaches it, so a line that
    // fails earlier leaves the offset at zero.
    out.messageOffset = 0;
    return std::sscanf(text, "%d %f %f %f %d %f %f %f %u %d %n", &out.status, &out.progress, &out.duration,
                       &out.position, &out.dirty, &out.start, &out.end, &out.sourceBpm, &out.analysisCount,
                       &out.analysisOk, &out.messageOffset) == 10;
}

bool sameFloat(float a, float b)
{
    // A NaN matches any NaN. Other values must compare equal and also share a sign bit, so -0 and
    // +0 count as different.
    return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b);
}

TEST(InfoLine, ReadsEveryFieldAsScanfDoesInTheClassicLocale)
{
    // Lines on which glibc keeps to the C standard's scanf. It departs from it
    // on an incomplete exponent ("1.5e", "0x1p"), which it takes as a number;
    // the standard, and the reader, refuse the line.
    const char* const lines[] = {
        "3 100 215.3 0 0 12.5 20.5 98.5 2 1 Listo.",
        "3 100 215.3 0 0 12.5 20.5 98.5 2 1",              // no white space before the end
        "\t2\n+5 -0 1e-5 -1 .5 5. 1E+2 7 -3 \v\f\r  mensaje",
        "2 inf -INFINITY nan 0 0x1p3 0X.8P1 -0x1.8p1 0 0 m",
        "2 1e50 -1e50 1e-50 0 1e-40 1e400 1e-400 0 0 m",
        "2 0 0 0 0 0 0 0 -1 0 m",                           // %u wraps a minus sign
        "3.5 1 2 3 4 5 6 7 8 m",                            // a fraction ends the %d field
        "2 0x 1 2 3 4 5 6 7 8 m",
        "2 +-1 0 0 0 0 0 0 0 0 m",
        "2 --1 0 0 0 0 0 0 0 0 m",
        "2 - 1 0 0 0 0 0 0 0 0 m",
        "+2 0 0 0 -0 0 0 0 +3 -0 m",
        "2 1,5 0 0 0 0 0 0 0 0 m",
        "   ",
    };
    // Every line must get the same success or failure from both readers; fields are compared only
    // when scanf converted all ten. For example, "3.5 1 2 ..." gives status 3 and then reads ".5"
    // as progress, shifting each later field by one yet still making ten conversions. In "2 1,5
    // ..." the comma stops the third field, so the line fails.
    for (const char* text : lines) {
        InfoLine expected;
        const bool converted = scanfReads(text, expected);
        InfoLine line;
        ASSERT_EQ(readInfoLine(text, line), converted) << text;
        if (!converted)
            continue;
        EXPECT_EQ(line.status, expected.status) << text;
        EXPECT_TRUE(sameFloat(line.progress, expected.progress)) << text << ": " << line.progress;
        EXPECT_TRUE(sameFloat(line.duration, expected.duration)) << text << ": " << line.duration;
        EXPECT_TRUE(sameFloat(line.position, expected.position)) << text << ": " << line.position;
        EXPECT_EQ(line.dirty, expected.dirty) << text;
        EXPECT_TRUE(sameFloat(line.start, expected.start)) << text << ": " << line.start;
        EXPECT_TRUE(sameFloat(line.end, expected.end)) << text << ": " << line.end;
        EXPECT_TRUE(sameFloat(line.sourceBpm, expected.sourceBpm)) << text << ": " << line.sourceBpm;
        EXPECT_EQ(line.analysisCount, expected.analysisCount) << text;
        EXPECT_EQ(line.analysisOk, expected.analysisOk) << text;
        // The offset must match as well, and scanf stores it only after skipping the white space
        // that follows the tenth field.
        EXPECT_EQ(line.messageOffset, expected.messageOffset) << text;
    }
}

TEST(InfoLine, DecimalPointsReadWhateverTheHostLocale)
{
    // A host may switch the process to a locale with a decimal comma; the
    // plug-in still writes its line with a decimal point.
    hztest::DecimalCommaLocale comma;
    const char* chosen = comma.name();
    // Without a decimal-comma locale nothing tells the two readings apart, so the test is skipped
    // rather than passed.
    if (chosen == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";

    InfoLine line;
    const bool read = readInfoLine("3 12.5 215.3 0.25 0 12.5 20.5 98.5 2 1 Listo.", line);
    // The locale is restored right after the read, so only readInfoLine runs under the comma
    // locale; the destructor restores it once more.
    comma.restore();
    ASSERT_TRUE(read) << chosen;
    EXPECT_FLOAT_EQ(line.progress, 12.5f);
    EXPECT_FLOAT_EQ(line.duration, 215.3f);
    EXPECT_FLOAT_EQ(line.position, 0.25f);
    EXPECT_FLOAT_EQ(line.sourceBpm, 98.5f);
    EXPECT_EQ(line.analysisOk, 1);
    EXPECT_EQ(line.message, "Listo.");
}

} // namespace
