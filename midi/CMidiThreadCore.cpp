/*
 * Plays a song against a real-time clock. Each Tick derives the clock's tick from an anchor (a
 * time, a song second and a tempo scale), moves the position there, collects coming events into
 * the prefetch list and sends those due, stamped a fixed latency ahead. Start and Locate leave the
 * state at located, or at count-in first; a later checkpoint turns it into playing through
 * BeginPlay_locked. Notes that go out leave their note-offs in a separate list, which is also what
 * a stop or locate flushes. Where there is a song, methods ending in _locked expect its lock to be
 * held.
 */
#include "CMidiThreadCore.h"

#include <algorithm>
#include <cmath>

#include "CBeatMap.h"
#include "CDynamicsTrack.h"
#include "CEventList.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CPlaybackClock.h"
#include "CPortEntry.h"
#include "CPos.h"
#include "CSong.h"
#include "CTempoMap.h"
#include "CThreadMessage.h"
#include "EPlayerNotify.h"
#include "MidiMessages.h"

namespace {

constexpr int kClickNote = 63;
constexpr int kClickVelocity = 70;
constexpr int kAccentVelocity = 127;
constexpr int kClickLength = 4;
constexpr int kDrumChannel = 9;
constexpr int kSustain = 64;
constexpr int kSostenuto = 66;
constexpr int kAllNotesOff = 123;
constexpr int kBankMsb = 0;
constexpr int kBankLsb = 32;
// How far after its stored tick an event may play (its start offset and its track's delay are
// bounded by this much), as the song's own prefetch allows.
constexpr int kPlayLater = 128;

// The order of channels within a port: the drum channel first, then 1 to 16 as numbered.
constexpr int kChannelPriority[MIDI_CHANNEL_COUNT] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 11, 12, 13, 14, 15};

// The current map may be unset, in which case the global one serves.
const CBeatMap& BeatMap()
{
    return g_pCurrentBeatMap ? *g_pCurrentBeatMap : *CBeatMap::GetGlobal();
}

// Channels outside the table rank after all sixteen.
int ChannelPriority(int channel)
{
    return channel >= 0 && channel < MIDI_CHANNEL_COUNT ? kChannelPriority[channel] : MIDI_CHANNEL_COUNT;
}

// The device order of the events due in one period: by tick (the stamps carry time, but a port
// that plays in arrival order must still get them in time order), then by port, by channel, and
// within a channel a note-off before anything else, so a repeated note retriggers.
bool GoesBefore(int xTick, const CMidiEvent& x, int yTick, const CMidiEvent& y)
{
    if (xTick != yTick)
        return xTick < yTick;
    if (x.GetPort() != y.GetPort())
        return x.GetPort() < y.GetPort();
    if (x.GetChannel() != y.GetChannel())
        return ChannelPriority(x.GetChannel()) < ChannelPriority(y.GetChannel());
    return x.GetKind() == MEK_NOTE_OFF && y.GetKind() != MEK_NOTE_OFF;
}

}  // namespace

CMidiThreadCore::CMidiThreadCore(CPlaybackClock& clock)
    : m_clock(clock),
      m_pPrefetch(std::make_unique<CEventList>()),
      m_pNoteOffs(std::make_unique<CEventList>()),
      m_pStaging(std::make_unique<CEventList>()),
      m_pScratch(std::make_unique<CMidiEvent>(0, 0, 0, MEK_NOTE, 0, 0, 0, 0))
{
    UpdateEndLimit();
}

CMidiThreadCore::~CMidiThreadCore() = default;

void CMidiThreadCore::Notify(WPARAM code, LPARAM value)
{
    Broadcast(WM_KIV_PLAYER_NOTIFY, code, value);
}

// The last tick inside the song's maximum number of measures. It depends on the beat map, so it is
// worked out again on each locate and start of play; other code reads the stored value without
// walking the map.
void CMidiThreadCore::UpdateEndLimit()
{
    m_nEndLimit.store(BeatMap().MeasureToTick(CSong::kMaxMeasures, 0, 0) - 1, std::memory_order_relaxed);
}

// --- clock -----------------------------------------------------------------------------------

void CMidiThreadCore::Anchor_locked(kiv::MidiStamp now, int tick)
{
    // Ties this moment to the song's time at the tick. The map's change counter is taken in the
    // same call as the seconds, so Reanchor_locked can tell later that the seconds have gone
    // stale. The previous anchor is dropped because it belongs to another stretch of playback.
    m_anchor.time = now;
    m_anchor.seconds = g_tempoMap.TickToSeconds(tick, &m_nMapCounter);
    m_anchor.scale = m_nTempoScale;
    m_bHasPreviousAnchor = false;
    m_lastPeriodTime = now;
}

