// SPDX-License-Identifier: GPL-3.0-or-later
// The host side of the harness: the clap_host_t handed to plug-ins and the
// host extensions they may ask for (log, params, state, thread-check,
// timer-support, posix-fd-support, gui, latency). It records what the
// plug-in asks of the host; the timers and file descriptors it registers are
// run by whoever pumps the host (see EditorSession::pump and TestHost::pumpOnce).
#pragma once

#include "clap/host.h"
#include "clap/plugin.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hzhost {

class TestHost {
public:
    TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    const clap_host_t* host() const { return &host_; }

    // The plug-in whose timers, fds and main-thread callbacks pump() serves.
    void attach(const clap_plugin_t* plugin) { plugin_ = plugin; }

    // Runs due timers, ready fds and requested main-thread callbacks once.
    void pumpOnce();

    // Marks the calling thread as the audio thread while a process call runs.
    void setInAudioThread(bool inAudio) { inAudio_ = inAudio; }

    // Counters of what the plug-in asked for.
    int rescanCount() const { return rescans_; }
    int stateDirtyCount() const { return stateDirty_; }
    int restartRequests() const { return restarts_; }
    int flushRequests() const { return flushes_; }
    int resizeHintsChanges() const { return resizeHints_; }
    std::vector<std::string> logLines() const;
    size_t timerCount() const { return timers_.size(); }
    // How many times pumpOnce() found a timer due and ran it: the editor's
    // idle ticks, each of which handles its X events and redraws.
    uint64_t timerRounds() const { return timerRounds_; }
    size_t fdCount() const { return fds_.size(); }

    // The editor session answers the gui's resize requests.
    std::function<bool(uint32_t, uint32_t)> onRequestResize;

private:
    struct Timer {
        clap_id id;
        uint32_t periodMs;
        std::chrono::steady_clock::time_point due;
    };
    struct Fd {
        int fd;
        uint32_t flags;
    };

    static TestHost* self(const clap_host_t* host);
    static const void* getExtension(const clap_host_t* host, const char* id);
    static void requestRestart(const clap_host_t* host);
    static void requestProcess(const clap_host_t* host);
    static void requestCallback(const clap_host_t* host);

    void log(int32_t severity, const char* msg);

    clap_host_t host_;
    const clap_plugin_t* plugin_ = nullptr;
    std::thread::id mainThread_;
    std::atomic<bool> inAudio_{false};
    std::atomic<bool> callbackRequested_{false};
    std::atomic<int> rescans_{0}, stateDirty_{0}, restarts_{0}, flushes_{0}, resizeHints_{0};
    mutable std::mutex logMutex_;
    std::vector<std::string> logLines_;
    std::vector<Timer> timers_;
    std::vector<Fd> fds_;
    clap_id nextTimerId_ = 1;
    uint64_t timerRounds_ = 0;

    friend struct TestHostExtensions;
};

} // namespace hzhost
