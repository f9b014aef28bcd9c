// SPDX-License-Identifier: GPL-3.0-or-later
// Proof that the audio thread's calls allocate, free and lock nothing.
//
// This program interposes the C allocator, the C++ allocation operators and
// pthread_mutex_lock/trylock. Each counts the calls made on a thread while its
// thread-local watch flag is set; the flag is set only around the processing
// call and the parameter calls that DPF makes on the audio thread. Meanwhile
// other threads publish result sets, send states and change parameters.
//
// Sanitizers bring their own allocator and interceptors, so under them the
// counters are compiled out and the test is skipped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include <pthread.h>
#include <unistd.h>

#include "engine/wav_writer.h"
#include "playback_rig.h"
#include "synthetic_set.h"

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define HZ_COUNTING 0
#else
#define HZ_COUNTING 1
#endif

namespace {

// The flag is per thread, so allocations and locks on the host, worker and publishing threads
// never count, even while the audio thread is inside a Watch; only the thread that holds a Watch
// adds to the counters.
thread_local bool tl_watched = false;
// Both counters only grow and count deallocations too; each test compares a snapshot taken before
// with one taken after its watched threads are joined, so relaxed increments are enough.
std::atomic<long> g_allocations{0};
std::atomic<long> g_locks{0};

inline void countAllocation() noexcept
{
    if (tl_watched)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}

inline void countLock() noexcept
{
    if (tl_watched)
        g_locks.fetch_add(1, std::memory_order_relaxed);
}

// Marks the calling thread as the audio thread for one scope.
struct Watch {
    // The destructor sets the flag to false instead of restoring the earlier value, so a Watch
    // must not be opened inside another.
    Watch() { tl_watched = true; }
    ~Watch() { tl_watched = false; }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
};

} // namespace

#if HZ_COUNTING

extern "C" {
// The replacement functions below forward to these glibc entry points so that a counted malloc
// does not end up calling itself.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);

// The real lock functions, under the names glibc also exports them by.
int hz_real_mutex_lock(pthread_mutex_t* mutex);
int hz_real_mutex_trylock(pthread_mutex_t* mutex);
// .symver binds the local names to glibc's own exported lock symbols, so the wrappers below reach
// the real lock rather than recursing into pthread_mutex_lock.
__asm__(".symver hz_real_mutex_lock,__pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver hz_real_mutex_trylock,__pthread_mutex_trylock@GLIBC_2.2.5");

// Defining malloc and its relatives in the executable overrides the C library's for every caller
// in the process, including the standard library and DPF.
void* malloc(size_t size)
{
    countAllocation();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size)
{
    countAllocation();
    return __libc_realloc(p, size);
}

void* memalign(size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}

// Failure is reported through the return value, as POSIX specifies, and *out is left untouched.
int posix_memalign(void** out, size_t alignment, size_t size)
{
    countAllocation();
    void* const p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

void free(void* p)
{
    // free(nullptr) does nothing, so it is not counted.
    if (p != nullptr)
        countAllocation();
    __libc_free(p);
}

// std::mutex::lock ends here; the first test relies on that to see exactly one lock. Unlock is not
// intercepted.
int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    countLock();
    return hz_real_mutex_lock(mutex);
}

int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    countLock();
    return hz_real_mutex_trylock(mutex);
}
} // extern "C"