void CMidiThreadCore::Reanchor_locked(kiv::MidiStamp now)
{
    if (g_tempoMap.GetChangeCounter() != m_nMapCounter) {
        // The song's seconds moved under the clock: keep the tick it had reached last period.
        // An earlier anchor's seconds belong to the old map.
        m_anchor.time = m_lastPeriodTime;
        // GetClockTick still holds last period's tick here, which matches m_lastPeriodTime. Tick
        // must therefore call this before it stores the new clock tick.
        m_anchor.seconds = g_tempoMap.TickToSeconds(GetClockTick(), &m_nMapCounter);
        m_bHasPreviousAnchor = false;
    }
    Rescale(now);
}

void CMidiThreadCore::Rescale(kiv::MidiStamp now)
{
    // Closes the stretch played at the old scale and opens a new one from the same song second, so
    // the position does not jump. The old anchor is kept, since what is heard during the next
    // latency was stamped under it.
    if (m_nTempoScale != m_anchor.scale) {
        m_previousAnchor = m_anchor;
        m_bHasPreviousAnchor = true;
        m_anchor.seconds = m_anchor.SecondsAt(now);
        m_anchor.time = now;
        m_anchor.scale = m_nTempoScale;
    }
}

int CMidiThreadCore::ClockTickAt_locked(kiv::MidiStamp now) const
{
    return g_tempoMap.SecondsToTick(m_anchor.SecondsAt(now));
}

int CMidiThreadCore::HeardTickAt_locked(kiv::MidiStamp now) const
{
    if (GetState() != STATE_PLAYING)
        return GetPosition();
    // What sounds now was stamped for this time; the time is on the anchor that ran then.
    const kiv::MidiStamp stamped = now - kOutputLatency;
    const SAnchor& anchor = m_bHasPreviousAnchor && stamped < m_anchor.time ? m_previousAnchor : m_anchor;
    // Just after a start, the time one latency ago lies before the anchor and would give a tick
    // earlier than the one play began at; the maximum holds it there.
    return std::max(g_tempoMap.SecondsToTick(anchor.SecondsAt(stamped)), m_nPlayedFrom);
}

int CMidiThreadCore::GetHeardTick()
{
    // The time is read before waiting for the lock, so a wait does not make the answer later than
    // the moment of the call.
    const kiv::MidiStamp now = m_clock.Now();
    if (!m_pSong)
        return GetPosition();
    CSongLock lock = m_pSong->Lock();
    return HeardTickAt_locked(now);
}

kiv::MidiStamp CMidiThreadCore::StampOf_locked(int tick) const
{
    // The inverse of the clock: song seconds since the anchor are stretched by the scale and
    // turned into nanoseconds. Half a second of song at scale 200 lies 250,000,000 ns after the
    // anchor, plus the output latency.
    const double songSeconds = g_tempoMap.TickToSeconds(tick) - m_anchor.seconds;
    return m_anchor.time + std::llround(songSeconds * 1e9 * 100.0 / m_anchor.scale) + kOutputLatency;
}

kiv::MidiStamp CMidiThreadCore::FlushStamp(kiv::MidiStamp now, bool fromPeriod) const
{
    // A release must not overtake notes already stamped for later, or they would start after it
    // and hang. With now at 1000 and the last stamp at 1300 the result is 1300; with the last
    // stamp at 900, outside a period, it is 0, which means send without a stamp.
    const kiv::MidiStamp stamp = std::max(fromPeriod ? now + kOutputLatency : now, m_lastStamp);
    return stamp > now ? stamp : 0;
}

void CMidiThreadCore::SendStamped(CPortEntry& entry, const CMidiEvent& event, kiv::MidiStamp stamp)
{
    if (stamp == 0) {
        entry.Send(event);
        return;
    }
    kiv::ScopedMidiStamp scope(stamp);
    entry.Send(event);
    // Remembers the latest stamp handed out, which FlushStamp uses as its lower bound.
    m_lastStamp = std::max(m_lastStamp, stamp);
}

// --- transport -------------------------------------------------------------------------------

