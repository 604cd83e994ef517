#pragma once
// The ordinary MIDI track: parts of MIDI events, the playback settings the song and the
// scheduler apply to them, the two notation staves, the record buffer of the current take, and
// (as a CSoundSource) mute, solo and the level the mixer shows.
//
// Threads: the user-interface thread changes everything under the song lock, and the scheduler
// reads the settings and parts under it. Two fields are shared otherwise:
// - the transposition, written by the MIDI thread's transpose command: atomic, relaxed (a value
//   of its own);
// - the record buffer, appended to by the MIDI thread while recording: guarded by its own small
//   lock, and handed over whole to the recording commit (TakeRecordBuffer).
#include <atomic>
#include <memory>
#include <mutex>

#include "CMusicKey.h"
#include "CMusicTrack.h"
#include "CScale.h"
#include "CSoundSource.h"

class CDrumAssignBase;

class CMidiTrack : public CMusicTrack, public CSoundSource {
public:
    static constexpr int kMaxTransposition = 24;
    // The widest the stored playback settings may be: percents of length and velocity, and a
    // velocity offset past which every note plays at the same velocity anyway. Load takes a
    // value outside into the range.
    static constexpr int kMaxLenPercent = 1000;
    static constexpr int kMaxCompressionPercent = 1000;
    static constexpr int kMaxVelocityOffset = 127;
    // The notation resolution of notes and rests that every track carries.
    static constexpr int kNotationQuant = 384;

    CMidiTrack();
    explicit CMidiTrack(const CString& name);
    // The music-track copy (a new id, parts sharing their lists), every setting including the
    // drum assignment, mute and solo; a new empty record buffer and a level of 0.
    CMidiTrack(const CMidiTrack& other);
    ~CMidiTrack() override;

    // Stores the kind; when it changes, the TAB value becomes 1 for a TAB string track, else 0.
    void SetKind(int kind) override;
    CMidiTrack* CreateEmpty() const override { return new CMidiTrack; }
    CMidiTrack* Clone() const override { return new CMidiTrack(*this); }
    // A new MIDI part of this track, not filed. With a template it takes the template's name,
    // first flag, start and length (the value and the second flag stay at their defaults).
    std::unique_ptr<CPart> CreatePart(const CPart* templatePart) override;
    CMidiDeviceDX* GetPortDevice() const override;

    // The values last sent for controllers 7, 11 and 10 on the track's port and channel
    // (CPortTableLink::kUnsetValue when unknown).
    int GetVolume() const;
    int GetExpression() const;
    int GetPan() const;

    // Played even when muted, when another track is soloed and in single-track play.
    bool IsMidiThru() const { return m_bMidiThru; }
    void SetMidiThru(bool thru) { m_bMidiThru = thru; }
    // Played note length in percent of the written length (at least one tick).
    int GetLen() const { return m_nLen; }
    void SetLen(int percent) { m_nLen = percent; }
    // Semitones added to played notes, -24..24. Any thread.
    int GetTransposition() const { return m_nTransposition.load(std::memory_order_relaxed); }
    void SetTransposition(int semitones);
    // Added to every played note's velocity.
    int GetVelocity() const { return m_nVelocity; }
    void SetVelocity(int offset) { m_nVelocity = offset; }
    // Ticks added to the play time of every event.
    int GetDelay() const { return m_nDelay; }
    void SetDelay(int ticks) { m_nDelay = ticks; }
    // Percent applied to (velocity + offset) when a note is played.
    int GetCompression() const { return m_nCompression; }
    void SetCompression(int percent) { m_nCompression = percent; }

