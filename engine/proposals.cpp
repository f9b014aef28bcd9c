// SPDX-License-Identifier: GPL-3.0-or-later
// Proposals: the adapted version's length split into n equal slots, each
// holding the beginning of one pad, chosen by a per-mode order.
#include "engine/proposals.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

constexpr size_t kStageFrames = 2048; // frames computed before they are appended

// Builds a proposal of F frames in one pass, slot by slot: silence where no
// piece is placed (before a piece's offset, after it, or a whole slot), and
// the beginning of the slot's pad with its own fades where one is. Nothing is
// written twice.
void buildProposal(Audio& out, uint64_t F, const std::vector<Audio>& pads, const std::vector<uint32_t>& order,
                   int32_t mode, float lengthPercent, uint64_t fadeFrames)
{
    std::vector<float>& samples = out.samples;
    samples.clear();
    samples.reserve(static_cast<size_t>(2 * F));
    auto silence = [&samples](uint64_t frames) { samples.insert(samples.end(), static_cast<size_t>(2 * frames), 0.0f); };
    float stage[2 * kStageFrames];
    const uint64_t n = order.size();
    for (uint64_t k = 0; k < n; ++k) {
        const uint64_t start = (F * k) / n;
        const uint64_t slot = (F * (k + 1)) / n - start;
        const Audio& pad = pads[order[k]];
        const uint64_t usable = std::min<uint64_t>(pad.frames(), slot);
        const uint64_t cmax = static_cast<uint64_t>(static_cast<float>(usable) * lengthPercent * 0.01f);
        const uint64_t offset = mode == kModeContratiempo ? usable / 4 : 0;
        const uint64_t count = std::min(usable - offset, cmax);
        if (count == 0) {
            silence(slot);
            continue;
        }
        silence(offset);
        const uint64_t fl = std::min(count / 2, fadeFrames);
        const float flF = static_cast<float>(fl);
        const float* src = pad.samples.data();
        for (uint64_t first = 0; first < count; first += kStageFrames) {
            const uint64_t m = std::min<uint64_t>(kStageFrames, count - first);
            const float* in = src + 2 * first;
            if (first >= fl && first + m <= count - fl) {
                // Between the fades the gain below is exactly 1 (min(l, count - 1 - l) >= fl):
                // the pad's samples go in as they are.
                samples.insert(samples.end(), in, in + 2 * m);
                continue;
            }
            for (uint64_t i = 0; i < m; ++i) {
                const uint64_t l = first + i;
                const float g = fl == 0 ? 1.0f : std::min(static_cast<float>(std::min(l, count - 1 - l)) / flF, 1.0f);
                stage[2 * i] = in[2 * i] * g;
                stage[2 * i + 1] = in[2 * i + 1] * g;
            }
            samples.insert(samples.end(), stage, stage + 2 * m);
        }
        silence(slot - offset - count);
    }
}

// Lanes of independent running maxima: the same maximum as one running
// std::max over every sample (a NaN never wins a comparison either way), in
// a form the compiler can vectorise.
constexpr size_t kLanes = 8;

struct Peak {
    float lane[kLanes] = {};

    void add(const float* x, size_t n) {
        size_t i = 0;
        for (; i + kLanes <= n; i += kLanes)
            for (size_t j = 0; j < kLanes; ++j)
                lane[j] = std::max(lane[j], std::fabs(x[i + j]));
        for (; i < n; ++i)
            lane[0] = std::max(lane[0], std::fabs(x[i]));
    }

    float value() const {
        float peak = 0.0f;
        for (float v : lane)
            peak = std::max(peak, v);
        return peak;
    }
};

// True when every sample is finite (lanes of flags, as for the peak).
bool allFinite(const float* x, size_t n) {
    bool bad[kLanes] = {};
    size_t i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (size_t j = 0; j < kLanes; ++j)
            bad[j] |= !(std::fabs(x[i + j]) <= std::numeric_limits<float>::max());
    bool any = false;
    for (; i < n; ++i)
        any |= !std::isfinite(x[i]);
    for (bool b : bad)
        any |= b;
    return !any;
}

void scale(std::vector<float>& v, float factor) {
    float* x = v.data();
    const size_t n = v.size();
    size_t i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (size_t j = 0; j < kLanes; ++j)
            x[i + j] *= factor;
    for (; i < n; ++i)
        x[i] *= factor;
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
        std::vector<uint32_t> order = proposalOrder(mode, i, n, seed);
        buildProposal(proposal, adapted.frames(), set.pads, order, mode, params.length, fadeFrames);
        if (report)
            report(25.0f * static_cast<float>(i) + 25.0f);
        set.orders[static_cast<size_t>(i)] = std::move(order);
    }
}

void checkAndLimitLevel(GeneratedSet& set)
{
    // Every variant is tested before anything is scaled; the peak is measured
    // in the same pass.
    Peak peak;
    for (const Audio& v : set.variants) {
        if (!allFinite(v.samples.data(), v.samples.size()))
            throw std::runtime_error("Resultado de audio invalido.");
        peak.add(v.samples.data(), v.samples.size());
    }
    for (const Audio& p : set.pads)
        peak.add(p.samples.data(), p.samples.size());
    const float highest = peak.value();
    if (!(highest > 0.98f))
        return;

    const float factor = 0.98f / highest;
    for (Audio& v : set.variants)
        scale(v.samples, factor);
    for (Audio& p : set.pads)
        scale(p.samples, factor);
}

} // namespace ensemble
