// SPDX-License-Identifier: GPL-3.0-or-later
#include "vst3_param_changes.h"

#include "vst3_uncounted.h"

#include "travesty/audio_processor.h"

namespace hzhost {

// Each queue embeds an Object whose first member is a table pointer, so the plug-in can treat the
// Object's address as a v3_param_value_queue**. The Object's queue pointer leads the static calls
// back to the enclosing Queue.
struct Vst3ParamChanges::Queue {
    struct Object {
        const void* vtable;
        Queue* queue;
    };
    // The Queue lives on the heap through a unique_ptr, so this address stays valid when queues_
    // reallocates, and pointers already handed to the plug-in keep working.
    Object object;
    uint32_t id;
    std::vector<Vst3Point> points;
};

struct Vst3ParamChanges::Calls {
    // Both casts rely on the table pointer being the first member of whatever the plug-in passes
    // back: queue() serves queue calls and changes() serves list calls.
    static Queue& queue(void* object) { return *static_cast<Queue::Object*>(object)->queue; }
    static Vst3ParamChanges& changes(void* object) { return *static_cast<Object*>(object)->changes; }

    static v3_param_id V3_API paramId(void* object) { return queue(object).id; }
    static int32_t V3_API pointCount(void* object) { return static_cast<int32_t>(queue(object).points.size()); }
    static v3_result V3_API point(void* object, int32_t index, int32_t* offset, double* value)
    {
        const std::vector<Vst3Point>& points = queue(object).points;
        // An index outside 0..size-1 leaves offset and value untouched and returns V3_INVALID_ARG;
        // with two points, index 2 fails.
        if (index < 0 || static_cast<size_t>(index) >= points.size())
            return V3_INVALID_ARG;
        *offset = points[static_cast<size_t>(index)].offset;
        *value = points[static_cast<size_t>(index)].value;
        return V3_OK;
    }
    static v3_result V3_API addPoint(void* object, int32_t offset, double value, int32_t* index)
    {
        std::vector<Vst3Point>& points = queue(object).points;
        // Points are appended as given, with no sorting by offset and no merging of repeated
        // offsets, so pointsOf returns them in call order.
        points.push_back({offset, value});
        if (index != nullptr)
            *index = static_cast<int32_t>(points.size() - 1);
        return V3_OK;
    }

    static int32_t V3_API paramCount(void* object) { return static_cast<int32_t>(changes(object).queues_.size()); }
    static v3_param_value_queue** V3_API paramData(void* object, int32_t index)
    {
        auto& queues = changes(object).queues_;
        if (index < 0 || static_cast<size_t>(index) >= queues.size())
            return nullptr;
        // Hands out the address of the queue's Object, which begins with its table pointer; an
        // out-of-range index gives nullptr.
        return reinterpret_cast<v3_param_value_queue**>(&queues[static_cast<size_t>(index)]->object);
    }
    static v3_param_value_queue** V3_API addParamData(void* object, v3_param_id* id, int32_t* index)
    {
        // Goes through queueFor, so a plug-in that adds the same id twice gets the same queue and
        // index back.
        return reinterpret_cast<v3_param_value_queue**>(&changes(object).queueFor(*id, index)->object);
    }
};

namespace {

// The layouts DPF reads through: the three FUnknown entries, then the interface's.
struct QueueTable {
    v3_funknown unknown;
    v3_param_value_queue queue;
};
struct ChangesTable {
    v3_funknown unknown;
    v3_param_changes changes;
};

} // namespace

Vst3ParamChanges::Vst3ParamChanges()
{
    // One static table serves every instance; only the `this` pointer stored beside it in object_
    // differs between instances.
    static const ChangesTable table = {Vst3Uncounted<v3_param_changes_iid>::unknown,
                                       {Calls::paramCount, Calls::paramData, Calls::addParamData}};
    // Because object_ stores `this`, the list must stay where it is; copying is deleted and no
    // move is declared.
    object_ = {&table, this};
}

Vst3ParamChanges::~Vst3ParamChanges() = default;

Vst3ParamChanges::Queue* Vst3ParamChanges::queueFor(uint32_t id, int32_t* index)
{
    // Linear search by id, with one queue per id. With queues for ids 5 and 9, asking for 9 sets
    // *index to 1.
    for (size_t i = 0; i < queues_.size(); ++i) {
        if (queues_[i]->id == id) {
            if (index != nullptr)
                *index = static_cast<int32_t>(i);
            return queues_[i].get();
        }
    }
    static const QueueTable table = {Vst3Uncounted<v3_param_value_queue_iid>::unknown,
                                     {Calls::paramId, Calls::pointCount, Calls::point, Calls::addPoint}};
    auto queue = std::make_unique<Queue>();
    // The Object points at the heap Queue rather than at the unique_ptr, so moving the unique_ptr
    // into queues_ leaves it valid.
    queue->object = {&table, queue.get()};
    queue->id = id;
    queues_.push_back(std::move(queue));
    if (index != nullptr)
        *index = static_cast<int32_t>(queues_.size() - 1);
    return queues_.back().get();
}

Vst3ParamChanges& Vst3ParamChanges::add(uint32_t id, int32_t offset, double normalized)
{
    // Uses queueFor, so points the test adds and points the plug-in adds share one queue per id.
    queueFor(id, nullptr)->points.push_back({offset, normalized});
    return *this;
}

std::vector<Vst3Point> Vst3ParamChanges::pointsOf(uint32_t id) const
{
    // Returns a copy of the points; an id with no queue gives an empty vector, the same as a queue
    // without points.
    for (const auto& queue : queues_)
        if (queue->id == id)
            return queue->points;
    return {};
}

} // namespace hzhost
