// SPDX-License-Identifier: GPL-3.0-or-later
#include <atomic>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/selection.h"
#include "tests/engine/synth_audio.h"

using ensemble::Audio;

namespace {

const std::string kTooShort = "BPM: seleccion demasiado corta. Marca 4-16 segundos con ritmo; valor sin cambios.";
const std::string kSilent = "BPM: el fragmento esta en silencio. Selecciona otra parte; valor sin cambios.";
const std::string kAmbiguous = "BPM ambiguo: no hay pulsos claros. Prueba otro fragmento o indica BPM manualmente.";
const std::string kCancelled = "Operacion cancelada.";

// The runtime_error message, or an empty string when an estimate comes back.
std::string errorOf(const Audio& a, const std::atomic<bool>* cancel = nullptr)
{
    try {
        ensemble::estimateBpm(a, cancel);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

} // namespace

// Periods of a whole number of 240-frame hops come back exactly; at 240 BPM
// both lag 50 and lag 100 correlate fully and the prior picks 120.
TEST(EstimateBpm, ClickTracksAt48kGiveTheirTempoExactly)
{
    struct Case { size_t period; float bpm; };
    // Each track lasts 8 s with its first click at frame 1000. At 48 kHz, 24000 frames are exactly
    // 100 hops of 240 frames, and 48000 frames are 200 hops.
    for (const Case& c : {Case{24000, 120.0f}, Case{48000, 60.0f}, Case{12000, 120.0f}}) {
        const Audio clicks = hztest::clickTrack(48000, 8 * 48000, c.period, 1000);
        // The comparison is exact float equality, not a tolerance.
        EXPECT_EQ(ensemble::estimateBpm(clicks, nullptr), c.bpm) << "period " << c.period;
    }
}

TEST(EstimateBpm, AtLeastTwoSecondsAreNeeded)
{
    // Exactly 2 s at 44.1 kHz (88200 frames) gets past the length test, whatever it returns after
    // that; one frame fewer is refused as too short.
    const Audio exact = hztest::clickTrack(44100, 2 * 44100, 22050, 500);
    EXPECT_NE(errorOf(exact), kTooShort);
    const Audio shorter = hztest::clickTrack(44100, 2 * 44100 - 1, 22050, 500);
    EXPECT_EQ(errorOf(shorter), kTooShort);
}

TEST(EstimateBpm, RefusalsAndTheirOrder)
{
    const std::atomic<bool> set{true};
    const Audio silence = hztest::makeAudio(48000, 4 * 48000);
    const Audio tone = hztest::sine(48000, 4 * 48000, 440.0, 0.5f);
    EXPECT_EQ(errorOf(silence), kSilent);
    EXPECT_EQ(errorOf(silence, &set), kCancelled); // the cancel poll comes before the silence test
    // One second is refused as too short even with cancel set, so the length test comes before the
    // cancel poll.
    EXPECT_EQ(errorOf(hztest::makeAudio(48000, 48000), &set), kTooShort);
    EXPECT_EQ(errorOf(tone), kAmbiguous);          // a steady tone has no pulse
    const std::atomic<bool> clear{false};
    // A flag that stays clear changes nothing: the same 120 BPM comes back.
    EXPECT_EQ(ensemble::estimateBpm(hztest::clickTrack(48000, 8 * 48000, 24000, 1000), &clear), 120.0f);
}
