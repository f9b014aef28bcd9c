// Pointer input: presses, releases, motion and the wheel, mapped onto the
// canvas and turned into parameter edits, commands, dialogs and drags.
#include "halvorn_ui.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "edit_rules.h"
#include "hit_test.h"
#include "param_reading.h"

START_NAMESPACE_DISTRHO

namespace {

constexpr const char* kListenRefusedText =
    "Pulsa CREAR para escuchar: hay cambios pendientes o falta cargar audio.";
constexpr const char* kOtherVariantText = "Creando una alternativa nueva...";
constexpr const char* kPreparingExportText =
    "Preparando el sample; despues elige donde guardar el WAV.";
// Why a drag-out did not start: the last one still follows the pointer (it
// has not yet seen its button go up), or no thread could run it.
constexpr const char* kDragStillRunningText =
    "El arrastre anterior aun no ha terminado; vuelve a intentarlo.";
constexpr const char* kDragNotStartedText = "No se pudo iniciar el arrastre del archivo.";

// Canvas units the pointer must travel from the press on the drag-out button
// before the file drag starts, so that a plain click does not drag.
constexpr float kDragOutThreshold = 6.0f;

} // namespace

void HalvornUI::changeParameter(uint32_t index, float value)
{
    DISTRHO_SAFE_ASSERT_RETURN(index <= hzui::kParamBypass,);

    editParameter(index, true);
    applyEdit(index, hzui::limitEdit(index, value));
    editParameter(index, false);
}

void HalvornUI::applyEdit(uint32_t index, float v)
{
    if (hzui::editClearsExport(index, parameterValues[index], v))
        exportedPath.clear();
    parameterValues[index] = v;
    // Sent also when unchanged: the host sees the user's gesture either way.
    setParameterValue(index, v);
    if (hzui::editMarksDirty(index))
        dirty = true;
    repaint();
}

namespace {

hzui::CanvasPoint toCanvas(const DGL::Point<double>& pos, const DGL::Window& window)
{
    return hzui::pointerToCanvas(pos.getX(), pos.getY(), window.getWidth(), window.getHeight());
}

} // namespace

bool HalvornUI::onMouse(const MouseEvent& ev)
{
    if (!ev.press) {
        // Any button's release ends the one drag under way.
        if (dragArmed) {
            dragArmed = false;
            return true;
        }
        if (draggedParameter >= 0) {
            editParameter(static_cast<uint32_t>(draggedParameter), false);
            draggedParameter = -1;
            return true;
        }
        if (selecting) {
            selecting = false;
            editParameter(hzui::kParamStart, false);
            editParameter(hzui::kParamEnd, false);
            return true;
        }
        return false;
    }

    if (ev.button != 1)
        return false;

    const hzui::CanvasPoint p = toCanvas(ev.pos, getWindow());
    const float duration = parameterValues[hzui::kParamDuration];
    const hzui::Hit hit = hzui::hitTestPress(p.x, p.y, duration > 0.0f);

    const auto toggle = [this](uint32_t index) { changeParameter(index, 1.0f - parameterValues[index]); };
    const auto beginParameterDrag = [this, &p](uint32_t index) {
        draggedParameter = static_cast<int32_t>(index);
        dragStartY = p.y;
        dragStartValue = parameterValues[index];
        editParameter(index, true);
    };

    switch (hit.target) {
    case hzui::HitTarget::None:
        return false;
    case hzui::HitTarget::LoadSong:
        openFileDialog(1);
        break;
    case hzui::HitTarget::Analyze:
        sendCommand("analyze");
        break;
    case hzui::HitTarget::Mode:
        changeParameter(hzui::kParamMode, static_cast<float>(hzui::cycledValue(parameterValues[hzui::kParamMode], 3)));
        break;
    case hzui::HitTarget::Slices:
        changeParameter(hzui::kParamSlices, static_cast<float>(hzui::cycledValue(parameterValues[hzui::kParamSlices], 3)));
        break;
    case hzui::HitTarget::Create:
        // The same button cancels while a job runs.
        if (hzui::truncatesTo(parameterValues[hzui::kParamStatus], hzui::kStatusBusy)) {
            setState("action", "cancel");
        } else {
            // No text of its own: the line must not go on showing the last
            // result while the new proposals are made.
            statusText.clear();
            sendCommand("generate");
        }
        break;
    case hzui::HitTarget::Waveform:
        // The press only anchors the selection; motion writes start and end.
        selecting = true;
        selectionAnchor = (p.x - hzui::kWaveformPanel.x) * duration / hzui::kWaveformPanel.width;
        editParameter(hzui::kParamStart, true);
        editParameter(hzui::kParamEnd, true);
        break;
    case hzui::HitTarget::Reverse:
        toggle(hzui::kParamReverse);
        break;
    case hzui::HitTarget::StartField:
        beginParameterDrag(hzui::kParamStart);
        break;
    case hzui::HitTarget::EndField:
        beginParameterDrag(hzui::kParamEnd);
        break;
    case hzui::HitTarget::Knob:
        beginParameterDrag(knobs[static_cast<size_t>(hit.index)].parameter);
        break;
    case hzui::HitTarget::OtherVariant:
        changeParameter(hzui::kParamSeed, static_cast<float>(hzui::cycledValue(parameterValues[hzui::kParamSeed], 10000)));
        changeParameter(hzui::kParamVariation, 1.0f);
        statusText = kOtherVariantText;
        sendCommand("generate");
        break;
    case hzui::HitTarget::DragOut:
        if (dirty) {
            // Never drag stale material: generate first, the export dialog
            // opens when the result arrives clean.
            if (!preparingExport) {
                preparingExport = true;
                statusText = kPreparingExportText;
                sendCommand("generate");
            }
            repaint();
        } else if (!exportedPath.empty()) {
            dragArmed = true;
            dragPressPoint = p;
        } else {
            openFileDialog(2);
        }
        break;
    case hzui::HitTarget::Variation:
        if (hit.index >= 0)
            changeParameter(hzui::kParamVariation, static_cast<float>(hit.index));
        break;
    case hzui::HitTarget::Play:
        if (dirty) {
            statusText = kListenRefusedText;
            repaint();
        } else {
            toggle(hzui::kParamPlay);
        }
        break;
    case hzui::HitTarget::Rewind:
        setState("action", "stop");
        break;
    case hzui::HitTarget::Loop:
        toggle(hzui::kParamLoop);
        break;
    case hzui::HitTarget::Gate:
        toggle(hzui::kParamGate);
        break;
    case hzui::HitTarget::ExportWav:
        // Also while dirty: the plug-in refuses a stale export with a message.
        openFileDialog(2);
        break;
    case hzui::HitTarget::ExportCuts:
        openFileDialog(4);
        break;
    case hzui::HitTarget::Mute:
        toggle(hzui::kParamBypass);
        break;
    case hzui::HitTarget::Pad:
        if (static_cast<unsigned>(hit.index) < hzui::cutCount(parameterValues[hzui::kParamSlices]))
            setState("action", std::to_string(hit.index).c_str());
        break;
    }
    return true;
}

