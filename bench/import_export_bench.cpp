// SPDX-License-Identifier: GPL-3.0-or-later
// Import and export timings: 44.1 kHz stereo songs as MP3 (a 10-minute CBR
// file with a LAME/Xing info frame, a VBR file of 590 s without one, and a
// 3-minute CBR file behind a 10 MB ID3v2 tag) and as 24-bit WAV, and a
// 64-second 48 kHz export. The MP3s are made with the lame command-line
// encoder; their encoding time is not measured. (Without an info frame
// nothing is trimmed, so a VBR file of 600 s would be over the length limit.)
//
// Each load is timed beside a reference measured in the same run (median of
// paired runs, order alternating), and printed with the ratio of the two:
// - MP3: a minimal libmpg123 decode of the same file (same 16-bit output and
//   gapless setting) into a float buffer reserved from mpg123_length;
// - WAV: reading the same file in 1 MiB pieces and converting each piece
//   into a float buffer allocated once.
// The peak memory each load adds is measured in a child process and printed
// beside the size of the output; an MP3 load may add at most 24 MiB to it
// (the file it reads included).
#include <mpg123.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "engine/audio_import.h"
#include "engine/wav_writer.h"

namespace {

// A tone with a little noise, so the encoder has real work.
ensemble::Audio makeSong(uint32_t rate, size_t frames) {
    ensemble::Audio a;
    a.sampleRate = rate;
    a.samples.resize(frames * 2);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        a.samples[2 * i] = float(0.4 * std::sin(2 * 3.141592653589793 * 220.0 * t)) + noise(rng);
        a.samples[2 * i + 1] = float(0.4 * std::sin(2 * 3.141592653589793 * 330.0 * t)) + noise(rng);
    }
    return a;
}

void writeRaw16(const std::string& path, const ensemble::Audio& a) {
    std::vector<int16_t> pcm(a.samples.size());
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(a.samples[i] * 32767.0f));
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
}

template <class F>
double bestOfMs(int runs, F body) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, hzbench::timeMs(body));
    return best;
}

// A float buffer that is allocated but not filled (what a decoder writing
// straight into its output has).
struct FloatBuffer {
    std::unique_ptr<float[]> data;
    size_t size = 0, capacity = 0;
    void reserve(size_t n) {
        if (n <= capacity)
            return;
        std::unique_ptr<float[]> bigger(new float[n]);
        if (size > 0)
            std::memcpy(bigger.get(), data.get(), size * sizeof(float));
        data = std::move(bigger);
        capacity = n;
    }
};

// The MP3 reference: libmpg123 opens the file itself, decodes to 16-bit with
// the same settings as the engine, and each block is converted into a float
// buffer reserved from the length libmpg123 reports.
size_t referenceMp3(const std::string& path) {
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(mh, path.c_str()) != MPG123_OK)
        throw std::runtime_error("reference: mpg123_open failed");
    long rate = 0;
    int channels = 0, encoding = 0;
    mpg123_getformat(mh, &rate, &channels, &encoding);
    FloatBuffer out;
    const off_t length = mpg123_length(mh);
    out.reserve(length > 0 ? static_cast<size_t>(length) * 2 + 8192 : size_t{1} << 20);
    int16_t block[8192];
    for (;;) {
        size_t bytes = 0;
        const int rc = mpg123_read(mh, block, sizeof block, &bytes);
        const size_t n = bytes / 2;
        const size_t frames = n / static_cast<size_t>(channels);
        if (out.size + 2 * frames > out.capacity)
            out.reserve(2 * out.capacity);
        float* dst = out.data.get() + out.size;
        if (channels == 2) {
            for (size_t k = 0; k < n; ++k)
                dst[k] = static_cast<float>(block[k]) / 32768.0f;
        } else {
            for (size_t k = 0; k < n; ++k)
                dst[2 * k] = dst[2 * k + 1] = static_cast<float>(block[k]) / 32768.0f;
        }
        out.size += 2 * frames;
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT)
            break;
    }
    mpg123_close(mh);
    mpg123_delete(mh);
    return out.size / 2;
}

