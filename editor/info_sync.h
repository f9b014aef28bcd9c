#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "info_line.h"
#include "param_table.h"

// How one info line from the plug-in updates the editor's mirror: status,
// progress and selection, the pending flags, the status text and the
// promotion of a confirmed WAV export to the file the drag-out offers. The
// calls into DPF that follow from it are returned, not made, so the rules can
// be tested without a window.
namespace hzui {

// The editor members an info line touches, by reference.
struct InfoMirror {
    std::array<float, kParameterCount>& parameterValues;
    bool& dirty;
    bool& analyzing;
    bool& preparingExport;
    std::string& exportedPath;
    std::string& pendingExportPath;
    std::string& statusText;
    std::string& lastInfoMessage;
    uint32_t& lastAnalysisCount;
};

struct InfoActions {
    // A tempo estimate succeeded: edit source_bpm to this value (a gesture).
    bool editSourceBpm = false;
    float sourceBpm = 0.0f;
    // The generation the drag-out asked for is ready: open the WAV export
    // dialog.
    bool openExportDialog = false;
};

// `newReport`: the plug-in has reported since the last line was applied (its
// report count moved), so the line's message is shown even when it equals
// the last one. Lines that come without a count (DPF's state notifications)
// pass false and show their message only when it differs from the last.
InfoActions applyInfoLine(const InfoLine& info, const InfoMirror& mirror, bool newReport);

} // namespace hzui
