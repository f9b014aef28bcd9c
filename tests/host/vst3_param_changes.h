// SPDX-License-Identifier: GPL-3.0-or-later
// A host's IParameterChanges list in memory, with one IParamValueQueue per
// parameter id: filled by the test for a process call's input, or by the
// plug-in for its output.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace hzhost {

struct Vst3Point {
    int32_t offset;
    double value;  // normalised
};

class Vst3ParamChanges {
public:
    Vst3ParamChanges();
    ~Vst3ParamChanges();
    Vst3ParamChanges(const Vst3ParamChanges&) = delete;
    Vst3ParamChanges& operator=(const Vst3ParamChanges&) = delete;

    // Adds a point to the queue of `id`, making the queue when it is new.
    Vst3ParamChanges& add(uint32_t id, int32_t offset, double normalized);

    // The object to pass where DPF expects a v3_param_changes**.
    void* object() { return &object_; }

    // The points of `id`'s queue, in order; empty when there is none.
    std::vector<Vst3Point> pointsOf(uint32_t id) const;

private:
    struct Object {
        const void* vtable;
        Vst3ParamChanges* changes;
    };
    struct Queue;
    struct Calls;

    Queue* queueFor(uint32_t id, int32_t* index);

    Object object_;
    std::vector<std::unique_ptr<Queue>> queues_;
};

} // namespace hzhost
