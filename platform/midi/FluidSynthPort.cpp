#include "FluidSynthPort.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fluidsynth.h>
#include <mutex>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "AlsaSeqPorts.h"
#include "MidiBytes.h"
#include "MidiStamp.h"
#include "MidiStampQueue.h"
#include "SynthFrameClock.h"
#include "Thread.h"

namespace kiv {

const GUID FluidSynthPort::kPortId = {0x5B1C7E02, 0x3D94, 0x4F61, {0x9A, 0x27, 0x6E, 0x0B, 0x81, 0xC4, 0xF2, 0x53}};

namespace {

constexpr int kChannels = 16;
constexpr int kReverbController = 91;
// The reverb send the engine assumes after any reset (FluidSynth's own default is 0).
constexpr int kResetReverb = 40;
// Room for the messages of a few seconds of dense playback; a send that finds it full (nobody
// renders: the driver has stalled) plays at once rather than being lost.
constexpr size_t kQueueBytes = 256 * 1024;
// Stamps further ahead than this lie beyond any block (and beyond the frame arithmetic's range).
constexpr MidiStamp kFarAhead = 3600LL * 1'000'000'000;
// Buffers a driver hands the callback; more are left silent.
constexpr int kMaxDriverBuffers = 32;

// The FluidSynth functions the port calls, opened with the library.
#define KIV_FLUID_FUNCTIONS(X) \
    X(delete_fluid_audio_driver) \
    X(delete_fluid_settings) \
    X(delete_fluid_synth) \
    X(fluid_free) \
    X(fluid_set_log_function) \
    X(fluid_settings_dupstr) \
    X(fluid_settings_getnum) \
    X(fluid_settings_setstr) \
    X(fluid_synth_all_sounds_off) \
    X(fluid_synth_cc) \
    X(fluid_synth_channel_pressure) \
    X(fluid_synth_get_gain) \
    X(fluid_synth_get_internal_bufsize) \
    X(fluid_synth_key_pressure) \
    X(fluid_synth_noteoff) \
    X(fluid_synth_noteon) \
    X(fluid_synth_pitch_bend) \
    X(fluid_synth_process) \
    X(fluid_synth_program_change) \
    X(fluid_synth_set_gain) \
    X(fluid_synth_sfload) \
    X(fluid_synth_sysex) \
    X(fluid_synth_system_reset) \
    X(fluid_synth_write_float) \
    X(new_fluid_audio_driver) \
    X(new_fluid_audio_driver2) \
    X(new_fluid_settings) \
    X(new_fluid_synth)

struct FluidSynthApi {
#define KIV_FLUID_MEMBER(name) decltype(&::name) name = nullptr;
    KIV_FLUID_FUNCTIONS(KIV_FLUID_MEMBER)
#undef KIV_FLUID_MEMBER
};

FluidSynthApi g_fluidSynthApi;

// Opens FluidSynth once, on whichever thread first needs it; false when the library or one of
// its functions is missing. FluidSynth reports through its log; the port reports through its
// results only, so the log is silenced here.
bool OpenFluidSynth()
{
    static const bool opened = [] {
        void* library = dlopen(KIV_FLUIDSYNTH_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        bool complete = true;
#define KIV_FLUID_LOOKUP(name)                                                              \
    g_fluidSynthApi.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
    complete = complete && g_fluidSynthApi.name;
        KIV_FLUID_FUNCTIONS(KIV_FLUID_LOOKUP)
#undef KIV_FLUID_LOOKUP
        if (!complete)
            return false;
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
            g_fluidSynthApi.fluid_set_log_function(level, nullptr, nullptr);
        return true;
    }();
    return opened;
}

// The functions, once OpenFluidSynth has answered true.
const FluidSynthApi& Fluid() { return g_fluidSynthApi; }

// Whether the file is a SoundFont (or a DLS collection, which FluidSynth reads too), from its
// RIFF header, as FluidSynth itself tells; without opening the library.
bool IsSoundFontFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char header[12] = {};
    const bool read = std::fread(header, 1, sizeof header, file) == sizeof header;
    std::fclose(file);
    return read && std::memcmp(header, "RIFF", 4) == 0 &&
           (std::memcmp(header + 8, "sfbk", 4) == 0 || std::memcmp(header + 8, "DLS ", 4) == 0);
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool StartsWith(const BYTE* data, size_t length, std::initializer_list<int> pattern)
{
    if (length < pattern.size())
        return false;
    size_t i = 0;
    for (const int b : pattern) {
        if (b >= 0 && data[i] != b)
            return false;
        ++i;
    }
    return true;
}

// The resets the port understands, by the bytes between F0 and F7: FluidSynth resets on the GM
// message itself but ignores the GS and XG resets.
bool IsGmReset(const BYTE* body, size_t bodyLength)
{
    return bodyLength == 4 && StartsWith(body, bodyLength, {0x7E, -1, 0x09, 0x01});
}

bool IsGsReset(const BYTE* body, size_t bodyLength)
{
    return bodyLength == 9 && StartsWith(body, bodyLength, {0x41, -1, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41});
}

bool IsXgReset(const BYTE* body, size_t bodyLength)
{
    return bodyLength == 7 && StartsWith(body, bodyLength, {0x43, -1, 0x4C, 0x00, 0x00, 0x7E, 0x00});
}

// The messages held while the SoundFont loaded, as they go out once it is in: all of them in the
// order sent, less the note-ons that a later held message ended (a note-off, all notes or sounds
// off, a mode change, a reset). Those notes are over; sounding them now would only spring them on
// the listener late.
std::vector<std::vector<BYTE>> StillSounding(std::vector<std::vector<BYTE>> held)
{
    std::array<std::bitset<128>, kChannels> ended;
    std::vector<bool> keep(held.size(), true);
    for (size_t i = held.size(); i-- > 0;) {
        const std::vector<BYTE>& m = held[i];
        const int channel = m[0] & 0x0F;
        if (m[0] == 0xFF || (m[0] == 0xF0 && (IsGmReset(m.data() + 1, m.size() - 2) ||
                                              IsGsReset(m.data() + 1, m.size() - 2) ||
                                              IsXgReset(m.data() + 1, m.size() - 2)))) {
            for (std::bitset<128>& keys : ended)
                keys.set();
        } else if ((m[0] & 0xF0) == 0xB0 && m.size() > 1 && (m[1] == 120 || m[1] >= 123)) {
            ended[size_t(channel)].set();
        } else if ((m[0] & 0xF0) == 0x80 && m.size() > 1) {
            ended[size_t(channel)].set(m[1] & 0x7F);
        } else if ((m[0] & 0xF0) == 0x90 && m.size() > 2) {
            if (m[2] == 0)
                ended[size_t(channel)].set(m[1] & 0x7F);
            else
                keep[i] = !ended[size_t(channel)].test(m[1] & 0x7F);
        }
    }
    std::vector<std::vector<BYTE>> out;
    for (size_t i = 0; i < held.size(); ++i)
        if (keep[i])
            out.push_back(std::move(held[i]));
    return out;
}

}  // namespace

struct FluidSynthPort::Synth {
    ~Synth()
    {
        // A SoundFont still loading finishes first: it loads into the synthesizer.
        if (loader.joinable())
            loader.join();
        // The driver pulls from the synthesizer: it goes first.
        if (driver)
            Fluid().delete_fluid_audio_driver(driver);
        if (synth)
            Fluid().delete_fluid_synth(synth);
        if (settings)
            Fluid().delete_fluid_settings(settings);
    }