void CMidiThreadCore::Start()
{
    if (!m_pSong)
        return;
    const kiv::MidiStamp now = m_clock.Now();
    int position = 0;
    {
        CSongLock lock = m_pSong->Lock();
        // Silences what sounds, clears the lists and sets the state to located; the count-in below
        // may replace that state.
        Locate_locked(m_pSong->GetPosition(CSong::POS_CURRENT), true, FlushStamp(now, false));
        position = GetPosition();
        // Each start returns to the normal scale. It is set before anchoring because the anchor
        // copies it.
        m_nTempoScale = 100;
        Anchor_locked(now, position);
        m_nClockTick.store(position, std::memory_order_relaxed);
        m_nNextCheckpoint = position;
        m_nPrefetchLimit = position;
        m_lastNoticeTime = now;
        const CBeatMap& beats = BeatMap();
        if (m_pSong->IsRecording() && m_pSong->IsMetronome()) {
            // Two bars of the signature in force where recording starts.
            int numerator = 4, denominator = 4;
            beats.GetBeatAt(position, numerator, denominator);
            if (numerator < 1)
                numerator = 4;
            if (denominator < 1)
                denominator = 4;
            m_nClicksPerBar = numerator;
            m_nClicksLeft = 2 * numerator;
            // One click per beat of the signature: with a resolution of 480, a denominator of 4
            // gives 480 ticks and 8 gives 240. At least 1, so that the next click always moves on.
            m_nClickInterval = std::max(4 * g_nTickResolution / denominator, 1);
            m_nNextClick = position;
            SetState(STATE_COUNT_IN);
        } else {
            int measure = 0, beat = 0, tickInBeat = 0;
            beats.TickToMBT(position, measure, beat, tickInBeat);
            // The first click falls on the first beat at or after the position: on the position
            // itself when it is on a beat, otherwise on the following beat.
            m_nNextClick = beats.MeasureToTick(measure, tickInBeat != 0 ? beat + 1 : beat, 0);
        }
        m_bActive.store(true, std::memory_order_relaxed);
    }
    // Done after the lock is released, as ResetDevices takes it itself and pauses between devices.
    // Only a start from the very beginning resets them.
    if (position == 0)
        ResetDevices(false);
    m_pSong->BuildPlayOrder();
    Notify(PLAYER_NOTIFY_STARTED, reinterpret_cast<LPARAM>(this));
}

void CMidiThreadCore::Locate(int tick, bool play)
{
    const kiv::MidiStamp now = m_clock.Now();
    if (!m_pSong) {
        Locate_locked(tick, play, FlushStamp(now, false));
        return;
    }
    CSongLock lock = m_pSong->Lock();
    Locate_locked(tick, play, FlushStamp(now, false));
}

void CMidiThreadCore::Locate_locked(int tick, bool play, kiv::MidiStamp flushStamp)
{
    UpdateEndLimit();
    // A target past the limit is pulled back to it and announced as a plain locate. The flag
    // affects only the notice; the state becomes located either way.
    if (tick > GetEndLimit()) {
        tick = GetEndLimit();
        play = false;
    }
    tick = std::max(tick, 0);
    SetPositionTick(tick);
    // Comes before the lists are cleared for the new place: the pending note-offs have to go out,
    // while the prefetched events and tie lengths of the old place are thrown away.
    Silence_locked(flushStamp);
    m_pPrefetch->RemoveAll();
    m_mergedTies.clear();
    SetState(STATE_LOCATED);
    Notify(play ? PLAYER_NOTIFY_LOCATED_PLAY : PLAYER_NOTIFY_LOCATED, tick);
}

void CMidiThreadCore::Stop()
{
    if (GetState() == STATE_STOPPED)
        return;
    const kiv::MidiStamp now = m_clock.Now();
    if (!m_pSong) {
        Stop_locked(FlushStamp(now, false));
        return;
    }
    CSongLock lock = m_pSong->Lock();
    Stop_locked(FlushStamp(now, false));
}

void CMidiThreadCore::Stop_locked(kiv::MidiStamp flushStamp)
{
    // A second stop ends here, as when the timer's stop command arrives after the scheduler has
    // already stopped itself.
    if (GetState() == STATE_STOPPED)
        return;
    Silence_locked(flushStamp);
    m_pPrefetch->RemoveAll();
    m_mergedTies.clear();
    if (m_pSong) {
        for (CTrack* track : m_pSong->GetTracks()) {
            if (auto* source = dynamic_cast<CSoundSource*>(track))
                source->ResetPlayState();
        }
    }
    SetState(STATE_STOPPED);
    m_bActive.store(false, std::memory_order_relaxed);
    if (m_pSong)
        m_pSong->SetPlaying(false);
    // Queued before the notice: a start that a receiver posts on hearing it must come after the
    // stop, or the stop would end the new playback.
    if (m_nThreadId != 0) {
        auto* message = new CThreadMessage(WM_KIV_TIMER_COMMAND, TIMER_COMMAND_STOP);
        if (!message->Post(m_nThreadId))
            delete message;
    }
    Notify(PLAYER_NOTIFY_STOPPED, reinterpret_cast<LPARAM>(this));
}

void CMidiThreadCore::SetTempoScale(int percent)
{
    auto apply = [&] {
        // At least 1, because StampOf_locked divides by the scale.
        m_nTempoScale = std::max(percent, 1);
        // The time up to now ran at the old scale.
        if (GetState() != STATE_STOPPED)
            Rescale(m_clock.Now());
    };
    if (!m_pSong) {
        apply();
        return;
    }
    // The anchor is read under the song lock by other threads (the heard tick of the tools and
    // of MIDI input).
    CSongLock lock = m_pSong->Lock();
    apply();
}

