#pragma once

#include <cstdint>

// The editor's layout on the 1080 x 820 canvas, as data. Drawing places every
// element from these tables and the pointer handling hit-tests the same
// tables, so a button is always clicked where it is drawn.
//
// Hit-testing conventions the tables are built for (bounds inclusive):
// - A row of buttons of different widths (top row, transport row) is one
//   band from kContentLeft to kContentRight; a pointer belongs to the first
//   button whose right edge lies beyond it, so the gap between two buttons
//   belongs to the button on its right (see `rowButtonAt`).
// - A grid of equal buttons (variation row, pads) is split by its pitch, so a
//   gap belongs to the button on its left (and the gap between the pad rows to
//   the upper row).
namespace hzui {

struct Rect {
    float x;
    float y;
    float width;
    float height;

    constexpr float right() const { return x + width; }
    constexpr float bottom() const { return y + height; }
    constexpr bool contains(float px, float py) const
    {
        return px >= x && px <= right() && py >= y && py <= bottom();
    }
};

// Every button is this tall; its label sits on its vertical centre.
constexpr float kButtonHeight = 32.0f;
constexpr float kButtonRadius = 8.0f;

// Left and right edge of the content; the bands of the button rows, the
// waveform and the pads span it.
constexpr float kContentLeft = 40.0f;
constexpr float kContentRight = 1040.0f;

// One button of a row: its left edge and width (the row gives y).
struct RowButton {
    float x;
    float width;
};

// Index of the button of `row` under canvas x `px`, for a pointer already
// known to lie in the row's band: the first button whose right edge is beyond
// `px`, else the last one (the band's right end belongs to the last button).
template <int N>
constexpr int rowButtonAt(const RowButton (&row)[N], float px)
{
    for (int i = 0; i < N - 1; ++i)
        if (px < row[i].x + row[i].width)
            return i;
    return N - 1;
}

// ---- Header ---------------------------------------------------------------

struct TextAnchor {
    float x;
    float y;
};

constexpr TextAnchor kTitleAnchor{93.0f, 46.0f};
constexpr TextAnchor kStepsAnchor{95.0f, 72.0f};
constexpr TextAnchor kVersionAnchor{1037.0f, 48.0f};

// The logo is drawn in its own units, moved and shrunk onto the canvas.
constexpr TextAnchor kLogoOrigin{42.0f, 24.0f};
constexpr float kLogoScale = 0.23f;

// ---- Top row: load, tempo estimate, mode, cut count, create / cancel -------

enum TopRowButton : int {
    kLoadButton,
    kAnalyzeButton,
    kModeButton,
    kSlicesButton,
    kCreateButton,
    kTopRowCount
};

constexpr float kTopRowY = 104.0f;
inline constexpr RowButton kTopRow[kTopRowCount] = {
    {40.0f, 180.0f}, {230.0f, 170.0f}, {410.0f, 170.0f}, {590.0f, 170.0f}, {770.0f, 270.0f},
};

// ---- Song name -------------------------------------------------------------

constexpr TextAnchor kFileLineAnchor{40.0f, 151.0f};

// ---- Waveform panel ----------------------------------------------------------

constexpr Rect kWaveformPanel{40.0f, 170.0f, 1000.0f, 105.0f};
constexpr float kWaveformRadius = 8.0f;
// Peak lines are centred on this y and reach this far up and down at peak 1.
constexpr float kWaveformCentreY = 222.0f;
constexpr float kWaveformHalfHeight = 47.0f;
constexpr TextAnchor kWaveformHintAnchor{540.0f, 222.0f};

// ---- Time row: start and end fields, fragment length, reverse ---------------

enum TimeRowButton : int { kStartField, kEndField, kReverseButton, kTimeRowCount };

constexpr float kTimeRowY = 292.0f;
inline constexpr RowButton kTimeRow[kTimeRowCount] = {
    {40.0f, 220.0f}, {270.0f, 220.0f}, {800.0f, 240.0f},
};
constexpr TextAnchor kFragmentTextAnchor{520.0f, 308.0f};

// ---- Status panel -------------------------------------------------------------

constexpr Rect kStatusPanel{40.0f, 329.0f, 1000.0f, 26.0f};
constexpr float kStatusPanelRadius = 4.0f;
constexpr TextAnchor kStatusTextAnchor{52.0f, 342.0f};

// ---- Knobs --------------------------------------------------------------------

struct KnobSpec {
    uint32_t parameter;
    float cx;
    float cy;
    const char* label;
};

constexpr int kKnobCount = 7;

// Table order is the drawing order and the order in which a press or a scroll
// looks for the knob under the pointer.
inline constexpr KnobSpec kKnobSpecs[kKnobCount] = {
    {2, 150.0f, 390.0f, "BPM DEL SAMPLE"},
    {3, 410.0f, 390.0f, "BPM DE TU BEAT"},
    {4, 670.0f, 390.0f, "AFINACION / SEMITONOS"},
    {12, 930.0f, 390.0f, "COLOR"},
    {9, 150.0f, 510.0f, "FUNDIDOS / MS"},
    {10, 410.0f, 510.0f, "DURACION CORTES / %"},
    {13, 930.0f, 510.0f, "SALIDA / DB"},
};

constexpr float kKnobRadius = 33.0f;       // radius of the drawn track
constexpr float kKnobTrackWidth = 5.0f;
constexpr float kKnobHitRadius = 50.0f;    // a press or scroll nearer than this hits
constexpr float kKnobLabelOffset = 49.0f;  // label below the centre
// The track covers three quarters of a circle, clockwise from lower left.
constexpr double kKnobStartAngle = 2.3561945;
constexpr double kKnobEndAngle = 7.0685835;
constexpr double kKnobSweep = 4.712389;

// ---- Middle buttons, between the knobs ------------------------------------------

constexpr Rect kOtherVariantButton{560.0f, 472.0f, 220.0f, kButtonHeight};
constexpr Rect kDragOutButton{560.0f, 514.0f, 220.0f, kButtonHeight};
constexpr TextAnchor kDragOutCaptionAnchor{670.0f, 558.0f};

// ---- Variation row: a grid of four buttons ------------------------------------------

constexpr int kVariationCount = 4;
constexpr float kVariationRowY = 580.0f;
constexpr float kVariationLeft = 40.0f;
constexpr float kVariationPitch = 253.0f;
constexpr float kVariationWidth = 241.0f;
inline constexpr const char* kVariationLabels[kVariationCount] = {
    "ADAPTADO", "1 / CERCANA", "2 / ALTERNATIVA", "3 / EXPLORAR",
};

constexpr float variationButtonX(int k)
{
    return kVariationLeft + static_cast<float>(k) * kVariationPitch;
}

// ---- Transport row ---------------------------------------------------------------

enum TransportButton : int {
    kPlayButton,
    kRewindButton,
    kLoopButton,
    kGateButton,
    kExportWavButton,
    kExportCutsButton,
    kMuteButton,
    kTransportCount
};

constexpr float kTransportRowY = 625.0f;
inline constexpr RowButton kTransportRow[kTransportCount] = {
    {40.0f, 125.0f}, {175.0f, 90.0f}, {275.0f, 130.0f}, {415.0f, 130.0f},
    {555.0f, 195.0f}, {760.0f, 185.0f}, {955.0f, 85.0f},
};

// ---- Pads: two rows of eight --------------------------------------------------------

constexpr int kPadCount = 16;
constexpr int kPadColumns = 8;
constexpr float kPadLeft = 40.0f;
constexpr float kPadTop = 680.0f;
constexpr float kPadPitchX = 126.0f;
constexpr float kPadPitchY = 43.0f;
constexpr float kPadWidth = 116.0f;
// The pad band ends at the bottom of the lower row.
constexpr float kPadBandBottom = kPadTop + kPadPitchY + kButtonHeight;
// MIDI note of the first pad; pad i plays on note kFirstPadNote + i.
constexpr unsigned kFirstPadNote = 36;

constexpr float padX(int pad)
{
    return kPadLeft + static_cast<float>(pad % kPadColumns) * kPadPitchX;
}

constexpr float padY(int pad)
{
    return kPadTop + static_cast<float>(pad / kPadColumns) * kPadPitchY;
}

// ---- Footer ---------------------------------------------------------------------

constexpr float kSeparatorY = 772.0f;
constexpr TextAnchor kFooterAnchor{40.0f, 795.0f};

} // namespace hzui