namespace {
// Size zero asks for one byte so that each new still returns a distinct pointer; going through
// std::malloc means the malloc wrapper counts each new exactly once.
void* allocateOrThrow(size_t size)
{
    if (void* const p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(size_t size) { return allocateOrThrow(size); }
void* operator new[](size_t size) { return allocateOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
// Sized and unsized delete both end in free, so one delete counts once whichever form the compiler
// picks.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, size_t) noexcept { std::free(p); }

#endif // HZ_COUNTING

namespace realtime_test {
namespace {

using namespace DISTRHO;
using Clock = std::chrono::steady_clock;

// Expands to an unbraced if, so use it as the first statement of a test, followed by a semicolon;
// GTEST_SKIP returns from the test before any counter is read.
#define SKIP_WITHOUT_COUNTERS()                                                     \
    if (!HZ_COUNTING)                                                               \
        GTEST_SKIP() << "allocation counters are compiled out under sanitizers"

struct Counts {
    long allocations;
    long locks;
};

Counts countsNow()
{
    return { g_allocations.load(), g_locks.load() };
}

// The audio thread: blocks of 64 and 512 frames with MIDI, and the parameter
// calls DPF makes inside the processing call, all watched, until told to stop.
class AudioThread {
public:
    // With `invalidating`, the thread also changes a generation parameter now and then.
    AudioThread(PlaybackRig& rig, bool invalidating)
        : rig_(rig), invalidating_(invalidating), thread_([this] { loop(); }) {}
    // Stopping here lets a test that leaves early still join the thread; destroying a joinable
    // std::thread would call std::terminate.
    ~AudioThread() { stop(); }

    void stop()
    {
        // running_ is checked only at the top of the loop, so stop waits for the current block to
        // finish.
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }
    long blocks() const { return blocks_.load(); }

private:
    void loop()
    {
        // Every offset is below 64, so the events fit both block sizes; controller 123 is the MIDI
        // all-notes-off message.
        const MidiEvent events[] = {
            midi(0, 0x90, 36, 127), midi(3, 0x90, 41, 90), midi(17, 0x80, 36, 0),
            midi(40, 0x91, 51, 60), midi(60, 0xB0, 123, 0), midi(63, 0x90, 38, 127),
        };
        uint32_t n = 0;
        while (running_)
        {
            {
                // The watched scope covers the parameter writes, the processing call and the
                // parameter reads, while the counter updates and the yield stay outside it.
                const Watch watch;
                const uint32_t frames = (n & 1) != 0 ? 512 : 64;
                rig_.set(kParamGate, (n & 2) != 0 ? 1.0f : 0.0f);
                rig_.set(kParamLoop, (n % 7) != 0 ? 1.0f : 0.0f);
                // Output goes 0, -1, ..., -35 and then wraps back to 0.
                rig_.set(kParamOutput, -static_cast<float>(n % 36));
                if (n % 5 == 0)
                    rig_.set(kParamPlay, 1.0f);
                // Variation changes every 97 blocks and cycles through 0 to 3: n = 97 gives 1, and
                // n = 388 gives 0 again.
                if (n % 97 == 0)
                    rig_.set(kParamVariation, static_cast<float>((n / 97) % 4));
                // Tone runs from -100 to 99: n = 89 gives -11, and n = 178 gives 78.
                if (invalidating_ && n % 89 == 0)
                    rig_.set(kParamTone, static_cast<float>(n % 200) - 100.0f);
                rig_.process(frames, events, 6);
                float sum = 0.0f;
                for (uint32_t i = 0; i < kParamCount; ++i)
                    sum += rig_.get(i);
                // Storing into the volatile sink keeps the parameter reads from being optimised
                // away.
                sink_ = sum;
            }
            ++n;
            blocks_ = n;
            if (n % 8 == 0)
                std::this_thread::yield();
        }
    }

    PlaybackRig& rig_;
    const bool invalidating_;
    std::atomic<bool> running_{true};
    std::atomic<long> blocks_{0};
    volatile float sink_ = 0.0f;
    // Declared last because members are built in declaration order, so the thread starts only
    // after running_ and blocks_ exist.
    std::thread thread_;
};

TEST(RealtimeSafetyTest, CountersSeeAllocationsAndLocksOnTheWatchedThreadOnly)
{
    SKIP_WITHOUT_COUNTERS();
    std::mutex mutex;
    const Counts before = countsNow();
    {
        // Outside a Watch, this new and delete must add nothing.
        auto* unwatched = new int(1);
        delete unwatched;
    }
    {
        const Watch watch;
        auto* watched = new int(2);
        delete watched;
        // The lock_guard's lock counts once; its unlock does not count.
        const std::lock_guard<std::mutex> lock(mutex);
    }
    const Counts after = countsNow();
    EXPECT_EQ(after.allocations - before.allocations, 2);  // the new and the delete
    EXPECT_EQ(after.locks - before.locks, 1);
}

TEST(RealtimeSafetyTest, AudioThreadIsCleanWhileSetsArePublished)
{
    SKIP_WITHOUT_COUNTERS();
    PlaybackRig rig;
    // The first set is published before the snapshot; the publishing thread is not watched in any
    // case.
    rig.publishGenerated(makeSet({ 4000, 44100, 16, 1500, 44100 }));
    const Counts before = countsNow();

    AudioThread audio(rig, true);
    std::thread host([&rig] {
        const char* const actions[] = { "3", "stop", "15", "0", "cancel" };
        for (int i = 0; i < 400; ++i)
        {
            rig.state("action", actions[i % 5]);
            rig.set(kParamPlay, 1.0f);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // This thread is the worker here: it publishes as the worker does.
    for (int i = 0; i < 600; ++i)
    {
        // Every tenth round (i = 9, 19, ...) withdraws the set, so some blocks run with nothing
        // published.
        if (i % 10 == 9)
            PluginAccess::publish(rig.plugin(), nullptr);
        else
            rig.publishGenerated(makeSet({ 500 + static_cast<size_t>(i % 7) * 300, 48000, size_t{4} << (i % 3), 400 }));
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    host.join();
    audio.stop();

    const Counts after = countsNow();
    // More than 100 blocks ensures the zero counts below come from real processing.
    EXPECT_GT(audio.blocks(), 100);
    EXPECT_EQ(after.allocations - before.allocations, 0);
    EXPECT_EQ(after.locks - before.locks, 0);
}

// A short song with a clear beat: a decaying tone burst every quarter second.
std::string writeBeatSong(const std::filesystem::path& dir)
{
    ensemble::Audio song;
    song.sampleRate = 44100;
    const size_t frames = 44100 * 3;
    song.samples.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i)
    {
        // 11025 frames is a quarter second at 44100 Hz; the envelope falls to about 1/e after 900
        // frames, roughly 20 ms.
        const size_t sinceBeat = i % 11025;
        const float envelope = std::exp(-static_cast<float>(sinceBeat) / 900.0f);
        // 0.0627 radians per frame at 44100 Hz is about 440 Hz.
        const float tone = std::sin(static_cast<float>(i) * 0.0627f);
        song.samples[2 * i] = 0.6f * envelope * tone;
        song.samples[2 * i + 1] = 0.5f * envelope * tone;
    }
    const std::string path = (dir / "beat.wav").string();
    ensemble::writeWav24(path, song, 1.0f);
    return path;
}

// Polls every 5 ms for an exact match and returns false at the deadline, so each caller decides
// whether a timeout fails the test.
bool waitForStatus(PlaybackRig& rig, float status, std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline)
    {
        if (rig.get(kParamStatus) == status)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(RealtimeSafetyTest, AudioThreadIsCleanWhileTheWorkerGenerates)
{
    SKIP_WITHOUT_COUNTERS();
    // The process id keeps concurrent runs from sharing a directory.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("hz-realtime-" + std::to_string(static_cast<long>(::getpid())));
    std::filesystem::create_directories(dir);
    const std::string song = writeBeatSong(dir);

    PlaybackRig rig;
    rig.state("source", song.c_str());
    // The failure message carries getInfo, so a failed load shows the plug-in's own report.
    ASSERT_TRUE(waitForStatus(rig, 1.0f, std::chrono::seconds(30))) << rig.plugin().getInfo();
    rig.set(kParamStart, 0.0f);
    rig.set(kParamEnd, 2.0f);
    rig.set(kParamTempo, 120.0f);

    const Counts before = countsNow();
    AudioThread audio(rig, false);
    int generated = 0;
    // A timeout does not end the loop; rounds that finished are counted and checked at the end, so
    // the audio thread plays through all three rounds.
    for (int i = 0; i < 3; ++i)
    {
        rig.state("generate", std::to_string(i + 1).c_str());
        if (waitForStatus(rig, 3.0f, std::chrono::seconds(60)))
            ++generated;
        rig.state("action", "2");
        rig.set(kParamPlay, 1.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    audio.stop();
    const Counts after = countsNow();

    // Removed before the checks; EXPECT does not return, so the cleanup always runs once this line
    // is reached.
    std::filesystem::remove_all(dir);
    EXPECT_EQ(generated, 3) << rig.plugin().getInfo();
    // Generation runs on the worker's unwatched thread, so only the audio thread's calls can add
    // to these counts.
    EXPECT_EQ(after.allocations - before.allocations, 0);
    EXPECT_EQ(after.locks - before.locks, 0);
}

} // namespace
} // namespace realtime_test
