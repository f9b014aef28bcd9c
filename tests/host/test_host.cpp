// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_host.h"

#include "clap_host_ext.h"

#include "clap/ext/gui.h"
#include "clap/ext/latency.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/ext/thread-check.h"
#include "clap/ext/timer-support.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace hzhost {

// Plain function pointers for the host extension tables below; each recovers its TestHost through
// self() and updates the counters and lists that tests read.
struct TestHostExtensions {
    static void log(const clap_host_t* h, int32_t severity, const char* msg)
    {
        TestHost::self(h)->log(severity, msg);
    }

    // Counts rescan requests whatever their flags; clear does nothing.
    static void rescan(const clap_host_t* h, clap_param_rescan_flags) { ++TestHost::self(h)->rescans_; }
    static void clear(const clap_host_t*, clap_id, clap_param_clear_flags) {}
    // Only counted: no flush is performed by this host.
    static void requestFlush(const clap_host_t* h) { ++TestHost::self(h)->flushes_; }

    static void markDirty(const clap_host_t* h) { ++TestHost::self(h)->stateDirty_; }

    static bool isMainThread(const clap_host_t* h)
    {
        // The main thread is the one that constructed the host, and only while inAudio_ is unset,
        // so processing on that same thread reports itself as the audio thread.
        return std::this_thread::get_id() == TestHost::self(h)->mainThread_ && !TestHost::self(h)->inAudio_;
    }
    static bool isAudioThread(const clap_host_t* h) { return TestHost::self(h)->inAudio_; }

    static bool registerTimer(const clap_host_t* h, uint32_t periodMs, clap_id* id)
    {
        TestHost* host = TestHost::self(h);
        // Each registration takes the next value of nextTimerId_, so ids are not handed out twice
        // by one host.
        const clap_id newId = host->nextTimerId_++;
        // The stored period is at least 1 ms, but the first due time uses periodMs as given, so a
        // period of 0 is due at the next pump and then every 1 ms.
        host->timers_.push_back({newId, std::max<uint32_t>(periodMs, 1),
                                 std::chrono::steady_clock::now() + std::chrono::milliseconds(periodMs)});
        *id = newId;
        return true;
    }
    static bool unregisterTimer(const clap_host_t* h, clap_id id)
    {
        auto& timers = TestHost::self(h)->timers_;
        const auto before = timers.size();
        timers.erase(std::remove_if(timers.begin(), timers.end(), [id](const auto& t) { return t.id == id; }),
                     timers.end());
        // False when no timer had this id.
        return timers.size() != before;
    }

    static bool registerFd(const clap_host_t* h, int fd, uint32_t flags)
    {
        // No duplicate check: registering one fd twice polls it twice, and unregisterFd then
        // removes both entries.
        TestHost::self(h)->fds_.push_back({fd, flags});
        return true;
    }
    static bool modifyFd(const clap_host_t* h, int fd, uint32_t flags)
    {
        for (auto& f : TestHost::self(h)->fds_) {
            if (f.fd == fd) {
                f.flags = flags;
                return true;
            }
        }
        // False when the fd was never registered.
        return false;
    }
    static bool unregisterFd(const clap_host_t* h, int fd)
    {
        auto& fds = TestHost::self(h)->fds_;
        const auto before = fds.size();
        fds.erase(std::remove_if(fds.begin(), fds.end(), [fd](const auto& f) { return f.fd == fd; }), fds.end());
        return fds.size() != before;
    }

    static void resizeHintsChanged(const clap_host_t* h) { ++TestHost::self(h)->resizeHints_; }
    static bool requestResize(const clap_host_t* h, uint32_t width, uint32_t height)
    {
        TestHost* host = TestHost::self(h);
        // A resize is granted only when a test has installed onRequestResize; otherwise it is
        // refused.
        return host->onRequestResize ? host->onRequestResize(width, height) : false;
    }
    // The host never shows or hides the plug-in window on request.
    static bool requestShow(const clap_host_t*) { return false; }
    static bool requestHide(const clap_host_t*) { return false; }
    static void closed(const clap_host_t*, bool) {}

    static void latencyChanged(const clap_host_t*) {}
};

namespace {

const ClapHostLog kLog = {TestHostExtensions::log};
const clap_host_params_t kParams = {TestHostExtensions::rescan, TestHostExtensions::clear,
                                    TestHostExtensions::requestFlush};
const clap_host_state_t kState = {TestHostExtensions::markDirty};
const clap_host_thread_check_t kThreadCheck = {TestHostExtensions::isMainThread,
                                               TestHostExtensions::isAudioThread};
const clap_host_timer_support_t kTimers = {TestHostExtensions::registerTimer, TestHostExtensions::unregisterTimer};
const ClapHostPosixFdSupport kFds = {TestHostExtensions::registerFd, TestHostExtensions::modifyFd,
                                     TestHostExtensions::unregisterFd};
const clap_host_gui_t kGui = {TestHostExtensions::resizeHintsChanged, TestHostExtensions::requestResize,
                              TestHostExtensions::requestShow, TestHostExtensions::requestHide,
                              TestHostExtensions::closed};
const clap_host_latency_t kLatency = {TestHostExtensions::latencyChanged};

} // namespace

