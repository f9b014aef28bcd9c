// The editor's drawing read back from the screen: surfaces, highlights and
// knob arcs sampled at points of the layout tables, for a fresh editor and
// for one that shows a loaded song, a generation and a failed export.
#include "clap_instance.h"
#include "editor_session.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "test_song.h"

#include "palette.h"
#include "ui_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace hzhost;
using namespace hzui;

namespace {

constexpr Rgb kAccentRgb{255, 185, 107};

struct Sample {
    const char* what;
    float x; // canvas units
    float y;
    Rgb expected;
};

// A point inside a button, clear of its centred label and its rounded corners.
Sample insideButton(const char* what, float x, float y, Rgb expected)
{
    return {what, x + 5.0f, y + kButtonHeight * 0.5f, expected};
}

void expectColours(const ScreenImage& image, const Sample* samples, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const Sample& s = samples[i];
        const int px = int(s.x * float(image.width) / 1080.0f);
        const int py = int(s.y * float(image.height) / 820.0f);
        const uint32_t c = image.pixel(px, py);
        const int r = int((c >> 16) & 0xff), g = int((c >> 8) & 0xff), b = int(c & 0xff);
        EXPECT_NEAR(r, s.expected.red, 6) << s.what;
        EXPECT_NEAR(g, s.expected.green, 6) << s.what;
        EXPECT_NEAR(b, s.expected.blue, 6) << s.what;
    }
}

// Top of a knob's track: the arc passes there at a value fraction of one half.
Sample knobTop(const char* what, int knob, Rgb expected)
{
    return {what, kKnobSpecs[knob].cx, kKnobSpecs[knob].cy - kKnobRadius, expected};
}

// Left of a knob's track, reached at a value fraction of one sixth.
Sample knobLeft(const char* what, int knob, Rgb expected)
{
    return {what, kKnobSpecs[knob].cx - kKnobRadius, kKnobSpecs[knob].cy, expected};
}

void saveScreenshot(EditorSession& editor, const char* name)
{
    if (const char* dir = std::getenv("HZ_SCREENSHOT_DIR"))
        editor.screenshot(std::string(dir) + "/" + name);
}

} // namespace

TEST(EditorDrawing, FreshEditor)
{
    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    EditorSession editor(plugin);
    editor.pump(200);
    saveScreenshot(editor, "drawing-fresh.png");
    const ScreenImage image = editor.capture();

    const float top = kTopRowY;
    const float tr = kTransportRowY;
    const Sample samples[] = {
        {"background", 20.0f, 20.0f, kBackgroundRgb},
        {"background between rows", 540.0f, 570.0f, kBackgroundRgb},
        insideButton("load", kTopRow[kLoadButton].x, top, kButtonRgb),
        insideButton("analyze", kTopRow[kAnalyzeButton].x, top, kButtonRgb),
        insideButton("mode", kTopRow[kModeButton].x, top, kHighlightedButtonRgb),
        insideButton("slices", kTopRow[kSlicesButton].x, top, kButtonRgb),
        insideButton("create", kTopRow[kCreateButton].x, top, kHighlightedButtonRgb),
        {"empty waveform panel", 60.0f, 190.0f, kWaveformPanelRgb},
        insideButton("start field", kTimeRow[kStartField].x, kTimeRowY, kButtonRgb),
        insideButton("reverse off", kTimeRow[kReverseButton].x, kTimeRowY, kButtonRgb),
        {"status panel", 45.0f, 333.0f, kStatusPanelRgb},
        // fade 5 of 1..40: a short arc; the top of its track is bare
        knobTop("fade track", 4, kTrackRgb),
        // length 100 of 25..100: the arc covers the whole track
        knobTop("length arc", 5, kAccentRgb),
        // tempo 100 of 30..240 reaches one third, past the left point
        knobLeft("tempo arc", 1, kAccentRgb),
        knobTop("tempo track", 1, kTrackRgb),
        insideButton("other variant", kOtherVariantButton.x, kOtherVariantButton.y, kButtonRgb),
        insideButton("drag-out, nothing exported", kDragOutButton.x, kDragOutButton.y, kButtonRgb),
        insideButton("variation 0", variationButtonX(0), kVariationRowY, kHighlightedButtonRgb),
        insideButton("variation 1", variationButtonX(1), kVariationRowY, kButtonRgb),
        insideButton("play", kTransportRow[kPlayButton].x, tr, kButtonRgb),
        insideButton("loop", kTransportRow[kLoopButton].x, tr, kButtonRgb),
        insideButton("export wav", kTransportRow[kExportWavButton].x, tr, kHighlightedButtonRgb),
        insideButton("export cuts", kTransportRow[kExportCutsButton].x, tr, kButtonRgb),
        insideButton("first pad, settings pending", padX(0), padY(0), kButtonRgb),
        insideButton("last pad, inactive", padX(15), padY(15), kButtonRgb),
    };
    expectColours(image, samples, sizeof(samples) / sizeof(samples[0]));
}

TEST(EditorDrawing, LoadedSongGenerationAndError)
{
    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    TempDir dir;
    const std::string song = dir.file("tema.wav");
    writeTestSong(song, 120.0, 44100, 100.0);
    setState(plugin, "source", song);
    ASSERT_EQ(waitWhileBusy(plugin), kHzReady);
    setParams(plugin, {{kHzStart, 30.0}, {kHzEnd, 60.0}, {kHzSlices, 0.0}, {kHzVariation, 2.0},
                       {kHzReverse, 1.0}, {kHzTone, -100.0}});
    setState(plugin, "generate", "1");
    ASSERT_EQ(waitWhileBusy(plugin, 60000), kHzGenerated);
    // A target in a folder that does not exist: the export fails with status 6.
    setState(plugin, "export", dir.file("no-such-folder/x.wav"));
    ASSERT_EQ(waitWhileBusy(plugin), kHzError);

    EditorSession editor(plugin);
    editor.pump(400);
    saveScreenshot(editor, "drawing-loaded-error.png");
    const ScreenImage image = editor.capture();

    // Song of 120 s, selection 30 to 60 s: x 290 to 540 on the canvas. Above
    // y 175 no peak line reaches, so the panel's own colours show there.
    const Sample samples[] = {
        {"selection", 415.0f, 172.0f, kSelectionRgb},
        {"panel left of the selection", 165.0f, 172.0f, kWaveformPanelRgb},
        {"panel right of the selection", 790.0f, 172.0f, kWaveformPanelRgb},
        {"start marker", 290.0f, 260.0f, Rgb{238, 240, 245}},
        {"status panel in error", 45.0f, 333.0f, kStatusPanelErrorRgb},
        insideButton("reverse on", kTimeRow[kReverseButton].x, kTimeRowY, kHighlightedButtonRgb),
        // tone -100 of -100..100: no value arc at all
        knobLeft("tone at its minimum", 3, kTrackRgb),
        insideButton("variation 0", variationButtonX(0), kVariationRowY, kButtonRgb),
        insideButton("variation 2", variationButtonX(2), kVariationRowY, kHighlightedButtonRgb),
        insideButton("first pad, generated", padX(0), padY(0), kHighlightedButtonRgb),
        insideButton("fourth pad, generated", padX(3), padY(3), kHighlightedButtonRgb),
        insideButton("fifth pad, beyond 4 cuts", padX(4), padY(4), kButtonRgb),
    };
    expectColours(image, samples, sizeof(samples) / sizeof(samples[0]));
}
