// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

#include "DistrhoPlugin.hpp"

START_NAMESPACE_DISTRHO

// One row of the parameter table.
struct ParamSpec {
    const char* name;
    const char* symbol;
    const char* unit;
    float minimum;
    float maximum;
    float defaultValue;
};

enum ParamIndex : uint32_t {
    kParamStart = 0,
    kParamEnd,
    kParamSourceBpm,
    kParamTempo,
    kParamPitch,
    kParamSlices,
    kParamMode,
    kParamVariation,
    kParamSeed,
    kParamFade,
    kParamLength,
    kParamReverse,
    kParamTone,
    kParamOutput,
    kParamPlay,
    kParamLoop,
    kParamGate,
    kParamBypass,
    kParamPosition,
    kParamStatus,
    kParamProgress,
    kParamDuration,
    kParamDirty,
    kParamCount
};

// Indices 0 to 17 are inputs, 18 to 22 outputs.
constexpr uint32_t kFirstOutputParam = kParamPosition;

// Bit i set: parameter i holds whole numbers (5, 6, 7, 8, 11 and 14 to 17).
constexpr uint32_t kIntegerParamMask = 0x3C9E0u;

extern const ParamSpec kParamSpecs[kParamCount];

// Parameters 0 to 12 except 7: the results depend on them.
constexpr bool isGenerationParam(uint32_t index) noexcept
{
    return index <= kParamTone && index != kParamVariation;
}

constexpr bool isIntegerParam(uint32_t index) noexcept
{
    return index < 32 && ((kIntegerParamMask >> index) & 1u) != 0;
}

// DPF hints of a parameter: outputs 16; toggles 7; other integers 5; else 1.
uint32_t paramHints(uint32_t index) noexcept;

// The program names, in program order (presets of the mode parameter).
constexpr uint32_t kProgramCount = 3;
extern const char* const kModeNames[kProgramCount];

constexpr int32_t kModeLoop = 0;
constexpr int32_t kModeCortes = 1;
constexpr int32_t kModeContratiempo = 2;

END_NAMESPACE_DISTRHO
