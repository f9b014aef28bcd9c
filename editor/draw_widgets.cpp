// The recurring pieces of the window: buttons, knobs and the logo.
#include "halvorn_ui.h"

#include "label_text.h"
#include "palette_color.h"

START_NAMESPACE_DISTRHO

namespace {

// Vertices of the logo outlines, given in logo units that drawLogo maps onto the canvas with its
// translate and scale.
struct LogoPoint {
    float x;
    float y;
};

// The two shapes of the logo, in logo units.
constexpr LogoPoint kLogoShape1[] = {
    {45, 0}, {58, 18}, {65, 76}, {124, 70}, {111, 85}, {65, 91}, {76, 152},
    {18, 169}, {35, 151}, {60, 143}, {53, 94}, {0, 101}, {14, 87}, {51, 81},
};
// Some x values are negative, so this shape reaches left of the logo origin; it is filled after
// the first shape and so covers it wherever the two overlap.
constexpr LogoPoint kLogoShape2[] = {
    {0, 127}, {43, 114}, {31, 131}, {10, 139}, {9, 173}, {38, 166}, {24, 183},
    {8, 188}, {7, 217}, {-5, 204}, {-4, 191}, {-15, 194}, {-5, 178}, {-3, 140},
};

} // namespace

// The background is a rounded rectangle of the fixed button height; `highlighted` switches both
// the fill colour and the label colour, and the label is centred in the box.
void HalvornUI::drawButton(float x, float y, float width, const char* label, bool highlighted)
{
    beginPath();
    roundedRect(x, y, width, hzui::kButtonHeight, hzui::kButtonRadius);
    fillColor(hzui::toColor(highlighted ? hzui::kHighlightedButtonRgb : hzui::kButtonRgb));
    fill();

    fontSize(10.0f);
    fillColor(highlighted ? accentColor : textColor);
    textAlign(ALIGN_CENTER | ALIGN_MIDDLE);
    text(x + width * 0.5f, y + hzui::kButtonHeight * 0.5f, label, nullptr);
}

void HalvornUI::drawKnob(const hzui::KnobSpec& knob)
{
    const uint32_t p = knob.parameter;
    const float v = parameterValues[p];
    const hzui::ParamSpec& row = hzui::kParamSpecs[p];
    // Position of the value within its parameter's range, e.g. a range of 0 to 200 with v = 50
    // gives 0.25, so the value arc covers a quarter of the sweep.
    const float frac = (v - row.minimum) / (row.maximum - row.minimum);

    beginPath();
    arc(knob.cx, knob.cy, hzui::kKnobRadius, static_cast<float>(hzui::kKnobStartAngle),
        static_cast<float>(hzui::kKnobEndAngle), CW);
    strokeColor(hzui::toColor(hzui::kTrackRgb));
    strokeWidth(hzui::kKnobTrackWidth);
    stroke();

    // At or below the minimum no value arc is drawn and only the grey track shows.
    if (frac > 0.0f)
    {
        // The arc follows the value past the track's end if the mirror holds
        // a value above the range; the stroke width carries over.
        const double end = hzui::kKnobStartAngle + static_cast<double>(frac) * hzui::kKnobSweep;
        beginPath();
        arc(knob.cx, knob.cy, hzui::kKnobRadius, static_cast<float>(hzui::kKnobStartAngle),
            static_cast<float>(end), CW);
        strokeColor(accentColor);
        stroke();
    }

    const std::string value = hzui::knobValueText(p, v);
    fontSize(16.0f);
    fillColor(textColor);
    textAlign(ALIGN_CENTER | ALIGN_MIDDLE);
    text(knob.cx, knob.cy, value.c_str(), nullptr);

    fontSize(10.0f);
    fillColor(mutedColor);
    textAlign(ALIGN_CENTER | ALIGN_MIDDLE);
    text(knob.cx, knob.cy + hzui::kKnobLabelOffset, knob.label, nullptr);
}

void HalvornUI::drawLogo()
{
    // save and restore keep the logo's translate and scale from affecting anything drawn after it.
    save();
    translate(hzui::kLogoOrigin.x, hzui::kLogoOrigin.y);
    scale(hzui::kLogoScale, hzui::kLogoScale);

    // Draws a closed polygon through `count` points; it reads points[0] unconditionally, so count
    // must be at least one.
    const auto fillShape = [this](const LogoPoint* points, size_t count, const Color& colour) {
        beginPath();
        moveTo(points[0].x, points[0].y);
        for (size_t i = 1; i < count; ++i)
            lineTo(points[i].x, points[i].y);
        closePath();
        fillColor(colour);
        fill();
    };
    fillShape(kLogoShape1, sizeof(kLogoShape1) / sizeof(kLogoShape1[0]), textColor);
    fillShape(kLogoShape2, sizeof(kLogoShape2) / sizeof(kLogoShape2[0]), accentColor);

    restore();
}

END_NAMESPACE_DISTRHO
