#pragma once
// The song in memory: its texts, the ordinary MIDI tracks, the conductor and special tracks, the
// play and selection positions, the flags the player sets, and the operations through which the
// player, the editors and the document read and change it. The conductor maps (beat map,
// g_tempoMap, g_keySigMap) are program-wide; the song resets, stores and loads them as its own.
//
// Threads and the song lock
// -------------------------
// Three threads share the song: the user-interface thread edits it, the scheduler on the timer
// thread collects events from it every period, and the MIDI thread writes the transposition,
// the record buffer and the playing flag. Every shared field is one of:
// - behind the song lock: the track list, every track's settings, parts and event lists, the
//   events' fields, the conductor maps and the mixer list. The user-interface thread changes them
//   only while it holds the lock; it may read them without it, being their only writer. Every
//   other thread reads them only while it holds the lock.
// - atomic: the positions, the song end, the loop, recording, playing, metronome and solo-active
//   flags and the single-track id (relaxed: each is a value of its own and publishes nothing
//   else); a track's transposition, mute, solo and level (CMidiTrack.h, CSoundSource.h).
// - handed over whole: a track's record buffer (CMidiTrack::TakeRecordBuffer).
//
// The lock is recursive. The song's own edits (Reset, AddTrack, PreparePart, AddEventToPart,
// UpdateEnd, the mixer list, SnapRepeatMarks, Load) take it themselves; an edit that goes
// straight to a track, part, event list or map, or a sequence of edits that others must see
// whole, runs inside a CSongLock the caller holds (the document's undo registers hold one for an
// edit's duration). Keep it short: the scheduler takes it with TryLock and skips the period when
// the user-interface thread has it. Events the scheduler keeps (its collected list holds
// references) stay alive without the lock, but their fields are read only under it. The MIDI
// thread may block on it briefly (to find the record track or walk the tracks).
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CMBTOwner.h"
#include "CPlayOrder.h"
#include "CStreamable.h"
#include "CString.h"
#include "CTrack.h"

class CBeatTrack;
class CDrumAssignBase;
class CDynamicsTrack;
class CEventList;
class CKeySigTrack;
class CMidiEvent;
class CMidiTrack;
class CMusicEvent;
class CMusicTrack;
class CPart;
class CRepeatTrack;
class CSoundSource;
class CTempoTrack;
class CVolumeTrack;
struct SPushPlan;
struct SPushWalk;

using CSongLock = std::unique_lock<std::recursive_mutex>;

// A tie chain collected as one note: the chain's first note and the length it sounds. The stored
// note keeps its own length.
struct SMergedTie {
    const CMidiEvent* head;
    int length;
};

class CSong : public CStreamable, public CMBTOwner {
public:
    // The single-track id that plays every track.
    static constexpr int kAllTracks = -999;
    // Measure indices (0-based) from here on are beyond the song.
    static constexpr int kMaxMeasures = 999;
    // The drum track's id (track number 10).
    static constexpr int kDrumTrackId = 9;
    // How far back filing an event looks for one it may overlap (a whole note): an edit that
    // records only the ticks it touches looks as far.
    static constexpr int kSoundingLookBack = 1920;
    enum EPosition { POS_CURRENT = 0, POS_RANGE_START = 1, POS_RANGE_END = 2 };

    // Creates the drum assignment, resets, then takes the title (null: none).
    explicit CSong(const char* title = nullptr);
    CSong(const CSong&) = delete;
    CSong& operator=(const CSong&) = delete;
    ~CSong() override;

    // Blocks until the song lock is held (user-interface and MIDI threads).
    CSongLock Lock() const { return CSongLock(m_lock); }
    // Never blocks; owns_lock() tells whether it got the lock (the timer thread).
    CSongLock TryLock() const { return CSongLock(m_lock, std::try_to_lock); }

    // Clears the texts but the fourth, deletes the ordinary tracks, resets the three maps, sets
    // every member to its initial value, recreates the special tracks and puts one master-volume
    // event into the volume track. The constructor runs this version.
    virtual void Reset();

