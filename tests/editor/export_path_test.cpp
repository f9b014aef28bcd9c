/*
 * Checks that exportPathWithSuffix appends ".wav" unless the chosen path already ends in exactly
 * that lowercase suffix. Paths ending in ".WAV" or ".mp3" still get the suffix, and an empty path
 * becomes ".wav".
 */
#include <gtest/gtest.h>

#include "export_path.h"

using hzui::exportPathWithSuffix;

namespace {

TEST(ExportPath, AddsTheSuffixUnlessItIsExactlyThere)
{
    const struct {
        const char* chosen;
        const char* sent;
    } cases[] = {
        {"/home/ana/beat", "/home/ana/beat.wav"},
        {"/home/ana/beat.wav", "/home/ana/beat.wav"},
        {"/home/ana/beat.WAV", "/home/ana/beat.WAV.wav"},
        {"/home/ana/beat.mp3", "/home/ana/beat.mp3.wav"},
        {"wav", "wav.wav"},
        {".wav", ".wav"},
        {"", ".wav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exportPathWithSuffix(c.chosen), c.sent) << c.chosen;
}

} // namespace
