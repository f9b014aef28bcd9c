// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio.h"
#include "engine/generated_set.h"
#include "plugin/job.h"
#include "plugin/param_table.h"
#include "plugin/plugin_codes.h"
#include "plugin/sample_access.h"
#include "plugin/state_keys.h"
#include "plugin/voice.h"

START_NAMESPACE_DISTRHO

// The processing-side object of one plug-in instance.
//
// Threads: the host's main thread (states, host-side parameter calls, the
// editor), the audio thread (run, and parameter changes delivered inside the
// processing call) and one worker thread that runs every engine job.
// `mutex` guards the fields from `sourcePath` to `song`, the two counters at
// the end and the worker's wait condition; fields 1 to 9 are atomics; fields
// from `lastSet` to `nextVoice` belong to the audio thread alone.
class HalvornPlugin : public SampleAccess
{
public:
    HalvornPlugin();
    ~HalvornPlugin() override;

    HalvornPlugin(const HalvornPlugin&) = delete;
    HalvornPlugin& operator=(const HalvornPlugin&) = delete;

    // ---- identity (identity.cpp)
    const char* getLabel() const override;
    const char* getDescription() const override;
    const char* getMaker() const override;
    const char* getHomePage() const override;
    const char* getLicense() const override;
    uint32_t getVersion() const override;
    // DPF 1.6 has no default for this one; it returns DISTRHO_PLUGIN_UNIQUE_ID.
    int64_t getUniqueId() const override;

    // In DPF's order: initParameter, initProgramName, initState,
    // getParameterValue, setParameterValue, loadProgram, getState, setState.
    // ---- parameters and programs (parameters.cpp, programs.cpp)
    void initParameter(uint32_t index, Parameter& parameter) override;
    void initProgramName(uint32_t index, String& programName) override;
    // ---- states (states.cpp)
    void initState(uint32_t index, State& state) override;
    // ---- parameters and programs
    float getParameterValue(uint32_t index) const override;
    void setParameterValue(uint32_t index, float value) override;
    void loadProgram(uint32_t index) override;
    // ---- states
    String getState(const char* key) const override;
    void setState(const char* key, const char* value) override;

    // ---- playback (playback.cpp)
    void activate() override;
    void run(const float** inputs, float** outputs, uint32_t frames,
             const MidiEvent* midiEvents, uint32_t midiEventCount) override;

    // ---- SampleAccess (info_line.cpp)
    std::string getInfo() const override;
    std::string getWave() const override;
    int isPlaying() const override;
    uint32_t getReportCount() const override;

protected:
    // ---- request handling shared by parameters and states (parameters.cpp)
    // Sets play to 0; tells the host on the next block if it was on.
    void stopPlayback() noexcept;

    // ---- worker (worker.cpp and the *_job.cpp files)
    void workerLoop();
    void runJob(const Job& job);
    void runLoadJob(const Job& job);
    void runAnalyzeJob(const Job& job);
    void runGenerateJob(const Job& job);
    void runExportJob(const Job& job);
    // Whether no later request has made the job obsolete. Holds `mutex`.
    bool isCurrent(const Job& job) const noexcept;
    // Turns a failure of a still-current job into status 6, or 9 when the
    // cancel flag is up (never for a load, which that flag does not stop).
    void failJob(const Job& job, const char* what);

    // ---- publication of result sets (publication.cpp)
    // Worker thread only, with `mutex` held. Takes ownership of set (may be null).
    void publishSet(ensemble::GeneratedSet* set);
    // Audio thread: announce and return the set of this block; then release it.
    ensemble::GeneratedSet* acquireSet() noexcept;
    void releaseSet() noexcept;

    // ---- playback helpers (playback.cpp)
    void reportOwnParameterChanges() noexcept;
    void resetVoices() noexcept;
    void startVoice(int32_t padIndex, float velocity) noexcept;
    void handleMidiEvent(const MidiEvent& event, const ensemble::GeneratedSet* set, bool muted) noexcept;

    // ---- fields, in this order
    std::atomic<uint64_t> hostUpdateMask{0};                          // 1
    std::array<std::atomic<float>, kParamCount> parameterValues;      // 2
    std::atomic<bool> quitRequested{false};                           // 3
    std::atomic<bool> cancelRequested{false};                         // 4
    std::atomic<bool> dirty{true};                                    // 5
    std::atomic<int32_t> requestGeneration{0};                        // 6
    std::atomic<int32_t> status{kStatusIdle};                         // 7
    std::atomic<int32_t> auditionRequest{kAuditionNone};              // 8
    std::atomic<float> progress{0.0f};                                // 9
    mutable std::mutex mutex;                                         // 10
    std::condition_variable wakeup;                                   // 11
    std::thread worker;                                               // 12
    std::string sourcePath;                                           // 13
    std::string exportTarget;                                         // 14
    std::string message;                                              // 15
    std::string waveText;                                             // 16
    uint32_t analysisCount = 0;                                       // 17
    bool analysisOk = false;                                          // 18
    JobKind pendingJob = kJobNone;                                    // 19
    std::shared_ptr<const ensemble::Audio> song;                      // 20
    std::atomic<ensemble::GeneratedSet*> currentSet{nullptr};         // 21
    std::atomic<ensemble::GeneratedSet*> heldSet{nullptr};            // 22
    std::vector<ensemble::GeneratedSet*> retiredSets;                 // 23
    ensemble::GeneratedSet* lastSet = nullptr;                        // 24
    int32_t lastVariation = -1;                                       // 25
    double playPosition = 0.0;                                        // 26
    float outputGain = 0.25f;                                         // 27
    float playFade = 0.0f;                                            // 28
    bool wasPlaying = false;                                          // 29
    std::array<Voice, 16> voices{};                                   // 30
    uint32_t nextVoice = 0;                                           // 31

    // Advanced (under `mutex`) only by state requests: every state that
    // queues a job, and action "cancel". A load is dropped only when this
    // moves, never because a parameter changed: the song a load reads does
    // not depend on any parameter, and this keeps a project restore (the
    // program, then the states with "source", then parameters 0 to 17, each
    // differing one invalidating work) ending with its song loaded.
    int32_t stateGeneration = 0;                                      // 32

    // Advanced (under `mutex`) with every report the editor must show: a
    // job's outcome, a request that sets its own `message`, action "cancel".
    // Not for a parameter change that turns status 2 into 9: that comes on
    // the audio thread, which takes no lock, and status 9 shows its own text.
    uint32_t reportCount = 0;                                         // 33

    // Raised with every advance of `stateGeneration` and by the destructor:
    // a running load polls it and leaves, its outcome no longer wanted, so a
    // newer request or closing the plug-in never waits for a long load.
    // Cleared, like `cancelRequested`, when the worker takes a job.
    std::atomic<bool> loadCancelRequested{false};                     // 34
};

END_NAMESPACE_DISTRHO