    const CString& GetTitle() const { return m_strTitle; }
    void SetTitle(const CString& title) { m_strTitle = title; }
    const CString& GetAuthor() const { return m_strAuthor; }
    void SetAuthor(const CString& author) { m_strAuthor = author; }
    const CString& GetThirdText() const { return m_strThirdText; }
    void SetThirdText(const CString& text) { m_strThirdText = text; }
    const CString& GetFourthText() const { return m_strFourthText; }
    void SetFourthText(const CString& text) { m_strFourthText = text; }
    // The reset a device takes before the song plays: 0 none, 1 GM, 2 GS, 3 XG.
    static constexpr int kLastResetKind = 3;
    int GetResetKind() const { return m_nResetKind; }
    void SetResetKind(int kind) { m_nResetKind = kind; }

    // The ordinary tracks in song order; the song owns them.
    virtual CTrackList& GetTrackList() { return m_tracks; }
    const CTrackList& GetTracks() const { return m_tracks; }
    // Appends the track, which the song then owns; with countId the id counter advances once
    // more. The track with id 9, when it is a MIDI track, borrows the drum assignment.
    void AddTrack(CTrack* track, bool countId);
    // The ordinary track with the id, else the special track with it; null when none.
    virtual CTrack* FindTrack(int id);
    // Whether an event of the type (EEventType) may belong to the track of that id: the
    // master-volume track's parts hold volume events only, and no other track holds them; repeat
    // marks lie only in the repeat-mark track; tempo, time and key signatures only in their
    // conductor maps; everything else is a MIDI event. A song file that breaks this does not
    // load again, so records that carry an owner id with their events (the clipboard, the undo
    // snapshots) are checked by it before their events go into a song.
    static bool CanOwn(int trackId, int eventType);
    // Sets the selected flag of the ordinary track with the id; the track when the flag changed,
    // else null.
    virtual CTrack* SetTrackSelected(int id, bool selected);
    // Replaces the out list's content by the music tracks on the channel (not owned); true when
    // there is one.
    virtual bool GetTracksOnChannel(int channel, CTrackList& out) const;
    // The first selected MIDI track of kind 0 or 2 with its record flag set, or null.
    CMidiTrack* GetRecordTrack() const;
    // The first track of kind 1, or null.
    CMidiTrack* GetFirstDrumTrack() const;

    CRepeatTrack* GetRepeatTrack() const { return m_pRepeatTrack.get(); }
    CDynamicsTrack* GetDynamicsTrack() const { return m_pDynamicsTrack.get(); }
    CVolumeTrack* GetVolumeTrack() const { return m_pVolumeTrack.get(); }
    CKeySigTrack* GetKeySigTrack() const { return m_pKeySigTrack.get(); }
    CTempoTrack* GetTempoTrack() const { return m_pTempoTrack.get(); }
    CBeatTrack* GetBeatTrack() const { return m_pBeatTrack.get(); }
    CDrumAssignBase* GetDrumAssign() const { return m_pDrumAssign.get(); }

    // Index 0 the play cursor (the scheduler moves it while playing), 1 and 2 the selected
    // range. Any thread.
    int GetPosition(int index) const;
    void SetPosition(int index, int tick);

    // Any thread.
    bool IsLoop() const { return m_bLoop.load(std::memory_order_relaxed); }
    void SetLoop(bool loop) { m_bLoop.store(loop, std::memory_order_relaxed); }
    bool IsRecording() const { return m_bRecording.load(std::memory_order_relaxed); }
    // Switching it on while playing leaves it off.
    void SetRecording(bool recording);
    bool IsPlaying() const { return m_bPlaying.load(std::memory_order_relaxed); }
    // Clearing it also gives play back to every track.
    void SetPlaying(bool playing);
    bool IsMetronome() const { return m_bMetronome.load(std::memory_order_relaxed); }
    void SetMetronome(bool metronome) { m_bMetronome.store(metronome, std::memory_order_relaxed); }
    bool IsSoloActive() const { return m_bSoloActive.load(std::memory_order_relaxed); }
    // The only track to play, or kAllTracks; the document sets it before it starts the player.
    int GetSingleTrackId() const { return m_nSingleTrackId.load(std::memory_order_relaxed); }
    void SetSingleTrackId(int id) { m_nSingleTrackId.store(id, std::memory_order_relaxed); }

