// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "engine/audio_import.h"
#include "engine/wav_writer.h"
#include "platform/text_utf16.h"
#include "tests/engine/test_files.h"
#include "tests/host/non_regular_files.h"

using namespace hztest;

// Allocation failure on demand: while armed with n >= 0, the allocation after
// n more succeed fails once.
namespace {
std::atomic<long> allocationsBeforeFailure{-1};
}

// On malloc and free so that the pairs stay matched under sanitizers too; out
// of line, or the compiler takes inlined malloc and delete for a mismatch.
__attribute__((noinline)) void* operator new(size_t size) {
    // Once armed with n >= 0, each allocation takes one from the counter and the one that finds it
    // at 0 throws. For n = 2: the first two calls see 2 and 1 and succeed, the third sees 0,
    // throws and leaves -1, which disarms it again.
    if (allocationsBeforeFailure.load() >= 0 && allocationsBeforeFailure.fetch_sub(1) == 0)
        throw std::bad_alloc();
    // A zero-byte request still gets a distinct non-null block, as operator new must return one.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
// The array form goes through the scalar one, so the armed failure covers array allocations too.
__attribute__((noinline)) void* operator new[](size_t size) { return ::operator new(size); }
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
// The sized forms ignore the size and free like the plain ones, since every block came from
// malloc.
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { ::operator delete(p); }
__attribute__((noinline)) void operator delete[](void* p, size_t) noexcept { ::operator delete(p); }

namespace {

// The exact what() texts writeWav24 is expected to throw as runtime_error, compared whole by
// outcome().
const std::string kBadInput = "Audio o ganancia de exportacion invalido.";
const std::string kBadSamples = "El audio generado contiene valores invalidos.";
const std::string kCannotCreate = "No se pudo escribir el WAV en esa carpeta.";
const std::string kIncomplete = "No se completo la exportacion; el archivo anterior se ha conservado.";

ensemble::Audio audioOf(uint32_t rate, std::vector<float> samples) {
    ensemble::Audio a;
    a.sampleRate = rate;
    a.samples = std::move(samples);
    return a;
}

// Returns "ok" or the runtime_error's text. bad_alloc is no runtime_error, so it passes through to
// the caller.
std::string outcome(const std::string& path, const ensemble::Audio& a, float gain) {
    try {
        ensemble::writeWav24(path, a, gain);
        return "ok";
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

// Sample i is 3 little-endian bytes after the 44-byte header, sign-extended from bit 23. For
// example, F7 FF 7F gives 8388599, and 09 00 80 gives 0x800009 - 0x1000000 = -8388599.
int32_t sampleAt(const Bytes& file, size_t i) {
    const uint8_t* p = file.data() + 44 + 3 * i;
    int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
    return (v & 0x800000) ? v - 0x1000000 : v;
}

// True when no UTF-8 sequence in `s` is cut short or broken.
bool isUtf8(const std::string& s) {
    std::u16string ignored;
    // The converted text is thrown away; only the strict conversion's success counts.
    return platform::utf8ToUtf16Strict(s.c_str(), ignored);
}

// Names of the entries created in a folder while it is watched.
class CreatedNames {
public:
    // Non-blocking, so take() ends once the queue is empty instead of waiting. Only creations are
    // watched, so renames into the folder do not show.
    explicit CreatedNames(const std::string& dir) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ < 0 || inotify_add_watch(fd_, dir.c_str(), IN_CREATE) < 0)
            throw std::runtime_error("inotify failed");
    }
    ~CreatedNames() { close(fd_); }
    std::vector<std::string> take() {
        std::vector<std::string> names;
        // Aligned so the cast to inotify_event below reads a properly aligned header.
        alignas(inotify_event) char buffer[8192];
        ssize_t got;
        // read fails with EAGAIN on an empty queue, which ends the loop.
        while ((got = read(fd_, buffer, sizeof buffer)) > 0)
            for (ssize_t at = 0; at < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                names.emplace_back(e->name);
                // Each record is a header followed by len bytes of NUL-padded name.
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        return names;
    }

private:
    int fd_;
};

} // namespace

TEST(WavWriter, OneFrameGivesTheExactFiftyByteFile) {
    TempDir dir;
    const std::string path = dir.file("take.wav");
    ensemble::writeWav24(path, audioOf(44100, {1.0f, -1.0f}), 1.0f);
    // 50 bytes in all: RIFF size 42 is 50 - 8, then PCM, 2 channels, 44100 Hz, byte rate 264600
    // (44100 * 6), block 6, 24 bits and 6 data bytes. The samples are +1 and -1, which become
    // 8388599 and -8388599.
    const Bytes expected = {'R', 'I', 'F', 'F', 42, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                            1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x98, 0x09, 0x04, 0, 6, 0, 24, 0, 'd', 'a', 't', 'a',
                            6, 0, 0, 0, 0xF7, 0xFF, 0x7F, 0x09, 0x00, 0x80};
    EXPECT_EQ(readBytes(path), expected);
    // No temporary file is left beside the target.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"take.wav"});

    // Rewriting the same path replaces the header too. Bytes 24..26 hold the rate, and bytes
    // 28..30 hold the byte rate, 48000 * 6 = 288000.
    ensemble::writeWav24(path, audioOf(48000, {0.0f, 0.0f}), 1.0f);
    const Bytes b = readBytes(path);
    EXPECT_EQ(b[24] | b[25] << 8 | b[26] << 16, 48000);
    EXPECT_EQ(b[28] | b[29] << 8 | b[30] << 16, 288000);
}

TEST(WavWriter, Quantisation) {
    struct Case {
        float x, gain;
        int32_t q;
    };
    // Scaled values are rounded half away from zero: 0.5 * 8388607 = 4194303.5 gives 4194304, and
    // -1.5 gives -2. Full scale and anything above, such as 3.0, stop at 8388599. Gains of 0 and
    // -0 give 0.
    const std::vector<Case> cases = {
        {1.0f, 1.0f, 8388607 - 8},     {-1.0f, 1.0f, -(8388607 - 8)}, {0.5f, 1.0f, 4194304},
        {-0.5f, 1.0f, -4194304},       {0.25f, 2.0f, 4194304},        {0.4999995f, 2.0f, 8388607 - 8},
        {0.3f, 0.0f, 0},               {-0.7f, -0.0f, 0},             {3.0f, 1.0f, 8388607 - 8},
        {1.0f / 8388607.0f, 1.0f, 1},  {-1.5f / 8388607.0f, 1.0f, -2}, {0.1f, 0.5f, 419430},
    };
    TempDir dir;
    const std::string path = dir.file("q.wav");
    for (size_t i = 0; i < cases.size(); ++i) {
        // Each case writes one stereo frame and reads back only its left sample.
        ensemble::writeWav24(path, audioOf(48000, {cases[i].x, 0.0f}), cases[i].gain);
        EXPECT_EQ(sampleAt(readBytes(path), 0), cases[i].q) << "x=" << cases[i].x << " gain=" << cases[i].gain;
    }
}

TEST(WavWriter, BufferBoundariesKeepEverySampleInOrder) {
    TempDir dir;
    // The counts sit just under, at and just over multiples of 4096, so a chunked write is cut at
    // every kind of edge.
    for (size_t count : {4094u, 4096u, 4098u, 3u * 4096u + 2u}) {
        SCOPED_TRACE(count);
        std::vector<float> samples(count);
        for (size_t i = 0; i < count; ++i)
            samples[i] = static_cast<float>(int(i % 2001) - 1000) / 1024.0f;
        const std::string path = dir.file("n.wav");
        ensemble::writeWav24(path, audioOf(44100, samples), 0.5f);
        const Bytes b = readBytes(path);
        ASSERT_EQ(b.size(), 44 + 3 * count);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(sampleAt(b, i), std::lround(double(samples[i]) * 0.5 * 8388607.0)) << i;
    }
}

TEST(WavWriter, ExportReadsBackThroughTheImporter) {
    TempDir dir;
    // A name with non-ASCII UTF-8 characters, so the path is not only ASCII.
    const std::string path = dir.file(u8"Exportación ñ.wav");
    std::vector<float> samples(2 * 4800);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.8f * std::sin(0.01f * float(i));
    ensemble::writeWav24(path, audioOf(48000, samples), 1.0f);
    const ensemble::Audio back = ensemble::loadAudioFile(path);
    EXPECT_EQ(back.sampleRate, 48000u);
    ASSERT_EQ(back.samples.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_NEAR(back.samples[i], samples[i], 1.0 / 8388607.0);
}

TEST(WavWriter, RefusesBadInputBeforeCreatingAnything) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<float> samples;
        float gain;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no samples", {}, 1.0f, kBadInput},
        {"odd count", {0.1f, 0.2f, 0.3f}, 1.0f, kBadInput},
        {"negative gain", {0.1f, 0.2f}, -0.5f, kBadInput},
        {"nan gain", {0.1f, 0.2f}, nan, kBadInput},
        {"infinite gain", {0.1f, 0.2f}, inf, kBadInput},
        {"nan sample", {0.1f, 0.2f, 0.0f, nan}, 1.0f, kBadSamples},
        {"infinite sample", {-inf, 0.2f}, 1.0f, kBadSamples},
    };
    TempDir dir;
    for (const auto& c : cases) {
        EXPECT_EQ(outcome(dir.file("x.wav"), audioOf(44100, c.samples), c.gain), c.expected) << c.name;
        EXPECT_TRUE(dir.names().empty()) << c.name;
    }
    // 70000002 zero samples, about 280 MB of floats, must still be refused before any file
    // appears.
    ensemble::Audio huge;
    huge.samples.resize(70000002); // one frame above the limit that keeps sizes in 32 bits
    EXPECT_EQ(outcome(dir.file("x.wav"), huge, 1.0f), kBadInput);
    EXPECT_TRUE(dir.names().empty());

    // The smallest positive gain is finite and not negative, so it is accepted, even though every
    // sample becomes 0.
    EXPECT_EQ(outcome(dir.file("x.wav"), audioOf(44100, {0.1f, 0.2f}), std::numeric_limits<float>::denorm_min()),
              "ok");
}

TEST(WavWriter, FailedExportsLeaveNothingBehind) {
    TempDir dir;
    const ensemble::Audio a = audioOf(44100, std::vector<float>(2000, 0.25f));

    // A folder that does not exist: the temporary file cannot be created.
    EXPECT_EQ(outcome(dir.file("missing/take.wav"), a, 1.0f), kCannotCreate);
    EXPECT_TRUE(dir.names().empty());

    // A target that is an existing folder: the move fails, the folder stays.
    ASSERT_EQ(mkdir(dir.file("take.wav").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("take.wav/inside").c_str(), 0755), 0);
    EXPECT_EQ(outcome(dir.file("take.wav"), a, 1.0f), kIncomplete);
    // The temporary file written before the failed move is gone as well.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"take.wav"});
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("take.wav/inside")));
}

