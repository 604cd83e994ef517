#pragma once
// Where a note stands on a staff: the mapping between MIDI note numbers and staff steps under a
// track's clefs, octave sign and the song's key signatures, and the stem direction, ledger lines
// and spelling that follow from it. A step counts diatonic positions upward from E4 (note 64),
// the bottom line of a treble staff; step 8 is its top line.
//
// The score's symbols ask their staff here; the score rows derive from it and the drum staff
// replaces the mapping by its drum assignment. The settings are copied from the track when the
// map is made or refreshed, so a map never changes the song.
//
// User-interface thread (the key signatures come from the program's key-signature map).
#include <climits>

class CScoreRowLayout;

class CMidiTrack;

class CStaffPitchMap {
public:
    // What NoteToStep answers for a note that has no place on the staff.
    static constexpr int kNoStep = INT_MIN;

    CStaffPitchMap();
    // The clefs and octave sign of the track.
    explicit CStaffPitchMap(const CMidiTrack& track);
    virtual ~CStaffPitchMap() = default;

    // First and second staff's clef codes (0-2 treble, 3-8 bass, 9-12 C clefs, 13 without pitch,
    // -1 no second staff) and the octave sign (-1 "8va", 0 none, 1 "8vb"; another value counts
    // as the nearest of these).
    void SetClefs(int first, int second);
    void SetOctaveShift(int shift);
    // A staff with settings of its own (the drum staff) keeps them.
    virtual void TakeSettings(const CMidiTrack& track);

    // First staff kind in the low byte, second in the next.
    int GetClefPair() const { return (m_nFirstClef & 0xFF) | ((m_nSecondClef & 0xFF) << 8); }
    int GetFirstClef() const { return GetClefPair() & 0xFF; }
    // Steps / 2 by which a clef moves notes: 0 treble, 6 bass, 1, 3, 3, 4 for the C clefs 9-12.
    static int ClefOffset(int kind);
    // Treble above, bass below: notes under the upper staff belong to the lower one.
    bool IsGrandStaff() const;

    // The step of the note on a treble staff (the clef is applied by the callers below), and
    // whether it is a black key written as a sharp.
    virtual int NoteToStep(int note, bool* sharp = nullptr) const;
    // The natural note of a step, clamped to 0..127.
    virtual int StepToNote(int step) const;
    // The step with the clef applied; with fold a note of the lower staff of a grand staff is
    // moved up by 12 steps onto its own staff. The interpreters order chord notes by it.
    virtual int GetStepKey(int note, bool fold) const;
    // Stems go down from the middle line upward (on the staff the note belongs to).
    virtual bool IsStemDown(int note) const;
    virtual bool NeedsLedgerLines(int note) const;

    // The key in force at the tick (sharps positive, flats negative): StaffKeyAt, unless the
    // staff has no key at all (the drum staff).
    virtual int GetKeyAt(int tick) const;
    // The song's key at the tick, except that a staff with a key of its own (CScale::IsOwnKey)
    // shows that one up to the song's first key change.
    int StaffKeyAt(int tick) const;
    // The note raised or lowered to what the key signature makes of its letter.
    virtual int ApplyKeySignature(int note, int tick, bool* changed) const;
    // The note whose step a note is drawn on, and whether it needs a natural sign: in a sharp
    // key a note one semitone above an altered letter is written on that letter (F# in G major,
    // E# for F from six sharps), a natural of an altered letter keeps its pitch and takes a
    // natural sign; flat keys mirror this.
    virtual int SpellNoteInKey(int note, int tick, bool* natural, bool* changed) const;

    // The row that shows the staff and lays its symbols out; none for a staff no row shows.
    virtual CScoreRowLayout* GetRowLayout() const { return nullptr; }

protected:
    // The step keys of all 128 notes, worked out when the settings change: the interpreter asks
    // for them many times a note. A subclass whose steps come from elsewhere turns them off.
    void SetStepTablesUsed(bool used) { m_bTables = used; }

private:
    void BuildStepTables();

    int m_nFirstClef = 0;
    int m_nSecondClef = -1;
    int m_nOctaveShift = 0;
    bool m_bOwnKey = false;
    int m_nOwnKey = 0;
    bool m_bTables = true;
    signed char m_stepKeys[2][128];  // [fold][note]
};