    // Stored with the song; no meaning here. Flags 0 to 3, values 0 to 2.
    bool GetOptionFlag(int index) const { return m_bOptionFlags[index]; }
    void SetOptionFlag(int index, bool flag) { m_bOptionFlags[index] = flag; }
    int GetOptionValue(int index) const { return m_nOptionValues[index]; }
    void SetOptionValue(int index, int value) { m_nOptionValues[index] = value; }

    // The piano roll's selected key range, 0..127, or both -1. Equal values clear it; otherwise
    // both are clamped and the larger becomes the high bound.
    void SetNoteRange(int a, int b);
    int GetNoteRangeHigh() const { return m_nNoteHigh; }
    int GetNoteRangeLow() const { return m_nNoteLow; }

    bool IsMuted(const CSoundSource* source) const;
    void SetMute(CSoundSource* source, bool mute);
    // Sets the source's solo and the solo-active flag; clearing one solo leaves the flag set
    // while another ordinary track is still solo.
    void SetSolo(CSoundSource* source, bool solo);

    // The mixer tool's pending master-volume events, which replace the volume track's events
    // inside their span during playback.
    void SetMixerEvents(const CEventList& events);
    void ClearMixerEvents();
    std::pair<int, int> GetMixerRange() const { return {m_nMixerStart, m_nMixerEnd}; }

    // The first tick after the song, a measure boundary; never past the tick limit (where a song
    // of huge measures would put it, the limit itself). Any thread.
    int GetSongEnd() const { return m_nSongEnd.load(std::memory_order_relaxed); }
    int GetEndTick() const override { return GetSongEnd(); }
    // Recomputes the song end from the parts of the ordinary tracks and the repeat marks, at
    // least the end of the first measure with fromBeatMap; true when it changed.
    virtual bool UpdateEnd(bool fromBeatMap);

    // The scheduler's prefetch (timer thread): adds to out, keyed by play tick, every event that
    // plays in [from, to]: the master volume (the mixer list's where the mixer range overlaps the
    // window), then unless volumeOnly the dynamics track and the ordinary tracks of kinds 0-2
    // (only the single track and MIDI-thru tracks in single-track play). Meta events and rests
    // are left out, and notes of the record track while recording. With mergeTies, a tie chain
    // is collected as its first note and its sounding length is appended there; the stored
    // notes are not changed. A tied note whose partners are missing plays as a note of its own.
    // Takes the song lock without waiting: false, with nothing collected, when it is busy. The
    // caller reuses out and mergeTies from call to call, so that they allocate only to grow.
    virtual bool CollectEvents(int from, int to, CEventList& out, bool volumeOnly,
                               std::vector<SMergedTie>* mergeTies);
    // Replaces out's content by the track's events sounding at the tick: those starting there,
    // else those sounding through it that started at most 1920 ticks earlier. True when any.
    virtual bool CollectTrackEvents(const CMusicTrack* track, int tick, CEventList& out) const;
    // The same for notes only.
    virtual bool CollectTrackEvents2(const CMusicTrack* track, int tick, CEventList& out) const;
    // Adds every event of a MIDI track (kinds 0-2) that starts in [from, to], binding it to the
    // track (its port and channel kept); true when the out list is not empty.
    virtual bool CollectTrackRange(CMusicTrack* track, int from, int to, CEventList& out);
    // The event of an ordinary MIDI track at or just before the tick, for the event list editor.
    CMidiEvent* FindTrackEvent(int trackId, int tick) const;
    // After a time-signature change: every repeat mark goes back to the start of the measure it
    // keeps, or to its last tick for the marks that close a passage, wherever that measure now
    // lies in ticks.
    virtual void SnapRepeatMarks();