void CMidiThreadCore::Tick()
{
    // A locate after the scheduler stopped itself waits for the next start, even while the timer
    // has not yet taken the stop.
    if (!m_pSong || !IsActive())
        return;
    // The user-interface thread is editing: skip the period; the clock runs on real time, so the
    // next one catches up.
    CSongLock lock = m_pSong->TryLock();
    if (!lock.owns_lock())
        return;
    const kiv::MidiStamp now = m_clock.Now();
    Reanchor_locked(now);
    // Stored after the re-anchoring, which needs the previous value. The steps below all work from
    // this one tick.
    m_nClockTick.store(ClockTickAt_locked(now), std::memory_order_relaxed);
    m_lastPeriodTime = now;

    if (GetClockTick() >= m_nNextCheckpoint) {
        BeginPlay_locked(now);
        const int behind = GetClockTick() - m_nNextCheckpoint;
        // Moves to the first step beyond the clock however late the period is: 2.5 steps behind
        // adds 3 steps. BeginPlay_locked returns at once unless a locate is waiting, so a locate
        // takes effect at the next checkpoint. When it does begin, it has set the checkpoint and
        // the clock to the position, and behind is 0.
        m_nNextCheckpoint += kCheckpointStep * (behind / kCheckpointStep + 1);
    }
    bool stopAfterOutput = false;
    // False means that the step has located or stopped: the lists are cleared and the state has
    // changed, so nothing more of this period applies.
    if (GetState() == STATE_PLAYING && !PlayStep_locked(now, stopAfterOutput))
        return;
    const int state = GetState();
    // Placed before the output, so that a click inserted now goes out in this same period.
    if ((state == STATE_COUNT_IN || (state == STATE_PLAYING && m_pSong->IsMetronome()))
        && GetClockTick() >= m_nNextClick)
        Metronome_locked();
    OutputDue_locked(GetClockTick());
    m_pSong->SetPosition(CSong::POS_CURRENT, GetPosition());
    // The stop waits until the events due at the end have been sent.
    if (stopAfterOutput) {
        Stop_locked(FlushStamp(now, true));
        return;
    }
    if (now - m_lastNoticeTime > kPositionNoticeInterval) {
        // Listeners are shown the tick being heard, which trails the position by the output
        // latency.
        Notify(PLAYER_NOTIFY_POSITION, HeardTickAt_locked(now));
        m_lastNoticeTime = now;
    }
}

void CMidiThreadCore::BeginPlay_locked(kiv::MidiStamp now)
{
    if (GetState() != STATE_LOCATED)
        return;
    const int position = GetPosition();
    const int clockBefore = GetClockTick();
    SetState(STATE_PLAYING);
    // The clock starts afresh at the position, leaving out the time spent waiting for the
    // checkpoint or counting in.
    Anchor_locked(now, position);
    m_nPlayedFrom = position;
    m_nClockTick.store(position, std::memory_order_relaxed);
    m_nNextCheckpoint = position;
    m_nPrefetchLimit = position;
    m_lastNoticeTime = now;
    UpdateEndLimit();

    // The clock goes back to the position after a count-in: what is still to be released (the
    // last click) keeps its distance from the clock.
    if (clockBefore != position && !m_pNoteOffs->empty()) {
        // Each release is moved by the same distance as the clock. With a position of 960 and the
        // clock at 4800, a click due to end at 4802 now ends at 962; left alone, it would sound
        // until play reached 4802. The shifted list is built in the staging list and the two are
        // swapped.
        for (const auto& entry : *m_pNoteOffs)
            m_pStaging->Insert(entry.second, entry.first + position - clockBefore);
        m_pNoteOffs->RemoveAll();
        std::swap(m_pNoteOffs, m_pStaging);
    }

    // What the song set before the start goes out first, then the setup just after the start,
    // then the first notes.
    const kiv::MidiStamp stamp = StampOf_locked(position);
    ChaseSetup_locked(position, stamp);
    m_pPrefetch->RemoveAll();
    m_mergedTies.clear();
    m_pSong->CollectEvents(position, position + kChaseWindow, *m_pPrefetch, false, nullptr);
    // Repeated here because ChaseSetup_locked returns before its own refresh at tick 0.
    RefreshTracks_locked();
    // Volume, program and controller events from the first stretch go out early, at the start's
    // stamp, so that the first notes find their sounds set. Notes are passed over. The list is
    // then emptied and, with the prefetch limit at the position, normal play collects the same
    // stretch again.
    for (const auto& entry : *m_pPrefetch) {
        auto* event = dynamic_cast<CMidiEvent*>(entry.second);
        if (event
            && (event->GetType() == EET_VOLUME || event->GetKind() == MEK_PROGRAM_CHANGE
                || event->GetKind() == MEK_CONTROL_CHANGE))
            OutputEvent_locked(*event, entry.first, stamp);
    }
    m_pPrefetch->RemoveAll();

    // A loop or locate during playback comes through here too, and is not announced as a new
    // start.
    if (!m_pSong->IsPlaying()) {
        m_pSong->SetPlaying(true);
        Notify(PLAYER_NOTIFY_PLAYING, position);
    } else {
        m_pSong->SetPlaying(true);
    }
}

