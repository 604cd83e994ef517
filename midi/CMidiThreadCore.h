#pragma once
// The scheduler of one player. Once per timer period it turns the time elapsed since its anchor
// into a song tick through the song's tempo map and the tempo scale, begins, loops, jumps at
// repeat marks and stops playback, prefetches the song's events one window ahead, plays the
// metronome and the count-in, hands every due event to the port table stamped with the time it
// should sound, and tells the registered receivers what happens.
//
// Threads: everything but the atomic queries runs on the player's MIDI thread, which also runs
// the timer's periods between its messages, so a command never meets a period half done. The
// song is read under its lock: Tick takes it without waiting and skips the period when the
// user-interface thread holds it (the clock runs on real time, so the next period catches up);
// the commands wait for it. The state, the position, the clock tick and the end limit are atomic
// (relaxed, each a value of its own) for the user-interface thread and the recording input.
//
// Time: the clock is an anchor (a steady time and the song seconds of a tick there) from which
// the song seconds run at the tempo scale. A message for tick t is stamped with the anchor time +
// (seconds(t) - anchor seconds) / scale + the output latency, so the port plays it on time however
// late the period ran. A tempo edit or a new scale re-anchors at the current time.
//
// The clock therefore runs the output latency ahead of the sound. Due events, the prefetch, the
// metronome, loops, jumps and the stops follow the clock; what the musician is told and what
// they play against follows the sound: the position notices and the tick recorded input is filed
// at are the heard tick, the song tick of (now - the output latency).
#include <array>
#include <atomic>
#include <iterator>
#include <memory>
#include <vector>

#include "CBroadcaster.h"
#include "MidiStamp.h"
#include "WinTypes.h"

class CEventList;
class CMidiEvent;
class CMidiTrack;
class CMusicEvent;
class CPlaybackClock;
class CPortEntry;
class CSong;
struct SMergedTie;

class CMidiThreadCore : public CBroadcaster {
public:
    enum EState : int {
        STATE_STOPPED = 0,
        STATE_PLAYING = 1,
        STATE_LOCATED = 2,  // waiting for the next checkpoint to begin playing
        STATE_COUNT_IN = 4,
    };
    // Playback begins at the first checkpoint after a locate; checkpoints are this far apart.
    static constexpr int kCheckpointStep = 20;
    // Ticks collected at a time; the next window starts where the last one ended.
    static constexpr int kPrefetchWindow = 480;
    // Program, controller and master-volume events this close after the start go out first.
    static constexpr int kChaseWindow = 30;
    // What a start in mid-song sends first on every channel the playing tracks set before the
    // start: the bank selects, the program and these controllers (volume, pan, expression,
    // reverb, chorus), each the last value before the start.
    static constexpr int kChasedControllers[] = {7, 10, 11, 91, 93};
    static constexpr kiv::MidiStamp kPositionNoticeInterval = 100'000'000;  // ns
    // What a message's stamp adds to its ideal time, the scheduler's look-ahead: a message is
    // handed over up to a period after its ideal time, and later still when the thread waits for
    // a processor, so this covers a period and the waits of a busy desktop where the thread may
    // not be raised above normal scheduling (waits of nearly 40 ms measured on a machine loaded
    // past its processors). Every message then reaches the port before it must sound.
    static constexpr kiv::MidiStamp kOutputLatency = 50'000'000;  // ns

    // The clock must outlive the scheduler.
    explicit CMidiThreadCore(CPlaybackClock& clock);
    ~CMidiThreadCore();
    CMidiThreadCore(const CMidiThreadCore&) = delete;
    CMidiThreadCore& operator=(const CMidiThreadCore&) = delete;

    // Before the thread runs.
    void SetSong(CSong* song) { m_pSong = song; }
    CSong* GetSong() const { return m_pSong; }
    // The thread the scheduler posts its timer-stop command to (0: none).
    void SetThreadId(DWORD threadId) { m_nThreadId = threadId; }

