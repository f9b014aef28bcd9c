#include "info_sync.h"

#include <algorithm>

namespace hzui {

namespace {

constexpr int kStatusGenerated = 3;
constexpr int kStatusExported = 5;
constexpr int kStatusCancelled = 9;

constexpr const char* kCancelledText =
    "Operacion cancelada por cambios. Pulsa ESTIMAR BPM o CREAR de nuevo.";
// A WAV export's confirmation starts with this; a cuts export ends with the
// same status but another message and must not become the drag-out file.
constexpr const char* kWavExportedPrefix = "WAV exportado.";

constexpr float kMinTempo = 30.0f;
constexpr float kMaxTempo = 240.0f;

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

InfoActions applyInfoLine(const InfoLine& info, const InfoMirror& m, bool newReport)
{
    InfoActions actions;

    m.parameterValues[kParamStatus] = static_cast<float>(info.status);
    m.parameterValues[kParamProgress] = info.progress;
    m.parameterValues[kParamDuration] = info.duration;
    m.parameterValues[kParamPosition] = info.position;
    m.parameterValues[kParamStart] = info.start;
    m.parameterValues[kParamEnd] = info.end;
    m.parameterValues[kParamSourceBpm] = info.sourceBpm;
    m.dirty = info.dirty != 0;

    if (info.analysisCount != m.lastAnalysisCount) {
        m.lastAnalysisCount = info.analysisCount;
        m.analyzing = false;
        if (info.analysisOk != 0) {
            // The estimate becomes an edit of the fragment's tempo, which
            // makes the last generation stale.
            actions.editSourceBpm = true;
            actions.sourceBpm = std::max(std::min(info.sourceBpm, kMaxTempo), kMinTempo);
            m.parameterValues[kParamSourceBpm] = actions.sourceBpm;
            m.dirty = true;
        }
    }

    const bool failed = info.status == kStatusError || info.status == kStatusCancelled;
    if (failed)
        m.analyzing = false;

    // A text the editor set itself stays until the plug-in reports again; a
    // second load, export or generation ends with the same message as the
    // first, which still replaces the editor's "in progress" text.
    if (info.messageOffset > 0 && (newReport || info.message != m.lastInfoMessage)) {
        m.statusText = info.message;
        m.lastInfoMessage = info.message;
    }
    if (info.status == kStatusCancelled)
        m.statusText = kCancelledText;

    if (m.dirty)
        m.exportedPath.clear();
    if (info.status == kStatusExported && !m.pendingExportPath.empty() && startsWith(m.statusText, kWavExportedPrefix)) {
        m.exportedPath = m.pendingExportPath;
        m.pendingExportPath.clear();
    }
    if (failed) {
        m.pendingExportPath.clear();
        m.preparingExport = false;
    }
    if (info.status == kStatusGenerated && !m.dirty && m.preparingExport) {
        m.preparingExport = false;
        actions.openExportDialog = true;
    }
    return actions;
}

} // namespace hzui