void CMidiThreadCore::ChaseSetup_locked(int tick, kiv::MidiStamp stamp)
{
    static_assert(kChasedChannels == PORT_TABLE_SIZE * MIDI_CHANNEL_COUNT);
    // Nothing plays before the song's start.
    if (tick <= 0)
        return;
    m_chased.fill({});
    const int single = m_pSong->GetSingleTrackId();
    for (const CTrack* track : m_pSong->GetTracks()) {
        auto* midi = dynamic_cast<const CMidiTrack*>(track);
        // The tracks that play, as the prefetch chooses them.
        if (midi && IsMidiKind(midi->GetKind())
            && (midi->IsMidiThru() || single == CSong::kAllTracks || midi->GetId() == single))
            ChaseTrack_locked(*midi, tick);
    }
    if (const CDynamicsTrack* dynamics = m_pSong->GetDynamicsTrack())
        ChaseTrack_locked(*dynamics, tick);
    RefreshTracks_locked();
    // Within a channel the slots go out in order of kind: bank MSB, bank LSB, program, then the
    // other controllers. The bank must precede the program, since a program change takes up the
    // bank last set.
    for (int channel = 0; channel < kChasedChannels; ++channel) {
        for (int kind = 0; kind < kChasedKinds; ++kind) {
            if (CMidiEvent* event = m_chased[size_t(channel * kChasedKinds + kind)].event)
                OutputEvent_locked(*event, tick, stamp);
        }
    }
    m_chased.fill({});
}

void CMidiThreadCore::ChaseTrack_locked(const CMidiTrack& track, int tick)
{
    // Finds the last setting of each kind that would have played before the tick, and keeps it in
    // the slot for its port and channel. Slots are shared by the tracks, so a later setting on
    // another track replaces an earlier one.
    const int delay = track.GetDelay();
    for (const auto& part : track.GetParts()) {
        const CEventList& list = part.second->GetEvents();
        // The scan runs beyond the tick because an event may be stored after it and still play
        // before it. With tick 1000 and no delay, an event stored at 1100 with a start offset of
        // -120 plays at 980 and counts.
        for (auto it = list.begin(), end = list.lower_bound(tick + kPlayLater - delay); it != end; ++it) {
            auto* event = dynamic_cast<CMidiEvent*>(it->second);
            if (!event || event->GetType() != EET_MIDI)
                continue;
            int kind = -1;
            if (event->GetKind() == MEK_PROGRAM_CHANGE) {
                kind = 2;
            } else if (event->GetKind() == MEK_CONTROL_CHANGE) {
                const int controller = event->GetA();
                if (controller == kBankMsb)
                    kind = 0;
                else if (controller == kBankLsb)
                    kind = 1;
                for (int c = 0; c < int(std::size(kChasedControllers)); ++c) {
                    if (kChasedControllers[c] == controller)
                        kind = 3 + c;
                }
            }
            const int port = event->GetPort();
            const int channel = event->GetChannel();
            if (kind < 0 || port < 0 || port >= PORT_TABLE_SIZE || channel < 0 || channel >= MIDI_CHANNEL_COUNT)
                continue;
            const int playTick = std::max(it->first + event->GetStartOffset() + delay, 0);
            // Settings exactly on the tick are left to the collection that starts there.
            if (playTick >= tick)
                continue;
            // Slots run by port, then channel, then kind: port 1, channel 9 is channel row 25.
            SChased& slot = m_chased[size_t((port * MIDI_CHANNEL_COUNT + channel) * kChasedKinds + kind)];
            // On equal play ticks the event met later wins, which keeps stored order within a
            // part.
            if (!slot.event || playTick >= slot.tick)
                slot = {event, playTick};
        }
    }
}

