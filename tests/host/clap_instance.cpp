// SPDX-License-Identifier: GPL-3.0-or-later
#include "clap_instance.h"

#include "clap/ext/state.h"
#include "clap/process.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace hzhost {

namespace {

// A nonzero maxChunk accepts at most that many bytes per write, so the plug-in must loop over
// short writes. With maxChunk 7, a 20-byte write takes 7.
struct ByteSink {
    std::string bytes;
    size_t maxChunk = 0;
    static int64_t write(const clap_ostream_t* stream, const void* buffer, uint64_t size)
    {
        auto* self = static_cast<ByteSink*>(stream->ctx);
        const size_t n = self->maxChunk > 0 ? std::min<size_t>(size, self->maxChunk) : size;
        self->bytes.append(static_cast<const char*>(buffer), n);
        return static_cast<int64_t>(n);
    }
};

struct ByteSource {
    // Borrowed pointer: the string must outlive the read.
    const std::string* bytes;
    size_t maxChunk = 0;
    size_t offset = 0;
    static int64_t read(const clap_istream_t* stream, void* buffer, uint64_t size)
    {
        auto* self = static_cast<ByteSource*>(stream->ctx);
        // At the end of the data n is 0, which the stream reports as end of file.
        size_t n = std::min<size_t>(size, self->bytes->size() - self->offset);
        if (self->maxChunk > 0)
            n = std::min(n, self->maxChunk);
        std::memcpy(buffer, self->bytes->data() + self->offset, n);
        self->offset += n;
        return static_cast<int64_t>(n);
    }
};

} // namespace

float ProcessedAudio::peak(size_t from, size_t to) const
{
    // A range past the end is clipped, and a from at or beyond to gives 0.
    to = std::min(to, frames());
    float p = 0.0f;
    for (size_t i = from; i < to; ++i)
        p = std::max({p, std::fabs(left[i]), std::fabs(right[i])});
    return p;
}

double ProcessedAudio::rms(size_t from, size_t to) const
{
    to = std::min(to, frames());
    if (to <= from)
        return 0.0;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double(left[i]) * left[i] + double(right[i]) * right[i];
    // Both channels count as samples. Four frames of left 1 and right 0 give sum 4, then 4/8, then
    // about 0.707.
    return std::sqrt(sum / double(2 * (to - from)));
}

const clap_plugin_t* createPluginRaw(const ClapModule& module, TestHost& host, const char* pluginId)
{
    const clap_plugin_factory_t* factory = module.factory();
    // A module without a factory yields nullptr, the same as a refused id.
    if (factory == nullptr)
        return nullptr;
    return factory->create_plugin(factory, host.host(), pluginId);
}

ClapInstance::ClapInstance(const ClapModule& module, TestHost& host, const std::string& pluginId) : host_(host)
{
    std::string id = pluginId;
    // An empty id selects the first descriptor's id.
    if (id.empty()) {
        const clap_plugin_descriptor_t* desc = module.descriptor(0);
        if (desc == nullptr)
            throw std::runtime_error("module has no plug-in descriptor");
        id = desc->id;
    }
    plugin_ = createPluginRaw(module, host, id.c_str());
    if (plugin_ == nullptr)
        throw std::runtime_error("factory refused plug-in id " + id);
    if (!plugin_->init(plugin_)) {
        // A throwing constructor runs no destructor, so the failed instance is destroyed here.
        plugin_->destroy(plugin_);
        throw std::runtime_error("plug-in init failed");
    }
    // The host learns of the plug-in only once init has succeeded.
    host_.attach(plugin_);
}

ClapInstance::~ClapInstance()
{
    // Deactivation comes before detaching, and destroy comes last, so the plug-in may still reach
    // the host while it stops.
    deactivate();
    host_.attach(nullptr);
    plugin_->destroy(plugin_);
}

const clap_plugin_params_t* ClapInstance::params() const
{
    // The extension is looked up again on each call; its absence is an error, not a silent zero.
    const auto* p = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    if (p == nullptr)
        throw std::runtime_error("plug-in has no params extension");
    return p;
}

uint32_t ClapInstance::paramCount() const
{
    return params()->count(plugin_);
}

clap_param_info_t ClapInstance::paramInfo(uint32_t index) const
{
    clap_param_info_t info{};
    if (!params()->get_info(plugin_, index, &info))
        throw std::runtime_error("get_info failed for parameter " + std::to_string(index));
    return info;
}

double ClapInstance::paramValue(clap_id id) const
{
    double value = 0.0;
    // A failed read throws rather than returning the 0 it started with.
    if (!params()->get_value(plugin_, id, &value))
        throw std::runtime_error("get_value failed for parameter " + std::to_string(id));
    return value;
}

OutputEvents ClapInstance::flushParams(const InputEvents& in)
{
    OutputEvents out;
    // The output list's ctx points at out; a copy on return re-points it through the copy
    // constructor.
    params()->flush(plugin_, in.list(), out.list());
    return out;
}

