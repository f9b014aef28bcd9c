// SPDX-License-Identifier: GPL-3.0-or-later
// The worker's jobs end to end, on small songs written to disk.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/audio_import.h"
#include "comma_locale.h"
#include "plugin/wave_text.h"
#include "plugin_probe.h"
#include "test_songs.h"

using namespace DISTRHO;
using hztest::finishedStatus;
using hztest::makeProbe;
using hztest::Probe;

namespace {

// The bit that one parameter index has in hostUpdateMask.
constexpr uint64_t bit(uint32_t index) { return uint64_t{1} << index; }

// Splits on whitespace, so the trailing space of the wave text adds no empty word.
std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

TEST(WaveText, BucketsOfAShortSong)
{
    // Three frames over 400 buckets: frame i lands in the one bucket b with
    // floor(b * 3 / 400) <= i < floor((b + 1) * 3 / 400); the rest are empty.
    ensemble::Audio audio;
    // The six interleaved samples make three stereo frames, and each bucket shows its frame's
    // largest absolute sample capped at 1: 0.5, then 2.0 shown as 1, then 0.25. Bucket 133 holds
    // frame 0 because floor(134 * 3 / 400) = 1, and bucket 266 holds frame 1 because floor(266 * 3
    // / 400) = 1 while floor(267 * 3 / 400) = 2.
    audio.samples = {0.5f, -0.25f, 0.1f, -2.0f, -0.25f, 0.0f};
    const std::string text = hzplugin::buildWaveText(audio);
    const std::vector<std::string> values = words(text);
    ASSERT_EQ(values.size(), 400u);
    EXPECT_EQ(text.back(), ' ');
    for (size_t b = 0; b < 400; ++b)
    {
        const char* expected = b == 133 ? "0.5" : b == 266 ? "1" : b == 399 ? "0.25" : "0";
        EXPECT_EQ(values[b], expected) << "bucket " << b;
    }
    // A song with no samples still fills all 400 buckets.
    EXPECT_EQ(words(hzplugin::buildWaveText(ensemble::Audio{})).size(), 400u);
}

TEST(WaveText, NumbersIgnoreTheGlobalLocale)
{
    // Two frames: the first lands in bucket 199, the second in bucket 399.
    ensemble::Audio audio;
    // Frame 0's peak 0.123456789 prints with six significant digits as 0.123457, and frame 1's
    // peak 0.00002 prints in exponent form; a decimal comma or digit grouping from the global
    // locale would break both words.
    audio.samples = {0.123456789f, -0.1f, 0.0f, -0.00002f};
    const std::vector<std::string> values =
        words(hztest::withCommaLocale([&] { return hzplugin::buildWaveText(audio); }));
    ASSERT_EQ(values.size(), 400u);
    EXPECT_EQ(values[199], "0.123457");
    EXPECT_EQ(values[399], "2e-05");
}

class Jobs : public ::testing::Test {
protected:
    // Loads a song and waits for the load to finish.
    void load(const std::string& path)
    {
        // Setting the source state queues a load for the worker, and finishedStatus then waits for
        // as long as the status stays busy.
        p->setState("source", path.c_str());
        ASSERT_EQ(finishedStatus(*p), kStatusReady) << p->statusMessage();
    }
    void generate()
    {
        p->setState("generate", "1");
        ASSERT_EQ(finishedStatus(*p), kStatusGenerated) << p->statusMessage();
    }
    // Queues the request, then checks that it ends in the error status with exactly the given
    // message.
    void expectFailure(const char* key, const std::string& value, const char* message)
    {
        p->setState(key, value.c_str());
        EXPECT_EQ(finishedStatus(*p), kStatusError) << key;
        EXPECT_EQ(p->statusMessage(), message) << key;
    }

