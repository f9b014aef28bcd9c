// SPDX-License-Identifier: GPL-3.0-or-later
#include "halvorn_driver.h"

#include "vst3_component.h"

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace hzhost {

// std::from_chars ignores the C locale, so "2.25" reads the same under a decimal-comma locale. The
// text must be consumed to its end, so an empty text or "2.5x" throws.
double number(const std::string& text)
{
    double value = 0;
    const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        throw std::invalid_argument("not a number: '" + text + "'");
    return value;
}

// The first ten fields must each end in a space, and whatever follows the tenth space becomes the
// message, spaces included or empty. A line with only ten fields and no space after the last one
// throws.
HzInfo parseInfoLine(const std::string& line)
{
    HzInfo info;
    info.raw = line;
    std::vector<std::string> fields;
    size_t pos = 0;
    for (int i = 0; i < 10; ++i) {
        const size_t space = line.find(' ', pos);
        if (space == std::string::npos)
            throw std::runtime_error("info line with fewer than ten fields: '" + line + "'");
        fields.push_back(line.substr(pos, space - pos));
        pos = space + 1;
    }
    info.message = line.substr(pos);
    // The logic_error catch covers the invalid_argument thrown by number(), stoi and stoul, and
    // the out_of_range they throw, turning both into one runtime_error naming the whole line.
    try {
        info.status = std::stoi(fields[0]);
        info.progress = number(fields[1]);
        info.duration = number(fields[2]);
        info.position = number(fields[3]);
        // Only the exact text "1" counts as true; any other field value is false.
        info.dirty = fields[4] == "1";
        info.start = number(fields[5]);
        info.end = number(fields[6]);
        info.sourceBpm = number(fields[7]);
        info.analysisCount = static_cast<unsigned>(std::stoul(fields[8]));
        info.analysisOk = fields[9] == "1";
    } catch (const std::logic_error&) {
        throw std::runtime_error("malformed info line: '" + line + "'");
    }
    return info;
}

namespace {

HzInfo infoIn(const DpfStateBlob& saved)
{
    const std::string* info = saved.findState("info");
    if (info == nullptr)
        throw std::runtime_error("saved state has no info");
    return parseInfoLine(*info);
}

// CLAP instance and VST3 component alike.
template <class Plugin>
void loadOneState(Plugin& plugin, const std::string& key, const std::string& value)
{
    // The blob holds only this key, so a host loading it sets this one state.
    DpfStateBlob blob;
    blob.state(key, value);
    if (!plugin.loadState(blob.serialize()))
        throw std::runtime_error("state load refused for key " + key);
}

// Polls the info line until the status is `wanted`; throws when it ends
// elsewhere or the deadline passes.
template <class Plugin>
void waitForInfoStatus(Plugin& plugin, int wanted, const char* step)
{
    // Polling continues only while the status is busy or idle. Any other status that is not
    // `wanted`, such as an error, ends the wait at once and throws with the raw line. Polls run
    // every 10 ms for at most 60 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    HzInfo info = infoIn(savedState(plugin));
    while (info.status != wanted && (info.status == kHzBusy || info.status == kHzIdle)
           && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        info = infoIn(savedState(plugin));
    }
    if (info.status != wanted)
        throw std::runtime_error(std::string(step) + " ended as: " + info.raw);
}

template <class Plugin>
void generateFourCutsIn(Plugin& plugin, const std::string& songPath)
{
    // The selection is loaded only after the song reports ready. Generation is triggered by a
    // separate "generate" state only after that.
    loadOneState(plugin, "source", songPath);
    waitForInfoStatus(plugin, kHzReady, "the song's load");
    DpfStateBlob selection;
    selection.parameter("start", "0").parameter("end", "1").parameter("source_bpm", "120")
        .parameter("tempo", "120").parameter("slices", "0");
    if (!plugin.loadState(selection.serialize()))
        throw std::runtime_error("the selection's parameters were refused");
    loadOneState(plugin, "generate", "1");
    waitForInfoStatus(plugin, kHzGenerated, "the generation");
}

} // namespace

void generateFourCuts(ClapInstance& plugin, const std::string& songPath)
{
    generateFourCutsIn(plugin, songPath);
}

void generateFourCuts(Vst3Component& component, const std::string& songPath)
{
    generateFourCutsIn(component, songPath);
}

DpfStateBlob savedState(ClapInstance& plugin)
{
    return DpfStateBlob::parse(plugin.saveState());
}

DpfStateBlob savedState(Vst3Component& component)
{
    return DpfStateBlob::parse(component.saveState());
}

HzInfo readInfo(ClapInstance& plugin)
{
    return infoIn(savedState(plugin));
}

HzInfo readInfo(Vst3Component& component)
{
    return infoIn(savedState(component));
}

void setState(ClapInstance& plugin, const std::string& key, const std::string& value)
{
    loadOneState(plugin, key, value);
}

void setState(Vst3Component& component, const std::string& key, const std::string& value)
{
    loadOneState(component, key, value);
}

// Every value goes at sample time 0. When active, one block of at most 64 frames carries them, and
// its output events are returned.
OutputEvents setParams(ClapInstance& plugin, const std::vector<std::pair<clap_id, double>>& values)
{
    InputEvents events;
    for (const auto& [id, value] : values)
        events.paramValue(0, id, value);
    if (plugin.isActive())
        return plugin.process(std::min<uint32_t>(64, plugin.maxFrames()), events).events;
    return plugin.flushParams(events);
}

// The status parameter is rounded to the nearest integer, so a value such as 2.0000001 still
// counts as busy.
int waitWhileBusy(ClapInstance& plugin, int timeoutMs, OutputEvents* seen)
{
    const double status = plugin.waitForParam(
        kHzStatus, [](double v) { return std::lround(v) != kHzBusy; }, timeoutMs, seen);
    return static_cast<int>(std::lround(status));
}

// `finals` is held by value, so the lambda's reference to it stays valid for the whole wait.
int waitForStatus(ClapInstance& plugin, std::vector<int> finals, int timeoutMs)
{
    const double status = plugin.waitForParam(
        kHzStatus,
        [&finals](double v) { return std::find(finals.begin(), finals.end(), int(std::lround(v))) != finals.end(); },
        timeoutMs);
    return static_cast<int>(std::lround(status));
}

} // namespace hzhost
