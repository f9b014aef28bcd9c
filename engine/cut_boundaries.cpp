// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/cut_boundaries.h"

#include <algorithm>

namespace ensemble {

namespace {

// Energy of frames [from, from + count), left square then right square per frame.
double windowEnergy(const float* s, uint64_t from, uint64_t count)
{
    double sum = 0.0;
    for (uint64_t f = from; f < from + count; ++f) {
        const double l = static_cast<double>(s[2 * f]);
        const double r = static_cast<double>(s[2 * f + 1]);
        sum += l * l;
        sum += r * r;
    }
    return sum;
}

} // namespace

std::vector<uint64_t> cutBoundaries(const Audio& clip, uint32_t n)
{
    const uint64_t frames = clip.frames();
    const uint64_t h = std::max<uint64_t>(1, clip.sampleRate / 200); // 5 ms energy window
    const uint64_t step = std::max<uint64_t>(1, h / 2);
    const uint64_t radius = (frames / n) / 4;
    const float* s = clip.samples.data();

    std::vector<uint64_t> b(static_cast<size_t>(n) + 1, 0);
    b[n] = frames;
    for (uint32_t k = 1; k < n; ++k) {
        const uint64_t grid = (frames * k) / n;
        b[k] = grid;
        double best = 0.15;
        const uint64_t lo = std::max(grid > radius ? grid - radius : 0, h);
        // Both windows must fit inside the clip; a clip shorter than one window has no candidates.
        const uint64_t hi = frames > h ? std::min(grid + radius, frames - h) : 0;
        for (uint64_t p = lo; p < hi; p += step) {
            const double after = windowEnergy(s, p, h);
            const double before = windowEnergy(s, p - h, h);
            const double score = (after - before) / std::max(after + before, 0.0001);
            if (score > best && after / static_cast<double>(h) > 0.0001) {
                b[k] = p;
                best = score;
            }
        }
    }
    return b;
}

} // namespace ensemble