    hztest::TempFolder folder;
    // Each test gets a fresh plug-in, built the way a wrapper builds one.
    std::unique_ptr<Probe> p = makeProbe();
};

TEST_F(Jobs, LoadPublishesSongAndKeepsSelectionInside)
{
    // In the first case a 5 s song puts both 7 and 8 past its end, so the selection resets to 0..5
    // and both bits are reported. The second case already fits and reports nothing. The third only
    // clamps its end from 15 to 12 and reports that bit alone.
    struct Case {
        double seconds;
        float start, end;         // before the load
        float newStart, newEnd;   // after it
        uint64_t bits;
    } cases[] = {
        {5.0, 7.0f, 8.0f, 0.0f, 5.0f, bit(kParamStart) | bit(kParamEnd)},
        {20.0, 2.0f, 10.0f, 2.0f, 10.0f, 0},
        {12.0, 4.0f, 15.0f, 4.0f, 12.0f, bit(kParamEnd)},
    };
    for (const Case& c : cases)
    {
        p->setParameterValue(kParamStart, c.start);
        p->setParameterValue(kParamEnd, c.end);
        // The mask is cleared after the two writes, so only the changes the load makes are
        // counted.
        p->hostUpdateMask = 0;
        load(hztest::writeSong(folder, "song.wav", c.seconds));
        EXPECT_EQ(p->statusMessage(), "Audio listo. Marca un fragmento de 0.25 a 32 segundos; revisa BPM y genera.");
        EXPECT_FLOAT_EQ(p->param(kParamDuration), static_cast<float>(c.seconds));
        EXPECT_EQ(p->param(kParamStart), c.newStart);
        EXPECT_EQ(p->param(kParamEnd), c.newEnd);
        EXPECT_EQ(p->hostUpdateMask.load(), c.bits) << c.seconds << " s";
        EXPECT_TRUE(p->dirty.load());
        EXPECT_EQ(p->param(kParamProgress), 0.0f);
        EXPECT_EQ(words(p->getWave()).size(), 400u);
    }
}

TEST_F(Jobs, BadSongsFailAndThePluginKeepsWorking)
{
    const std::string text = folder.file("notes.txt");
    // A 4096-byte text file, a folder named like a WAV file and a missing path must each fail
    // without leaving a song behind.
    std::ofstream(text) << std::string(4096, 'x');
    std::filesystem::create_directory(folder.file("folder.wav"));
    for (const std::string& path : {folder.file("missing.wav"), folder.file("folder.wav"), text})
    {
        p->setState("source", path.c_str());
        EXPECT_EQ(finishedStatus(*p), kStatusError) << path;
        EXPECT_FALSE(p->statusMessage().empty()) << path;
        EXPECT_FALSE(p->hasSong());
    }
    // A good song still loads afterwards, so none of the failures stopped the worker.
    load(hztest::writeSong(folder, "song.wav", 1.0));
}

TEST_F(Jobs, TempoEstimateSetsSourceBpm)
{
    hztest::TempFolder empty;
    // Without a song the estimate fails, and the info line then carries 1 in field 8 and 0 in
    // field 9; after the successful estimate below these become 2 and 1.
    p->setState("analyze", "1");
    EXPECT_EQ(finishedStatus(*p), kStatusError);
    EXPECT_EQ(p->statusMessage(), "Carga una cancion WAV o MP3 primero.");
    EXPECT_EQ(hztest::infoFields(p->getInfo())[8], "1");
    EXPECT_EQ(hztest::infoFields(p->getInfo())[9], "0");

    load(hztest::writeSong(folder, "song.wav", 6.0));
    // Cleared so that the check at the end shows the estimate itself marks the work dirty.
    p->dirty = false;
    p->setState("analyze", "2");
    ASSERT_EQ(finishedStatus(*p), kStatusReady) << p->statusMessage();
    const float bpm = p->param(kParamSourceBpm);
    EXPECT_GE(bpm, 30.0f);
    EXPECT_LE(bpm, 240.0f);
    // The estimate is kept to one decimal: scaling it by ten, rounding and scaling back must give
    // the same value.
    EXPECT_EQ(std::round(bpm * 10.0f) / 10.0f, bpm);
    std::ostringstream shown;
    // The message shows the number in the default stream format, which this reproduces.
    shown << bpm;
    EXPECT_EQ(p->statusMessage(), "BPM estimado: " + shown.str() +
                                      ". Aplicado a BPM DEL SAMPLE. Revisa mitad/doble; despues genera de nuevo.");
    EXPECT_EQ(hztest::infoFields(p->getInfo())[8], "2");
    EXPECT_EQ(hztest::infoFields(p->getInfo())[9], "1");
    EXPECT_TRUE(p->dirty.load());
}

TEST_F(Jobs, GenerateThenExportTheSelectedVariant)
{
    const std::string song = hztest::writeSong(folder, "song.wav", 3.0);
    load(song);
    generate();
    EXPECT_EQ(p->statusMessage(), "Listo: compara Adaptado y tres propuestas. Pads MIDI: Do2 (36) en adelante.");
    // Generating clears the dirty parameter.
    EXPECT_EQ(p->param(kParamDirty), 0.0f);
    const ensemble::GeneratedSet* set = p->currentSet.load();
    ASSERT_NE(set, nullptr);

    // The variant and the level are the ones set at the time of the export.
    p->setParameterValue(kParamVariation, 2.0f);
    p->setParameterValue(kParamOutput, -6.0f);
    const std::string target = folder.file("out.wav");
    p->setState("export", target.c_str());
    ASSERT_EQ(finishedStatus(*p), kStatusExported) << p->statusMessage();
    EXPECT_EQ(p->statusMessage(), "WAV exportado. Arrastralo a tu proyecto.");

    const ensemble::Audio written = ensemble::loadAudioFile(target);
    const ensemble::Audio& variant = set->variants[2];
    ASSERT_EQ(written.samples.size(), variant.samples.size());
    EXPECT_EQ(written.sampleRate, variant.sampleRate);
    const float gain = std::pow(10.0f, -6.0f * 0.05f);
    for (size_t i = 0; i < variant.samples.size(); i += 997)
        EXPECT_NEAR(written.samples[i], variant.samples[i] * gain, 1e-5f) << "sample " << i;

    // Writing over the loaded song is refused.
    expectFailure("export", song, "Elige otro nombre: se conserva la cancion original.");
    EXPECT_TRUE(std::filesystem::exists(song));

    // Any change of a generation parameter makes the set stale.
    p->setParameterValue(kParamPitch, 2.0f);
    expectFailure("export", folder.file("stale.wav"), "Genera de nuevo antes de exportar.");
    EXPECT_FALSE(std::filesystem::exists(folder.file("stale.wav")));
}

TEST_F(Jobs, ExportWithoutResultsIsRefused)
{
    load(hztest::writeSong(folder, "song.wav", 2.0));
    // After a load but before any generation, both exports are refused, and the cuts folder is
    // never created.
    expectFailure("export", folder.file("x.wav"), "Genera de nuevo antes de exportar.");
    expectFailure("cuts", folder.file("cuts"), "Genera de nuevo antes de exportar.");
    EXPECT_FALSE(std::filesystem::exists(folder.file("cuts")));
}

TEST_F(Jobs, CutsGoIntoANewFolderOnly)
{
    load(hztest::writeSong(folder, "song.wav", 3.0));
    generate();
    const size_t cuts = p->currentSet.load()->pads.size();

    const std::string existing = folder.file("existing");
    std::filesystem::create_directory(existing);
    // An existing folder is refused and left empty, and a path whose parent is missing gets the
    // same message.
    expectFailure("cuts", existing, "Elige una carpeta NUEVA; no se reemplazan carpetas existentes.");
    EXPECT_TRUE(std::filesystem::is_empty(existing));
    expectFailure("cuts", folder.file("no/such/parent"), "Elige una carpeta NUEVA; no se reemplazan carpetas existentes.");

    // A new folder with a non-ASCII name receives one WAV file per pad, named Corte-1.wav onwards
    // and counted from 1.
    const std::string fresh = folder.file("Cortes de canción");
    p->setState("cuts", fresh.c_str());
    ASSERT_EQ(finishedStatus(*p), kStatusExported) << p->statusMessage();
    EXPECT_EQ(p->statusMessage(), "Cortes exportados en una carpeta nueva.");
    size_t files = 0;
    // Counting the entries shows the folder holds nothing beyond the cuts.
    for (const auto& entry : std::filesystem::directory_iterator(fresh))
    {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, cuts);
    for (size_t k = 1; k <= cuts; ++k)
        EXPECT_TRUE(std::filesystem::exists(fresh + "/Corte-" + std::to_string(k) + ".wav")) << k;
}

// A host restoring a project: program, then every saved state, then
// parameters 0 to 17, which differ from the current values and so
// invalidate work. The load the "source" state queued must survive.
TEST_F(Jobs, RestoredProjectEndsWithItsSongLoaded)
{
    const std::string song = hztest::writeSong(folder, "project.wav", 60.0, 48000);
    const float saved[18] = {1.5f, 9.0f, 124.0f, 92.0f, 3.0f, 2.0f, 1.0f, 1.0f, 77.0f,
                             9.0f, 80.0f, 1.0f, 25.0f, -6.0f, 0.0f, 0.0f, 1.0f, 0.0f};

    p->loadProgram(1);
    p->setState("source", song.c_str());
    // The other request keys arrive empty, and the load queued above must still end in the ready
    // status.
    for (const char* key : {"generate", "export", "cuts", "action", "analyze"})
        p->setState(key, "");
    // The info and wave texts restored from the project are replaced once the load finishes, as
    // the 400-word check below shows.
    p->setState("info", "1 0 60 0 1 1.5 9 124 0 0 Audio listo.");
    p->setState("wave", "0.5 ");
    // The worker takes the load before the parameters arrive.
    ASSERT_TRUE(hztest::waitFor([&] { return p->pending() == kJobNone; }));
    for (uint32_t i = 0; i < 18; ++i)
        p->setParameterValue(i, saved[i]);

    // The wait ends on the ready status; if it times out, the info line is printed.
    ASSERT_TRUE(hztest::waitFor([&] { return p->statusCode() == kStatusReady; }, std::chrono::seconds(20)))
        << p->getInfo();
    EXPECT_TRUE(p->hasSong());
    EXPECT_EQ(words(p->getWave()).size(), 400u);
    EXPECT_FLOAT_EQ(p->param(kParamDuration), 60.0f);
    // The restored values are kept exactly, with none of them clamped or moved by the load.
    for (uint32_t i = 0; i < 18; ++i)
        EXPECT_EQ(p->param(i), saved[i]) << "parameter " << i;
}

TEST_F(Jobs, LoadOutcomeDependsOnStateRequestsOnly)
{
    // Two jobs are stamped with the counters as they stand now, read under the plug-in's mutex.
    Job load;
    load.kind = kJobLoad;
    Job tempo;
    tempo.kind = kJobAnalyze;
    {
        const std::lock_guard<std::mutex> lock(p->mutex);
        load.stateGeneration = tempo.stateGeneration = p->stateGeneration;
        load.generation = tempo.generation = p->requestGeneration;
    }
    // A tempo change leaves the load current but makes the analyze job stale, so only state
    // requests decide a load's outcome.
    p->setParameterValue(kParamTempo, 140.0f);
    {
        const std::lock_guard<std::mutex> lock(p->mutex);
        EXPECT_TRUE(p->isCurrent(load));
        EXPECT_FALSE(p->isCurrent(tempo));
    }
    // A cancel request, unlike the tempo change, does make the load stale.
    p->setState("action", "cancel");
    const std::lock_guard<std::mutex> lock(p->mutex);
    EXPECT_FALSE(p->isCurrent(load));
}

TEST(Lifecycle, DestroyingRightAfterConstruction)
{
    // Fifty instances, each destroyed right after its constructor returns.
    for (int i = 0; i < 50; ++i)
        makeProbe().reset();
}

TEST(Lifecycle, DestroyingWhileAGenerationRuns)
{
    hztest::TempFolder folder;
    auto p = makeProbe();
    // With the end at 30 s, the selection spans the whole 30 s song.
    p->setParameterValue(kParamEnd, 30.0f);
    p->setState("source", hztest::writeSong(folder, "long.wav", 30.0).c_str());
    ASSERT_EQ(finishedStatus(*p), kStatusReady);
    p->setState("generate", "1");
    // pending() returning to none means the worker has taken the generate job.
    ASSERT_TRUE(hztest::waitFor([&] { return p->pending() == kJobNone; }));
    p.reset(); // the generation stops at its next poll; every set is freed
}

} // namespace