    // MIDI thread, the timer having started: locates to the song's position, begins the count-in
    // when recording with the metronome, resets the devices when starting from tick 0, builds the
    // play order and sends notice 1.
    void Start();
    // MIDI thread, once per timer period.
    void Tick();
    // MIDI thread. Silences what sounds (pending note-offs, pedals, all notes off), drops the
    // prefetched events and waits for the next checkpoint; notice 4 with play, else 5. A tick
    // beyond the last of measure 999 is clamped there and reported without play.
    void Locate(int tick, bool play);
    // MIDI thread. Nothing while stopped; otherwise silences what sounds, sends notice 2 and
    // posts the timer-stop command.
    void Stop();
    // MIDI thread. Percent of the song's tempo; below 1 counts as 1.
    void SetTempoScale(int percent);
    // MIDI thread (and Stop, Locate): on every entry and channel, releases a sustain or sostenuto
    // pedal that was sent down and sends all notes off.
    void AllNotesOff();
    // MIDI thread: resets the entries the song's tracks use by their reset kinds (pausing for
    // each), with resend sends the wanted channel setup again; notice 15.
    void ResetDevices(bool resend);

    // Any thread.
    int GetState() const { return m_nState.load(std::memory_order_relaxed); }
    // From Start to Stop, count-in and the moments between a jump and the next checkpoint
    // included.
    bool IsActive() const { return m_bActive.load(std::memory_order_relaxed); }
    int GetPosition() const { return m_nPosition.load(std::memory_order_relaxed); }
    // The tick the clock has reached: the look-ahead the output is scheduled by, the output
    // latency ahead of what sounds.
    int GetClockTick() const { return m_nClockTick.load(std::memory_order_relaxed); }
    // The last tick of measure 999: recording stops beyond it.
    int GetEndLimit() const { return m_nEndLimit.load(std::memory_order_relaxed); }

    // MIDI thread.
    int GetTempoScale() const { return m_nTempoScale; }
    // MIDI thread: the song tick sounding now, the tick a message arriving now was played against.
    // While playing, it is the tick of (now - the output latency), never before the tick this
    // stretch of playback began at (a start, a locate, a loop's return or a repeat jump begins a
    // new one: what is played before its first tick sounds belongs at that tick); otherwise the
    // position (the located tick, the start during the count-in).
    int GetHeardTick();

private:
    struct SDueEvent {
        CMidiEvent* event;
        int tick;  // the key it was due under
    };

    void Notify(WPARAM code, LPARAM value);
    void SetState(int state) { m_nState.store(state, std::memory_order_relaxed); }
    void SetPositionTick(int tick) { m_nPosition.store(tick, std::memory_order_relaxed); }
    void UpdateEndLimit();

    // At time the song stood at seconds (of the song's tempo map) and ran on at scale percent.
    struct SAnchor {
        kiv::MidiStamp time = 0;
        double seconds = 0.0;
        int scale = 100;
        double SecondsAt(kiv::MidiStamp at) const { return seconds + double(at - time) * 1e-9 * scale / 100.0; }
    };