bool CMidiThreadCore::PlayStep_locked(kiv::MidiStamp now, bool& stopAfterOutput)
{
    const int clockTick = GetClockTick();
    const int previous = GetPosition();
    SetPositionTick(clockTick);
    // The second argument is where the last period ended, kept below the clock: 100 then 104
    // passes 100, while the first period after a start, with both at 960, passes 959. A different
    // tick in return means that play continues elsewhere.
    const int target = m_pSong->NextPlayTick(clockTick, previous < clockTick ? previous : clockTick - 1);
    if (target != clockTick) {
        Locate_locked(target, true, FlushStamp(now, true));
        return false;
    }

    const bool recording = m_pSong->IsRecording();
    const int songEnd = m_pSong->GetSongEnd();
    // An empty song has nothing to loop over: it stops at its end instead of restarting forever.
    const bool looping = m_pSong->IsLoop() && songEnd > 0;
    const int rangeStart = m_pSong->GetPosition(CSong::POS_RANGE_START);
    const int rangeEnd = m_pSong->GetPosition(CSong::POS_RANGE_END);
    bool silent = false;
    // A range counts only when its end lies after its start. At its end a looping song goes back
    // to the range's start and others stop, except while recording.
    if (rangeStart < rangeEnd && clockTick >= rangeEnd) {
        if (m_pSong->IsLoop()) {
            m_pSong->BuildPlayOrder();
            Locate_locked(rangeStart, true, FlushStamp(now, true));
            return false;
        }
        if (!recording) {
            Stop_locked(FlushStamp(now, true));
            return false;
        }
        // Recording goes on past the range without the song; what sounds is still released and
        // the position still moves.
        m_pPrefetch->RemoveAll();
        m_mergedTies.clear();
        silent = true;
    }
    // Checked after the range, so a loop over a range takes precedence over one over the whole
    // song.
    if (looping && clockTick >= songEnd) {
        m_pSong->BuildPlayOrder();
        Locate_locked(0, true, FlushStamp(now, true));
        return false;
    }
    if (!silent)
        Prefetch_locked();
    // Only flagged here, since the caller still has to send what falls due on this last tick.
    if (clockTick >= songEnd && !recording && !looping)
        stopAfterOutput = true;
    if (recording && clockTick > GetEndLimit())
        stopAfterOutput = true;
    return true;
}

void CMidiThreadCore::Prefetch_locked()
{
    // A window per period normally; more after a stall or at a high tempo scale, so that nothing
    // due is still uncollected.
    const int position = GetPosition();
    while (position >= m_nPrefetchLimit) {
        // Both ends of the window are included, hence the -1: consecutive windows touch without
        // sharing a tick, so no event is collected twice. The lengths of tied notes that were
        // joined arrive in m_mergedTies.
        m_pSong->CollectEvents(m_nPrefetchLimit, m_nPrefetchLimit + kPrefetchWindow - 1, *m_pPrefetch, false,
                               &m_mergedTies);
        m_nPrefetchLimit += kPrefetchWindow;
    }
}

void CMidiThreadCore::Metronome_locked()
{
    const int clockTick = GetClockTick();
    const CBeatMap& beats = BeatMap();
    int velocity = kClickVelocity;
    int measure = 0, beat = 0, tickInBeat = 0;
    if (GetState() == STATE_PLAYING) {
        beats.TickToMBT(clockTick, measure, beat, tickInBeat);
        // During playback the beat map sets the next click, so signature changes are followed.
        m_nNextClick = beats.MeasureToTick(measure, beat + 1, 0);
        velocity = kAccentVelocity;
    } else {
        bool accent = false;
        // In the count-in the accent falls where a whole number of bars is left: in 3/4 the count
        // starts at 6, and the clicks at 6 and 3 are accented. The click after the last counted
        // one takes the other branch, which returns the state to located so that a checkpoint can
        // begin play.
        if (m_nClicksLeft > 0) {
            accent = m_nClicksLeft % m_nClicksPerBar == 0;
            --m_nClicksLeft;
            m_nNextClick += m_nClickInterval;
        } else {
            beats.TickToMBT(GetPosition(), measure, beat, tickInBeat);
            accent = beat == 0 && tickInBeat == 0;
            m_nNextClick = beats.MeasureToTick(measure, beat + 1, 0);
            SetState(STATE_LOCATED);
        }
        if (accent)
            velocity = kAccentVelocity;
    }
    m_pPrefetch->Insert(
        new CMidiEvent(0, kDrumChannel, clockTick, MEK_NOTE, kClickNote, velocity, 0, kClickLength), clockTick);
}

// --- output ----------------------------------------------------------------------------------

void CMidiThreadCore::RefreshTracks_locked()
{
    // Lists the tracks that exist now, sorted by address for the binary search in
    // LiveTrack_locked. It holds only while the song lock is kept, so it is rebuilt before each
    // round of output.
    m_liveTracks.clear();
    if (!m_pSong)
        return;
    for (const CTrack* track : m_pSong->GetTracks()) {
        if (auto* midi = dynamic_cast<const CMidiTrack*>(track))
            m_liveTracks.push_back(midi);
    }
    std::sort(m_liveTracks.begin(), m_liveTracks.end());
}

CMidiTrack* CMidiThreadCore::LiveTrack_locked(const CMidiEvent& event) const
{
    CMidiTrack* track = event.GetTrack();
    // An event may outlive its track, so the pointer is compared with the live ones before anyone
    // follows it. An event without a live track still plays, but without the track's settings.
    if (!track || !std::binary_search(m_liveTracks.begin(), m_liveTracks.end(), track))
        return nullptr;
    return track;
}

