// SPDX-License-Identifier: GPL-3.0-or-later
// A host's IBStream over bytes in memory (read, write, seek, tell) that, as
// a host's stream may, moves fewer bytes per call than it is asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hzhost {

class Vst3MemoryStream {
public:
    // Call n moves at most steps[n] bytes, every call after the last step at
    // most the last step; with no steps every call moves all it is asked for
    // (a read, all that is left).
    explicit Vst3MemoryStream(std::string bytes = {}, std::vector<int32_t> steps = {});
    Vst3MemoryStream(const Vst3MemoryStream&) = delete;
    Vst3MemoryStream& operator=(const Vst3MemoryStream&) = delete;

    // The object to pass where DPF expects a v3_bstream**.
    void* object() { return &object_; }

    const std::string& bytes() const { return bytes_; }
    int64_t position() const { return position_; }
    int calls() const { return calls_; }

private:
    struct Object {
        const void* vtable;
        Vst3MemoryStream* stream;
    };
    struct Calls;

    int32_t step(int32_t asked);

    Object object_;
    std::string bytes_;
    int64_t position_ = 0;
    std::vector<int32_t> steps_;
    int calls_ = 0;
};

} // namespace hzhost
