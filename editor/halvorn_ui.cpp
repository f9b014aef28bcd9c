#include "halvorn_ui.h"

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

// Smallest window, before the display's scale factor.
constexpr double kMinimumWidth = 720.0;
constexpr double kMinimumHeight = 547.0;

} // namespace

HalvornUI::HalvornUI()
    : UI(840, 638, false),
      parameterValues(defaultParameterValues()),
      textColor(238, 240, 245),
      mutedColor(150, 165, 181),
      accentColor(255, 185, 107),
      knobs(knobTable())
{
    // Registers DPF's DejaVu Sans, which the drawing selects by name.
    loadSharedResources();

    const double scale = getScaleFactor();
    setGeometryConstraints(static_cast<uint>(kMinimumWidth * scale),
                           static_cast<uint>(kMinimumHeight * scale),
                           true, false, false);
}

HalvornUI::~HalvornUI() = default;

UI* createUI()
{
    return new HalvornUI();
}

END_NAMESPACE_DISTRHO