    // Staff 0 is the upper staff, 1 the lower one of a grand staff (clef -1: not shown).
    const CMusicKey& GetClef(int staff) const { return m_clefs[staff]; }
    CMusicKey& ModifyClef(int staff) { return m_clefs[staff]; }
    const CScale& GetScale(int staff) const { return m_scales[staff]; }
    CScale& ModifyScale(int staff) { return m_scales[staff]; }
    int GetNoteQuant() const { return m_nNoteQuant; }
    void SetNoteQuant(int quant) { m_nNoteQuant = quant; }
    int GetRestQuant() const { return m_nRestQuant; }
    void SetRestQuant(int quant) { m_nRestQuant = quant; }
    // 0 one staff, 1 grand staff.
    int GetStaffMode() const { return m_nStaffMode; }
    void SetStaffMode(int mode) { m_nStaffMode = mode; }
    // Octave sign of the notation: 0 none, -1 8va, 1 8vb.
    int GetStaffOption() const { return m_nStaffOption; }
    void SetStaffOption(int option) { m_nStaffOption = option; }
    // 1 on a TAB string track; the guitar TAB track keeps the TAB staff position here.
    int GetTabValue() const { return m_nTabValue; }
    void SetTabValue(int value) { m_nTabValue = value; }

    // The class of event its parts hold: MIDI events (the master-volume lane: volume events). A
    // stored part holding any other class is damaged (CMidiPart::Load).
    virtual EEventType GetPartEventType() const { return EET_MIDI; }

    // Lent by the song to the drum track; never owned, never stored.
    CDrumAssignBase* GetDrumAssign() const { return m_pDrumAssign; }
    void SetDrumAssign(CDrumAssignBase* assign) { m_pDrumAssign = assign; }

    // MIDI thread while recording: files a recorded event under its tick, taking a reference.
    void AppendRecorded(CMusicEvent* event);
    // User-interface thread, after the recording ended: the take so far, leaving a new empty
    // buffer in its place.
    std::unique_ptr<CEventList> TakeRecordBuffer();
    // The number of events recorded so far (any thread).
    int GetRecordedCount() const;
    // MIDI thread: runs edit(CEventList&) on the record buffer under the buffer's lock and answers
    // its result. A note-off closes its note this way, so the note's length never changes while
    // the user-interface thread takes the buffer; once taken, its events are never touched here.
    template <class Edit>
    decltype(auto) EditRecordBuffer(Edit&& edit)
    {
        std::lock_guard lock(m_recordLock);
        return edit(*m_pRecordBuffer);
    }

    // Every event of every part that starts in [range.first, range.second] and matches one of
    // the patterns (MatchesEventKind, the first pattern that matches decides) goes to the out
    // list. On a drum track with a drum assignment a pattern counts only when it is in the
    // event's drum voice. True when any event was added.
    bool FindMatchingEvents(CEventList& out, const CEventList& patterns,
                            std::pair<int, int> range) const;

    // The music-track record, the staves, the settings, mute, solo and midiThru. Load keeps the
    // stored midiThru; the song clears it when the document opens a file (CSong::Load). A delay
    // outside the tick limit, or staves the staff settings and the TAB group cannot make
    // (HoldsWritableStaves), are a format error; the other settings are taken into their ranges.
    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;
    // The "miditrack" element: the track element, both staves, the settings, mute, solo and
    // midiThru. ReadXml takes the track element under the name "track" or "MusicTrack".
    void ReadXml(CXmlLexer& lexer) override;
    void WriteXml(int level, CXmlWriter& writer) const override;

private:
    int GetSentController(int controller) const;
    // What the staff settings, the TAB group and the new-track code give a track: a first staff
    // shown, a second one exactly in the two-staff mode, the octave sign -1, 0 or 1, the one
    // notation resolution, and a TAB value that follows the kind (1 on a TAB string track, the
    // staff's place on the guitar TAB track, else 0).
    bool HoldsWritableStaves() const;

    mutable std::mutex m_recordLock;
    std::unique_ptr<CEventList> m_pRecordBuffer;
    bool m_bMidiThru = false;
    int m_nLen = 100;
    std::atomic<int> m_nTransposition{0};
    int m_nVelocity = 0;
    int m_nDelay = 0;
    int m_nCompression = 100;
    CMusicKey m_clefs[2] = {CMusicKey(0), CMusicKey(-1)};
    CScale m_scales[2];
    int m_nNoteQuant = kNotationQuant;
    int m_nRestQuant = kNotationQuant;
    int m_nStaffMode = 0;
    int m_nStaffOption = 0;
    int m_nTabValue = 0;
    CDrumAssignBase* m_pDrumAssign = nullptr;
};