// Gives the joined length of a tied note, found by the address of its first event, and removes the
// entry. The last entry fills the gap, as order does not matter here. Other notes keep their own
// length.
int CMidiThreadCore::TakeMergedLength(const CMidiEvent& note)
{
    for (auto it = m_mergedTies.begin(); it != m_mergedTies.end(); ++it) {
        if (it->head == &note) {
            const int length = it->length;
            *it = m_mergedTies.back();
            m_mergedTies.pop_back();
            return length;
        }
    }
    return note.GetLength();
}

void CMidiThreadCore::OutputDue_locked(int tick)
{
    // Gathers the due note-offs and prefetched events up to and including the tick, puts them in
    // device order and sends each with the stamp of its own tick, so a late period does not smear
    // their timing. The note-offs come first in the gathered list, and the stable sort keeps that
    // order among equals.
    m_due.clear();
    for (auto it = m_pNoteOffs->begin(), end = m_pNoteOffs->upper_bound(tick); it != end; ++it)
        m_due.push_back({static_cast<CMidiEvent*>(it->second), it->first});
    for (auto it = m_pPrefetch->begin(), end = m_pPrefetch->upper_bound(tick); it != end; ++it) {
        if (auto* event = dynamic_cast<CMidiEvent*>(it->second))
            m_due.push_back({event, it->first});
    }
    if (m_due.empty())
        return;
    // An insertion sort: stable, allocation-free, and quick for the few events of one period.
    for (size_t i = 1; i < m_due.size(); ++i) {
        const SDueEvent moving = m_due[i];
        size_t j = i;
        for (; j > 0 && GoesBefore(moving.tick, *moving.event, m_due[j - 1].tick, *m_due[j - 1].event); --j)
            m_due[j] = m_due[j - 1];
        m_due[j] = moving;
    }
    RefreshTracks_locked();
    for (const SDueEvent& due : m_due)
        OutputEvent_locked(*due.event, due.tick, StampOf_locked(due.tick));
    m_due.clear();
    // The events are dropped only now, as m_due pointed at them until here.
    m_pNoteOffs->Erase(m_pNoteOffs->begin(), m_pNoteOffs->upper_bound(tick));
    m_pPrefetch->Erase(m_pPrefetch->begin(), m_pPrefetch->upper_bound(tick));
    // New note-offs waited in the staging list so that the erase above could not take them. After
    // a stall, a note at 100 with length 1 is sent while the tick is 110; its release at 101 would
    // have been erased unsent, and now goes out next period.
    for (const auto& entry : *m_pStaging)
        m_pNoteOffs->Insert(entry.second, entry.first);
    m_pStaging->RemoveAll();
}

void CMidiThreadCore::OutputEvent_locked(CMidiEvent& event, int tick, kiv::MidiStamp stamp)
{
    CPortEntry* entry = GetPortEntry(event.GetPort());
    CMidiTrack* track = LiveTrack_locked(event);
    switch (event.GetKind()) {
    case MEK_NOTE: {
        // Taken before the mute test, so that a muted note uses up its entry as well.
        int length = TakeMergedLength(event);
        int note = event.GetA();
        int velocity = event.GetB();
        if (track) {
            // Muted tracks, and those not soloed while a solo is active, stop here before a
            // note-off is made or the level raised. Tracks set to MIDI thru are exempt.
            if (!track->IsMidiThru()
                && (m_pSong->IsMuted(track) || (m_pSong->IsSoloActive() && !track->IsSolo())))
                return;
            note = std::clamp(note + track->GetTransposition(), 0, 127);
            // The track's velocity is an offset and its compression a percentage: -20 with 100 and
            // 50% gives 40. The floor is 1, because a note-on with velocity 0 means a release in
            // MIDI.
            velocity = std::clamp((track->GetVelocity() + velocity) * track->GetCompression() / 100, 1, 127);
            track->AddLevel(velocity);
            length = track->GetLen() * length / 100;
        }
        if (length <= 0)
            length = 1;
        // The release carries the note and velocity as sent, not as stored. A transposition
        // changed meanwhile therefore still releases the right key, and the level falls by exactly
        // what was added. It is queued even when the port has no entry, for the level's sake.
        auto* noteOff = new CMidiEvent(event);
        noteOff->SetKind(MEK_NOTE_OFF);
        noteOff->SetA(note);
        noteOff->SetB(velocity);
        m_pStaging->Insert(noteOff, tick + event.GetLengthOffset() + length);
        if (!entry)
            return;
        if (note == event.GetA() && velocity == event.GetB()) {
            SendStamped(*entry, event, stamp);
        } else {
            // The stored event belongs to the song and must not change, so altered values go out
            // through the reusable scratch note.
            m_pScratch->SetPort(event.GetPort());
            m_pScratch->SetChannel(event.GetChannel());
            m_pScratch->SetA(note);
            m_pScratch->SetB(velocity);
            SendStamped(*entry, *m_pScratch, stamp);
        }
        return;
    }
    case MEK_NOTE_OFF:
        // Mute and solo are not consulted for releases, so muting a track while a note sounds
        // cannot leave it hanging.
        if (track)
            track->AddLevel(-event.GetB());
        break;
    case MEK_PROGRAM_CHANGE:
        // Announced even when the port has no entry. The track id is -1 when the event has no live
        // track.
        Notify(PLAYER_NOTIFY_PROGRAM_SENT,
               PlayerNotifyEventValue(track ? track->GetId() : -1, MEK_PROGRAM_CHANGE, event.GetB(), event.GetA()));
        break;
    case MEK_CONTROL_CHANGE:
        Notify(PLAYER_NOTIFY_CONTROL_SENT,
               PlayerNotifyEventValue(track ? track->GetId() : -1, MEK_CONTROL_CHANGE, event.GetB(), event.GetA()));
        break;
    default:
        break;
    }
    if (entry)
        SendStamped(*entry, event, stamp);
}

