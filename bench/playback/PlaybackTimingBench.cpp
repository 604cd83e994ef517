// Playback timing: imports a Standard MIDI File and plays it in real time through the real player
// (its MIDI thread on the steady clock) to a port, then prints
//   notes=<n> p50_ms=<x> p99_ms=<x> max_ms=<x> late=<k>
// n counts the note-ons played; the error of a note-on is the distance of the time it is played
// from its ideal time: the steady time of the period in which playback began, plus the seconds of
// its tick from the song's tempo map, plus the scheduler's fixed output latency. The seconds are
// worked out here from the tempo map's sections in exact integer arithmetic, not taken from the
// scheduler, so the figures check the scheduler's clock. late counts the messages (of every kind)
// that played later than their stamp allowed, because they reached the port too late.
//
// The time a message is played, by port:
//   capture     the in-memory capture port: the later of its stamp and the moment the port was
//               handed it (a device plays a message it gets late at once);
//   fluidsynth  the synthesizer without a sound device, rendered here in 64-frame blocks (the
//               period FluidSynth's audio drivers ask for), each when the steady clock reaches
//               its first frame, as a driver's thread would: the frame from which the
//               synthesizer plays it.
// A second line on stderr gives what explains a bad figure: messages sent, note-ons that matched
// no note of the song or played another velocity, the smallest and median margins between handing
// a message over and its stamp (capture port), the stalls made, and whether the MIDI thread could
// be raised above normal scheduling.
//
// usage: playback_timing SONG.mid [SECONDS] [--port capture|fluidsynth] [--dump FILE]
//                        [--stall-ms MS --stalls N]
// SECONDS (default 15) is how long it plays; it stops earlier at the song's end. --dump writes one
// line per note-on played: "<channel 0-15> <key> <velocity> <ms>", ms being the time it is played,
// measured from the moment the song's start sounds (play start plus the output latency), so that
// a note on tick 0 reads 0.000 and the lines compare directly with a list of the file's note
// times. --stall-ms and --stalls hold the MIDI thread still for MS milliseconds N times, evenly
// spread over the run, to show what a late scheduler does to the figures.
//
// Targets, idle and with four busy processes, as root and as an unprivileged user: p99 <= 0.2 ms
// on the capture port and <= 1.5 ms on the synthesizer (whose 64-frame blocks are the floor);
// late = 0.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "CBeatMap.h"
#include "CDirectMusic.h"
#include "CDirectMusicPort.h"
#include "CEventList.h"
#include "CKivSong.h"
#include "CMidiDeviceDX.h"
#include "CMidiEvent.h"
#include "CMidiInstList.h"
#include "CMidiThreadCore.h"
#include "CNotifyTarget.h"
#include "CPlaybackClock.h"
#include "CPortEntry.h"
#include "CPos.h"
#include "CSMFImporter.h"
#include "CSimplePlayer.h"
#include "CTempoMap.h"
#include "EPlayerNotify.h"
#include "FluidSynthPort.h"
#include "MemoryMidiPorts.h"
#include "MidiMessages.h"
#include "MidiPorts.h"
#include "Thread.h"

namespace {

using kiv::MidiStamp;

constexpr double kNsPerMs = 1e6;
constexpr MidiStamp kNsPerMsInt = 1'000'000;

// The steady clock, remembering its latest reading: read when playback begins, it is the time the
// period that began playback ran at. With stalls, a reading that finds a stall due first holds
// the calling thread (the MIDI thread, the only one that reads it) for the stall's length.
class WatchedClock : public CPlaybackClock {
public:
    WatchedClock(MidiStamp stallLength, int stalls, MidiStamp stallSpacing)
        : m_stallLength(stallLength), m_stallsLeft(stalls), m_stallSpacing(stallSpacing)
    {
    }

