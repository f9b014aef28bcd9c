// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <memory>

#include "engine/audio_import.h"
#include "plugin/halvorn_plugin.h"
#include "plugin/wave_text.h"

START_NAMESPACE_DISTRHO

void HalvornPlugin::runLoadJob(const Job& job)
{
    std::shared_ptr<const ensemble::Audio> audio =
        std::make_shared<const ensemble::Audio>(ensemble::loadAudioFile(job.sourcePath, &loadCancelRequested));
    std::string text = hzplugin::buildWaveText(*audio);

    const std::lock_guard<std::mutex> lock(mutex);
    if (!isCurrent(job))
        return; // a newer request owns the song, the wave text and the status

    song = std::move(audio);
    waveText = std::move(text);

    const float duration = static_cast<float>(static_cast<double>(song->frames()) / static_cast<double>(song->sampleRate));
    parameterValues[kParamDuration].store(duration);

    // Keep the selection inside the new song; tell the host what moved.
    const auto clampToSong = [&](uint32_t index) {
        const float clamped = std::max(std::min(parameterValues[index].load(), duration), 0.0f);
        if (parameterValues[index].exchange(clamped) != clamped)
            hostUpdateMask.fetch_or(uint64_t{1} << index);
    };
    clampToSong(kParamStart);
    clampToSong(kParamEnd);

    if (!(parameterValues[kParamStart].load() < parameterValues[kParamEnd].load()))
    {
        if (parameterValues[kParamStart].exchange(0.0f) != 0.0f)
            hostUpdateMask.fetch_or(uint64_t{1} << kParamStart);
        const float end = std::min(duration, 8.0f);
        if (parameterValues[kParamEnd].exchange(end) != end)
            hostUpdateMask.fetch_or(uint64_t{1} << kParamEnd);
    }

    dirty = true;
    publishSet(nullptr); // the previous results no longer belong to the song
    status = kStatusReady;
    message = "Audio listo. Marca un fragmento de 0.25 a 32 segundos; revisa BPM y genera.";
    ++reportCount;
}

END_NAMESPACE_DISTRHO