    // Song lock held for all of these.
    void Anchor_locked(kiv::MidiStamp now, int tick);
    void Reanchor_locked(kiv::MidiStamp now);
    // The time since the anchor ran at the anchor's scale; a new scale runs from now.
    void Rescale(kiv::MidiStamp now);
    int ClockTickAt_locked(kiv::MidiStamp now) const;
    int HeardTickAt_locked(kiv::MidiStamp now) const;
    kiv::MidiStamp StampOf_locked(int tick) const;
    void BeginPlay_locked(kiv::MidiStamp now);
    // Sends, stamped with the stamp, the setup each channel was left with before the tick (see
    // kChasedControllers): channel by channel, the bank selects first, then the program, then
    // the controllers.
    void ChaseSetup_locked(int tick, kiv::MidiStamp stamp);
    void ChaseTrack_locked(const CMidiTrack& track, int tick);
    // Steps of a playing period; false when the period ends there.
    bool PlayStep_locked(kiv::MidiStamp now, bool& stopAfterOutput);
    void Prefetch_locked();
    void Metronome_locked();
    void OutputDue_locked(int tick);
    void OutputEvent_locked(CMidiEvent& event, int tick, kiv::MidiStamp stamp);
    void Locate_locked(int tick, bool play, kiv::MidiStamp flushStamp);
    void Stop_locked(kiv::MidiStamp flushStamp);
    // Every pending note-off goes out, then the pedals and all notes off, all stamped with the
    // stamp (0: at once).
    void Silence_locked(kiv::MidiStamp stamp);
    // Sustain and sostenuto up where they were sent down, then all notes off, on every channel of
    // every entry; stamped with the calling thread's stamp.
    void ReleaseAllNotes();
    void RefreshTracks_locked();
    // The event's track when it is still one of the song's tracks.
    CMidiTrack* LiveTrack_locked(const CMidiEvent& event) const;
    // How long the merged tie chain starting with the note sounds; its own length otherwise.
    int TakeMergedLength(const CMidiEvent& note);
    // A stamp no earlier than anything handed to the ports so far, and no earlier than now with
    // fromPeriod (where now is the ideal time of the clock tick plus the latency); 0 when that is
    // now, so that commands go out at once.
    kiv::MidiStamp FlushStamp(kiv::MidiStamp now, bool fromPeriod) const;
    void SendStamped(CPortEntry& entry, const CMidiEvent& event, kiv::MidiStamp stamp);

    CPlaybackClock& m_clock;
    CSong* m_pSong = nullptr;
    DWORD m_nThreadId = 0;

    std::atomic<int> m_nState{STATE_STOPPED};
    std::atomic<bool> m_bActive{false};
    std::atomic<int> m_nPosition{0};
    std::atomic<int> m_nClockTick{0};
    std::atomic<int> m_nEndLimit{0};

    // The clock; m_nMapCounter is the tempo map's change counter the anchor was computed on.
    SAnchor m_anchor;
    int m_nMapCounter = -1;
    // The anchor a new scale replaced in this stretch of playback, for the heard ticks of the
    // latency before the change; none after a start, a locate or a tempo edit.
    SAnchor m_previousAnchor;
    bool m_bHasPreviousAnchor = false;
    // The tick the current stretch of playback began at: nothing earlier of it is heard.
    int m_nPlayedFrom = 0;
    kiv::MidiStamp m_lastPeriodTime = 0;
    kiv::MidiStamp m_lastNoticeTime = 0;
    // The latest stamp handed to a port.
    kiv::MidiStamp m_lastStamp = 0;

    int m_nTempoScale = 100;
    int m_nNextCheckpoint = 0;
    int m_nPrefetchLimit = 0;

    // The count-in: two bars of the signature in force at the start.
    int m_nClicksLeft = 0;
    int m_nClicksPerBar = 0;
    int m_nClickInterval = 0;
    int m_nNextClick = 0;

    std::unique_ptr<CEventList> m_pPrefetch;  // owning, keyed by played start tick
    std::unique_ptr<CEventList> m_pNoteOffs;  // owning, the note-offs still to send
    std::unique_ptr<CEventList> m_pStaging;   // owning, the note-offs of the current output
    // Tie chains of the prefetched windows: the chain's first note and how long it sounds.
    std::vector<SMergedTie> m_mergedTies;
    std::vector<SDueEvent> m_due;
    // The song's tracks at this period's output, sorted, to tell a live track from one deleted
    // while its events waited here.
    std::vector<const CMidiTrack*> m_liveTracks;
    // Carries a note whose played values differ from the stored ones to the port.
    std::unique_ptr<CMidiEvent> m_pScratch;

    // The chase's last event of each kind on each port and channel (bank MSB, bank LSB,
    // program, then kChasedControllers), with the tick it plays at; kept, so that no start
    // allocates.
    struct SChased {
        CMidiEvent* event = nullptr;
        int tick = 0;
    };
    static constexpr int kChasedKinds = 3 + int(std::size(kChasedControllers));
    static constexpr int kChasedChannels = 16 * 16;  // the port table's entries by channels
    std::array<SChased, kChasedChannels * kChasedKinds> m_chased;
};
