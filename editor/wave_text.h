#pragma once

#include <string>
#include <vector>

namespace hzui {

// The waveform panel shows at most this many peaks.
constexpr std::size_t kMaxWavePeaks = 400;

// Reads the plug-in's wave text: whitespace-separated numbers, each held to
// 0..1. Reading stops at the first item that is not a number and after
// kMaxWavePeaks values, so a damaged text yields what came before the damage.
std::vector<float> readWaveText(const std::string& text);

} // namespace hzui