    // The scheduler's play order (CPlayOrder.h); the export builds its own table. BuildPlayOrder
    // takes the song lock (recursive: the scheduler may call it under its TryLock) and resets
    // every pass counter; a song without a repeat track keeps the table it had. NextPlayTick
    // reads only the table: no lock, only the scheduler's thread.
    void BuildPlayOrder();
    int NextPlayTick(int newTick, int prevTick) { return m_playOrder.NextPlayTick(newTick, prevTick); }

    // The part of the track that takes an event at the tick: the part holding the tick, else a
    // part grown (never shrunk) to cover the tick's measure, else a new part from tick 0 to the
    // end of that measure. Null for a null track, a negative tick, a tick in measure 999 or later
    // and a track without parts of its own. oldLength, when given, receives the length of a part
    // that was grown. The song end grows to the part's end.
    CPart* PreparePart(CMusicTrack* track, int tick, int* oldLength = nullptr);
    // The part PreparePart takes for the tick, as the track stands (before it grows): what an
    // edit asks to know which events it will move. Null for a track without parts.
    static CPart* PartTakingTick(const CMusicTrack& track, int tick);
    // Files the event in the part under its tick (a reference taken); an event without an owner
    // track is bound to the part's track first, keeping its port and channel. Nothing for a null
    // part or event.
    void AddEventToPart(CMusicEvent* event, CPart* part);
    // Files the event in the track's part at its tick (PreparePart), with the track's port and
    // channel, bound to the track. False, with the event left to the caller, when there is no
    // such part (measure 999 or later, a track that cannot hold it).
    bool InsertTrackEvent(CMusicTrack* track, CMidiEvent* event);
    // The paste and repeat commands: files the list's MIDI events in the track (each part event
    // at the same tick with the same key as a pasted one goes first), or with replaceAll in one
    // new part in place of all the track's parts. The part then starts at its first event and
    // reaches the end of its last event, rounded up to a beat; the song end follows. The pasted
    // list keeps its own references. False, with nothing changed, for an empty list, a null
    // track or when the events cannot have a part (an event that reaches measure 999 or later).
    bool PasteEvents(CMusicTrack* track, const CEventList& events, bool replaceAll);

    // The note-edit strategies: files the event in the part. The part's MIDI events that overlap
    // it and match its kind (MatchesEventKind), with every such event overlapping those in turn,
    // move as a block to start where the event ends. False, with the part unchanged, when the
    // block would end after measure index 998 or the part has no MIDI track. The part grows to cover
    // what it holds; the song end follows.
    bool PlaceEvent(CMidiEvent* event, CPart* part);
    // PlaceEvent for every MIDI event of the list; false at the first refusal.
    bool PlaceEvents(const CEventList& events, CPart* part);
    // Files the list's MIDI events at their ticks as one group in the track's part that takes the
    // tick (PreparePart): none of them moves another (a chord stays a chord), and each pushes back
    // the part's other events as PlaceEvent does. All or nothing: false, with the track's parts,
    // their events and the song end as they were, when there is no such part (a track that is not
    // a MIDI track, measure 999 or later) or a pushed block would end after measure index 998.
    // plan: the one PlanPush made for the list's one event at the tick, whose walk the placement
    // takes (null: none).
    bool PlaceEventGroup(const CEventList& events, CMusicTrack* track, int tick, SPushPlan* plan = nullptr);
    // What PlaceEventGroup does with the event at the tick, worked out before anything changes,
    // and the walk that placement goes on from (SPushPlan.h).
    SPushPlan PlanPush(const CMidiEvent& event, const CMidiTrack& track, int tick) const;