    // Every channel to the state the engine's channel cache assumes after a GM or GS reset.
    void ResetGm()
    {
        Fluid().fluid_synth_system_reset(synth);
        for (int channel = 0; channel < kChannels; ++channel)
            Fluid().fluid_synth_cc(synth, channel, kReverbController, kResetReverb);
        Fluid().fluid_synth_set_gain(synth, float(baseGain));
    }

    // An XG reset resets the controllers but, as the engine's cache expects, keeps the programs.
    void ResetXg()
    {
        struct Controller {
            int number, value;
        };
        static constexpr Controller kControllers[] = {
            {0, 0}, {1, 0}, {5, 0}, {32, 0}, {64, 0}, {65, 0}, {66, 0}, {67, 0}, {93, 0}, {94, 0},
            {7, 100}, {10, 64}, {11, 127}, {71, 64}, {72, 64}, {73, 64}, {74, 64}, {91, 40},
        };
        Fluid().fluid_synth_all_sounds_off(synth, -1);
        for (int channel = 0; channel < kChannels; ++channel) {
            Fluid().fluid_synth_cc(synth, channel, 121, 0);  // reset all controllers: bend, pressure, RPN
            for (const Controller& c : kControllers)
                Fluid().fluid_synth_cc(synth, channel, c.number, c.value);
        }
        Fluid().fluid_synth_set_gain(synth, float(baseGain));
    }