bool HalvornUI::onMotion(const MotionEvent& ev)
{
    const hzui::CanvasPoint p = toCanvas(ev.pos, getWindow());

    if (dragArmed) {
        if (std::fabs(p.x - dragPressPoint.x) + std::fabs(p.y - dragPressPoint.y) > kDragOutThreshold) {
            dragArmed = false;
            // The drag runs on a thread of its own, so the host keeps serving
            // its windows and can take the drop itself. A refused or cancelled
            // drag changes nothing; the user presses again. A drag that only
            // waits for its target to finish gives way to the new one.
            // The press went down in this window, whose connection holds the
            // pointer until the release: the drag shows its cursors on it
            // (the editor sets no cursor of its own there, so the drag's
            // putting back None restores it).
            const auto window = static_cast<std::uint32_t>(getWindow().getNativeWindowHandle());
            if (!fileDrag.start(exportedPath, window)) {
                statusText = fileDrag.gesturing() ? kDragStillRunningText : kDragNotStartedText;
                repaint();
            }
        }
        return true;
    }

    if (draggedParameter >= 0) {
        const uint32_t index = static_cast<uint32_t>(draggedParameter);
        // The value follows the distance from the press, not the last step.
        // The gesture opened at the press stays open until the release.
        applyEdit(index, hzui::dragValue(index, dragStartY, dragStartValue, p.y));
        return true;
    }

    if (selecting) {
        const float time = hzui::waveformTime(p.x, parameterValues[hzui::kParamDuration]);
        const hzui::Selection selection = hzui::selectionBetween(selectionAnchor, time);
        const uint32_t indices[2] = {hzui::kParamStart, hzui::kParamEnd};
        const float values[2] = {selection.start, selection.end};
        for (int i = 0; i < 2; ++i) {
            if (values[i] != parameterValues[indices[i]])
                exportedPath.clear();
            parameterValues[indices[i]] = values[i];
            setParameterValue(indices[i], values[i]);
            dirty = true;
            repaint();
        }
        return true;
    }

    return false;
}

bool HalvornUI::onScroll(const ScrollEvent& ev)
{
    const hzui::CanvasPoint p = toCanvas(ev.pos, getWindow());
    const int knob = hzui::knobAt(p.x, p.y);
    if (knob < 0)
        return false;

    // A wheel that reports no number gives no edit rather than a NaN value.
    if (std::isnan(ev.delta.getY()))
        return false;

    // One unit of wheel delta is one unit of the parameter.
    const uint32_t index = knobs[static_cast<size_t>(knob)].parameter;
    changeParameter(index, static_cast<float>(static_cast<double>(parameterValues[index]) + ev.delta.getY()));
    return true;
}

END_NAMESPACE_DISTRHO
