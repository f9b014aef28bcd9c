// SPDX-License-Identifier: GPL-3.0-or-later
// The editor on scaled displays, opened by a CLAP host that sizes its frame
// before the editor exists: at every scale, whether the host, the environment
// (DPF_SCALE_FACTOR) or the X display (Xft.dpi) sets it and in whichever order
// the host calls set_scale and get_size, the frame and the editor agree on the editor's size
// (840 x 638 times the scale), the resize hints carry the editor's minimum
// (720 x 547 times the scale) and its aspect, and the frame shows the whole
// editor.
#include "clap_instance.h"
#include "editor_session.h"
#include "module_under_test.h"
#include "x11_display.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

using namespace hzhost;

namespace {

enum class ScaleSource { Host, Environment, Display };

struct ScaleCase {
    ScaleSource source;
    OpenOrder order;
    double scale;
};

std::string caseName(const ScaleCase& c)
{
    std::string name = c.source == ScaleSource::Host          ? "SetScale"
                       : c.source == ScaleSource::Environment ? "DpfScaleFactor"
                                                              : "XftDpi";
    switch (c.order) {
    case OpenOrder::ScaleSizeParent: name += "_ScaleSizeParent"; break;
    case OpenOrder::ScaleResizableSizeParent: name += "_ScaleResizableSizeParent"; break;
    case OpenOrder::SizeScaleParent: name += "_SizeScaleParent"; break;
    }
    return name + "_x" + std::to_string(static_cast<int>(c.scale * 100.0));
}

void PrintTo(const ScaleCase& c, std::ostream* out)
{
    *out << caseName(c);
}

// Sets an environment variable for the lifetime of the object, restoring the
// old value afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Sets the X display's Xft.dpi resource (the desktop's scale, 96 dpi being 1)
// for the lifetime of the object; connections opened meanwhile see it.
class ScopedXftDpi {
public:
    explicit ScopedXftDpi(std::optional<double> dpi) : display_(X11Display::shared().display())
    {
        if (!dpi)
            return;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, 0, 1 << 20, False,
                               XA_STRING, &type, &format, &count, &after, &data) == Success &&
            data != nullptr) {
            old_ = std::string(reinterpret_cast<const char*>(data), count);
            XFree(data);
        }
        set("Xft.dpi:\t" + std::to_string(static_cast<int>(*dpi)) + "\n");
        active_ = true;
    }
    ~ScopedXftDpi()
    {
        if (!active_)
            return;
        if (old_)
            set(*old_);
        else
            XDeleteProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER);
        XSync(display_, False);
    }
    ScopedXftDpi(const ScopedXftDpi&) = delete;
    ScopedXftDpi& operator=(const ScopedXftDpi&) = delete;

private:
    void set(const std::string& resources)
    {
        XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
        XSync(display_, False);
    }

    Display* display_;
    std::optional<std::string> old_;
    bool active_ = false;
};

std::string decimalText(double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

// Distances from the frame's edges to the nearest pixel that is not the
// editor's background (taken at the top left corner, which the editor leaves
// empty).
struct Margins {
    int left, right, top, bottom;
};

Margins drawnMargins(const ScreenImage& image)
{
    const uint32_t background = image.pixel(1, 1);
    int left = image.width, right = -1, top = image.height, bottom = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.pixel(x, y) == background)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return {left, image.width - 1 - right, top, image.height - 1 - bottom};
}

class ClapEditorScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ClapEditorScale, FrameAndEditorAgreeOnTheScaledSize)
{
    const ScaleCase c = GetParam();
    const ScopedEnvironment environment(
        "DPF_SCALE_FACTOR",
        c.source == ScaleSource::Environment ? std::optional<std::string>(decimalText(c.scale)) : std::nullopt);
    const ScopedXftDpi displayDpi(c.source == ScaleSource::Display ? std::optional<double>(96.0 * c.scale)
                                                                   : std::nullopt);
    const auto scaled = [&c](double pixels) { return static_cast<uint32_t>(pixels * c.scale); };
    const uint32_t width = scaled(840.0), height = scaled(638.0);
    const uint32_t minimumWidth = scaled(720.0), minimumHeight = scaled(547.0);

    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    EditorSession editor(plugin, c.source == ScaleSource::Host ? c.scale : 0.0, c.order);
    const clap_plugin_t* p = plugin.plugin();