TEST(WavWriter, ShortWriteKeepsThePreviousFile) {
    TempDir dir;
    const std::string path = dir.file(u8"Año.wav");
    ensemble::writeWav24(path, audioOf(44100, {0.5f, -0.5f}), 1.0f);
    const Bytes before = readBytes(path);

    // A file size limit makes the writes of a larger export fall short
    // (as a full disk would).
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, passing the size limit makes write fail instead of ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // The 20000-sample export needs 44 + 60000 bytes, well past 20000. The earlier 50-byte file
    // fits under the limit.
    small.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string result = outcome(path, audioOf(44100, std::vector<float>(20000, 0.1f)), 1.0f);
    // The limit and handler are restored before any check, so a failed check cannot leave them in
    // force.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, kIncomplete);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(dir.names(), std::vector<std::string>{u8"Año.wav"});
}

TEST(WavWriter, RepeatedExportsReplaceTheTarget) {
    TempDir dir;
    const std::string path = dir.file("take.wav");
    ensemble::writeWav24(path, audioOf(44100, std::vector<float>(200, 0.5f)), 1.0f);
    ensemble::writeWav24(path, audioOf(44100, std::vector<float>(100, -0.25f)), 1.0f);
    const Bytes b = readBytes(path);
    // 100 samples are 300 bytes, so nothing of the longer first export's 600 data bytes remains.
    ASSERT_EQ(b.size(), 44u + 300u);
    EXPECT_EQ(sampleAt(b, 99), std::lround(-0.25 * 8388607.0));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"take.wav"});
}

