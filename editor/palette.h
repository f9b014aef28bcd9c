#pragma once

// Fixed colours of the editor's surfaces, as 8-bit components (alpha 1).
namespace hzui {

struct Rgb {
    int red;
    int green;
    int blue;
};

constexpr Rgb kBackgroundRgb{12, 19, 29};
constexpr Rgb kWaveformPanelRgb{22, 32, 45};
constexpr Rgb kSelectionRgb{80, 57, 35};
constexpr Rgb kStatusPanelRgb{28, 44, 57};
constexpr Rgb kStatusPanelErrorRgb{85, 38, 34};
constexpr Rgb kButtonRgb{35, 45, 58};
constexpr Rgb kHighlightedButtonRgb{91, 60, 33};
constexpr Rgb kTrackRgb{47, 58, 72}; // knob track and separator line

} // namespace hzui
