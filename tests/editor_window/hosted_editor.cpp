// SPDX-License-Identifier: GPL-3.0-or-later
#include "hosted_editor.h"

#include "desktop_portal.h"
#include "editor_session.h"
#include "module_under_test.h"
#include "test_host.h"
#include "vst3_component.h"
#include "vst3_controller.h"
#include "vst3_editor_session.h"
#include "vst3_host_application.h"
#include "vst3_module.h"
#include "vst3_param_changes.h"
#include "vst3_processor.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace hzwin {

namespace {

// px and py scale canvas points by window size over this canvas size. At a width of 840, canvas x
// 540 gives lround(540 * 840 / 1080) = 420.
constexpr float kCanvasWidth = 1080.0f;
constexpr float kCanvasHeight = 820.0f;
// Both formats are activated with this rate and block size, and each step() processes one block of
// kBlock frames.
constexpr double kSampleRate = 48000.0;
constexpr uint32_t kBlock = 256;

class ClapEditor final : public HostedEditor {
public:
    ClapEditor() { plugin_.activate(kSampleRate, kBlock); }
    // The editor session is reset before the plug-in members are destroyed.
    ~ClapEditor() override { closeEditor(); }

    void setState(const std::string& key, const std::string& value) override { hzhost::setState(plugin_, key, value); }
    void setParam(hzhost::HzParam id, double plain) override { hzhost::setParams(plugin_, {{id, plain}}); }
    hzhost::DpfStateBlob saved() override { return hzhost::savedState(plugin_); }

    void openEditor() override
    {
        // Any session already open is ended before a new one is attached to the same plug-in.
        closeEditor();
        editor_.emplace(plugin_);
    }
    void closeEditor() override { editor_.reset(); }

    // These accessors dereference editor_, so they need openEditor() to have run first.
    unsigned long parentWindow() const override { return editor_->parentWindow(); }
    uint32_t width() const override { return editor_->width(); }
    uint32_t height() const override { return editor_->height(); }
    hzhost::ScreenImage capture() override { return editor_->capture(); }
    void clickWindow(int x, int y) override { editor_->click(x, y); }
    void focusEditor() override {}

protected:
    void step() override
    {
        plugin_.process(kBlock);
        // Audio runs every step; the editor is pumped only while it is open.
        if (editor_)
            editor_->pump(4);
    }

private:
    // Declared before plugin_, which is constructed with it, so that it is built first and
    // destroyed last.
    hzhost::TestHost host_;
    hzhost::ClapInstance plugin_{hzhost::clapModuleUnderTest(), host_};
    std::optional<hzhost::EditorSession> editor_;
};

hzhost::Vst3Module& vst3ModuleUnderTest()
{
    // Function-local static, so the bundle is loaded once for the whole test program and shared by
    // every Vst3Editor.
    static hzhost::Vst3Module module(HZ_VST3_BUNDLE_PATH);
    return module;
}

// The parameter ids as the edit controller lists them, by their titles.
constexpr std::pair<hzhost::HzParam, const char*> kVst3Titles[] = {
    {hzhost::kHzStart, "Inicio"}, {hzhost::kHzEnd, "Fin"}, {hzhost::kHzPitch, "Afinacion"},
    {hzhost::kHzSeed, "Otra variante"}, {hzhost::kHzPlay, "Escuchar"},
};

class Vst3Editor final : public HostedEditor {
public:
    Vst3Editor() { processor_.activate(kSampleRate, kBlock); }
    ~Vst3Editor() override { closeEditor(); }

    void setState(const std::string& key, const std::string& value) override
    {
        hzhost::DpfStateBlob blob;
        blob.state(key, value);
        // A state holding only `key` is serialized and loaded; a refusal becomes an exception
        // carrying the key.
        if (!component_.loadState(blob.serialize()))
            throw std::runtime_error("the component refused the state " + key);
    }

    // As a VST3 host does: the value goes to the processor in the next block
    // and to the edit controller, which shows it.
    void setParam(hzhost::HzParam id, double plain) override
    {
        for (const auto& [param, title] : kVst3Titles) {
            if (param != id)
                continue;
            // The processor resolves the title to its VST3 parameter id, then turns the plain
            // value into a normalized one for that id.
            const uint32_t vstId = processor_.paramId(title);
            const double normalized = processor_.toNormalized(vstId, plain);
            hzhost::Vst3ParamChanges in, out;
            // The change sits at sample offset 0 of a single block, so the processor takes it in
            // that block; only afterwards is the value set through setNormalizedValue.
            in.add(vstId, 0, normalized);
            processor_.process(static_cast<int32_t>(kBlock), in, out);
            processor_.setNormalizedValue(vstId, normalized);
            return;
        }
        // Any id that has no entry in kVst3Titles ends up here.
        throw std::runtime_error("no VST3 title known for parameter " + std::to_string(id));
    }