TEST(WavWriter, RunningOutOfMemoryAnywhereLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir.file("take.wav");
    ensemble::writeWav24(path, audioOf(44100, {0.5f, -0.5f}), 1.0f);
    const Bytes before = readBytes(path);
    const ensemble::Audio next = audioOf(44100, {0.25f, 0.25f, 0.25f, 0.25f});

    // Fail the first allocation, then the second, ... until an export gets
    // through without a failure.
    for (long n = 0;; ++n) {
        SCOPED_TRACE(n);
        // This bounds the search in case every attempt keeps failing.
        ASSERT_LT(n, 1000);
        bool failed = false;
        allocationsBeforeFailure = n;
        try {
            ensemble::writeWav24(path, next, 1.0f);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        // Disarmed before the checks, so gtest's own allocations cannot be made to fail. A value
        // still >= 0 means the armed failure never came.
        const bool untouched = allocationsBeforeFailure.exchange(-1) >= 0;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"take.wav"});
        if (!failed) {
            // A success with the counter spent would mean a bad_alloc was swallowed inside the
            // writer.
            EXPECT_TRUE(untouched);
            // 4 samples of 3 bytes each make 12 data bytes after the header.
            EXPECT_EQ(readBytes(path).size(), 44u + 12u);
            break;
        }
        // Each failing attempt must leave the earlier file byte for byte.
        EXPECT_EQ(readBytes(path), before);
    }
}