std::string ClapInstance::saveState(size_t maxChunk) const
{
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    if (state == nullptr)
        throw std::runtime_error("plug-in has no state extension");
    ByteSink sink;
    sink.maxChunk = maxChunk;
    clap_ostream_t stream{&sink, ByteSink::write};
    if (!state->save(plugin_, &stream))
        throw std::runtime_error("state save failed");
    return sink.bytes;
}

bool ClapInstance::loadState(const std::string& blob, size_t maxChunk)
{
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    if (state == nullptr)
        throw std::runtime_error("plug-in has no state extension");
    ByteSource source{&blob, maxChunk};
    clap_istream_t stream{&source, ByteSource::read};
    // A refused load returns false instead of throwing, so tests can check rejected blobs.
    return state->load(plugin_, &stream);
}

void ClapInstance::activate(double sampleRate, uint32_t maxFrames)
{
    // Deactivating first lets a second activate change the rate or block size.
    deactivate();
    sampleRate_ = sampleRate;
    maxFrames_ = maxFrames;
    if (!plugin_->activate(plugin_, sampleRate, 1, maxFrames))
        throw std::runtime_error("activate failed");
    active_ = true;
    // processing_ records whether start_processing succeeded. The instance counts as active even
    // if it did not.
    processing_ = plugin_->start_processing(plugin_);
}

void ClapInstance::deactivate()
{
    if (!active_)
        return;
    if (processing_)
        plugin_->stop_processing(plugin_);
    processing_ = false;
    plugin_->deactivate(plugin_);
    active_ = false;
}

clap_process_t processCall(uint32_t frames, clap_audio_buffer_t* outputs, uint32_t outputCount,
                           const InputEvents& in, OutputEvents& out)
{
    clap_process_t proc{};
    // Per CLAP, -1 means no steady time is known. process replaces it with its own counter.
    proc.steady_time = -1;
    proc.frames_count = frames;
    proc.audio_outputs = outputs;
    proc.audio_outputs_count = outputCount;
    proc.in_events = in.list();
    proc.out_events = out.list();
    return proc;
}

ProcessedAudio ClapInstance::process(uint32_t frames, const InputEvents& in)
{
    if (!active_)
        throw std::runtime_error("process on an inactive plug-in");
    if (frames > maxFrames_)
        throw std::runtime_error("block larger than maxFrames");

    ProcessedAudio result;
    // Pre-fill with a marker so frames the plug-in leaves unwritten stand out.
    result.left.assign(frames, 1234.5f);
    result.right.assign(frames, 1234.5f);
    float* channels[2] = {result.left.data(), result.right.data()};

    clap_audio_buffer_t output{};
    output.data32 = channels;
    output.channel_count = 2;

    clap_process_t proc = processCall(frames, &output, 1, in, result.events);
    proc.steady_time = steadyTime_;

    // The flag brackets only the process call, so host callbacks made during it are seen as coming
    // from the audio thread.
    host_.setInAudioThread(true);
    const clap_process_status status = plugin_->process(plugin_, &proc);
    host_.setInAudioThread(false);
    if (status == CLAP_PROCESS_ERROR)
        throw std::runtime_error("process returned an error");
    // The counter advances only after a block that did not fail.
    steadyTime_ += frames;
    return result;
}

ProcessedAudio ClapInstance::render(uint32_t frames, const InputEvents& in)
{
    ProcessedAudio all;
    all.left.reserve(frames);
    all.right.reserve(frames);
    for (uint32_t done = 0; done < frames;) {
        // Blocks are at most maxFrames_ long. For 1000 frames and 512, the blocks are 512 and 488,
        // and an input event at 600 reaches the second block at 88.
        const uint32_t n = std::min(maxFrames_, frames - done);
        ProcessedAudio block = process(n, in.slice(done, done + n));
        all.left.insert(all.left.end(), block.left.begin(), block.left.end());
        all.right.insert(all.right.end(), block.right.begin(), block.right.end());
        // Output event times stay relative to their own block.
        all.events.append(block.events);
        done += n;
    }
    return all;
}

double ClapInstance::waitForParam(clap_id id, const std::function<bool(double)>& done, int timeoutMs,
                                  OutputEvents* seen)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (active_) {
            // An active plug-in is driven by silent process blocks of at most 256 frames. An
            // inactive one gets an empty params flush instead.
            ProcessedAudio block = process(std::min<uint32_t>(256, maxFrames_));
            if (seen != nullptr)
                seen->append(block.events);
        } else {
            OutputEvents out = flushParams();
            if (seen != nullptr)
                seen->append(out);
        }
        // Letting the host run its pending callbacks lets main-thread requests take effect before
        // the value is read.
        host_.pumpOnce();
        const double value = paramValue(id);
        // On timeout the last value is still returned, so the caller must check it against its own
        // condition.
        if (done(value) || std::chrono::steady_clock::now() >= deadline)
            return value;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace hzhost