    // The synthesizer and, when asked for, its audio driver. On the opening thread, or on the
    // loading thread before anything is sent through them.
    HRESULT Make(bool audioOutput, const std::string& wavFile)
    {
        if (!OpenFluidSynth())
            return MIDI_E_CANNOT_OPEN_PORT;
        if (!settings)
            settings = Fluid().new_fluid_settings();
        if (!settings)
            return MIDI_E_OUT_OF_MEMORY;
        double rate = 44100;
        Fluid().fluid_settings_getnum(settings, "synth.sample-rate", &rate);
        sampleRate = int(rate);
        clock = SynthFrameClock(sampleRate);
        synth = Fluid().new_fluid_synth(settings);
        if (!synth)
            return MIDI_E_CANNOT_OPEN_PORT;
        baseGain = Fluid().fluid_synth_get_gain(synth);
        blockFrames = std::max(Fluid().fluid_synth_get_internal_bufsize(synth), 1);
        queue = std::make_unique<MidiStampQueue>(kQueueBytes);
        if (audioOutput && !wavFile.empty()) {
            // FluidSynth's file driver renders on its own timer and takes no rendering callback.
            Fluid().fluid_settings_setstr(settings, "audio.driver", "file");
            Fluid().fluid_settings_setstr(settings, "audio.file.name", wavFile.c_str());
            driver = Fluid().new_fluid_audio_driver(settings, synth);
            queue.reset();
        } else if (audioOutput) {
            driver = Fluid().new_fluid_audio_driver2(settings, Synth::RenderForDriver, this);
            // A machine without a sound device keeps a silent synthesizer that plays at once.
            if (!driver)
                queue.reset();
        }
        return S_OK;
    }

    // The loading thread: makes what the port plays through, loads the SoundFont, then lets out
    // what was held meanwhile, ahead of anything sent after.
    void Load(const std::string& path, bool audioOutput, const std::string& wavFile)
    {
        const bool made = synth || Make(audioOutput, wavFile) == S_OK;
        if (made)
            Fluid().fluid_synth_sfload(synth, path.c_str(), 1);
        std::lock_guard lock(heldLock);
        if (made)
            for (const std::vector<BYTE>& m : StillSounding(std::move(held)))
                Pass(m.data(), m.size(), 0);
        held.clear();
        state.store(made ? kReady : kFailed, std::memory_order_release);
    }

    // The sending thread: queues the message for the renderer, or, without one, plays it at once;
    // while the SoundFont loads, holds it.
    void Send(const BYTE* data, size_t length)
    {
        if (state.load(std::memory_order_acquire) != kReady && Hold(data, length))
            return;
        Pass(data, length, CurrentMidiStamp());
    }

    void Pass(const BYTE* data, size_t length, MidiStamp stamp)
    {
        if (!queue || !queue->Push(stamp, data, length))
            Apply(data, length);
    }

    // False when the synthesizer has come meanwhile and the message goes straight to it; a
    // synthesizer that could not be made drops it.
    bool Hold(const BYTE* data, size_t length)
    {
        std::lock_guard lock(heldLock);
        switch (state.load(std::memory_order_relaxed)) {
        case kReady:
            return false;
        case kLoading:
            held.emplace_back(data, data + length);
            return true;
        case kFailed:
            return true;
        }
        return true;
    }

    bool IsReady() const { return state.load(std::memory_order_acquire) == kReady; }

    // A whole short or system-exclusive message; on the renderer thread, or on the sender's
    // without a queue (FluidSynth serialises its own calls).
    void Apply(const BYTE* data, size_t length)
    {
        if (data[0] == 0xF0)
            ApplyLong(data + 1, length - 2);
        else
            ApplyShort(data[0], length > 1 ? data[1] : 0, length > 2 ? data[2] : 0);
    }

