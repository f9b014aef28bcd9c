// Following the plug-in object: DPF's notifications, the idle poll of the
// object itself, and the commands the editor sends.
#include "halvorn_ui.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "plugin/sample_access.h"
#include "info_line.h"
#include "info_sync.h"
#include "param_reading.h"
#include "wave_text.h"

START_NAMESPACE_DISTRHO

namespace {

constexpr const char* kAnalyzingText = "Analizando BPM del fragmento seleccionado...";

} // namespace

void HalvornUI::parameterChanged(uint32_t index, float value)
{
    if (index >= hzui::kParameterCount)
        return;
    if (value != parameterValues[index] && index <= hzui::kParamOutput)
        exportedPath.clear();
    parameterValues[index] = value;
    if (index == hzui::kParamDirty)
        dirty = hzui::isOn(value);
    repaint();
}

void HalvornUI::stateChanged(const char* key, const char* value)
{
    if (key != nullptr && value != nullptr) {
        if (std::strcmp(key, "source") == 0) {
            sourcePath = value;
            exportedPath.clear();
            pendingExportPath.clear();
        } else if (std::strcmp(key, "wave") == 0) {
            readWave(value);
        } else if (std::strcmp(key, "info") == 0) {
            readInfoLine(value, false);
        }
    }
    repaint();
}

void HalvornUI::readWave(const char* text)
{
    peaks = hzui::readWaveText(text);
}

void HalvornUI::readInfoLine(const char* line, bool newReport)
{
    hzui::InfoLine info;
    if (!hzui::readInfoLine(line, info))
        return;

    const hzui::InfoActions actions = hzui::applyInfoLine(
        info, {parameterValues, dirty, analyzing, preparingExport, exportedPath, pendingExportPath, statusText,
               lastInfoMessage, lastAnalysisCount},
        newReport);

    if (actions.editSourceBpm) {
        // The host records the estimate like a user's edit.
        editParameter(hzui::kParamSourceBpm, true);
        setParameterValue(hzui::kParamSourceBpm, actions.sourceBpm);
        editParameter(hzui::kParamSourceBpm, false);
    }
    if (actions.openExportDialog)
        openFileDialog(2);
    repaint();
}

void HalvornUI::uiIdle()
{
    fileDrag.reap();
    pollDialogProgram();

    Plugin* const plugin = static_cast<Plugin*>(getPluginInstancePointer());
    if (plugin == nullptr)
        return;
    SampleAccess* const access = static_cast<SampleAccess*>(plugin);

    // A stop the plug-in made itself reaches the host as an edit of play.
    const int playing = access->isPlaying();
    if (playing >= 0 && static_cast<float>(playing) != parameterValues[hzui::kParamPlay]) {
        editParameter(hzui::kParamPlay, true);
        const float v = std::round(std::max(std::min(static_cast<float>(playing), 1.0f), 0.0f));
        parameterValues[hzui::kParamPlay] = v;
        setParameterValue(hzui::kParamPlay, v);
        repaint();
        editParameter(hzui::kParamPlay, false);
    }

    // The count first: a report it announces is in the line read after it.
    const uint32_t reports = access->getReportCount();
    const bool newReport = reports != lastReportCount;
    lastReportCount = reports;
    readInfoLine(access->getInfo().c_str(), newReport);
    repaint();

    // The song chosen last did not load: the selection it replaced comes back.
    if (hzui::selectionToGiveBack(songChoice, reports, static_cast<int>(parameterValues[hzui::kParamStatus]),
                                  parameterValues[hzui::kParamStart], parameterValues[hzui::kParamEnd])) {
        changeParameter(hzui::kParamStart, songChoice.startBefore);
        changeParameter(hzui::kParamEnd, songChoice.endBefore);
    }

    // The wave text only changes after a load; parse it only then.
    const std::string wave = access->getWave();
    if (wave != cachedWave) {
        cachedWave = wave;
        stateChanged("wave", cachedWave.c_str());
    }
}

void HalvornUI::sendCommand(const char* key)
{
    if (std::strcmp(key, "analyze") == 0) {
        analyzing = true;
        statusText = kAnalyzingText;
        repaint();
    }
    // One counter for both commands, so every command differs from the last.
    ++commandCounter;
    setState(key, std::to_string(commandCounter).c_str());
}

END_NAMESPACE_DISTRHO
