// Following the plug-in object: DPF's notifications, the idle poll of the
// object itself, and the commands the editor sends.
#include "halvorn_ui.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "plugin/sample_access.h"
#include "info_line.h"
#include "param_reading.h"
#include "wave_text.h"

START_NAMESPACE_DISTRHO

namespace {

constexpr int kStatusGenerated = 3;
constexpr int kStatusExported = 5;
constexpr int kStatusCancelled = 9;

constexpr const char* kAnalyzingText = "Analizando BPM del fragmento seleccionado...";
constexpr const char* kCancelledText =
    "Operacion cancelada por cambios. Pulsa ESTIMAR BPM o CREAR de nuevo.";
// A WAV export's confirmation starts with this; a cuts export ends with the
// same status but another message and must not become the drag-out file.
constexpr const char* kWavExportedPrefix = "WAV exportado.";

constexpr float kMinTempo = 30.0f;
constexpr float kMaxTempo = 240.0f;

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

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
            readInfoLine(value);
        }
    }
    repaint();
}

void HalvornUI::readWave(const char* text)
{
    peaks = hzui::readWaveText(text);
}

void HalvornUI::readInfoLine(const char* line)
{
    hzui::InfoLine info;
    if (!hzui::readInfoLine(line, info))
        return;

    parameterValues[hzui::kParamStatus] = static_cast<float>(info.status);
    parameterValues[hzui::kParamProgress] = info.progress;
    parameterValues[hzui::kParamDuration] = info.duration;
    parameterValues[hzui::kParamPosition] = info.position;
    parameterValues[hzui::kParamStart] = info.start;
    parameterValues[hzui::kParamEnd] = info.end;
    parameterValues[hzui::kParamSourceBpm] = info.sourceBpm;
    dirty = info.dirty != 0;

    if (info.analysisCount != lastAnalysisCount) {
        lastAnalysisCount = info.analysisCount;
        analyzing = false;
        if (info.analysisOk != 0) {
            // The estimate becomes the user's edit of the fragment's tempo,
            // so the host records it like one.
            editParameter(hzui::kParamSourceBpm, true);
            const float v = std::max(std::min(info.sourceBpm, kMaxTempo), kMinTempo);
            parameterValues[hzui::kParamSourceBpm] = v;
            setParameterValue(hzui::kParamSourceBpm, v);
            dirty = true;
            repaint();
            editParameter(hzui::kParamSourceBpm, false);
        }
    }

    const bool failed = info.status == hzui::kStatusError || info.status == kStatusCancelled;
    if (failed)
        analyzing = false;

    // A message equal to the last one leaves a text the editor set itself.
    if (info.messageOffset > 0 && info.message != lastInfoMessage) {
        statusText = info.message;
        lastInfoMessage = info.message;
    }
    if (info.status == kStatusCancelled)
        statusText = kCancelledText;

    if (dirty)
        exportedPath.clear();
    if (info.status == kStatusExported && !pendingExportPath.empty() && startsWith(statusText, kWavExportedPrefix)) {
        exportedPath = pendingExportPath;
        pendingExportPath.clear();
    }
    if (failed) {
        pendingExportPath.clear();
        preparingExport = false;
    }
    if (info.status == kStatusGenerated && !dirty && preparingExport) {
        preparingExport = false;
        openFileDialog(2);
    }
    repaint();
}

void HalvornUI::uiIdle()
{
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

    stateChanged("info", access->getInfo().c_str());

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
