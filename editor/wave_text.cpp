#include "wave_text.h"

#include <algorithm>
#include <locale>
#include <sstream>

namespace hzui {

std::vector<float> readWaveText(const std::string& text)
{
    std::vector<float> peaks;
    std::istringstream stream(text);
    // The plug-in writes the numbers in the classic locale; read them the same
    // way whatever the host has made the global locale.
    stream.imbue(std::locale::classic());

    float value = 0.0f;
    while (stream >> value) {
        if (peaks.size() >= kMaxWavePeaks)
            break;
        peaks.push_back(std::max(std::min(value, 1.0f), 0.0f));
    }
    return peaks;
}

} // namespace hzui
