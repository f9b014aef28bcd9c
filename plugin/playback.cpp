// SPDX-License-Identifier: GPL-3.0-or-later
// Real-time playback: the transport of the selected variant, sixteen one-shot
// pad voices, the smoothed output level and the reports to the host.
//
// Runs on the host's audio thread: no lock, no allocation, no waiting. The
// result set is read only between acquireSet() and releaseSet(); the shared
// settings are atomics; every other field used here belongs to this thread.
#include <algorithm>
#include <cmath>

#include "plugin/halvorn_plugin.h"

START_NAMESPACE_DISTRHO

namespace {

constexpr int kFirstPadNote = 36;
constexpr float kAuditionVelocity = 100.0f / 127.0f;
constexpr float kLevelSmoothing = 0.002f;    // one-pole coefficient per frame
constexpr double kRampSeconds = 0.005;       // variant start/stop and voice release
constexpr uint64_t kPlayBit = uint64_t{1} << kParamPlay;

struct StereoSample {
    float left;
    float right;
};

// Two-point linear read at a fractional frame position (0 <= position < frames).
// The last frame is never interpolated towards a frame that does not exist.
inline StereoSample readAt(const ensemble::Audio& audio, size_t frames, double position) noexcept
{
    const uint64_t i = static_cast<uint64_t>(position);
    const float f = static_cast<float>(position - static_cast<double>(i));
    const uint64_t n = std::min<uint64_t>(i + 1, frames - 1);
    const float* const s = audio.samples.data();
    return { s[2 * i] * (1.0f - f) + s[2 * n] * f,
             s[2 * i + 1] * (1.0f - f) + s[2 * n + 1] * f };
}

} // namespace

void HalvornPlugin::activate()
{
    playPosition = 0.0;
    lastSet = nullptr;
    lastVariation = -1;
    playFade = 0.0f;
    wasPlaying = false;
    resetVoices();
}

void HalvornPlugin::resetVoices() noexcept
{
    for (Voice& voice : voices)
        voice = Voice{};
}

void HalvornPlugin::startVoice(int32_t padIndex, float velocity) noexcept
{
    // Round robin: the slot is taken whatever it holds.
    Voice& voice = voices[nextVoice & 15u];
    ++nextVoice;
    voice.padIndex = padIndex;
    voice.readPosition = 0.0;
    voice.velocity = velocity;
    voice.envelope = 1.0f;
    voice.releasing = false;
}

void HalvornPlugin::reportOwnParameterChanges() noexcept
{
    const uint64_t mask = hostUpdateMask.exchange(0);
    if (mask == 0)
        return;
    for (uint32_t i = 0; i < kParamCount; ++i)
    {
        if ((mask >> i) & 1u)
            requestParameterValueChange(i, getParameterValue(i));
    }
}

void HalvornPlugin::handleMidiEvent(const MidiEvent& event, const ensemble::GeneratedSet* set,
                                    bool muted) noexcept
{
    if (event.size < 3)
        return;
    // Longer messages keep their bytes outside the event.
    const uint8_t* const data = event.size > MidiEvent::kDataSize ? event.dataExt : event.data;
    if (data == nullptr)
        return;

    const uint8_t type = data[0] & 0xF0;
    const int number = data[1];
    const int value = data[2];

    if (type == 0x80 || (type == 0x90 && value == 0))
    {
        if (parameterValues[kParamGate].load() > 0.5f && number >= kFirstPadNote)
        {
            for (Voice& voice : voices)
                if (voice.padIndex == number - kFirstPadNote)
                    voice.releasing = true;
        }
        return;
    }

    if (type == 0x90)
    {
        const int pad = number - kFirstPadNote;
        if (pad >= 0 && !muted && set != nullptr && static_cast<size_t>(pad) < set->pads.size())
            startVoice(pad, static_cast<float>(value / 127.0));
        return;
    }

    if (type == 0xB0 && (number == 120 || number == 123))
    {
        for (Voice& voice : voices)
            voice.releasing = true;
    }
}

