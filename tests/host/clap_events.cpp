// SPDX-License-Identifier: GPL-3.0-or-later
#include "clap_events.h"

#include <algorithm>
#include <cstring>

namespace hzhost {

namespace {

// Fills every header field, so an event carries only what the builders below set. The size is that
// of the whole event struct, not of the header alone.
clap_event_header_t makeHeader(uint32_t size, uint32_t time, uint16_t type)
{
    clap_event_header_t header{};
    header.size = size;
    header.time = time;
    header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    header.type = type;
    header.flags = 0;
    return header;
}

// The ctx pointer leads back to the owning InputEvents, so the plug-in always sees its current
// vector.
uint32_t inputSize(const clap_input_events_t* list)
{
    return static_cast<uint32_t>(static_cast<const InputEvents*>(list->ctx)->size());
}

const clap_event_header_t* inputGet(const clap_input_events_t* list, uint32_t index)
{
    const auto& events = static_cast<const InputEvents*>(list->ctx)->events();
    // An index past the end yields nullptr instead of reading outside the vector.
    return index < events.size() ? &events[index].header : nullptr;
}

} // namespace

InputEvents::InputEvents()
{
    // list_ points at this object, which is why the copy constructor and assignment below copy
    // only events_ and keep their own list_.
    list_.ctx = this;
    list_.size = inputSize;
    list_.get = inputGet;
}

// Delegating to the default constructor aims the copy's ctx at the copy, not at the source.
InputEvents::InputEvents(const InputEvents& other) : InputEvents()
{
    events_ = other.events_;
}

InputEvents& InputEvents::operator=(const InputEvents& other)
{
    events_ = other.events_;
    return *this;
}

void InputEvents::add(const ClapEventStorage& event)
{
    // upper_bound places the new event after every event with the same time, so ties keep the
    // order they were added in. For times 0, 5, 5, 9, a new event at 5 goes in at index 3, before
    // the 9.
    const auto later = std::upper_bound(events_.begin(), events_.end(), event.header.time,
        [](uint32_t time, const ClapEventStorage& e) { return time < e.header.time; });
    events_.insert(later, event);
}

InputEvents& InputEvents::midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
{
    ClapEventStorage e{};
    // The three message bytes travel unchanged; status and data are not checked here.
    e.midi.header = makeHeader(sizeof(clap_event_midi_t), time, CLAP_EVENT_MIDI);
    e.midi.port_index = 0;
    e.midi.data[0] = status;
    e.midi.data[1] = data1;
    e.midi.data[2] = data2;
    add(e);
    return *this;
}

namespace {

ClapEventStorage noteEvent(uint16_t type, uint32_t time, int16_t key, double velocity, int16_t channel)
{
    ClapEventStorage e{};
    e.note.header = makeHeader(sizeof(clap_event_note_t), time, type);
    // A note_id of -1 leaves the note unidentified, so the plug-in matches it by port, channel and
    // key.
    e.note.note_id = -1;
    e.note.port_index = 0;
    e.note.channel = channel;
    e.note.key = key;
    e.note.velocity = velocity;
    return e;
}

} // namespace

InputEvents& InputEvents::noteOn(uint32_t time, int16_t key, double velocity, int16_t channel)
{
    add(noteEvent(CLAP_EVENT_NOTE_ON, time, key, velocity, channel));
    return *this;
}

InputEvents& InputEvents::noteOff(uint32_t time, int16_t key, double velocity, int16_t channel)
{
    add(noteEvent(CLAP_EVENT_NOTE_OFF, time, key, velocity, channel));
    return *this;
}

InputEvents& InputEvents::paramValue(uint32_t time, clap_id paramId, double value)
{
    ClapEventStorage e{};
    e.param.header = makeHeader(sizeof(clap_event_param_value_t), time, CLAP_EVENT_PARAM_VALUE);
    e.param.param_id = paramId;
    e.param.cookie = nullptr;
    // The -1 wildcards make the value apply to the parameter as a whole, not to one note, port,
    // channel or key.
    e.param.note_id = -1;
    e.param.port_index = -1;
    e.param.channel = -1;
    e.param.key = -1;
    e.param.value = value;
    add(e);
    return *this;
}

InputEvents& InputEvents::event(const ClapEventStorage& event)
{
    add(event);
    return *this;
}

InputEvents InputEvents::inSpace(uint16_t spaceId) const
{
    // Only space_id changes; type and payload stay the same.
    InputEvents moved(*this);
    for (ClapEventStorage& e : moved.events_)
        e.header.space_id = spaceId;
    return moved;
}

InputEvents InputEvents::slice(uint32_t lo, uint32_t hi) const
{
    InputEvents part;
    for (const ClapEventStorage& e : events_) {
        // The half-open range lets consecutive slices share no event. With lo 256 and hi 512, an
        // event at 300 comes out at 44, and one at 512 falls into the next slice.
        if (e.header.time >= lo && e.header.time < hi) {
            ClapEventStorage shifted = e;
            shifted.header.time -= lo;
            // The source is already in time order, so push_back keeps the slice sorted.
            part.events_.push_back(shifted);
        }
    }
    return part;
}

OutputEvents::OutputEvents()
{
    list_.ctx = this;
    list_.try_push = tryPush;
}

OutputEvents::OutputEvents(const OutputEvents& other) : OutputEvents()
{
    events_ = other.events_;
}

OutputEvents& OutputEvents::operator=(const OutputEvents& other)
{
    events_ = other.events_;
    return *this;
}

bool OutputEvents::tryPush(const clap_output_events_t* list, const clap_event_header_t* event)
{
    // Sizes above the storage would overflow the copy, and sizes below the header would leave the
    // header partly unread. Both are refused, and the plug-in sees the push fail.
    if (event == nullptr || event->size > sizeof(ClapEventStorage) || event->size < sizeof(clap_event_header_t))
        return false;
    ClapEventStorage copy{};
    // Only the declared bytes are copied; the zeroed storage leaves the rest of the union at zero.
    std::memcpy(&copy, event, event->size);
    static_cast<OutputEvents*>(list->ctx)->events_.push_back(copy);
    return true;
}

std::vector<ParamChange> OutputEvents::paramValues() const
{
    std::vector<ParamChange> changes;
    for (const ClapEventStorage& e : events_) {
        // Gestures, notes and events from other spaces are skipped.
        if (e.header.space_id == CLAP_CORE_EVENT_SPACE_ID && e.header.type == CLAP_EVENT_PARAM_VALUE)
            changes.push_back({e.param.param_id, e.param.value, e.header.time});
    }
    return changes;
}

std::vector<double> OutputEvents::valuesOf(clap_id id) const
{
    std::vector<double> values;
    for (const ParamChange& change : paramValues()) {
        if (change.id == id)
            values.push_back(change.value);
    }
    return values;
}

void OutputEvents::append(const OutputEvents& other)
{
    // Events stay in push order, and their times are not shifted.
    events_.insert(events_.end(), other.events_.begin(), other.events_.end());
}

} // namespace hzhost
