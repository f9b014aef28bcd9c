#include "halvorn_ui.h"

#include "window_size.h"

START_NAMESPACE_DISTRHO

namespace {

std::array<float, hzui::kParameterCount> defaultParameterValues()
{
    std::array<float, hzui::kParameterCount> values{};
    for (uint32_t i = 0; i < hzui::kParameterCount; ++i)
        values[i] = hzui::kParamSpecs[i].defaultValue;
    return values;
}

std::array<hzui::KnobSpec, hzui::kKnobCount> knobTable()
{
    std::array<hzui::KnobSpec, hzui::kKnobCount> table{};
    for (int i = 0; i < hzui::kKnobCount; ++i)
        table[static_cast<size_t>(i)] = hzui::kKnobSpecs[i];
    return table;
}

} // namespace

HalvornUI::HalvornUI()
    : UI(hzui::kInitialWindowWidth, hzui::kInitialWindowHeight, false),
      parameterValues(defaultParameterValues()),
      textColor(238, 240, 245),
      mutedColor(150, 165, 181),
      accentColor(255, 185, 107),
      knobs(knobTable())
{
    // Registers DPF's DejaVu Sans, which the drawing selects by name.
    loadSharedResources();

    // Both the opening size and the minimum follow the display scale, so that on a
    // scaled display the window never opens below its own minimum.
    const double scale = getScaleFactor();
    const hzui::WindowSize minimum = hzui::minimumWindowSize(scale);
    setGeometryConstraints(minimum.width, minimum.height, true, false, false);
    const hzui::WindowSize initial = hzui::initialWindowSize(scale);
    if (initial.width != getWidth() || initial.height != getHeight())
        setSize(initial.width, initial.height);
}

HalvornUI::~HalvornUI() = default;

UI* createUI()
{
    return new HalvornUI();
}

END_NAMESPACE_DISTRHO