    // Takes the event out of the part. Its tie partners always lose their links to it, so that no
    // note stays tied to a note that is gone; with unlinkTies the partners before and after it are
    // then tied to each other where they touch. With shift, for a note or rest: closeGap moves the
    // later notes and rests of its voice back over the time it alone held (a chord member frees
    // none); without closeGap the notes and rests after it in its measure move back by its length,
    // no earlier than the measure's start.
    void RemoveEvent(CMusicEvent* event, CPart* part, bool shift, bool closeGap, bool unlinkTies);
    // RemoveEvent for every event of the list in list order, with the same result; closing gaps
    // it defers the moves of the later notes and files them once at the end, so that erasing many
    // notes costs O((n + k) log n) on a part of n events instead of k walks over the part.
    void RemoveEvents(const CEventList& events, CPart* part, bool shift, bool closeGap,
                      bool unlinkTies);
    // Before a list of events is copied: adds to it the controller-11 events of the track that
    // lie in the span of the list's first marked ramp event (a controller-11 event bound to a
    // track, carrying a crescendo or decrescendo), so that the ramp travels whole; events already
    // in the list are not added again. Only that first ramp. False when there is none.
    bool AddRampEventsOfMarks(CEventList& events);
    // The undo of an event-list snapshot takes out what the edit added: each event's namesake
    // (same serial) leaves the part of its track (the event's track, else the track with its
    // owner id) that holds the event's tick, its tie partners unlinked; a repeat mark of the
    // same serial leaves the repeat lane. Tempo changes, time signatures, key signatures and
    // events not found are left alone.
    void RemoveEvents(const CEventList& events);
    // An editor changed the event's tick: the event moves, from wherever it lies in the track, to
    // the part that takes the tick (PreparePart), filed under the tick; that part then covers it
    // up to a measure boundary, and the song end follows. False, with nothing moved, when there is
    // no such part or the track does not hold the event (by serial).
    bool RefileEvent(CMusicEvent* event, CMusicTrack* track, int tick);
    // Fits the part to whole measures over the events of the list (null: the part's own): its
    // end (exclusive) becomes the first measure boundary at or after the end of every event and
    // of the part itself, then at least start + minimum; a minimum of -1 is the measure the part
    // starts in, 0 none. Parts never shrink here, and an event on a bar line with length 1 counts
    // its tick, so the part takes the next measure in. True when the length changed.
    static bool FitPartLength(CPart* part, const CEventList* list = nullptr, int minimum = -1);
    // Moves every note and rest of the part at or after from amount ticks earlier (of the voice
    // only, on a drum track: CDrumAssignBase::GetVoice). The amount is cut so that none lands
    // before the part's start.
    void ShiftNotesBack(int from, int amount, CPart* part);
    void ShiftVoiceNotesBack(int from, int amount, CPart* part, int voice);
    // The score editor after a note's length changed: the notes and rests of the event's voice
    // from the event on, up to the end of its measure, move amount ticks earlier (negative:
    // later; the part then grows to cover them).
    void RelayMeasureNotes(CMidiEvent* event, int amount, CPart* part);
    // The recording commit: removes every note and rest of the track starting in [from, to]
    // (their tie partners unlinked); other events stay.
    void ClearNotesInRange(CMusicTrack* track, int from, int to);
    // Erases every event of the track starting in [from, to], tie partners unlinked.
    void EraseTrackRange(CMusicTrack* track, int from, int to);
    // Before pasted, repeated or inserted events enter the song: each MIDI event of the list gets
    // a new serial; tie links and slur attributes (type 5) follow within the list. A link to an
    // event outside the list becomes -1 (a note left without links is untied); a slur that names
    // one is dropped.
    static void RenumberSerials(CEventList& events);

    void Store(CArchive& ar) const override;
    // Loads into this song: the special tracks load into themselves; the ordinary tracks are
    // created (ids from 0) when the list is empty, else the stored tracks load into the existing
    // ones, whose number must match. Every track keeps its stored MIDI thru: undo and redo load
    // the song through here and must give back what was there. The stored song end must lie in
    // the tick limit, and is raised when it falls short of the parts and repeat marks; a reset
    // kind past XG is refused. What the records below refuse (ticks, lengths and offsets past the
    // tick limit, events of a class their track does not hold, values the editors cannot give)
    // is the format error of a damaged file.
    void Load(CArchive& ar) override { Load(ar, false); }
    // With openingFile (the document opens a song file) every MIDI track then starts with MIDI
    // thru off.
    virtual void Load(CArchive& ar, bool openingFile);