// The WAV reference: the file written by writeWav24 (a 44-byte header), read
// in 1 MiB pieces, each converted from 24-bit into a float buffer allocated
// once at its final size.
size_t referenceWav24(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        throw std::runtime_error("reference: cannot open");
    uint8_t header[44];
    if (std::fread(header, 1, 44, f) != 44)
        throw std::runtime_error("reference: short header");
    const uint32_t dataBytes = uint32_t(header[40]) | (uint32_t(header[41]) << 8) | (uint32_t(header[42]) << 16) |
                               (uint32_t(header[43]) << 24);
    const size_t samples = dataBytes / 3;
    std::unique_ptr<float[]> out(new float[samples]);
    constexpr size_t kPiece = 1 << 20; // a multiple of 3 bytes is kept per piece
    std::unique_ptr<uint8_t[]> piece(new uint8_t[kPiece]);
    size_t done = 0;
    while (done < samples) {
        const size_t want = std::min((kPiece / 3), samples - done) * 3;
        if (std::fread(piece.get(), 1, want, f) != want)
            throw std::runtime_error("reference: short read");
        const uint8_t* p = piece.get();
        float* dst = out.get() + done;
        const size_t n = want / 3;
        for (size_t k = 0; k < n; ++k, p += 3) {
            int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
            if (v & 0x800000)
                v -= 0x1000000;
            dst[k] = static_cast<float>(v / 8388608.0);
        }
        done += n;
    }
    std::fclose(f);
    return samples / 2;
}

// One MP3 load: its time beside the reference's, and its peak memory beside
// the output's size.
void benchMp3(const char* what, const std::string& path, int pairs) {
    size_t frames = 0, refFrames = 0;
    const hzbench::Paired m = hzbench::pairedRuns(
        pairs, [&] { frames = ensemble::loadAudioFile(path).frames(); }, [&] { refFrames = referenceMp3(path); });
    if (frames != refFrames)
        throw std::runtime_error(std::string("MP3 reference decoded another length: ") + what);
    std::printf("%s, %.1f MB, %zu frames (%.0fx real time)\n", what, double(std::filesystem::file_size(path)) / 1e6,
                frames, double(frames) / 44.1 / m.figureMs);
    hzbench::printPaired("  MP3 load", m, "reference: minimal libmpg123 decode", 1.2);
    const long long outputBytes = static_cast<long long>(frames) * 2 * sizeof(float);
    const long long peak = hzbench::peakAddedBytes([&] { ensemble::loadAudioFile(path); });
    const long long refPeak = hzbench::peakAddedBytes([&] { referenceMp3(path); });
    const long long extra = peak - outputBytes;
    std::printf("  peak memory %8.1f MB = output %6.1f MB + %6.1f MB   (reference %8.1f MB = output + %6.1f MB)"
                "   target: output + 24 MiB at most: %s\n",
                hzbench::mb(peak), hzbench::mb(outputBytes), hzbench::mb(extra), hzbench::mb(refPeak),
                hzbench::mb(refPeak - outputBytes), peak >= 0 && extra <= 24ll << 20 ? "met" : "NOT MET");
}

void encodeMp3(const std::string& raw, const std::string& mp3, const char* options) {
    const std::string cmd = std::string("lame --quiet -r --bitwidth 16 --signed --little-endian -s 44.1 -m j ") +
                            options + " '" + raw + "' '" + mp3 + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0)
        throw std::runtime_error("lame failed");
}