    MidiStamp Now() override
    {
        MidiStamp now = CPlaybackClock::Steady().Now();
        if (m_stallsLeft > 0) {
            if (m_nextStall == 0) {
                m_nextStall = now + m_stallSpacing;
            } else if (now >= m_nextStall) {
                std::this_thread::sleep_for(std::chrono::nanoseconds(m_stallLength));
                --m_stallsLeft;
                m_stallsMade.fetch_add(1, std::memory_order_relaxed);
                m_nextStall += m_stallSpacing;
                now = CPlaybackClock::Steady().Now();
            }
        }
        m_last.store(now, std::memory_order_relaxed);
        return now;
    }
    void Pause(DWORD milliseconds) override { CPlaybackClock::Steady().Pause(milliseconds); }
    // The MIDI thread, inside a notice sent from its period.
    MidiStamp Last() const { return m_last.load(std::memory_order_relaxed); }
    int StallsMade() const { return m_stallsMade.load(std::memory_order_relaxed); }

private:
    std::atomic<MidiStamp> m_last{0};
    // The MIDI thread's.
    MidiStamp m_stallLength;
    int m_stallsLeft;
    MidiStamp m_stallSpacing;
    MidiStamp m_nextStall = 0;
    std::atomic<int> m_stallsMade{0};
};

// Notices arrive on the MIDI thread, synchronously from the scheduler.
class PlayWatcher : public CNotifyTarget {
public:
    explicit PlayWatcher(const WatchedClock& clock) : m_clock(clock) {}
    BOOL PostNotify(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message != WM_KIV_PLAYER_NOTIFY)
            return TRUE;
        if (wParam == PLAYER_NOTIFY_PLAYING) {
            MidiStamp expected = 0;
            m_start.compare_exchange_strong(expected, m_clock.Last(), std::memory_order_release);
        } else if (wParam == PLAYER_NOTIFY_STOPPED) {
            m_stopped.store(true, std::memory_order_release);
        }
        return TRUE;
    }
    // The first play start's steady time, 0 before it.
    MidiStamp Start() const { return m_start.load(std::memory_order_acquire); }
    bool Stopped() const { return m_stopped.load(std::memory_order_acquire); }

private:
    const WatchedClock& m_clock;
    std::atomic<MidiStamp> m_start{0};
    std::atomic<bool> m_stopped{false};
};

// The song's seconds of a tick, as nanoseconds, from the tempo map's sections: each section's
// tempo over its ticks, summed exactly (microseconds per quarter times ticks) and rounded once.
class IdealTimes {
public:
    IdealTimes()
    {
        if (!g_tempoMap.HasEvents() || g_tempoMap.empty()) {
            m_sections.push_back({0, g_nOpenEndTick, g_tempoMap.GetDefaultTempo()});
            return;
        }
        for (const auto& [endTick, event] : g_tempoMap)
            m_sections.push_back({event->GetTick(), endTick, event->GetTempo()});
        // The first section also answers for the ticks before its start; the last for those past
        // the open end.
        m_sections.front().start = 0;
        m_sections.back().end = INT32_MAX;
    }
    MidiStamp Nanoseconds(int tick) const
    {
        __int128 microTicks = 0;  // microseconds per quarter times ticks
        for (const Section& section : m_sections) {
            const int from = section.start;
            const int to = std::min(section.end, tick);
            if (to <= from)
                break;
            microTicks += __int128(to - from) * section.tempo;
        }
        const __int128 scaled = microTicks * 1000;
        return MidiStamp((scaled + g_nTickResolution / 2) / g_nTickResolution);
    }

private:
    struct Section {
        int start, end, tempo;
    };
    std::vector<Section> m_sections;
};

struct ExpectedNote {
    MidiStamp ideal;  // from the play start, latency left out
    int velocity;
};

// The song's notes by channel and key, each in time order, as the song model hands them to a
// player starting at tick 0.
std::map<std::pair<int, int>, std::deque<ExpectedNote>> ExpectedNotes(CSong& song)
{
    const IdealTimes times;
    CEventList events;
    std::vector<SMergedTie> ties;
    song.CollectEvents(0, song.GetSongEnd() + 4 * 1920, events, false, &ties);
    std::map<std::pair<int, int>, std::deque<ExpectedNote>> notes;
    for (const auto& [tick, music] : events) {
        const auto* event = dynamic_cast<const CMidiEvent*>(music);
        if (event && event->GetKind() == MEK_NOTE)
            notes[{event->GetChannel(), event->GetA()}].push_back({times.Nanoseconds(tick), event->GetB()});
    }
    return notes;
}

