// SPDX-License-Identifier: GPL-3.0-or-later
// Event lists handed to a plug-in's process or params flush call: an input
// list the test fills (MIDI, CLAP notes, parameter values) and an output list
// that keeps everything the plug-in pushes.
#pragma once

#include "clap/events.h"

#include <cstdint>
#include <vector>

namespace hzhost {

// Storage large enough for every event kind the harness sends or receives.
union ClapEventStorage {
    clap_event_header_t header;
    clap_event_note_t note;
    clap_event_midi_t midi;
    clap_event_param_value_t param;
    clap_event_param_gesture_t gesture;
    clap_event_param_mod_t mod;
    clap_event_transport_t transport;
    clap_event_note_expression_t expression;
    clap_event_midi_sysex_t sysex;
    clap_event_midi2_t midi2;
};

class InputEvents {
public:
    InputEvents();
    InputEvents(const InputEvents& other);
    InputEvents& operator=(const InputEvents& other);

    // Raw three-byte MIDI message on note port 0.
    InputEvents& midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
    // CLAP note events (velocity 0..1) on note port 0.
    InputEvents& noteOn(uint32_t time, int16_t key, double velocity, int16_t channel = 0);
    InputEvents& noteOff(uint32_t time, int16_t key, double velocity = 0.0, int16_t channel = 0);
    InputEvents& paramValue(uint32_t time, clap_id paramId, double value);
    // Any event as given (its header says its time, size, namespace and type).
    InputEvents& event(const ClapEventStorage& event);
    // A copy with every event moved to another namespace (header space_id).
    InputEvents inSpace(uint16_t spaceId) const;

    // Events are kept ordered by time (stable for equal times), as CLAP requires.
    const clap_input_events_t* list() const { return &list_; }
    size_t size() const { return events_.size(); }
    const std::vector<ClapEventStorage>& events() const { return events_; }
    void clear() { events_.clear(); }

    // The events with lo <= time < hi, shifted to start at lo.
    InputEvents slice(uint32_t lo, uint32_t hi) const;

private:
    void add(const ClapEventStorage& event);

    std::vector<ClapEventStorage> events_;
    clap_input_events_t list_;
};

struct ParamChange {
    clap_id id;
    double value;
    uint32_t time;
};

class OutputEvents {
public:
    OutputEvents();
    OutputEvents(const OutputEvents& other);
    OutputEvents& operator=(const OutputEvents& other);

    const clap_output_events_t* list() const { return &list_; }

    const std::vector<ClapEventStorage>& events() const { return events_; }
    std::vector<ParamChange> paramValues() const;
    // Every value reported for one parameter, in order.
    std::vector<double> valuesOf(clap_id id) const;
    void append(const OutputEvents& other);
    void clear() { events_.clear(); }

private:
    static bool tryPush(const clap_output_events_t* list, const clap_event_header_t* event);

    std::vector<ClapEventStorage> events_;
    clap_output_events_t list_;
};

} // namespace hzhost