    // Raises the song end to the tick (never past the tick limit); never lowers it.
    void RaiseSongEnd(int end);

protected:
    // FitPartLength with the end (exclusive) of the events already known.
    static bool FitPartEnd(CPart& part, int eventsEnd, int minimum);
    // Grows the part so that it covers the tick before end (exclusive) and raises the song end to
    // the measure boundary at or after it. Parts never shrink here.
    void CoverUpTo(CPart* part, int end);

private:
    void CollectTrack(const CMidiTrack& track, int from, int to, CEventList& out,
                      std::vector<SMergedTie>* mergeTies) const;
    bool CollectSounding(const CMusicTrack* track, int tick, CEventList& out,
                         bool notesOnly) const;
    // The drum voice of an event on a drum track with an assignment; 0 (one voice) elsewhere.
    int VoiceOf(const CPart& part, const CMusicEvent* event) const;
    void ShiftBack(int from, int amount, CPart* part, const int* voice);
    // PlaceEvent into a part of a MIDI track; members of the group are never pushed. plan: as
    // PlaceEventGroup's.
    bool PlaceInPart(CMidiEvent* event, CPart& part, const std::unordered_set<const CMusicEvent*>* group,
                     SPushPlan* plan);
    // The block an event at the tick pushes back in the part, found by one walk.
    void FindPush(const CMidiEvent& event, int tick, CPart& part,
                  const std::unordered_set<const CMusicEvent*>* group, SPushWalk& push) const;
    // Unties the note from its partners (and ties them to each other with retie).
    void UnlinkPartners(const CMidiEvent& note, CPart& part, bool retie);
    // Takes out the note or rest and moves its measure's later notes back (RemoveEvent's shift
    // without closeGap).
    void RelayAfterRemoval(const CMidiEvent& removed, int tick, CPart& part);
    // The gap the removed note or rest leaves: the tick from which the later notes move and by
    // how much (0: nothing moves).
    std::pair<int, int> FindGap(const CMidiEvent& removed, int tick, const CPart& part) const;

    mutable std::recursive_mutex m_lock;

    CString m_strTitle;
    CString m_strAuthor;
    CString m_strThirdText;
    CString m_strFourthText;
    int m_nResetKind = 0;
    CTrackList m_tracks;
    std::atomic<int> m_nPositions[3] = {0, 0, 0};
    bool m_bOptionFlags[4] = {true, false, false, false};
    int m_nOptionValues[3] = {0, 0, 1};
    std::atomic<bool> m_bLoop{false};
    std::atomic<bool> m_bPlaying{false};
    std::atomic<bool> m_bRecording{false};
    std::atomic<bool> m_bSoloActive{false};
    std::atomic<int> m_nSingleTrackId{kAllTracks};
    std::atomic<bool> m_bMetronome{false};
    std::atomic<int> m_nSongEnd{0};
    int m_nNoteHigh = -1;
    int m_nNoteLow = -1;
    std::unique_ptr<CRepeatTrack> m_pRepeatTrack;
    std::unique_ptr<CDynamicsTrack> m_pDynamicsTrack;
    std::unique_ptr<CVolumeTrack> m_pVolumeTrack;
    std::unique_ptr<CKeySigTrack> m_pKeySigTrack;
    std::unique_ptr<CTempoTrack> m_pTempoTrack;
    std::unique_ptr<CBeatTrack> m_pBeatTrack;
    int m_nMixerStart = -1;
    int m_nMixerEnd = -1;
    std::unique_ptr<CEventList> m_pMixerList;
    std::unique_ptr<CDrumAssignBase> m_pDrumAssign;
    CPlayOrder m_playOrder;
};

// Microseconds per quarter note at the tick, from g_tempoMap.
int GetSongTempo(int tick);
