#pragma once

#include <string>

namespace hzui {

// The path sent for a WAV export: the chosen path with ".wav" appended unless
// it already ends in exactly ".wav" (case matters: "take.WAV" becomes
// "take.WAV.wav").
std::string exportPathWithSuffix(const std::string& chosen);

} // namespace hzui