// A message as the port played it; note-ons keep their bytes.
struct PlayedMessage {
    BYTE bytes[3] = {};
    size_t length = 0;
    MidiStamp played = 0;
    bool late = false;

    bool IsNoteOn() const { return length == 3 && (bytes[0] & 0xF0) == 0x90 && bytes[2] != 0; }
};

PlayedMessage MakePlayed(const BYTE* data, size_t length, MidiStamp played, bool late)
{
    PlayedMessage message;
    message.length = length;
    std::copy_n(data, std::min<size_t>(length, 3), message.bytes);
    message.played = played;
    message.late = late;
    return message;
}

// The synthesizer rendered as its audio driver's thread would: a 64-frame block each time the
// steady clock reaches the block's first frame. What it played is read once the renderer is gone.
class SynthRenderer {
public:
    static constexpr int kBlockFrames = 64;

    explicit SynthRenderer(kiv::FluidSynthPort& synth) : m_synth(synth)
    {
        m_played.reserve(1 << 20);
        m_thread = std::thread([this] { Run(); });
    }
    ~SynthRenderer() { Finish(); }

    void Finish()
    {
        m_stop.store(true, std::memory_order_relaxed);
        if (m_thread.joinable())
            m_thread.join();
    }
    // After Finish.
    const std::vector<PlayedMessage>& Played() const { return m_played; }
    kiv::TimingPriority Priority() const { return m_priority; }

private:
    void Run()
    {
        m_priority = kiv::RaiseCurrentThreadForTiming(kiv::FluidSynthPort::kRendererRealtimePriority);
        const MidiStamp rate = m_synth.SampleRate();
        std::vector<float> samples(2 * kBlockFrames);
        const kiv::FluidSynthPort::PlayedCallback played = [this](const kiv::FluidSynthPort::PlayedMessage& m) {
            m_played.push_back(MakePlayed(m.data, m.length, m.played, m.late));
        };
        const MidiStamp origin = kiv::MidiStampNow();
        for (MidiStamp frames = 0; !m_stop.load(std::memory_order_relaxed); frames += kBlockFrames) {
            const MidiStamp first = origin + frames * 1'000'000'000 / rate;
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(first)));
            m_synth.Render(samples.data(), kBlockFrames, first, played);
        }
    }

    kiv::FluidSynthPort& m_synth;
    std::atomic<bool> m_stop{false};
    std::vector<PlayedMessage> m_played;  // the renderer's thread until Finish
    kiv::TimingPriority m_priority = kiv::TimingPriority::kNormal;
    std::thread m_thread;
};

double Percentile(const std::vector<MidiStamp>& sorted, double fraction)
{
    if (sorted.empty())
        return 0;
    const size_t rank = size_t(std::ceil(fraction * double(sorted.size())));
    return double(sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1]) / kNsPerMs;
}

const char* PriorityName(kiv::TimingPriority priority)
{
    switch (priority) {
    case kiv::TimingPriority::kRealtime:
        return "realtime";
    case kiv::TimingPriority::kRaisedNice:
        return "nice";
    case kiv::TimingPriority::kNormal:
        break;
    }
    return "normal";
}

int Usage()
{
    std::fprintf(stderr, "usage: playback_timing SONG.mid [SECONDS] [--port capture|fluidsynth] [--dump FILE] "
                         "[--stall-ms MS --stalls N]\n");
    return 2;
}

struct Options {
    const char* songPath = nullptr;
    const char* dumpPath = nullptr;
    double seconds = 15;
    bool synth = false;
    int stallMs = 0;
    int stalls = 0;
};

