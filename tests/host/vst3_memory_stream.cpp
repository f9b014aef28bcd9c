// SPDX-License-Identifier: GPL-3.0-or-later
#include "vst3_memory_stream.h"

#include "vst3_uncounted.h"

#include "travesty/bstream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace hzhost {

// The IBStream entry points. Each one reaches the stream through the Object's second field.
struct Vst3MemoryStream::Calls {
    static Vst3MemoryStream& self(void* object) { return *static_cast<Object*>(object)->stream; }

    // Counts the call, then moves the smallest of the step limit, the bytes asked for and the
    // bytes left. With 10 bytes at position 8 and 5 asked, 2 bytes are read. Past the end, `left`
    // is negative and clamps to 0, so the read reports 0 bytes yet still returns V3_OK.
    static v3_result V3_API read(void* object, void* buffer, int32_t asked, int32_t* done)
    {
        Vst3MemoryStream& s = self(object);
        ++s.calls_;
        const int64_t left = static_cast<int64_t>(s.bytes_.size()) - s.position_;
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(s.step(asked), std::max<int64_t>(left, 0)));
        if (n > 0)
            std::memcpy(buffer, s.bytes_.data() + s.position_, static_cast<size_t>(n));
        s.position_ += n;
        if (done != nullptr)
            *done = n;
        return V3_OK;
    }

    // Grows the buffer when the write runs past its end. With 4 bytes, position 6 and 2 written,
    // the size becomes 8 and bytes 4 and 5 are zero.
    static v3_result V3_API write(void* object, void* buffer, int32_t asked, int32_t* done)
    {
        Vst3MemoryStream& s = self(object);
        ++s.calls_;
        const int32_t n = s.step(asked);
        const auto at = static_cast<size_t>(s.position_);
        if (s.bytes_.size() < at + static_cast<size_t>(n))
            s.bytes_.resize(at + static_cast<size_t>(n));
        std::memcpy(s.bytes_.data() + at, buffer, static_cast<size_t>(n));
        s.position_ += n;
        if (done != nullptr)
            *done = n;
        return V3_OK;
    }

    // Any mode other than SET or CUR counts from the end. A target below 0 is refused and the
    // position is kept, while a target past the end is allowed. Seek and tell do not count as
    // calls, so only reads and writes advance through the steps.
    static v3_result V3_API seek(void* object, int64_t offset, int32_t mode, int64_t* result)
    {
        Vst3MemoryStream& s = self(object);
        const int64_t base = mode == V3_SEEK_SET ? 0
                           : mode == V3_SEEK_CUR ? s.position_
                           : static_cast<int64_t>(s.bytes_.size());
        if (base + offset < 0)
            return V3_INVALID_ARG;
        s.position_ = base + offset;
        if (result != nullptr)
            *result = s.position_;
        return V3_OK;
    }

    static v3_result V3_API tell(void* object, int64_t* position)
    {
        if (position == nullptr)
            return V3_INVALID_ARG;
        *position = self(object).position_;
        return V3_OK;
    }
};

namespace {

// The layout DPF reads through: the three FUnknown entries, then IBStream's.
struct StreamTable {
    v3_funknown unknown;
    v3_bstream stream;
};

} // namespace

Vst3MemoryStream::Vst3MemoryStream(std::string bytes, std::vector<int32_t> steps)
    : bytes_(std::move(bytes)), steps_(std::move(steps))
{
    // One table is shared by all streams. object_ points back at this stream.
    static const StreamTable table = {Vst3Uncounted<v3_bstream_iid>::unknown,
                                      {Calls::read, Calls::write, Calls::seek, Calls::tell}};
    object_ = {&table, this};
}

// calls_ has already been incremented, so calls_ - 1 indexes this call. With steps {4, 2}, the
// first read or write moves at most 4 bytes and every later one at most 2. A negative `asked`
// counts as 0.
int32_t Vst3MemoryStream::step(int32_t asked)
{
    const int32_t n = std::max<int32_t>(asked, 0);
    if (steps_.empty())
        return n;
    const auto call = static_cast<size_t>(calls_ - 1);
    return std::min(n, steps_[std::min(call, steps_.size() - 1)]);
}

} // namespace hzhost
