// SPDX-License-Identifier: GPL-3.0-or-later
// Proposals: the adapted version's length split into n equal slots, each
// holding the beginning of one pad, chosen by a per-mode order.
#include "engine/proposals.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <utility>

#include "engine/cancel.h"
#include "engine/end_fades.h"

namespace ensemble {

namespace {

// Uniform j in [0, d] by masking to the smallest power of two above d and
// rejecting values beyond d. Written out so the orders do not depend on how
// a standard library distribution consumes generator outputs.
uint32_t drawUpTo(std::mt19937& engine, uint32_t d)
{
    uint32_t mask = 1;
    while (mask < d)  // smallest 2^w - 1 >= d
        mask = (mask << 1) | 1u;
    for (;;) {
        const uint32_t v = static_cast<uint32_t>(engine()) & mask;
        if (v <= d)
            return v;
    }
}

void shuffle(std::vector<uint32_t>& order, std::mt19937& engine)
{
    const size_t n = order.size();
    for (size_t pos = 0; pos + 1 < n; ++pos) {
        const uint32_t j = drawUpTo(engine, static_cast<uint32_t>(n - 1 - pos));
        if (j != 0)
            std::swap(order[pos], order[pos + j]);
    }
}

// order[k] = order[k - 1] for k = first, first + 4, first + 8, first + 12 below n.
void repeatPrevious(std::vector<uint32_t>& order, size_t first)
{
    for (size_t k = first; k < order.size() && k <= first + 12; k += 4)
        order[k] = order[k - 1];
}

void placePieces(Audio& out, const std::vector<Audio>& pads, const std::vector<uint32_t>& order,
                 int32_t mode, float lengthPercent, uint64_t fadeFrames)
{
    const uint64_t F = out.frames();
    const uint64_t n = order.size();
    for (uint64_t k = 0; k < n; ++k) {
        const uint64_t start = (F * k) / n;
        const uint64_t slot = (F * (k + 1)) / n - start;
        const Audio& pad = pads[order[k]];
        const uint64_t usable = std::min<uint64_t>(pad.frames(), slot);
        const uint64_t cmax = static_cast<uint64_t>(static_cast<float>(usable) * lengthPercent * 0.01f);
        const uint64_t offset = mode == kModeContratiempo ? usable / 4 : 0;
        const uint64_t count = std::min(usable - offset, cmax);
        if (count == 0)
            continue;
        const uint64_t fl = std::min(count / 2, fadeFrames);
        const float flF = static_cast<float>(fl);
        const float* src = pad.samples.data();
        float* dst = out.samples.data() + 2 * (start + offset);
        for (uint64_t l = 0; l < count; ++l) {
            const float g = fl == 0 ? 1.0f : std::min(static_cast<float>(std::min(l, count - 1 - l)) / flF, 1.0f);
            dst[2 * l] = src[2 * l] * g;
            dst[2 * l + 1] = src[2 * l + 1] * g;
        }
    }
}

} // namespace

std::vector<uint32_t> proposalOrder(int32_t mode, int proposal, uint32_t n, uint32_t seed)
{
    std::vector<uint32_t> order(n);
    for (uint32_t k = 0; k < n; ++k)
        order[k] = k;
    // Seeded for every proposal, whether or not the mode draws from it.
    std::mt19937 engine(seed * 7919u + static_cast<uint32_t>(proposal) * 104729u);

    if (mode == kModeContratiempo) {
        for (uint32_t k = 0; k < n; ++k)
            order[k] = (k + static_cast<uint32_t>(proposal)) % n;
        repeatPrevious(order, 2);
    } else if (mode == kModeCortes) {
        if (proposal == 1) {
            for (size_t k = 2; k < n && k <= 14; k += 4)
                std::swap(order[k - 1], order[k]);
        } else {
            shuffle(order, engine);
        }
    } else if (proposal != 1) {
        repeatPrevious(order, static_cast<size_t>(proposal));
    }
    return order;
}

void addProposals(GeneratedSet& set, const ParamSnapshot& params, const std::atomic<bool>* cancel,
                  const std::function<void(float)>& report)
{
    const Audio& adapted = set.variants[0];
    const int32_t mode = static_cast<int32_t>(params.mode);
    const uint32_t seed = static_cast<uint32_t>(static_cast<int64_t>(params.seed));
    const uint32_t n = static_cast<uint32_t>(set.pads.size());
    const uint64_t fadeFrames = fadeFrameCount(params.fade, adapted.sampleRate);

    for (int i = 1; i <= 3; ++i) {
        throwIfCancelled(cancel);
        Audio& proposal = set.variants[static_cast<size_t>(i)];
        proposal.sampleRate = adapted.sampleRate;
        proposal.samples.assign(adapted.samples.size(), 0.0f);
        std::vector<uint32_t> order = proposalOrder(mode, i, n, seed);
        placePieces(proposal, set.pads, order, mode, params.length, fadeFrames);
        if (report)
            report(25.0f * static_cast<float>(i) + 25.0f);
        set.orders[static_cast<size_t>(i)] = std::move(order);
    }
}

void checkAndLimitLevel(GeneratedSet& set)
{
    for (const Audio& v : set.variants)
        for (float x : v.samples)
            if (!std::isfinite(x))
                throw std::runtime_error("Resultado de audio invalido.");

    float peak = 0.0f;
    auto measure = [&peak](const Audio& a) {
        for (float x : a.samples)
            peak = std::max(peak, std::fabs(x));
    };
    for (const Audio& v : set.variants)
        measure(v);
    for (const Audio& p : set.pads)
        measure(p);
    if (!(peak > 0.98f))
        return;

    const float scale = 0.98f / peak;
    auto apply = [scale](Audio& a) {
        for (float& x : a.samples)
            x *= scale;
    };
    for (Audio& v : set.variants)
        apply(v);
    for (Audio& p : set.pads)
        apply(p);
}

} // namespace ensemble