bool ParsePositive(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return *end == '\0' && value > 0 && value < 1e6;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        double number = 0;
        if (std::strcmp(argv[i], "--dump") == 0) {
            if (!hasValue)
                return false;
            options.dumpPath = argv[++i];
        } else if (std::strcmp(argv[i], "--port") == 0) {
            if (!hasValue)
                return false;
            const char* port = argv[++i];
            if (std::strcmp(port, "fluidsynth") == 0)
                options.synth = true;
            else if (std::strcmp(port, "capture") != 0)
                return false;
        } else if (std::strcmp(argv[i], "--stall-ms") == 0 || std::strcmp(argv[i], "--stalls") == 0) {
            if (!hasValue || !ParsePositive(argv[i + 1], number))
                return false;
            (std::strcmp(argv[i], "--stalls") == 0 ? options.stalls : options.stallMs) = int(number);
            ++i;
        } else if (positional == 0) {
            options.songPath = argv[i];
            ++positional;
        } else if (positional == 1) {
            if (!ParsePositive(argv[i], options.seconds))
                return false;
            ++positional;
        } else {
            return false;
        }
    }
    // A stall needs both its length and its count.
    return options.songPath && (options.stallMs > 0) == (options.stalls > 0);
}

// Plays the song to the device until the time is up or the song has ended, calling whilePlaying
// every 50 ms. start receives the steady time of the period that began playback, 0 when none did.
void Play(CKivSong& song, CMidiDeviceDX& device, const Options& options, MidiStamp& start, int& stallsMade,
          const std::function<void()>& whilePlaying)
{
    CPortEntry* entry = GetPortEntry(0);
    entry->SetFlags(MIDI_DEVICE_OUTPUT);
    entry->SetDevice(&device);
    const MidiStamp run = MidiStamp(options.seconds * 1e9);
    WatchedClock clock(options.stallMs * kNsPerMsInt, options.stalls, run / (options.stalls + 1));
    PlayWatcher watcher(clock);
    {
        CSimplePlayer player(&song, &watcher, clock);
        player.StartTimer();
        const auto end = std::chrono::steady_clock::now() + std::chrono::nanoseconds(run);
        while (std::chrono::steady_clock::now() < end && !watcher.Stopped()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            whilePlaying();
        }
        player.Stop();
    }
    entry->SetDevice(nullptr);
    start = watcher.Start();
    stallsMade = clock.StallsMade();
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
        return Usage();

    g_pCurrentBeatMap = CBeatMap::GetGlobal();
    CKivSong song;
    if (!CSMFImporter(&song).ImportFile(options.songPath)) {
        std::fprintf(stderr, "playback_timing: %s is not a readable Standard MIDI File\n", options.songPath);
        return 1;
    }
    song.SetPosition(CSong::POS_CURRENT, 0);
    auto expected = ExpectedNotes(song);

    // The capture port is one of the machine's ports when asked for; the synthesizer is made here,
    // without a sound device, so that this program renders it.
    kiv::SetMidiPortSettings({"", false, true});
    if (CDirectMusic::Initialize() != 0) {
        std::fprintf(stderr, "playback_timing: the MIDI ports cannot be opened\n");
        return 1;
    }
    CreatePortTable();
    int result = 0;
    MidiStamp start = 0;
    int stallsMade = 0;
    std::vector<PlayedMessage> played;
    std::vector<MidiStamp> margins;
    const char* rendererPriority = "";
    if (options.synth) {
        auto backend = std::make_unique<kiv::FluidSynthPort>(kiv::FluidSynthPort::Options{"", false});
        kiv::FluidSynthPort& synth = *backend;
        CDirectMusicPort port(std::move(backend));
        if (FAILED(port.Open())) {
            std::fprintf(stderr, "playback_timing: the synthesizer will not open (no GM SoundFont?)\n");
            result = 1;
        } else {
            CMidiDeviceDX device("synth", &port);
            SynthRenderer renderer(synth);
            Play(song, device, options, start, stallsMade, [] {});
            renderer.Finish();
            played = renderer.Played();
            rendererPriority = PriorityName(renderer.Priority());
        }
    } else if (CDirectMusicPort* capture = CDirectMusic::FindPort(kiv::MemoryMidiPorts::kCapturePortId)) {
        CMidiDeviceDX device("capture", capture);
        kiv::MemoryMidiPorts::TakeCaptured();
        // Taken in small portions, so that the port's log never grows long on the MIDI thread,
        // and kept whole until playback ends: freeing here what the MIDI thread allocated would
        // take its allocator's lock, which this thread, at normal priority, may hold while it
        // waits for a processor.
        std::vector<std::vector<kiv::CapturedMidiMessage>> batches;
        batches.reserve(size_t(options.seconds * 20) + 16);
        auto take = [&] { batches.push_back(kiv::MemoryMidiPorts::TakeCaptured()); };
        Play(song, device, options, start, stallsMade, take);
        take();
        for (const auto& batch : batches) {
            for (const kiv::CapturedMidiMessage& message : batch) {
                const MidiStamp handedOver = message.HandedOver();
                const MidiStamp stamp = message.stamp != 0 ? message.stamp : handedOver;
                if (message.stamp != 0)
                    margins.push_back(message.stamp - handedOver);
                played.push_back(MakePlayed(message.bytes.data(), message.bytes.size(), std::max(stamp, handedOver),
                                            handedOver > stamp));
            }
        }
    } else {
        std::fprintf(stderr, "playback_timing: no capture port\n");
        result = 1;
    }
    if (result == 0 && start == 0) {
        std::fprintf(stderr, "playback_timing: playback never began\n");
        result = 1;
    }

    std::FILE* dump = options.dumpPath ? std::fopen(options.dumpPath, "w") : nullptr;
    if (options.dumpPath && !dump) {
        std::fprintf(stderr, "playback_timing: cannot write %s\n", options.dumpPath);
        result = 1;
    }
    const MidiStamp soundStart = start + CMidiThreadCore::kOutputLatency;
    std::vector<MidiStamp> errors;
    int late = 0, unmatched = 0, otherVelocity = 0;
    for (const PlayedMessage& message : played) {
        late += message.late;
        if (!message.IsNoteOn())
            continue;
        const int channel = message.bytes[0] & 0x0F;
        if (dump)
            std::fprintf(dump, "%d %d %d %.3f\n", channel, message.bytes[1], message.bytes[2],
                         double(message.played - soundStart) / kNsPerMs);
        auto it = expected.find({channel, message.bytes[1]});
        if (it == expected.end() || it->second.empty()) {
            ++unmatched;
            continue;
        }
        const ExpectedNote note = it->second.front();
        it->second.pop_front();
        otherVelocity += note.velocity != message.bytes[2];
        errors.push_back(std::llabs(message.played - (soundStart + note.ideal)));
    }
    if (dump)
        std::fclose(dump);
    std::sort(errors.begin(), errors.end());
    std::sort(margins.begin(), margins.end());
    std::printf("notes=%zu p50_ms=%.3f p99_ms=%.3f max_ms=%.3f late=%d\n", errors.size() + size_t(unmatched),
                Percentile(errors, 0.5), Percentile(errors, 0.99), errors.empty() ? 0.0 : errors.back() / kNsPerMs,
                late);
    std::fprintf(stderr, "messages=%zu unmatched=%d other_velocity=%d", played.size(), unmatched, otherVelocity);
    if (!margins.empty())
        std::fprintf(stderr, " min_margin_ms=%.3f p50_margin_ms=%.3f", margins.front() / kNsPerMs,
                     Percentile(margins, 0.5));
    if (options.stalls > 0)
        std::fprintf(stderr, " stalls=%d", stallsMade);
    std::fprintf(stderr, " midi_thread=%s", CSimplePlayer::TakeLowPriorityNotice() ? "normal" : "raised");
    if (*rendererPriority)
        std::fprintf(stderr, " renderer=%s", rendererPriority);
    std::fprintf(stderr, "\n");
    if (unmatched > 0)
        result = 1;
    DeletePortTable();
    DeleteMidiInstList();
    CDirectMusic::Terminate();
    return result;
}
