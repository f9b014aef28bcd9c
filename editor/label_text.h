#pragma once

#include <cstdint>
#include <string>

// Texts the editor builds from numbers and paths for its labels. Numbers are
// formatted with a fixed decimal point whatever locale the host has set, so a
// label never reads "8,00 s" in one host and "8.00 s" in another.
namespace hzui {

// `value` with `decimals` digits after the point, like printf's "%.Nf" in the
// classic locale.
std::string formatFixed(double value, int decimals);

// "INICIO 1.25 s" style: `prefix`, a space, the seconds with two decimals, " s".
std::string secondsLabel(const char* prefix, float seconds);

// Length of the selection for "FRAGMENTO %.2f s"; never negative.
std::string fragmentLabel(float start, float end);

// Text shown in the middle of a knob: one decimal for the tempo knobs and the
// output level, none for the others.
std::string knobValueText(uint32_t parameter, float value);

// "CORTES: 8".
std::string cutsLabel(unsigned count);

// "01 / 36" for an active pad (number from 1 and its MIDI note), an em dash
// for a pad beyond the current cut count.
std::string padLabel(int pad, unsigned activeCount);

// The file name part of a song path (after the last '\' or '/'), at most the
// first 130 bytes of it.
std::string displayedFileName(const std::string& path);

} // namespace hzui