// The constructing thread becomes the main thread for isMainThread.
TestHost::TestHost() : mainThread_(std::this_thread::get_id())
{
    host_.clap_version = CLAP_VERSION;
    // The plug-in's callbacks reach this object through host_data, which self() casts back.
    host_.host_data = this;
    host_.name = "hz-test-host";
    host_.vendor = "Halvorn";
    host_.url = "";
    host_.version = "1";
    host_.get_extension = getExtension;
    host_.request_restart = requestRestart;
    host_.request_process = requestProcess;
    host_.request_callback = requestCallback;
}

TestHost* TestHost::self(const clap_host_t* host)
{
    return static_cast<TestHost*>(host->host_data);
}

// The tables are shared by every TestHost; an unknown id yields nullptr, so the plug-in sees that
// extension as absent.
const void* TestHost::getExtension(const clap_host_t*, const char* id)
{
    if (std::strcmp(id, kClapExtLog) == 0)
        return &kLog;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &kParams;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0)
        return &kState;
    if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0)
        return &kThreadCheck;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &kTimers;
    if (std::strcmp(id, kClapExtPosixFdSupport) == 0)
        return &kFds;
    if (std::strcmp(id, CLAP_EXT_GUI) == 0)
        return &kGui;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0)
        return &kLatency;
    return nullptr;
}

void TestHost::requestRestart(const clap_host_t* host) { ++self(host)->restarts_; }
void TestHost::requestProcess(const clap_host_t*) {}
// Only flagged here; pumpOnce later runs on_main_thread on the pumping thread.
void TestHost::requestCallback(const clap_host_t* host) { self(host)->callbackRequested_ = true; }

void TestHost::log(int32_t severity, const char* msg)
{
    // The mutex guards logLines_ between log and logLines.
    std::lock_guard<std::mutex> lock(logMutex_);
    // A null message is recorded as empty text; severity 2 with "x" gives "2: x".
    logLines_.push_back(std::to_string(severity) + ": " + (msg != nullptr ? msg : ""));
    std::fprintf(stderr, "[plugin log %d] %s\n", severity, msg != nullptr ? msg : "");
}

std::vector<std::string> TestHost::logLines() const
{
    std::lock_guard<std::mutex> lock(logMutex_);
    return logLines_;
}

void TestHost::pumpOnce()
{
    // Nothing is pumped until a plug-in has been attached.
    if (plugin_ == nullptr)
        return;

    // The flag is cleared before the call, so a request made inside on_main_thread is kept for the
    // next pump.
    if (callbackRequested_.exchange(false))
        plugin_->on_main_thread(plugin_);

    if (!fds_.empty()) {
        // When the plug-in lacks the fd extension, registered fds are not polled at all.
        const auto* fdExt = static_cast<const ClapPluginPosixFdSupport*>(plugin_->get_extension(plugin_, kClapExtPosixFdSupport));
        if (fdExt != nullptr) {
            std::vector<pollfd> polls;
            for (const Fd& f : fds_) {
                short events = 0;
                if (f.flags & kClapPosixFdRead)
                    events |= POLLIN;
                if (f.flags & kClapPosixFdWrite)
                    events |= POLLOUT;
                polls.push_back({f.fd, events, 0});
            }
            // A zero timeout keeps each pump from blocking: only fds ready at this instant are
            // reported.
            if (poll(polls.data(), polls.size(), 0) > 0) {
                for (const pollfd& p : polls) {
                    uint32_t flags = 0;
                    if (p.revents & POLLIN)
                        flags |= kClapPosixFdRead;
                    if (p.revents & POLLOUT)
                        flags |= kClapPosixFdWrite;
                    // poll reports POLLERR and POLLHUP even when not asked for; they become the
                    // error flag.
                    if (p.revents & (POLLERR | POLLHUP))
                        flags |= kClapPosixFdError;
                    if (flags != 0)
                        fdExt->on_fd(plugin_, p.fd, flags);
                }
            }
        }
    }

    if (!timers_.empty()) {
        const auto* timerExt = static_cast<const clap_plugin_timer_support_t*>(plugin_->get_extension(plugin_, CLAP_EXT_TIMER_SUPPORT));
        const auto now = std::chrono::steady_clock::now();
        // Copy the ids first: a timer callback may register or unregister timers.
        std::vector<clap_id> due;
        for (Timer& t : timers_) {
            if (t.due <= now) {
                due.push_back(t.id);
                // Rescheduled from now rather than from the old due time, so a late pump fires
                // once: period 16 ms, due at 0, pumped at 40 gives one call and a next due of 56.
                t.due = now + std::chrono::milliseconds(t.periodMs);
            }
        }
        // Without the timer extension the due times still advance, but nothing is called and no
        // round is counted.
        if (timerExt != nullptr) {
            for (clap_id id : due)
                timerExt->on_timer(plugin_, id);
            // timerRounds_ counts pumps that fired at least one timer, not individual on_timer
            // calls.
            if (!due.empty())
                ++timerRounds_;
        }
    }
}

} // namespace hzhost
