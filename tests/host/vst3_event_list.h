// SPDX-License-Identifier: GPL-3.0-or-later
// A host's IEventList in memory: the note events a test hands to a VST3
// process call.
#pragma once

#include <cstdint>
#include <vector>

struct v3_event;

namespace hzhost {

class Vst3EventList {
public:
    Vst3EventList();
    Vst3EventList(const Vst3EventList&) = delete;
    Vst3EventList& operator=(const Vst3EventList&) = delete;

    // A note on of bus 0 (velocity 0..1).
    Vst3EventList& noteOn(int32_t sampleOffset, int16_t pitch, float velocity, int16_t channel = 0);

    // The object to pass where DPF expects a v3_event_list**.
    void* object() { return &object_; }

private:
    struct Object {
        const void* vtable;
        Vst3EventList* list;
    };
    struct Calls;

    Object object_;
    std::vector<v3_event> events_;
};

} // namespace hzhost