    void ApplyShort(int status, int data1, int data2)
    {
        const int channel = status & 0x0F;
        switch (status & 0xF0) {
        case 0x80:
            Fluid().fluid_synth_noteoff(synth, channel, data1);
            break;
        case 0x90:
            Fluid().fluid_synth_noteon(synth, channel, data1, data2);  // velocity 0 is a note-off
            break;
        case 0xA0:
            Fluid().fluid_synth_key_pressure(synth, channel, data1, data2);
            break;
        case 0xB0:
            Fluid().fluid_synth_cc(synth, channel, data1, data2);
            break;
        case 0xC0:
            Fluid().fluid_synth_program_change(synth, channel, data1);
            break;
        case 0xD0:
            Fluid().fluid_synth_channel_pressure(synth, channel, data1);
            break;
        case 0xE0:
            Fluid().fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7));
            break;
        default:
            if (status == 0xFF)
                ResetGm();
            break;
        }
    }

    // The bytes between F0 and F7.
    void ApplyLong(const BYTE* body, size_t bodyLength)
    {
        // The three resets and master volume are handled here, so that the synthesizer ends where
        // the engine's channel cache says.
        if (IsGmReset(body, bodyLength) || IsGsReset(body, bodyLength)) {
            ResetGm();
        } else if (IsXgReset(body, bodyLength)) {
            ResetXg();
        } else if (bodyLength == 6 && StartsWith(body, bodyLength, {0x7F, -1, 0x04, 0x01})) {
            const int volume = (body[4] & 0x7F) | ((body[5] & 0x7F) << 7);
            Fluid().fluid_synth_set_gain(synth, float(baseGain * volume / 0x3FFF));
        } else {
            Fluid().fluid_synth_sysex(synth, reinterpret_cast<const char*>(body), int(bodyLength), nullptr, nullptr,
                              nullptr, 0);
        }
    }

    // The synthesizer's frame (counted from Open) at which a message stamped stamp is due, the
    // frame first sounding at firstTime: its stamp's frame rounded up, so never before its stamp;
    // first for 0 (at once).
    std::int64_t DueFrame(MidiStamp stamp, MidiStamp firstTime, std::int64_t first) const
    {
        if (stamp == 0)
            return first;
        const MidiStamp ahead = std::clamp(stamp - firstTime, -kFarAhead, kFarAhead);
        // Division truncates towards zero, which rounds the past up; the future is rounded up here.
        const MidiStamp scaled = ahead * sampleRate;
        return first + (scaled > 0 ? (scaled + 999'999'999) / 1'000'000'000 : scaled / 1'000'000'000);
    }

    // The start of the synthesizer's first block at or after the frame.
    std::int64_t BlockAtOrAfter(std::int64_t frame) const
    {
        return frame >= 0 ? (frame + blockFrames - 1) / blockFrames * blockFrames : -(-frame / blockFrames * blockFrames);
    }

    // The renderer thread: renders frames whose first sounds at firstTime, playing every waiting
    // message from its block and telling played (when given); renderSpan(first, count) renders
    // count frames from frame first on. Answers FLUID_OK or the first failure of renderSpan.
    template <class RenderSpan>
    int RenderWithMessages(int frames, MidiStamp firstTime, RenderSpan renderSpan, const PlayedCallback& played)
    {
        const std::int64_t first = renderedFrames;
        const std::int64_t end = first + frames;
        auto render = [&](std::int64_t to) {
            const int result = renderSpan(int(renderedFrames - first), int(to - renderedFrames));
            renderedFrames = to;
            return result;
        };
        MidiStampQueue::Message message;
        while (queue && queue->Front(message)) {
            const std::int64_t due = DueFrame(message.stamp, firstTime, first);
            // A message waiting behind another plays no earlier than that one. Applied at a block's
            // start, it sounds from exactly there.
            const std::int64_t at = BlockAtOrAfter(std::max(due, renderedFrames));
            if (at >= end)
                break;
            if (at > renderedFrames && render(at) != FLUID_OK)
                return FLUID_FAILED;
            Apply(message.data, message.length);
            if (played) {
                const MidiStamp time = firstTime + (at - first) * 1'000'000'000 / sampleRate;
                played({message.data, message.length, message.stamp, time,
                        message.stamp != 0 && at > BlockAtOrAfter(due)});
            }
            queue->Pop();
        }
        return renderedFrames < end ? render(end) : FLUID_OK;
    }

