// SPDX-License-Identifier: GPL-3.0-or-later
// Driving Halvorn Zandorelle from the host side: its parameter indices, the
// named states set through state blobs, waiting on the status output
// parameter, and the info line read back from a saved state.
#pragma once

#include "clap_instance.h"
#include "dpf_state_blob.h"

#include <string>
#include <utility>
#include <vector>

namespace hzhost {

class Vst3Component;

enum HzParam : clap_id {
    kHzStart = 0, kHzEnd, kHzSourceBpm, kHzTempo, kHzPitch, kHzSlices, kHzMode, kHzVariation, kHzSeed,
    kHzFade, kHzLength, kHzReverse, kHzTone, kHzOutput, kHzPlay, kHzLoop, kHzGate, kHzBypass,
    kHzPosition, kHzStatus, kHzProgress, kHzDuration, kHzDirty,
    kHzParamCount
};

enum HzStatus { kHzIdle = 0, kHzReady = 1, kHzBusy = 2, kHzGenerated = 3, kHzExported = 5, kHzError = 6,
                kHzCancelled = 9 };

// The info line's ten fields and message.
struct HzInfo {
    int status = -1;
    double progress = 0, duration = 0, position = 0;
    bool dirty = false;
    double start = 0, end = 0, sourceBpm = 0;
    unsigned analysisCount = 0;
    bool analysisOk = false;
    std::string message;
    std::string raw;
};

// A whole text as a number written with a decimal point, as the plug-in
// writes its states, whatever C locale the test host has set; throws
// std::invalid_argument when it is not one.
double number(const std::string& text);

// Parses an info line; throws std::runtime_error on a malformed one.
HzInfo parseInfoLine(const std::string& line);

// The plug-in's full state as the host would save it, parsed; from a CLAP
// instance or a VST3 component alike.
DpfStateBlob savedState(ClapInstance& plugin);
DpfStateBlob savedState(Vst3Component& component);
HzInfo readInfo(ClapInstance& plugin);
HzInfo readInfo(Vst3Component& component);

// Sets one named state the way a host can: by loading a blob holding only it.
void setState(ClapInstance& plugin, const std::string& key, const std::string& value);
void setState(Vst3Component& component, const std::string& key, const std::string& value);

// Loads the song at `songPath` (made by writeTestSong at 120 BPM, at least
// 1 s long), selects its first second at its own tempo and generates: four
// cuts, on notes 36 to 39. Waits on the info line, without processing.
// Throws std::runtime_error when a step ends otherwise.
void generateFourCuts(ClapInstance& plugin, const std::string& songPath);
void generateFourCuts(Vst3Component& component, const std::string& songPath);

// Sets input parameters through host events: in a process block when the
// plug-in is active, else through params.flush. Returns what the plug-in
// reported back in that call.
OutputEvents setParams(ClapInstance& plugin, const std::vector<std::pair<clap_id, double>>& values);

// Waits until the status output parameter leaves "busy" (2), or times out.
// Returns the final status; `seen` collects the output events meanwhile.
int waitWhileBusy(ClapInstance& plugin, int timeoutMs = 30000, OutputEvents* seen = nullptr);

// Waits until the status output parameter is one of `finals`, or times out;
// for sequences that pass through other statuses on their way (a project
// restore may show "cancelled" before its load lands). Returns the last status.
int waitForStatus(ClapInstance& plugin, std::vector<int> finals, int timeoutMs = 10000);

} // namespace hzhost
