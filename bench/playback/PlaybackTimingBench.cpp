// Playback timing: imports a Standard MIDI File and plays it in real time through the real player
// (its MIDI thread on the steady clock) to the in-memory capture port, then prints
//   notes=<n> p50_ms=<x> p99_ms=<x> max_ms=<x> late=<k>
// n counts the note-ons sent; the error of a note-on is the distance of its stamp from its ideal
// time: the steady time of the period in which playback began, plus the seconds of its tick from
// the song's tempo map, plus the scheduler's fixed output latency. The seconds are worked out here
// from the tempo map's sections in exact integer arithmetic, not taken from the scheduler, so the
// figures check the scheduler's clock. late counts the messages (of every kind) handed to the
// port after their stamp: a device would have played them late.
// A second line on stderr gives what explains a bad figure: messages sent, note-ons that matched
// no note of the song or played another velocity, and the smallest and median margins between
// handing a message over and its stamp.
//
// usage: playback_timing SONG.mid [SECONDS] [--dump FILE]
// SECONDS (default 15) is how long it plays; it stops earlier at the song's end. --dump writes one
// line per note-on sent: "<channel 0-15> <key> <velocity> <ms>", ms being the stamp measured from
// the moment the song's start sounds (play start plus the output latency), so that a note on tick
// 0 reads 0.000 and the lines compare directly with a list of the file's note times.
//
// Targets: p99 <= 1 ms and late = 0 on an idle machine.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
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
#include "MemoryMidiPorts.h"
#include "MidiMessages.h"
#include "MidiPorts.h"

namespace {

using kiv::MidiStamp;

constexpr double kNsPerMs = 1e6;

// The steady clock, remembering its latest reading: read when playback begins, it is the time the
// period that began playback ran at.
class WatchedClock : public CPlaybackClock {
public:
    MidiStamp Now() override
    {
        const MidiStamp now = CPlaybackClock::Steady().Now();
        m_last.store(now, std::memory_order_relaxed);
        return now;
    }
    void Pause(DWORD milliseconds) override { CPlaybackClock::Steady().Pause(milliseconds); }
    // The MIDI thread, inside a notice sent from its period.
    MidiStamp Last() const { return m_last.load(std::memory_order_relaxed); }

private:
    std::atomic<MidiStamp> m_last{0};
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

double Percentile(const std::vector<MidiStamp>& sorted, double fraction)
{
    if (sorted.empty())
        return 0;
    const size_t rank = size_t(std::ceil(fraction * double(sorted.size())));
    return double(sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1]) / kNsPerMs;
}

int Usage()
{
    std::fprintf(stderr, "usage: playback_timing SONG.mid [SECONDS] [--dump FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* songPath = nullptr;
    const char* dumpPath = nullptr;
    double seconds = 15;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dump") == 0) {
            if (++i == argc)
                return Usage();
            dumpPath = argv[i];
        } else if (positional == 0) {
            songPath = argv[i];
            ++positional;
        } else if (positional == 1) {
            char* end = nullptr;
            seconds = std::strtod(argv[i], &end);
            if (*end != '\0' || !(seconds > 0))
                return Usage();
            ++positional;
        } else {
            return Usage();
        }
    }
    if (!songPath)
        return Usage();

    g_pCurrentBeatMap = CBeatMap::GetGlobal();
    CKivSong song;
    if (!CSMFImporter(&song).ImportFile(songPath)) {
        std::fprintf(stderr, "playback_timing: %s is not a readable Standard MIDI File\n", songPath);
        return 1;
    }
    song.SetPosition(CSong::POS_CURRENT, 0);
    auto expected = ExpectedNotes(song);