    // FluidSynth's audio driver thread: renders a block, with the messages that fall into it.
    static int RenderForDriver(void* data, int len, int nfx, float* fx[], int nout, float* out[])
    {
        auto& synth = *static_cast<Synth*>(data);
        if (!synth.driverRaised) {
            // FluidSynth asks for its own priority, which a user whose real-time ceiling lies
            // below it does not get.
            synth.driverRaised = true;
            if (sched_getscheduler(0) == SCHED_OTHER)
                RaiseCurrentThreadForTiming(kRendererRealtimePriority);
        }
        const MidiStamp blockStart = synth.clock.BlockStart(MidiStampNow(), len);
        nout = std::min(nout, kMaxDriverBuffers);
        nfx = std::min(nfx, kMaxDriverBuffers);
        return synth.RenderWithMessages(len, blockStart, [&](int first, int count) {
            float* outs[kMaxDriverBuffers];
            float* fxs[kMaxDriverBuffers];
            for (int i = 0; i < nout; ++i)
                outs[i] = out[i] + first;
            for (int i = 0; i < nfx; ++i)
                fxs[i] = fx[i] + first;
            // Drivers without effect buffers get the effects mixed into the dry ones.
            return nfx > 0 ? Fluid().fluid_synth_process(synth.synth, count, nfx, fxs, nout, outs)
                           : Fluid().fluid_synth_process(synth.synth, count, nout, outs, nout, outs);
        }, PlayedCallback());
    }

    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    std::thread loader;  // loads the SoundFont in the background (Options::loadInBackground)
    enum EState { kLoading, kReady, kFailed };
    // kReady once synth, driver and queue are made and the SoundFont is in (written with release
    // by the loading thread, under heldLock); until then the senders hold what they send.
    std::atomic<EState> state{kReady};
    std::mutex heldLock;
    std::vector<std::vector<BYTE>> held;  // under heldLock
    double baseGain = 0.2;  // the gain at full master volume
    int sampleRate = 44100;
    // The messages on their way to the renderer; null when nothing renders (no audio driver
    // could be opened), and the sender plays them at once.
    std::unique_ptr<MidiStampQueue> queue;
    SynthFrameClock clock{44100};  // the driver's thread only
    // FluidSynth's block, in frames.
    int blockFrames = 64;
    // Frames rendered since Open; the renderer's thread.
    std::int64_t renderedFrames = 0;
    bool driverRaised = false;  // the driver's thread only
};

FluidSynthPort::FluidSynthPort(Options options)
    : MidiPortBackend(MidiPortDescription{kPortId, "FluidSynth 软件合成器", false, true, true, true, false, false}),
      m_options(std::move(options))
{
}

FluidSynthPort::~FluidSynthPort() = default;

std::string FluidSynthPort::FindSoundFont(const std::string& configured)
{
    if (!configured.empty())
        return FileExists(configured) ? configured : std::string();
    // FluidSynth's own default comes second; it is asked for (which opens the library) only when
    // the system's first choice is missing.
    const std::string systemDefault = "/usr/share/sounds/sf2/default-GM.sf2";
    if (FileExists(systemDefault))
        return systemDefault;
    std::string fluidDefault;
    if (OpenFluidSynth())
        if (fluid_settings_t* settings = Fluid().new_fluid_settings()) {
            char* path = nullptr;
            if (Fluid().fluid_settings_dupstr(settings, "synth.default-soundfont", &path) == FLUID_OK && path) {
                fluidDefault = path;
                Fluid().fluid_free(path);
            }
            Fluid().delete_fluid_settings(settings);
        }
    for (const std::string& candidate : {fluidDefault, std::string("/usr/share/soundfonts/default.sf2"),
                                         std::string("/usr/share/sounds/sf2/FluidR3_GM.sf2"),
                                         std::string("/usr/share/sounds/sf2/TimGM6mb.sf2")}) {
        if (FileExists(candidate))
            return candidate;
    }
    return std::string();
}

