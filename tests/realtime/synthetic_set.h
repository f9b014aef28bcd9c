// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small result sets with recognisable content, built the way the engine
// hands them over: in new storage that the publisher gives away.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/generated_set.h"

namespace realtime_test {

struct SetShape {
    size_t variantFrames = 1000;
    uint32_t variantRate = 48000;
    size_t padCount = 4;
    size_t padFrames = 300;
    uint32_t padRate = 48000;
};

// Variant v, frame i: a ramp that names the frame, left (v + 1) * (i + 1) / frames * 0.25,
// right half of that. Pad k: constant padLevel(k) on both channels.
inline float variantLeft(size_t variant, size_t frame, size_t frames)
{
    return static_cast<float>(variant + 1) * static_cast<float>(frame + 1) / static_cast<float>(frames) * 0.25f;
}
inline float variantRight(size_t variant, size_t frame, size_t frames)
{
    return variantLeft(variant, frame, frames) * 0.5f;
}
inline float padLevel(size_t pad) { return 0.05f * static_cast<float>(pad + 1); }

inline std::unique_ptr<ensemble::GeneratedSet> makeSet(const SetShape& shape = {})
{
    auto set = std::make_unique<ensemble::GeneratedSet>();
    for (size_t v = 0; v < set->variants.size(); ++v)
    {
        ensemble::Audio& audio = set->variants[v];
        audio.sampleRate = shape.variantRate;
        audio.samples.resize(shape.variantFrames * 2);
        for (size_t i = 0; i < shape.variantFrames; ++i)
        {
            audio.samples[2 * i] = variantLeft(v, i, shape.variantFrames);
            audio.samples[2 * i + 1] = variantRight(v, i, shape.variantFrames);
        }
    }
    set->pads.resize(shape.padCount);
    for (size_t k = 0; k < shape.padCount; ++k)
    {
        set->pads[k].sampleRate = shape.padRate;
        set->pads[k].samples.assign(shape.padFrames * 2, padLevel(k));
    }
    for (size_t p = 0; p < set->orders.size(); ++p)
        for (size_t k = 0; k < shape.padCount; ++k)
            set->orders[p].push_back(static_cast<uint32_t>(k));
    return set;
}

} // namespace realtime_test