    // The capture port in entry 0, which every imported track plays through.
    kiv::SetMidiPortSettings({"", false, true});
    if (CDirectMusic::Initialize() != 0) {
        std::fprintf(stderr, "playback_timing: the MIDI ports cannot be opened\n");
        return 1;
    }
    CreatePortTable();
    CDirectMusicPort* capturePort = CDirectMusic::FindPort(kiv::MemoryMidiPorts::kCapturePortId);
    if (!capturePort) {
        std::fprintf(stderr, "playback_timing: no capture port\n");
        return 1;
    }
    int result = 0;
    {
        CMidiDeviceDX device("capture", capturePort);
        CPortEntry* entry = GetPortEntry(0);
        entry->SetFlags(MIDI_DEVICE_OUTPUT);
        entry->SetDevice(&device);
        kiv::MemoryMidiPorts::TakeCaptured();

        WatchedClock clock;
        PlayWatcher watcher(clock);
        std::vector<kiv::CapturedMidiMessage> captured;
        {
            CSimplePlayer player(&song, &watcher, clock);
            player.StartTimer();
            // Taken in small portions, so that the port's log never grows long on the MIDI thread.
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            while (std::chrono::steady_clock::now() < end && !watcher.Stopped()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                for (auto& message : kiv::MemoryMidiPorts::TakeCaptured())
                    captured.push_back(std::move(message));
            }
            player.Stop();
        }
        for (auto& message : kiv::MemoryMidiPorts::TakeCaptured())
            captured.push_back(std::move(message));
        entry->SetDevice(nullptr);

        const MidiStamp start = watcher.Start();
        if (start == 0) {
            std::fprintf(stderr, "playback_timing: playback never began\n");
            result = 1;
        }
        std::FILE* dump = dumpPath ? std::fopen(dumpPath, "w") : nullptr;
        if (dumpPath && !dump) {
            std::fprintf(stderr, "playback_timing: cannot write %s\n", dumpPath);
            result = 1;
        }
        const MidiStamp soundStart = start + CMidiThreadCore::kOutputLatency;
        std::vector<MidiStamp> errors;
        std::vector<MidiStamp> margins;
        int late = 0, unmatched = 0, otherVelocity = 0;
        for (const kiv::CapturedMidiMessage& message : captured) {
            if (message.stamp != 0) {
                const MidiStamp margin = message.stamp - message.HandedOver();
                margins.push_back(margin);
                late += margin < 0;
            }
            const std::vector<BYTE>& bytes = message.bytes;
            if (bytes.size() != 3 || (bytes[0] & 0xF0) != 0x90 || bytes[2] == 0)
                continue;
            const int channel = bytes[0] & 0x0F;
            if (dump)
                std::fprintf(dump, "%d %d %d %.3f\n", channel, bytes[1], bytes[2],
                             double(message.stamp - soundStart) / kNsPerMs);
            auto it = expected.find({channel, bytes[1]});
            if (it == expected.end() || it->second.empty()) {
                ++unmatched;
                continue;
            }
            const ExpectedNote note = it->second.front();
            it->second.pop_front();
            otherVelocity += note.velocity != bytes[2];
            errors.push_back(std::llabs(message.stamp - (soundStart + note.ideal)));
        }
        if (dump)
            std::fclose(dump);
        std::sort(errors.begin(), errors.end());
        std::sort(margins.begin(), margins.end());
        std::printf("notes=%zu p50_ms=%.3f p99_ms=%.3f max_ms=%.3f late=%d\n", errors.size() + size_t(unmatched),
                    Percentile(errors, 0.5), Percentile(errors, 0.99), errors.empty() ? 0.0 : errors.back() / kNsPerMs,
                    late);
        std::fprintf(stderr, "messages=%zu unmatched=%d other_velocity=%d min_margin_ms=%.3f p50_margin_ms=%.3f\n",
                     captured.size(), unmatched, otherVelocity, margins.empty() ? 0.0 : margins.front() / kNsPerMs,
                     Percentile(margins, 0.5));
        if (unmatched > 0)
            result = 1;
    }
    DeletePortTable();
    DeleteMidiInstList();
    CDirectMusic::Terminate();
    return result;
}
