// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ensemble {

// One bit per byte position of a buffer, kept in pages that are made on the
// first mark and freed once no position in them can be asked about again.
class PositionMarks {
public:
    explicit PositionMarks(size_t size) : pages_((size >> kPageShift) + 1) {}

    void mark(size_t pos) {
        std::unique_ptr<uint64_t[]>& page = pages_[pos >> kPageShift];
        if (!page)
            page.reset(new uint64_t[kPageWords]());
        const size_t bit = pos & kPageMask;
        page[bit >> 6] |= uint64_t{1} << (bit & 63);
    }

    bool marked(size_t pos) const {
        const std::unique_ptr<uint64_t[]>& page = pages_[pos >> kPageShift];
        const size_t bit = pos & kPageMask;
        return page && (page[bit >> 6] >> (bit & 63) & 1) != 0;
    }

    // Forgets every mark below `pos`, a little more than needed at most:
    // the pages that end at or before it.
    void releaseBelow(size_t pos) {
        for (; released_ < (pos >> kPageShift); ++released_)
            pages_[released_].reset();
    }

private:
    static constexpr size_t kPageShift = 15;
    static constexpr size_t kPageMask = (size_t{1} << kPageShift) - 1;
    static constexpr size_t kPageWords = (size_t{1} << kPageShift) / 64;
    std::vector<std::unique_ptr<uint64_t[]>> pages_;
    size_t released_ = 0; // pages below this one are freed
};

} // namespace ensemble
