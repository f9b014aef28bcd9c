#include <gtest/gtest.h>

#include <string>

#include "info_line.h"

using hzui::InfoLine;
using hzui::readInfoLine;

namespace {

TEST(InfoLine, ReadsTheTenFieldsAndTheMessage)
{
    InfoLine line;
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

} // namespace
