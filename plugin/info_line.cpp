// SPDX-License-Identifier: GPL-3.0-or-later
// What the editor polls on every idle tick.
#include <locale>
#include <sstream>

#include "plugin/halvorn_plugin.h"

START_NAMESPACE_DISTRHO

std::string HalvornPlugin::getInfo() const
{
    std::ostringstream line;
    // The editor parses this line: a host running with a comma locale must
    // not change how the numbers are written.
    line.imbue(std::locale::classic());

    const std::lock_guard<std::mutex> lock(mutex);
    line << status.load() << ' '
         << progress.load() << ' '
         << parameterValues[kParamDuration].load() << ' '
         << parameterValues[kParamPosition].load() << ' '
         << (dirty.load() ? '1' : '0') << ' '
         << parameterValues[kParamStart].load() << ' '
         << parameterValues[kParamEnd].load() << ' '
         << parameterValues[kParamSourceBpm].load() << ' '
         << analysisCount << ' '
         << (analysisOk ? '1' : '0') << ' '
         << message;
    return line.str();
}

std::string HalvornPlugin::getWave() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return waveText;
}

uint32_t HalvornPlugin::getReportCount() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return reportCount;
}

int HalvornPlugin::isPlaying() const
{
    return parameterValues[kParamPlay].load() > 0.5f ? 1 : 0;
}

END_NAMESPACE_DISTRHO
