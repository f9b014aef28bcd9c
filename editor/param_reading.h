#pragma once

// How the editor reads its mirror of the parameters when it draws and
// hit-tests. The mirror holds whatever DPF reported, so every conversion to
// an integer is guarded: a value outside the expected range (or not a number)
// can never index outside a table or shift by an out-of-range amount.
namespace hzui {

// A switch is on above one half; one half itself is off.
constexpr bool isOn(float value)
{
    return value > 0.5f;
}

// True when `value` truncated toward zero equals `n`, without converting an
// arbitrary float to int.
constexpr bool truncatesTo(float value, int n)
{
    const float lo = static_cast<float>(n);
    if (n > 0)
        return value >= lo && value < lo + 1.0f;
    if (n < 0)
        return value <= lo && value > lo - 1.0f;
    return value > -1.0f && value < 1.0f;
}

// `value` truncated toward zero, held to [lo, hi]; not-a-number gives lo.
constexpr int clampedIndex(float value, int lo, int hi)
{
    if (!(value >= static_cast<float>(lo)))
        return lo;
    if (value >= static_cast<float>(hi))
        return hi;
    return static_cast<int>(value);
}

// Number of cuts (and active pads) for a `slices` value: 4, 8 or 16.
constexpr unsigned cutCount(float slicesValue)
{
    return 4u << clampedIndex(slicesValue, 0, 2);
}

} // namespace hzui