    // What the host learned: the size before the editor existed (unless the
    // scale came only after it asked), the frame it ended with, and the size
    // it reads now.
    if (c.order != OpenOrder::SizeScaleParent) {
        EXPECT_EQ(editor.firstReportedWidth(), width);
        EXPECT_EQ(editor.firstReportedHeight(), height);
    }
    EXPECT_EQ(editor.width(), width);
    EXPECT_EQ(editor.height(), height);
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(editor.gui()->get_size(p, &w, &h));
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);

    // The editor's window fills the frame exactly.
    const EditorSession::WindowBox box = editor.editorWindow();
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y, 0);
    EXPECT_EQ(box.width, editor.width());
    EXPECT_EQ(box.height, editor.height());

    // The hints carry the editor's minimum and aspect; the frame already
    // fits them, and a tiny size is lifted to the minimum.
    ASSERT_TRUE(editor.gui()->can_resize(p));
    clap_gui_resize_hints_t hints{};
    ASSERT_TRUE(editor.gui()->get_resize_hints(p, &hints));
    EXPECT_TRUE(hints.preserve_aspect_ratio);
    EXPECT_EQ(hints.aspect_ratio_width, minimumWidth);
    EXPECT_EQ(hints.aspect_ratio_height, minimumHeight);
    w = editor.width();
    h = editor.height();
    ASSERT_TRUE(editor.gui()->adjust_size(p, &w, &h));
    EXPECT_EQ(w, editor.width());
    EXPECT_EQ(h, editor.height());
    w = h = 1;
    ASSERT_TRUE(editor.gui()->adjust_size(p, &w, &h));
    EXPECT_EQ(w, minimumWidth);
    EXPECT_EQ(h, minimumHeight);

    // The frame shows the whole editor: its background margin on all four
    // sides, as wide on the right as on the left. A frame that cuts the
    // editor off loses the right and bottom margins; one larger than the
    // editor shows the host's black beside it.
    const ScreenImage image = editor.captureSettled();
    ASSERT_EQ(image.width, static_cast<int>(editor.width()));
    ASSERT_EQ(image.height, static_cast<int>(editor.height()));
    const Margins m = drawnMargins(image);
    EXPECT_GT(m.top, 0);
    EXPECT_GT(m.bottom, 0);
    EXPECT_GT(m.left, 0);
    EXPECT_GT(m.right, 0);
    EXPECT_NEAR(m.right, m.left, 2.0) << "left and right margins differ: the frame does not show the whole editor";
    const std::string png = screenshotFile("editor-frame-" + caseName(c) + ".png");
    editor.screenshot(png);
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

// The editor's very first frame after opening at a scale already fills the
// scaled window, although the editor resized its window to the scaled size
// while it was being created. Later frames could hide a wrong first one (and
// on a busy machine come only a while later), so the session is opened
// without settling and captured after every pump round: the first capture
// that shows anything is the first frame.
class ClapEditorFirstFrame : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ClapEditorFirstFrame, FillsTheScaledWindow)
{
    const ScaleCase c = GetParam();
    const ScopedEnvironment environment(
        "DPF_SCALE_FACTOR",
        c.source == ScaleSource::Environment ? std::optional<std::string>(decimalText(c.scale)) : std::nullopt);

    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    EditorSession editor(plugin, c.source == ScaleSource::Host ? c.scale : 0.0, c.order, -1);

    ScreenImage first;
    ASSERT_TRUE(editor.pumpUntil(
        [&] {
            first = editor.capture();
            return first.distinctColors() > 1;
        },
        120000))
        << "the editor drew nothing";
    ASSERT_EQ(first.width, static_cast<int>(editor.width()));
    ASSERT_EQ(first.height, static_cast<int>(editor.height()));
    const Margins m = drawnMargins(first);
    EXPECT_GT(m.top, 0);
    EXPECT_GT(m.bottom, 0);
    EXPECT_GT(m.left, 0);
    EXPECT_GT(m.right, 0);
    EXPECT_NEAR(m.right, m.left, 2.0) << "the first frame does not cover the whole window";
}

INSTANTIATE_TEST_SUITE_P(Scales, ClapEditorFirstFrame,
                         ::testing::Values(ScaleCase{ScaleSource::Host, OpenOrder::ScaleResizableSizeParent, 1.5},
                                           ScaleCase{ScaleSource::Environment, OpenOrder::ScaleResizableSizeParent,
                                                     1.25}),
                         [](const ::testing::TestParamInfo<ScaleCase>& scaleCase) { return caseName(scaleCase.param); });

std::vector<ScaleCase> scaleCases()
{
    std::vector<ScaleCase> cases;
    for (const double scale : {1.0, 1.25, 1.5, 2.0}) {
        cases.push_back({ScaleSource::Host, OpenOrder::ScaleSizeParent, scale});
        cases.push_back({ScaleSource::Host, OpenOrder::ScaleResizableSizeParent, scale});
        cases.push_back({ScaleSource::Host, OpenOrder::SizeScaleParent, scale});
        cases.push_back({ScaleSource::Environment, OpenOrder::ScaleResizableSizeParent, scale});
        cases.push_back({ScaleSource::Display, OpenOrder::ScaleResizableSizeParent, scale});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Scales, ClapEditorScale, ::testing::ValuesIn(scaleCases()),
                         [](const ::testing::TestParamInfo<ScaleCase>& scaleCase) { return caseName(scaleCase.param); });

} // namespace