TEST(WavWriter, ProtectedTargetsAreKept) {
    // A file without any write permission bit is how a user protects it
    // (root may write it anyway, so the mode decides); a named pipe or a
    // socket is no file to replace. None is touched, nothing is left beside.
    TempDir dir;
    const ensemble::Audio a = audioOf(44100, std::vector<float>(2000, 0.25f));
    const std::string pipe = dir.file(u8"tubería.wav");
    hznonregular::makePipe(pipe);
    // The watchdog tells whether an export blocked opening the pipe for longer than 10 seconds.
    const hznonregular::PipeWatchdog watchdog(pipe, std::chrono::seconds(10));
    const hznonregular::BoundSocket sock(dir.file("socket.wav"));
    // Neither mode has any write bit.
    for (mode_t mode : {0444u, 0500u}) {
        const std::string name = dir.file(u8"protegida " + std::to_string(mode) + ".wav");
        writeBytes(name, {7, 7, 7});
        ASSERT_EQ(chmod(name.c_str(), mode), 0);
    }
    // The names are the pipe, the socket and the two protected files, which are the targets tried
    // in turn.
    const std::vector<std::string> before = dir.names();

    for (const std::string& name : before) {
        SCOPED_TRACE(name);
        struct stat old {};
        // lstat reads the entry itself, so the inode and mode show whether it was replaced or
        // changed.
        ASSERT_EQ(lstat(dir.file(name).c_str(), &old), 0);
        EXPECT_EQ(outcome(dir.file(name), a, 1.0f), kIncomplete);
        struct stat now {};
        ASSERT_EQ(lstat(dir.file(name).c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, old.st_ino);
        EXPECT_EQ(now.st_mode, old.st_mode);
        // Only regular files are read back, since reading the pipe would block.
        if (S_ISREG(now.st_mode)) {
            EXPECT_EQ(readBytes(dir.file(name)), (Bytes{7, 7, 7}));
        }
        EXPECT_EQ(dir.names(), before);
    }
    EXPECT_FALSE(watchdog.fired()) << "the export waited on the pipe";
}

TEST(WavWriter, TargetsWithTheLongestNamesExport) {
    // The temporary file beside the target has a longer name than the
    // target; it must still fit the 255-byte limit, and never end in half a
    // UTF-8 character (one of the two ñ names is cut inside a character,
    // whatever the length of the temporary suffix).
    TempDir dir;
    std::string enes;
    // 125 two-byte characters make 250 bytes.
    for (int i = 0; i < 125; ++i)
        enes += u8"ñ";
    const std::vector<std::string> names = {
        std::string(240, 'a') + ".wav", // 244 bytes
        std::string(251, 'b') + ".wav", // 255 bytes
        enes + ".wav",                  // 254 bytes
        "c" + enes + ".wav",            // 255 bytes
    };
    const ensemble::Audio a = audioOf(44100, std::vector<float>(200, 0.5f));
    // Watching starts before the first export, so every file it creates is seen.
    CreatedNames created(dir.path());
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        ASSERT_LE(name.size(), 255u);
        EXPECT_EQ(outcome(dir.file(name), a, 1.0f), "ok");
        EXPECT_EQ(readBytes(dir.file(name)).size(), 44u + 600u);
        // Only the temporary file is created; the target arrives by a move.
        for (const std::string& made : created.take()) {
            EXPECT_TRUE(isUtf8(made)) << made;
            // The temporary name keeps at least the target's first 200 bytes.
            EXPECT_EQ(made.compare(0, 200, name, 0, 200), 0) << made;
            EXPECT_EQ(made.substr(made.size() - 4), ".tmp") << made;
        }
        // The folder is emptied again, so the next name is checked from a clean start.
        std::filesystem::remove(dir.file(name));
        EXPECT_TRUE(dir.names().empty());
    }
}