// An ID3v2.3 tag of `size` bytes holding one picture frame of random bytes
// (a cover image is what makes tags this large).
std::vector<uint8_t> bigId3Tag(size_t size) {
    std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0};
    const size_t body = size - 10;
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back(static_cast<uint8_t>((body >> shift) & 0x7F));
    const size_t frameBody = body - 10;
    tag.insert(tag.end(), {'A', 'P', 'I', 'C'});
    for (int shift = 24; shift >= 0; shift -= 8)
        tag.push_back(static_cast<uint8_t>(frameBody >> shift));
    tag.insert(tag.end(), {0, 0});
    const std::vector<uint8_t> head = {0, 'i', 'm', 'a', 'g', 'e', '/', 'j', 'p', 'e', 'g', 0, 3, 0};
    tag.insert(tag.end(), head.begin(), head.end());
    std::mt19937 rng(11);
    while (tag.size() < size)
        tag.push_back(static_cast<uint8_t>(rng()));
    return tag;
}

} // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::string folder = (std::filesystem::temp_directory_path() / "hz-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        return 1;
    const std::string raw = folder + "/song.raw", mp3 = folder + "/song.mp3", vbr = folder + "/vbr.mp3",
                      tagged = folder + "/tagged.mp3", wav = folder + "/song.wav", out = folder + "/export.wav";
    int rc = 0;
    try {
        const double songSeconds = 600.0;
        {
            const ensemble::Audio song = makeSong(44100, 44100 * 600);
            writeRaw16(raw, song);
            encodeMp3(raw, mp3, "-b 192");
            ensemble::writeWav24(wav, song, 1.0f);
        }
        {
            // Without an info frame the encoder delay and padding are not
            // trimmed: a little under ten minutes stays within the limit.
            writeRaw16(raw, makeSong(44100, 44100 * 590));
            encodeMp3(raw, vbr, "-t -V0");
        }
        {
            const ensemble::Audio song = makeSong(44100, 44100 * 180);
            writeRaw16(raw, song);
            const std::string plain = folder + "/plain.mp3";
            encodeMp3(raw, plain, "-b 192");
            std::vector<uint8_t> bytes = bigId3Tag(10000000);
            std::ifstream in(plain, std::ios::binary);
            bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            std::ofstream(tagged, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            std::filesystem::remove(plain);
            std::filesystem::remove(raw);
        }
        std::printf("median of %d paired runs (order alternating); ratio = median of per-pair ratios\n", pairs);

        benchMp3("10-min 44.1 kHz stereo MP3, CBR 192 kbps with info frame", mp3, pairs);
        benchMp3("590-s 44.1 kHz stereo MP3, VBR -V0 without info frame", vbr, pairs);
        benchMp3("3-min 44.1 kHz stereo MP3, CBR 192 kbps behind a 10 MB ID3v2 tag", tagged, pairs);

        size_t frames = 0, refFrames = 0;
        const hzbench::Paired w = hzbench::pairedRuns(
            pairs, [&] { frames = ensemble::loadAudioFile(wav).frames(); }, [&] { refFrames = referenceWav24(wav); });
        if (frames != refFrames)
            throw std::runtime_error("WAV reference read another length");
        std::printf("10-min 44.1 kHz stereo 24-bit WAV, %.1f MB, %zu frames (%.0fx real time)\n",
                    double(std::filesystem::file_size(wav)) / 1e6, frames, songSeconds * 1000.0 / w.figureMs);
        hzbench::printPaired("  WAV load", w, "reference: 1 MiB pieces, converted", 1.2);

        const long long outputBytes = static_cast<long long>(frames) * 2 * sizeof(float);
        const long long wavPeak = hzbench::peakAddedBytes([&] { ensemble::loadAudioFile(wav); });
        const long long wavRefPeak = hzbench::peakAddedBytes([&] { referenceWav24(wav); });
        std::printf("peak memory added by one load (output %.1f MB):\n", hzbench::mb(outputBytes));
        const long long wavExtra = wavPeak - outputBytes;
        std::printf("  WAV load %8.1f MB = output + %6.1f MB   (reference %8.1f MB = output + %6.1f MB)"
                    "   target: output + 16 MB at most: %s\n",
                    hzbench::mb(wavPeak), hzbench::mb(wavExtra), hzbench::mb(wavRefPeak),
                    hzbench::mb(wavRefPeak - outputBytes), wavPeak >= 0 && wavExtra <= 16000000 ? "met" : "NOT MET");

        const ensemble::Audio take = makeSong(48000, 48000 * 64);
        const double writeMs = bestOfMs(5, [&] { ensemble::writeWav24(out, take, 0.5f); });
        std::printf("write 64-s 48 kHz stereo 24-bit export (%.1f MB):    %8.1f ms  (%.1f MB/s, includes fsync)\n",
                    double(std::filesystem::file_size(out)) / 1e6, writeMs,
                    double(std::filesystem::file_size(out)) / 1e6 / (writeMs / 1000.0));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench failed: %s\n", e.what());
        rc = 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return rc;
}
