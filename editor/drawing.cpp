// The whole window, drawn in one pass on the logical canvas; later shapes
// cover earlier ones.
#include "halvorn_ui.h"

#include "label_text.h"
#include "palette_color.h"
#include "param_reading.h"

// Draws the whole editor: every shape and text is placed in canvas units, so each pass repaints
// the full canvas in order from the state held at that moment.
START_NAMESPACE_DISTRHO

using namespace hzui;

namespace {

constexpr const char* kFontName = "__dpf_dejavusans_ttf__";

// Each alignment centres the text vertically on the anchor's y; the horizontal part decides
// whether the anchor's x is the text's left edge, centre or right edge.
constexpr int kAlignLeft = NanoVG::ALIGN_LEFT | NanoVG::ALIGN_MIDDLE;
constexpr int kAlignCentre = NanoVG::ALIGN_CENTER | NanoVG::ALIGN_MIDDLE;
constexpr int kAlignRight = NanoVG::ALIGN_RIGHT | NanoVG::ALIGN_MIDDLE;

} // namespace

// Reads parameter values from the cached parameterValues and reads the editor's own flags and
// strings, and changes none of them.
void HalvornUI::onNanoDisplay()
{
    // parameterValues is indexed with no check, so every index passed must be a valid parameter
    // index.
    const auto value = [this](uint32_t index) { return parameterValues[index]; };
    // Font size, fill colour and alignment persist in the NanoVG state, so each label sets all
    // three rather than inherit whatever the previous draw left.
    const auto label = [this](const TextAnchor& at, float size, const Color& colour, int align,
                              const char* content) {
        fontSize(size);
        fillColor(colour);
        textAlign(align);
        text(at.x, at.y, content, nullptr);
    };

    // The save/restore pair keeps the canvas scale from piling up on the context across repaints.
    save();
    // x and y are scaled separately, so the logical canvas stretches to fill the window on both
    // axes.
    const CanvasPoint pixelsPerUnit = drawingScale(getWidth(), getHeight());
    scale(pixelsPerUnit.x, pixelsPerUnit.y);
    fontFace(kFontName);

    beginPath();
    // A zero radius gives a plain rectangle; it is filled first because every later shape covers
    // it.
    roundedRect(0.0f, 0.0f, kCanvasWidth, kCanvasHeight, 0.0f);
    fillColor(toColor(kBackgroundRgb));
    fill();

    drawLogo();

    // Header.
    label(kTitleAnchor, 27.0f, textColor, kAlignLeft, DISTRHO_PLUGIN_NAME);
    label(kStepsAnchor, 10.0f, mutedColor, kAlignLeft,
          "1 / ELIGE UN FRAGMENTO     2 / PRUEBA IDEAS     3 / LLEVALO A TU BEAT");
    label(kVersionAnchor, 10.0f, mutedColor, kAlignRight, "0.1.6 BETA");

    // Top row.
    const unsigned cuts = cutCount(value(kParamSlices));
    // Both flags come from the same status parameter, compared after truncation.
    const bool busy = truncatesTo(value(kParamStatus), kStatusBusy);
    const bool failed = truncatesTo(value(kParamStatus), kStatusError);
    // The string is kept in a named local so its c_str() stays valid while drawButton uses it.
    const std::string cutsText = cutsLabel(cuts);
    const RowButton* top = kTopRow;
    drawButton(top[kLoadButton].x, kTopRowY, top[kLoadButton].width, "CARGAR WAV / MP3", false);
    drawButton(top[kAnalyzeButton].x, kTopRowY, top[kAnalyzeButton].width,
               analyzing ? "ANALIZANDO..." : "ESTIMAR BPM", analyzing);
    drawButton(top[kModeButton].x, kTopRowY, top[kModeButton].width,
               kModeNames[clampedIndex(value(kParamMode), 0, 2)], true);
    drawButton(top[kSlicesButton].x, kTopRowY, top[kSlicesButton].width, cutsText.c_str(), false);
    drawButton(top[kCreateButton].x, kTopRowY, top[kCreateButton].width,
               busy ? "CANCELAR" : "CREAR 3 PROPUESTAS", true);

    // Song name.
    if (sourcePath.empty())
    {
        label(kFileLineAnchor, 11.0f, mutedColor, kAlignLeft,
              "Carga WAV o MP3 de hasta 10 minutos / 256 MB; selecciona hasta 32 segundos.");
    }
    else
    {
        const std::string name = displayedFileName(sourcePath);
        label(kFileLineAnchor, 11.0f, mutedColor, kAlignLeft, name.c_str());
    }

    // Waveform panel with the selection.
    beginPath();
    roundedRect(kWaveformPanel.x, kWaveformPanel.y, kWaveformPanel.width, kWaveformPanel.height,
                kWaveformRadius);
    fillColor(toColor(kWaveformPanelRgb));
    fill();

    // Without peaks there is also no selection and no markers, only the hint text.
    if (peaks.empty())
    {
        label(kWaveformHintAnchor, 12.0f, mutedColor, kAlignCentre,
              "ARRASTRA SOBRE LA ONDA PARA SELECCIONAR TU FRAGMENTO");
    }
    else
    {
        const float panelLeft = kWaveformPanel.x;
        const float panelWidth = kWaveformPanel.width;
        // The duration is floored at 0.001 so the divisions below never divide by zero.
        const float duration = value(kParamDuration) > 0.001f ? value(kParamDuration) : 0.001f;
        // Converts seconds to canvas x: with a panel 600 wide, a duration of 60 and a start of 15,
        // xs is panelLeft + 150.
        const float xs = value(kParamStart) * panelWidth / duration + panelLeft;
        const float xe = value(kParamEnd) * panelWidth / duration + panelLeft;

        beginPath();
        // The width is floored at 1, so an empty or reversed selection still shows a one-unit
        // strip starting at xs.
        roundedRect(xs, kWaveformPanel.y, xe - xs > 1.0f ? xe - xs : 1.0f, kWaveformPanel.height,
                    0.0f);
        // The selection is filled before the peaks so the peaks are drawn over it.
        fillColor(toColor(kSelectionRgb));
        fill();

        const float count = static_cast<float>(peaks.size());
        for (size_t i = 0; i < peaks.size(); ++i)
        {
            // Each peak sits at the centre of its equal slot: with 4 peaks across 600 units, the
            // bars fall at 75, 225, 375 and 525 from the panel's left.
            const float x = (static_cast<float>(i) + 0.5f) * panelWidth / count + panelLeft;
            // Each bar is symmetric about the centre line; a peak of 0.5 reaches half of
            // kWaveformHalfHeight above it and half below it.
            const float h = peaks[i] * kWaveformHalfHeight;
            beginPath();
            moveTo(x, kWaveformCentreY - h);
            lineTo(x, kWaveformCentreY + h);
            strokeColor(accentColor);
            strokeWidth(1.5f);
            stroke();
        }

        // The start and end markers are drawn after the peaks so they stay visible on top of them.
        for (const float x : {xs, xe})
        {
            beginPath();
            moveTo(x, kWaveformPanel.y);
            lineTo(x, kWaveformPanel.bottom());
            strokeColor(textColor);
            strokeWidth(2.0f);
            stroke();
        }
    }

    // Time row.
    const std::string startText = secondsLabel("INICIO", value(kParamStart));
    const std::string endText = secondsLabel("FIN", value(kParamEnd));
    const std::string fragmentText = fragmentLabel(value(kParamStart), value(kParamEnd));
    const bool reversed = isOn(value(kParamReverse));
    drawButton(kTimeRow[kStartField].x, kTimeRowY, kTimeRow[kStartField].width, startText.c_str(),
               false);
    drawButton(kTimeRow[kEndField].x, kTimeRowY, kTimeRow[kEndField].width, endText.c_str(), false);
    label(kFragmentTextAnchor, 11.0f, mutedColor, kAlignLeft, fragmentText.c_str());
    drawButton(kTimeRow[kReverseButton].x, kTimeRowY, kTimeRow[kReverseButton].width,
               reversed ? "REVERSA: SI" : "REVERSA: NO", reversed);

    // Status panel.
    beginPath();
    roundedRect(kStatusPanel.x, kStatusPanel.y, kStatusPanel.width, kStatusPanel.height,
                kStatusPanelRadius);
    // A failed status changes both the panel fill and the text colour.
    fillColor(toColor(failed ? kStatusPanelErrorRgb : kStatusPanelRgb));
    fill();
    // The same statusText also replaces the footer text, so a status message shows in two places.
    label(kStatusTextAnchor, 11.0f, failed ? accentColor : textColor, kAlignLeft,
          statusText.empty()
              ? "ESTIMAR BPM analiza tu seleccion y aplica el resultado a BPM DEL SAMPLE."
              : statusText.c_str());

    for (const KnobSpec& knob : knobs)
        drawKnob(knob);

    // Middle buttons.
    drawButton(kOtherVariantButton.x, kOtherVariantButton.y, kOtherVariantButton.width,
               "OTRA VARIANTE", false);
    // An export in progress takes precedence; after that, an empty exportedPath asks for an
    // export, and a set one offers the drag.
    const char* dragOutLabel = preparingExport ? "PREPARANDO WAV..."
                               : exportedPath.empty() ? "EXPORTAR PARA ARRASTRAR"
                                                      : "ARRASTRAR WAV A PLAYLIST";
    drawButton(kDragOutButton.x, kDragOutButton.y, kDragOutButton.width, dragOutLabel,
               !exportedPath.empty());
    label(kDragOutCaptionAnchor, 10.0f, mutedColor, kAlignCentre, "Archivo guardado / no temporal");

    // Variation row.
    for (int k = 0; k < kVariationCount; ++k)
        drawButton(variationButtonX(k), kVariationRowY, kVariationWidth, kVariationLabels[k],
                   truncatesTo(value(kParamVariation), k));

    // Transport row.
    const bool playing = isOn(value(kParamPlay));
    const RowButton* tr = kTransportRow;
    drawButton(tr[kPlayButton].x, kTransportRowY, tr[kPlayButton].width,
               playing ? "PAUSAR" : "ESCUCHAR", playing);
    drawButton(tr[kRewindButton].x, kTransportRowY, tr[kRewindButton].width, "INICIO", false);
    drawButton(tr[kLoopButton].x, kTransportRowY, tr[kLoopButton].width,
               isOn(value(kParamLoop)) ? "REPETIR: SI" : "REPETIR: NO", false);
    drawButton(tr[kGateButton].x, kTransportRowY, tr[kGateButton].width,
               isOn(value(kParamGate)) ? "MIDI: GATE" : "MIDI: GOLPE", false);
    drawButton(tr[kExportWavButton].x, kTransportRowY, tr[kExportWavButton].width, "EXPORTAR WAV",
               true);
    drawButton(tr[kExportCutsButton].x, kTransportRowY, tr[kExportCutsButton].width,
               "EXPORTAR CORTES", false);
    drawButton(tr[kMuteButton].x, kTransportRowY, tr[kMuteButton].width,
               isOn(value(kParamBypass)) ? "MUTE" : "SONIDO", false);

    // Pads.
    for (int pad = 0; pad < kPadCount; ++pad)
    {
        const std::string padText = padLabel(pad, cuts);
        // Pads below the cut count are active: with 8 cuts, pads 0 to 7 qualify and every later
        // pad does not.
        const bool active = static_cast<unsigned>(pad) < cuts;
        // Active pads lose their highlight while dirty is set, so they show unlit after edits.
        drawButton(padX(pad), padY(pad), kPadWidth, padText.c_str(), active && !dirty);
    }

    // Separator and footer.
    beginPath();
    moveTo(kContentLeft, kSeparatorY);
    lineTo(kContentRight, kSeparatorY);
    strokeColor(toColor(kTrackRgb));
    strokeWidth(1.0f);
    stroke();
    // The guidance text shows only while statusText is empty.
    label(kFooterAnchor, 10.0f, mutedColor, kAlignLeft,
          statusText.empty() ? "Selecciona un fragmento, indica BPM y pulsa CREAR. Despues de "
                               "mover controles, genera de nuevo."
                             : statusText.c_str());

    // Restores the scale and the other drawing state saved at the start.
    restore();
}

END_NAMESPACE_DISTRHO
