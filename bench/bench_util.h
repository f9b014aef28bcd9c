// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark helpers: paired runs of a figure and its reference, medians, and
// the peak memory of one call measured in a child process.
#pragma once
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace hzbench {

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]));
}

template <class F>
double timeMs(F&& body) {
    const auto t0 = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// CPU time of the calling thread in ms (the work itself, without the time
// a loaded machine keeps it waiting).
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Timed {
    double wallMs, cpuMs;
};

inline Timed timed(const std::function<void()>& body) {
    const double cpu0 = threadCpuMs();
    const double wall = timeMs(body);
    return {wall, threadCpuMs() - cpu0};
}

struct Paired {
    double figureMs;       // median of the figure's runs, wall-clock
    double referenceMs;    // median of the reference's runs, wall-clock
    double ratio;          // median of the per-pair ratios figure / reference, wall-clock
    double figureCpuMs;    // the same three in thread CPU time
    double referenceCpuMs;
    double cpuRatio;
};

// `pairs` pairs of one figure run and one reference run, the order swapped
// from one pair to the next so that neither always runs on a warmer machine.
inline Paired pairedRuns(int pairs, const std::function<void()>& figure, const std::function<void()>& reference) {
    std::vector<double> f, r, q, fc, rc, qc;
    for (int i = 0; i < pairs; ++i) {
        Timed a, b;
        if (i % 2 == 0) {
            a = timed(figure);
            b = timed(reference);
        } else {
            b = timed(reference);
            a = timed(figure);
        }
        f.push_back(a.wallMs);
        r.push_back(b.wallMs);
        q.push_back(a.wallMs / b.wallMs);
        fc.push_back(a.cpuMs);
        rc.push_back(b.cpuMs);
        qc.push_back(a.cpuMs / b.cpuMs);
    }
    return {median(f), median(r), median(q), median(fc), median(rc), median(qc)};
}

// The target is judged on wall-clock time, what the user waits for; the line
// below it shows the same pairs in thread CPU time (without the time the
// machine's load keeps the thread waiting).
inline void printPaired(const char* what, const Paired& p, const char* reference, double target) {
    std::printf("%-34s %8.1f ms   %-40s %8.1f ms   ratio %.3f (target <= %.2f: %s)\n", what, p.figureMs, reference,
                p.referenceMs, p.ratio, target, p.ratio <= target ? "met" : "NOT MET");
    std::printf("%-34s %8.1f ms   %-40s %8.1f ms   ratio %.3f\n", "    thread CPU time", p.figureCpuMs, "",
                p.referenceCpuMs, p.cpuRatio);
}

// One "Key:   1234 kB" line of /proc/self/status, in bytes (-1 if missing).
inline long long statusBytes(const char* key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr)
        return -1;
    char line[256];
    long long kb = -1;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::strncmp(line, key, n) == 0 && line[n] == ':') {
            kb = std::atoll(line + n + 1);
            break;
        }
    std::fclose(f);
    return kb < 0 ? -1 : kb * 1024;
}

// The memory a call adds at its peak: in a forked child, free heap memory is
// given back (so that memory freed by earlier runs, still resident, cannot
// hide an allocation), the high-water mark is reset (clear_refs 5), the call
// runs, and the peak resident size minus the resident size before the call
// is sent back. -1 if it cannot be measured.
inline long long peakAddedBytes(const std::function<void()>& body) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        close(fds[0]);
        long long added = -1;
        malloc_trim(0);
        const int cr = open("/proc/self/clear_refs", O_WRONLY);
        if (cr >= 0 && write(cr, "5", 1) == 1) {
            close(cr);
            const long long before = statusBytes("VmRSS");
            try {
                body();
                const long long peak = statusBytes("VmHWM");
                if (before >= 0 && peak >= 0)
                    added = peak - before;
            } catch (...) {
            }
        }
        if (write(fds[1], &added, sizeof added) != static_cast<ssize_t>(sizeof added))
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    long long added = -1;
    if (read(fds[0], &added, sizeof added) != static_cast<ssize_t>(sizeof added))
        added = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return added;
}

inline double mb(long long bytes) { return static_cast<double>(bytes) / 1e6; }

} // namespace hzbench
