// No pointer position, wheel step or window size may crash the editor or push
// a parameter out of its range: pointer traffic over the whole window (and
// drags that leave it) at the usual size, at 1 x 1 pixel, at a size far beyond
// the screen and at a stretched aspect. The pointer cannot leave the screen
// (the X server stops it at the edge), so the traffic covers the part of the
// window that lies on the screen.
#include "editor_driver.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "x11_display.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace hzhost;
using hzwin::EditorDriver;

namespace {

struct Range {
    double minimum, maximum;
};

// The input parameters' ranges, as the host sees them.
Range rangeOf(ClapInstance& plugin, uint32_t index)
{
    const clap_param_info_t info = plugin.paramInfo(index);
    return {info.min_value, info.max_value};
}

void expectParametersInRange(ClapInstance& plugin)
{
    for (uint32_t i = 0; i < kHzPlay; ++i) {
        const double v = plugin.paramValue(i);
        const Range r = rangeOf(plugin, i);
        EXPECT_TRUE(std::isfinite(v)) << "parameter " << i;
        EXPECT_GE(v, r.minimum) << "parameter " << i;
        EXPECT_LE(v, r.maximum) << "parameter " << i;
    }
}

// Presses on these would open a file dialog, which needs a desktop session
// (the dialog tests have one); everything else is fair game. (x, y) is a
// pixel of the editor's window, of the given size; beyond it lies the host's.
bool opensDialog(int x, int y, int width, int height)
{
    if (x >= width || y >= height)
        return false;
    const float cx = static_cast<float>(x) * 1080.0f / static_cast<float>(width);
    const float cy = static_cast<float>(y) * 820.0f / static_cast<float>(height);
    const bool topRow = cy >= 104.0f && cy <= 136.0f && cx < 220.0f;
    const bool exportButtons = cy >= 625.0f && cy <= 657.0f && cx >= 545.0f && cx < 945.0f;
    const bool dragOutButton = cy >= 514.0f && cy <= 546.0f && cx >= 560.0f && cx < 780.0f;
    return topRow || exportButtons || dragOutButton;
}

// Sets the editor's size directly, without the host's adjustment, so that
// sizes below the editor's minimum reach it too.
void forceSize(EditorSession& editor, ClapInstance& plugin, uint32_t width, uint32_t height)
{
    editor.gui()->set_size(plugin.plugin(), width, height);
    Display* display = X11Display::shared().display();
    XResizeWindow(display, editor.parentWindow(), width, height);
    XSync(display, False);
    editor.pump(150);
}

// The size of the window's part that lies on the screen: where the pointer
// can go. A position beyond it would land on the screen's edge instead, maybe
// on a button that opens a dialog.
std::pair<int, int> reachableSize(EditorSession& editor, int width, int height)
{
    Display* display = X11Display::shared().display();
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(display, editor.parentWindow(), DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                          &child);
    const int screen = DefaultScreen(display);
    return {std::max(1, std::min(width, DisplayWidth(display, screen) - rootX)),
            std::max(1, std::min(height, DisplayHeight(display, screen) - rootY))};
}

void pointerTraffic(EditorSession& editor, ClapInstance& plugin, EditorDriver& driver, int width, int height)
{
    const auto [reachX, reachY] = reachableSize(editor, width, height);
    // The size the editor really took, which may keep its aspect ratio.
    uint32_t editorWidth = 0, editorHeight = 0;
    editor.gui()->get_size(plugin.plugin(), &editorWidth, &editorHeight);
    // Each place's events go out together and the editor takes them in one
    // tick: a redraw per event would make the test as slow as drawing the
    // largest window is.
    const int steps = 5;
    for (int i = 0; i <= steps; ++i) {
        for (int j = 0; j <= steps; ++j) {
            const int x = std::min(reachX - 1, reachX * i / steps);
            const int y = std::min(reachY - 1, reachY * j / steps);
            editor.sendMotion(x, y);
            if (!opensDialog(x, y, static_cast<int>(editorWidth), static_cast<int>(editorHeight))) {
                for (const int button : {1, 3}) {
                    editor.sendButton(button, true);
                    editor.sendButton(button, false);
                }
            }
            const int wheel = (i + j) % 2 == 0 ? 4 : 5;
            editor.sendButton(wheel, true);
            editor.sendButton(wheel, false);
            driver.run(0);
        }
    }
    // Drags that start on a knob, a time field or the waveform and end far
    // outside the window, both ways. A start the pointer cannot reach is
    // taken at the screen's edge, like the X server would.
    const auto dragFrom = [&](float cx, float cy, int toX, int toY) {
        const int x = std::min(reachX - 1, static_cast<int>(cx * static_cast<float>(width) / 1080.0f));
        const int y = std::min(reachY - 1, static_cast<int>(cy * static_cast<float>(height) / 820.0f));
        if (!opensDialog(x, y, static_cast<int>(editorWidth), static_cast<int>(editorHeight)))
            editor.drag(x, y, toX, toY, 4);
    };
    dragFrom(410.0f, 390.0f, -2000, -2000);
    dragFrom(930.0f, 510.0f, 10000, 10000);
    dragFrom(150.0f, 308.0f, 10000, -2000);
    dragFrom(300.0f, 222.0f, -2000, 10000);
    editor.drag(0, 0, reachX - 1, reachY - 1, 4);
    driver.run(100);
}

class EditorPointerRobustness : public ::testing::TestWithParam<std::pair<uint32_t, uint32_t>> {
protected:
    TestHost host;
    ClapInstance plugin{clapModuleUnderTest(), host};
};

TEST_P(EditorPointerRobustness, PointerTrafficKeepsEditorAndParametersSound)
{
    plugin.activate(48000.0, 256);
    EditorSession editor(plugin);
    EditorDriver driver(editor, plugin);
    const auto [width, height] = GetParam();
    if (width != editor.width() || height != editor.height())
        forceSize(editor, plugin, width, height);

    pointerTraffic(editor, plugin, driver, static_cast<int>(width), static_cast<int>(height));
    expectParametersInRange(plugin);

    // Back at its usual size the editor still draws.
    forceSize(editor, plugin, 840, 638);
    driver.run(200);
    EXPECT_GT(editor.capture().distinctColors(), 16u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, EditorPointerRobustness,
                         ::testing::Values(std::make_pair(840u, 638u), std::make_pair(1u, 1u),
                                           std::make_pair(4000u, 3000u), std::make_pair(1680u, 638u)),
                         [](const auto& size) {
                             return std::to_string(size.param.first) + "x" + std::to_string(size.param.second);
                         });

} // namespace
