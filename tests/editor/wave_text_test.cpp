/*
 * Checks readWaveText, which turns space-separated text into peak values held to 0..1. It stops at
 * the first item that is not a number and keeps at most 400 values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wave_text.h"

using hzui::readWaveText;

namespace {

TEST(WaveText, ReadsValuesHeldToZeroToOne)
{
    // 1.5 is held down to 1 and -0.25 up to 0.
    EXPECT_EQ(readWaveText("0.5 1.5 -0.25 0 1 "), (std::vector<float>{0.5f, 1.0f, 0.0f, 0.0f, 1.0f}));
    // The last value counts also without a trailing space.
    EXPECT_EQ(readWaveText("0.1 0.2"), (std::vector<float>{0.1f, 0.2f}));
    EXPECT_TRUE(readWaveText("").empty());
    EXPECT_TRUE(readWaveText("   ").empty());
}

TEST(WaveText, StopsAtTheFirstItemThatIsNotANumber)
{
    EXPECT_EQ(readWaveText("0.1 0.2 x 0.4 "), (std::vector<float>{0.1f, 0.2f}));
    EXPECT_TRUE(readWaveText("abc 0.5").empty());
    // "nan" counts as not a number, so reading stops before any value.
    EXPECT_TRUE(readWaveText("nan 0.5").empty());
}

TEST(WaveText, KeepsTheFirst400Values)
{
    std::string text;
    // 400 copies of 0.25 are followed by one 0.9. The size of 400 and a last value of 0.25 show
    // the 401st is dropped, not swapped in.
    for (int i = 0; i < 401; ++i)
        text += i == 400 ? "0.9 " : "0.25 ";
    const std::vector<float> peaks = readWaveText(text);
    ASSERT_EQ(peaks.size(), 400u);
    EXPECT_FLOAT_EQ(peaks.back(), 0.25f);
}

} // namespace
