#include "info_line.h"

#include <cstdio>
#include <cstring>

namespace hzui {

bool readInfoLine(const char* text, InfoLine& out)
{
    if (text == nullptr)
        return false;

    InfoLine line;
    const int converted = std::sscanf(text, "%d %f %f %f %d %f %f %f %u %d %n",
                                      &line.status, &line.progress, &line.duration, &line.position,
                                      &line.dirty, &line.start, &line.end, &line.sourceBpm,
                                      &line.analysisCount, &line.analysisOk, &line.messageOffset);
    if (converted != 10)
        return false;

    if (line.messageOffset > 0) {
        const std::size_t length = std::strlen(text);
        const std::size_t offset = static_cast<std::size_t>(line.messageOffset);
        if (offset <= length) {
            const std::size_t take = length - offset < kInfoMessageMaxBytes ? length - offset : kInfoMessageMaxBytes;
            line.message.assign(text + offset, take);
        }
    }

    out = line;
    return true;
}

} // namespace hzui
