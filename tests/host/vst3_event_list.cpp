// SPDX-License-Identifier: GPL-3.0-or-later
#include "vst3_event_list.h"

#include "vst3_uncounted.h"

#include "travesty/events.h"

namespace hzhost {

// The C entry points of the IEventList table. Each one gets its list back from the Object it is
// called on, whose second field points at the owning Vst3EventList.
struct Vst3EventList::Calls {
    static Vst3EventList& list(void* object) { return *static_cast<Object*>(object)->list; }

    static uint32_t V3_API count(void* object) { return static_cast<uint32_t>(list(object).events_.size()); }
    // Hands out a copy of the event at `index` and leaves the list unchanged. A negative or
    // past-the-end index returns V3_INVALID_ARG and leaves `*event` untouched; with two events,
    // index 2 fails.
    static v3_result V3_API get(void* object, int32_t index, v3_event* event)
    {
        const std::vector<v3_event>& events = list(object).events_;
        if (index < 0 || static_cast<size_t>(index) >= events.size())
            return V3_INVALID_ARG;
        *event = events[static_cast<size_t>(index)];
        return V3_OK;
    }
    // Stores a copy of `*event`, so the caller's event may go away after the call.
    static v3_result V3_API add(void* object, v3_event* event)
    {
        list(object).events_.push_back(*event);
        return V3_OK;
    }
};

namespace {

// The layout DPF reads through: the three FUnknown entries, then the interface's.
struct ListTable {
    v3_funknown unknown;
    v3_event_list list;
};

} // namespace

Vst3EventList::Vst3EventList()
{
    // The table is built once and shared by every list. Only object_ differs, holding `this`,
    // which is why copying is deleted.
    static const ListTable table = {Vst3Uncounted<v3_event_list_iid>::unknown, {Calls::count, Calls::get, Calls::add}};
    object_ = {&table, this};
}

Vst3EventList& Vst3EventList::noteOn(int32_t sampleOffset, int16_t pitch, float velocity, int16_t channel)
{
    // Value-initialized, so the event's fields not set below start at zero.
    v3_event event{};
    event.bus_index = 0;
    event.sample_offset = sampleOffset;
    event.type = V3_EVENT_NOTE_ON;
    event.note_on.channel = channel;
    event.note_on.pitch = pitch;
    event.note_on.velocity = velocity;
    // -1 marks the note as carrying no note id.
    event.note_on.note_id = -1;
    events_.push_back(event);
    return *this;
}

} // namespace hzhost