void HalvornPlugin::run(const float**, float** outputs, uint32_t frames,
                        const MidiEvent* midiEvents, uint32_t midiEventCount)
{
    reportOwnParameterChanges();

    ensemble::GeneratedSet* const set = acquireSet();

    // A new set or another variant starts from scratch.
    const int32_t variation = static_cast<int32_t>(parameterValues[kParamVariation].load());
    if (set != lastSet || variation != lastVariation)
    {
        playPosition = 0.0;
        playFade = 0.0f;
        resetVoices();
        lastSet = set;
        lastVariation = variation;
    }

    const bool muted = set == nullptr || dirty.load() || !(parameterValues[kParamBypass].load() < 0.5f);
    const bool playing = !muted && parameterValues[kParamPlay].load() > 0.5f;

    // Every request is taken exactly once, also when it cannot be served.
    const int32_t request = auditionRequest.exchange(kAuditionNone);
    if (request == kAuditionStopAll)
    {
        playPosition = 0.0;
        resetVoices();
    }
    else if (request >= 0 && !muted && static_cast<size_t>(request) < set->pads.size())
    {
        startVoice(request, kAuditionVelocity);
    }

    const ensemble::Audio* const variant =
        set != nullptr && variation >= 0 && variation < static_cast<int32_t>(set->variants.size())
            ? &set->variants[static_cast<size_t>(variation)] : nullptr;
    const size_t variantFrames = variant != nullptr ? variant->frames() : 0;
    const double variantEnd = static_cast<double>(variantFrames);

    // Play after the variant ran out starts it again; play after a pause resumes.
    if (playing && !wasPlaying && playPosition >= variantEnd)
        playPosition = 0.0;
    wasPlaying = playing;

    const double hostRate = getSampleRate();
    const double step = variant != nullptr ? static_cast<double>(variant->sampleRate) / hostRate : 1.0;
    const float rampStep = static_cast<float>(1.0 / (hostRate * kRampSeconds));
    const float fadeTarget = playing ? 1.0f : 0.0f;

    float* const outLeft = outputs[0];
    float* const outRight = outputs[1];
    uint32_t nextEvent = 0;

    for (uint32_t j = 0; j < frames; ++j)
    {
        while (nextEvent < midiEventCount && midiEvents[nextEvent].frame <= j)
            handleMidiEvent(midiEvents[nextEvent++], set, muted);

        const float target = std::pow(10.0f, parameterValues[kParamOutput].load() * 0.05f);
        outputGain += (target - outputGain) * kLevelSmoothing;

        playFade += std::clamp(fadeTarget - playFade, -rampStep, rampStep);

        if (set != nullptr && parameterValues[kParamLoop].load() > 0.5f && playPosition >= variantEnd)
            playPosition = 0.0;

        StereoSample sum{0.0f, 0.0f};
        if (!muted)
        {
            if (playPosition < variantEnd)
            {
                const StereoSample v = readAt(*variant, variantFrames, playPosition);
                sum.left = v.left * playFade;
                sum.right = v.right * playFade;
            }

            for (Voice& voice : voices)
            {
                if (voice.padIndex < 0)
                    continue;
                // The index is tested against the set in hand: a set published
                // at the address of a freed one is not noticed as new.
                if (static_cast<size_t>(voice.padIndex) >= set->pads.size())
                {
                    voice.padIndex = -1;
                    continue;
                }
                const ensemble::Audio& pad = set->pads[static_cast<size_t>(voice.padIndex)];
                const size_t padFrames = pad.frames();
                if (voice.readPosition >= static_cast<double>(padFrames))
                {
                    voice.padIndex = -1;
                    continue;
                }
                if (voice.releasing)
                    voice.envelope = std::max(voice.envelope - rampStep, 0.0f);
                const StereoSample p = readAt(pad, padFrames, voice.readPosition);
                sum.left += voice.envelope * (p.left * voice.velocity);
                sum.right += voice.envelope * (p.right * voice.velocity);
                voice.readPosition += static_cast<double>(pad.sampleRate) / hostRate;
                if (voice.envelope <= 0.0f)
                    voice.padIndex = -1;
            }
        }

        outLeft[j] = std::clamp(outputGain * sum.left, -1.0f, 1.0f);
        outRight[j] = std::clamp(outputGain * sum.right, -1.0f, 1.0f);

        // The position runs on until a stop or pause has faded out completely.
        if (playFade > 0.0f)
            playPosition = std::min(playPosition + step, variantEnd);
    }

    // End of a variant that does not loop: clear play and tell the host.
    if (playing && parameterValues[kParamLoop].load() < 0.5f && playPosition >= variantEnd)
    {
        if (parameterValues[kParamPlay].exchange(0.0f) != 0.0f)
            hostUpdateMask.fetch_or(kPlayBit);
        wasPlaying = false;
    }

    const float position = variantFrames > 0
        ? static_cast<float>(playPosition * 100.0 / variantEnd) : 0.0f;
    parameterValues[kParamPosition].exchange(position);

    releaseSet();

    // Carries the stop above, and whatever the worker reported meanwhile, in this same block.
    reportOwnParameterChanges();
}

END_NAMESPACE_DISTRHO
