/*
 * Appends ".wav" to a chosen export path unless its last four characters are already exactly
 * ".wav".
 */
#include "export_path.h"

namespace hzui {

std::string exportPathWithSuffix(const std::string& chosen)
{
    static const std::string kSuffix = ".wav";
    if (chosen.size() >= kSuffix.size() && chosen.compare(chosen.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
        return chosen;
    return chosen + kSuffix;
}

} // namespace hzui