HRESULT FluidSynthPort::Open()
{
    if (m_pSynth)
        return MIDI_E_ALREADY_OPEN;
    auto synth = std::make_unique<Synth>();
    if (m_options.audioOutput && m_options.wavFile.empty())
        SilenceAlsaLibErrors();
    if (m_options.loadInBackground) {
        // Opening FluidSynth and making the synthesizer and its driver take a while too: the
        // loading thread does it.
        synth->state.store(Synth::kLoading, std::memory_order_relaxed);
    } else if (const HRESULT made = synth->Make(m_options.audioOutput, m_options.wavFile); FAILED(made)) {
        return made;
    }
    m_pSynth = std::move(synth);
    return S_OK;
}

HRESULT FluidSynthPort::DownloadGMInstruments()
{
    if (!m_pSynth)
        return MIDI_S_NOT_OPEN;
    const std::string path = FindSoundFont(m_options.soundFont);
    if (path.empty())
        return MIDI_E_OBJECT_NOT_FOUND;
    if (m_options.loadInBackground) {
        if (!IsSoundFontFile(path))
            return MIDI_E_NOT_A_COLLECTION;
        if (m_pSynth->loader.joinable())
            m_pSynth->loader.join();
        // A synthesizer already made loads a further SoundFont under FluidSynth's own lock: notes
        // sent meanwhile wait, and the channels take their programs from it once it is in.
        if (m_pSynth->IsReady()) {
            fluid_synth_t* synth = m_pSynth->synth;
            m_pSynth->loader = std::thread([synth, path] { Fluid().fluid_synth_sfload(synth, path.c_str(), 1); });
            return S_OK;
        }
        m_pSynth->loader = std::thread([synth = m_pSynth.get(), path, options = m_options] {
            if (options.beforeLoad)
                options.beforeLoad();
            synth->Load(path, options.audioOutput, options.wavFile);
        });
        return S_OK;
    }
    if (Fluid().fluid_synth_sfload(m_pSynth->synth, path.c_str(), 1) == FLUID_FAILED)
        return MIDI_E_NOT_A_COLLECTION;
    return S_OK;
}

void FluidSynthPort::Close()
{
    m_pSynth.reset();
}

HRESULT FluidSynthPort::SendShort(DWORD message)
{
    if (!m_pSynth)
        return MIDI_S_NOT_OPEN;
    BYTE bytes[3];
    const size_t length = UnpackShortMessage(message, bytes);
    if (length == 0)
        return MIDI_E_INVALID_ARG;
    m_pSynth->Send(bytes, length);
    return S_OK;
}

HRESULT FluidSynthPort::SendLong(const BYTE* data, size_t length)
{
    if (!m_pSynth)
        return MIDI_S_NOT_OPEN;
    if (!data || length < 2 || data[0] != 0xF0 || data[length - 1] != 0xF7)
        return MIDI_E_INVALID_ARG;
    m_pSynth->Send(data, length);
    return S_OK;
}

bool FluidSynthPort::Render(float* interleavedStereo, int frames, MidiStamp firstFrame, const PlayedCallback& played)
{
    if (!m_pSynth)
        return false;
    if (!m_pSynth->IsReady()) {
        // Nothing renders from outside while a driver may yet come.
        if (m_options.audioOutput)
            return false;
        std::fill(interleavedStereo, interleavedStereo + 2 * std::max(frames, 0), 0.0f);
        return true;
    }
    if (m_pSynth->driver)
        return false;
    fluid_synth_t* synth = m_pSynth->synth;
    const MidiStamp firstTime = firstFrame != 0 ? firstFrame : MidiStampNow();
    return m_pSynth->RenderWithMessages(frames, firstTime, [&](int first, int count) {
        return Fluid().fluid_synth_write_float(synth, count, interleavedStereo, 2 * first, 2, interleavedStereo,
                                       2 * first + 1, 2);
    }, played) == FLUID_OK;
}

int FluidSynthPort::SampleRate() const
{
    // FluidSynth's default until a background load has made the synthesizer.
    return m_pSynth && m_pSynth->IsReady() ? m_pSynth->sampleRate : 44100;
}

}  // namespace kiv