void CMidiThreadCore::Silence_locked(kiv::MidiStamp stamp)
{
    RefreshTracks_locked();
    // Releases go out now, whatever tick they were due at. Sending a note-off adds nothing to the
    // staging list, so the note-off list can be emptied straight after.
    for (const auto& entry : *m_pNoteOffs)
        OutputEvent_locked(*static_cast<CMidiEvent*>(entry.second), entry.first, stamp);
    m_pNoteOffs->RemoveAll();
    if (stamp == 0) {
        ReleaseAllNotes();
        return;
    }
    // The scope stamps the controllers below like the note-offs above, so the two keep their
    // order.
    kiv::ScopedMidiStamp scope(stamp);
    ReleaseAllNotes();
    m_lastStamp = std::max(m_lastStamp, stamp);
}

void CMidiThreadCore::ReleaseAllNotes()
{
    for (int index = 0; index < PORT_TABLE_SIZE; ++index) {
        CPortEntry* entry = GetPortEntry(index);
        if (!entry)
            continue;
        for (int channel = 0; channel < MIDI_CHANNEL_COUNT; ++channel) {
            // Pedals are lifted only where a value was sent before; a held pedal would keep notes
            // sounding after their release. All-notes-off goes to each channel regardless.
            if (entry->GetSentController(channel, kSustain) != CONTROLLER_UNSET)
                entry->SetController(channel, kSustain, 0);
            if (entry->GetSentController(channel, kSostenuto) != CONTROLLER_UNSET)
                entry->SetController(channel, kSostenuto, 0);
            entry->SetController(channel, kAllNotesOff, 0);
        }
    }
}

void CMidiThreadCore::AllNotesOff()
{
    // Works on the ports alone and takes no song lock. The pending note-offs stay queued and go
    // out at their own time, which also brings the track levels down. The last stamp needs no
    // update, as a stamp other than 0 equals it here.
    const kiv::MidiStamp stamp = FlushStamp(m_clock.Now(), false);
    if (stamp == 0) {
        ReleaseAllNotes();
        return;
    }
    kiv::ScopedMidiStamp scope(stamp);
    ReleaseAllNotes();
}

void CMidiThreadCore::ResetDevices(bool resend)
{
    bool used[PORT_TABLE_SIZE] = {};
    bool songIsGM = false;
    if (m_pSong) {
        // The song is read under its lock, which is released before the resets and their pauses.
        // Without a song no port counts as used, and only the notice goes out.
        CSongLock lock = m_pSong->Lock();
        songIsGM = m_pSong->GetResetKind() == RESET_GM;
        for (const CTrack* track : m_pSong->GetTracks()) {
            auto* midi = dynamic_cast<const CMidiTrack*>(track);
            if (midi && midi->GetPort() >= 0 && midi->GetPort() < PORT_TABLE_SIZE)
                used[midi->GetPort()] = true;
        }
    }
    for (int index = 0; index < PORT_TABLE_SIZE; ++index) {
        CPortEntry* entry = used[index] ? GetPortEntry(index) : nullptr;
        if (!entry)
            continue;
        // Each kind of device needs its own time to settle after the reset.
        switch (entry->GetResetKind()) {
        case RESET_GM:
            entry->ResetGM();
            m_clock.Pause(200);
            break;
        case RESET_GS:
            entry->ResetGS();
            m_clock.Pause(50);
            break;
        case RESET_XG:
            entry->ResetXG();
            m_clock.Pause(400);
            break;
        default:
            break;
        }
    }
    // A second pass, so the setup is sent again only after each used device has been reset and
    // given its pause.
    if (resend) {
        for (int index = 0; index < PORT_TABLE_SIZE; ++index) {
            if (CPortEntry* entry = used[index] ? GetPortEntry(index) : nullptr)
                entry->ResendChannelSetup(songIsGM);
        }
    }
    Notify(PLAYER_NOTIFY_DEVICES_RESET, 0);
}