    hzhost::DpfStateBlob saved() override { return hzhost::DpfStateBlob::parse(component_.saveState()); }

    void openEditor() override
    {
        closeEditor();
        editor_.emplace(controller_);
    }
    void closeEditor() override { editor_.reset(); }

    unsigned long parentWindow() const override { return editor_->parentWindow(); }
    uint32_t width() const override { return editor_->width(); }
    uint32_t height() const override { return editor_->height(); }
    hzhost::ScreenImage capture() override { return editor_->capture(); }
    void clickWindow(int x, int y) override { editor_->click(x, y); }
    void focusEditor() override { editor_->focus(true); }

protected:
    void step() override
    {
        hzhost::Vst3ParamChanges in, out;
        // Each block carries no parameter changes.
        processor_.process(static_cast<int32_t>(kBlock), in, out);
        if (editor_)
            editor_->pump(4);
    }

private:
    // Member order matters: component_ uses application_'s context, and both controller_ and
    // processor_ are built from component_.
    hzhost::Vst3HostApplication application_;
    hzhost::Vst3Component component_{vst3ModuleUnderTest(), application_.context()};
    hzhost::Vst3Controller controller_{component_, application_.context()};
    hzhost::Vst3Processor processor_{component_};
    std::optional<hzhost::Vst3EditorSession> editor_;
};

} // namespace

// Every value other than Clap is named "Vst3".
std::string moduleName(Module module) { return module == Module::Clap ? "Clap" : "Vst3"; }

std::ostream& operator<<(std::ostream& out, Module module) { return out << moduleName(module); }

std::unique_ptr<HostedEditor> HostedEditor::create(Module module)
{
    if (module == Module::Clap)
        return std::make_unique<ClapEditor>();
    return std::make_unique<Vst3Editor>();
}

hzhost::HzInfo HostedEditor::info()
{
    // Each call saves the state afresh, so it reflects the plug-in as it is now.
    const hzhost::DpfStateBlob blob = saved();
    const std::string* line = blob.findState("info");
    if (line == nullptr)
        throw std::runtime_error("the saved state has no info");
    // A saved state without an "info" entry throws rather than returning a default.
    return hzhost::parseInfoLine(*line);
}

std::string HostedEditor::state(const std::string& key)
{
    const hzhost::DpfStateBlob blob = saved();
    const std::string* value = blob.findState(key);
    return value != nullptr ? *value : std::string();
}

double HostedEditor::param(const char* symbol)
{
    const hzhost::DpfStateBlob blob = saved();
    const std::string* value = blob.findParameter(symbol);
    // NaN keeps an absent parameter distinct from a saved value of 0.
    return value != nullptr ? hzhost::number(*value) : std::numeric_limits<double>::quiet_NaN();
}

int HostedEditor::px(float canvasX) const
{
    return static_cast<int>(std::lround(canvasX * static_cast<float>(width()) / kCanvasWidth));
}

int HostedEditor::py(float canvasY) const
{
    return static_cast<int>(std::lround(canvasY * static_cast<float>(height()) / kCanvasHeight));
}

std::vector<uint32_t> HostedEditor::pixelsIn(const hzhost::ScreenImage& image, float left, float top, float right,
                                             float bottom) const
{
    std::vector<uint32_t> pixels;
    // Bounds are half-open, so the right column and bottom row are left out. Rows are the outer
    // loop, giving row-major order.
    for (int y = py(top); y < py(bottom); ++y)
        for (int x = px(left); x < px(right); ++x)
            pixels.push_back(image.pixel(x, y));
    return pixels;
}

void HostedEditor::click(Point point)
{
    clickWindow(px(point.x), py(point.y));
    // After the click, the plug-in and editor keep running for 60 ms so the editor can act on it.
    run(60);
}

void HostedEditor::run(int ms)
{
    // The predicate never holds, so this always runs until the deadline.
    runUntil([] { return false; }, ms);
}

bool HostedEditor::runUntil(const std::function<bool()>& done, int timeoutMs)
{
    // step() runs at least once, even with a timeout of 0. done() is checked before the deadline,
    // so a condition met in the last step still counts as success.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        step();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

unsigned long HostedEditor::waitForDialog(const char* title, int timeoutMs)
{
    unsigned long window = 0;
    // window takes each result of waitForWindow, so it is nonzero only when the final attempt
    // found the dialog; on timeout it stays 0.
    runUntil([&] { return (window = waitForWindow(title, 200)) != 0; }, timeoutMs);
    return window;
}

bool HostedEditor::waitForDialogToClose(const char* title)
{
    // The wait is fixed at 10 s. The 300 ms run that follows happens whether or not the dialog
    // closed.
    const bool closed = runUntil([&] { return !windowExists(title); }, 10000);
    run(300);
    return closed;
}

} // namespace hzwin
