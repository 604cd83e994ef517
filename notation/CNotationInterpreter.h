#pragma once
// Turns the events of one staff's track over a tick range into score symbols: notes cut at bar
// lines into tied note values (and, where no single value holds a length on the grid, along the
// beats: TiedValues), stored rests, dynamics and hairpins, repeat marks; then the
// grouping passes (ties of equal pitches, chords of equal length, beams, accidentals, slurs) and
// the rests that fill every measure. Every symbol comes from the staff (CNotationInterpretee),
// which decides the classes.
//
// Showing a song never changes it: cutting notes, dropping ties between different pitches,
// hiding stored rests under drum notes and the triplet marks all happen on symbols only.
//
// A run is SetRange, then Run (or RunPart per event list, then FillRests and AddRepeatMarks);
// the staff has cleared the symbols of the range first.
//
// User-interface thread only.
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CScoreItemArray.h"
#include "ScoreTime.h"

class CAbstractScoreItem;
class CEventList;
class CMidiEvent;
class CMusicEvent;
class CNotationInterpretee;
class CSingleNoteItem;
class CSong;

class CNotationInterpreter {
public:
    // Notes whose tick is a multiple of this take part in the chord passes.
    static constexpr int kChordGrid = 60;

    explicit CNotationInterpreter(CNotationInterpretee& interpretee);
    CNotationInterpreter(const CNotationInterpreter&) = delete;
    CNotationInterpreter& operator=(const CNotationInterpreter&) = delete;
    virtual ~CNotationInterpreter();

    // Starts a run: to becomes min(to, song end), then at least from.
    void SetRange(int from, int to);
    std::pair<int, int> GetRange() const { return {m_nFrom, m_nTo}; }

    // Every MIDI part of the track, then the rests and the repeat marks of the range. 1 when a
    // part had events or a repeat mark was shown (the array is then marked changed), else 0.
    int Run(CScoreItemArray& array);
    // One event list as a part of Run, without rests and repeat marks; 1 when it had events.
    int RunPart(const CEventList& list, CScoreItemArray& array);
    // The one event list of a staff, with the rests of the range (FillRests) but not its repeat
    // marks; 1 when it had events.
    int RunOnlyPart(const CEventList& list, CScoreItemArray& array);
    // Rests for every measure of the range before the song end (CRestFiller).
    void FillRests(std::pair<int, int> range, CScoreItemArray& array);
    // The song's repeat marks in the range; true when there were any.
    bool AddRepeatMarks(CScoreItemArray& array);

    // While marking triplets (the default), notes on the triplet grid with a triplet value are
    // triplets as well as the notes the song marks as such. The marks live on the symbols only.
    bool IsMarkingTriplets() const { return m_bMarkTriplets; }
    void SetMarkingTriplets(bool mark) { m_bMarkTriplets = mark; }
    // The TAB staff shows no stored rests on its string parts.
    void SetSkipStoredRests(bool skip) { m_bSkipStoredRests = skip; }

    // Rests over [first, last], the longest values first: the first no longer than maximum, and
    // a rest that starts off the beat never running past the beat. With make they are made
    // (collision as the input method says); returns the length of the last one.
    int PlaceRests(int first, int last, int maximum, CScoreItemArray& array, bool make);
    // An empty measure's rests: the measure length as note values; after a plain value the
    // dotted one below it is skipped (7/8: a half and a dotted quarter). Nothing when the
    // measure holds a rest.
    void AddMeasureRests(const SMeasure& measure, CScoreItemArray& array);

    CNotationInterpretee& GetInterpretee() const { return m_interpretee; }

protected:
    // The current list over [from, to]: symbols of every event, then the grouping passes.
    virtual bool InterpretList(CScoreItemArray& array);
    // The symbols of one event of the current list: a note, a dynamics or hairpin mark on an
    // expression event, a stored rest.
    void InterpretEvent(CMusicEvent* event, CScoreItemArray& array);
    virtual void InterpretNote(CMidiEvent* note, CScoreItemArray& array);
    // Stems and note-head sides of the notes sharing a tick.
    virtual void BuildChords(CScoreItemArray& array);
    // Triplets apart from the others, each part beamed on its own.
    virtual void SplitBeamGroup(const std::vector<CSingleNoteItem*>& group, int unit, CScoreItemArray& array);
    // Replaces the group's notes by linked beam-group notes.
    virtual void MakeBeamGroup(const std::vector<CSingleNoteItem*>& group, int unit, CScoreItemArray& array);
    // Whether a stored rest is shown (the drum staff hides the ones under a note).
    virtual bool ShowsStoredRest(const CMidiEvent& rest) const { return true; }

    // The grouping passes, in the order InterpretList runs them.
    void TieEqualPitches(CScoreItemArray& array);
    // With ticks, only the chords at those ticks and those their cuts reach: the others must be
    // even already.
    void EqualizeChords(CScoreItemArray& array, const std::vector<int>* ticks);
    // True when it cut a note.
    bool SplitUnderLaterNotes(CScoreItemArray& array);
    // The notes whose lengths lie on the grid and are no value (a note of 1.25 beats, what a
    // later note leaves of a held one) cut into tied values along the beats (TiedValues). It
    // runs once the chords are even, so that chords are cut alike and no cut starts a note that
    // other notes would be cut under.
    void CutAlongBeats(CScoreItemArray& array);
    // The note's length, or in a compound metre, for the last symbol of a note that the song
    // ties on to the pieces of one held sound, up to where that sound ends within the measure.
    int HeldLength(const CSingleNoteItem& note, const SMeasure& measure) const;
    // The symbols of the pieces the song ties the note on to within the held length, in order,
    // when one of the held length's values reaches over the note's end into them (a dotted half
    // over a whole's last eighth in 12/8): those values then stand for the pieces. False, with
    // none, when no value crosses the note's end or a piece shows as more than one symbol.
    bool HeldFollowers(const CSingleNoteItem& note, int held, std::vector<CSingleNoteItem*>& out);
    void BeamGroups(CScoreItemArray& array);
    void MarkAccidentalsAndSlurs(CScoreItemArray& array);

    // The note's symbols cut at bar lines; false when the note lies in one measure.
    bool SplitAtBarLine(CMidiEvent* note, CScoreItemArray& array);
    // One symbol for a note within its measure (tied note values when no value holds it).
    void MakeNoteSymbol(CMidiEvent* note, CScoreItemArray& array);
    // The piece of the note's event at the tick with the length: the one filed already, else a
    // copy of the note, filed. The search starts from near (an entry of the array close to the
    // tick, or its end), which then is the piece's entry.
    CSingleNoteItem* PieceOf(const CSingleNoteItem& note, int tick, int length, CScoreItemArray& array,
                             CScoreItemArray::const_iterator& near);
    // What PieceOf finds: the first symbol of the event at the tick with the length, else end()
    // with after the first entry past the tick's (CScoreItemArray::FindByEvent).
    CScoreItemArray::const_iterator FindPiece(const CMidiEvent* event, int tick, int length, const CScoreItemArray& array,
                                              CScoreItemArray::const_iterator& after, CScoreItemArray::const_iterator near);
    // Lists the entries at the tick by event for the searches of the pass (m_crowded).
    void IndexCrowdedTick(const CScoreItemArray& array, int tick);
    // Gives two filed symbols their lengths and stems from their events and ties them.
    void TrimAndTie(CSingleNoteItem* first, int length1, CSingleNoteItem* second, int length2);
    // Down (1) when the notes' staff positions weigh below the middle line, else up (0).
    int GetGroupStem(const std::vector<CSingleNoteItem*>& notes) const;
    // Note heads of a sorted chord: a note a second above or below its neighbour goes to the
    // other side of the stem.
    void PlaceChordHeads(const std::vector<CSingleNoteItem*>& sorted) const;
    // The beam-group notes that take the group's place: event, tick, length, head side and the
    // tie links are carried over. With a group stem (0 up, 1 down) every note takes it and draws
    // a bare head; kOwnStems leaves each note the stem its event gives it (drum voices).
    static constexpr int kOwnStems = -1;
    void ReplaceByBeamGroup(const std::vector<CSingleNoteItem*>& group, CScoreItemArray& array, int groupStem);
    // A note of the beam group's class that is in no group (yet).
    static bool IsUnlinkedBeamNote(const CSingleNoteItem& note);
    // Each replacement takes over the tie links of the note it replaces (links between replaced
    // notes go to the replacements); the replaced notes are left without links.
    static void TakeOverTies(const std::vector<CSingleNoteItem*>& olds, const std::vector<CSingleNoteItem*>& replacements);
    // The same, with find giving an old note's index in olds (olds.size() for none).
    template <class Find>
    static void TakeOverTiesOf(const std::vector<CSingleNoteItem*>& olds, const std::vector<CSingleNoteItem*>& replacements,
                               Find find);
    // Notes made of the beam group's class that no beam took become plain notes.
    void MakeUnbeamedNotesPlain(CScoreItemArray& array);

    // Whether the note is a triplet in this run: marked in the song or, while marking, on the
    // grid with a triplet value; and no piece of it has had to take a plain value.
    bool IsTripletEvent(const CMidiEvent* event) const;
    // The measure holding the tick; the last two answers are kept, since the passes ask
    // measure by measure.
    const SMeasure& MeasureAt(int tick) const;

    CNotationInterpretee& m_interpretee;
    const CEventList* m_pCurrentList = nullptr;
    CSong* m_pSong;

private:
    struct SPiece {
        CMidiEvent* event;
        int tick;
        int length;
    };
    // The notes SplitUnderLaterNotes finds at one tick: the first one's pitch, and whether
    // another pitch is among them.
    struct STickPitches {
        int tick;
        int pitch;
        bool mixed;
    };
    struct STieNote {
        CSingleNoteItem* note;
        int tick;  // where the array files it
        int pitch;
    };
    struct SOpenSlur {
        int startSerial;
        int endSerial;
        CSingleNoteItem* note;
    };

    // Appends the pieces of [tick, tick + length), which lies in one measure, as tied note
    // values (TiedLengths).
    void AppendTiedValues(std::vector<SPiece>& pieces, CMidiEvent* event, int tick, int length);
    // The lengths of the tied values [tick, tick + length) is written as for now, within one
    // measure: one piece for a length CutAlongBeats cuts later.
    const std::vector<int>& TiedLengths(int tick, int length);
    // Makes, links and files the pieces in order.
    void MakeTiedChain(const std::vector<SPiece>& pieces, CScoreItemArray& array);
    // A new note symbol of the staff's class bound to the event at the tick with the length.
    CSingleNoteItem* NewPiece(CMidiEvent* event, int tick, int length);
    // A piece whose length is no triplet value ends the triplet mark of its event for this run.
    void CheckTripletLength(CSingleNoteItem* piece);
    // A note at the tick with the key in the current list, else null.
    CMidiEvent* FindNoteAt(int tick, int key) const;
    // The beam runs of the symbols, and the groups within one run.
    void BeamRun(const std::vector<CSingleNoteItem*>& run, CScoreItemArray& array);

    int m_nFrom = 0;
    int m_nTo = 0;
    bool m_bMarkTriplets = true;
    bool m_bSkipStoredRests = false;
    // Run has one part: InterpretList fills the rests of its measures as it goes.
    bool m_bFillRestsInPasses = false;
    // Short notes of the run so far that a beam took and that it left alone, counted where the
    // beam pass decides; and whether the staff has a beam group class at all.
    int m_nBeamTaken = 0;
    int m_nBeamLeft = 0;
    bool m_bBeamClass = false;
    std::vector<SOpenSlur> m_openSlurs;
    // Triplets that a cut into plain values ended for this run.
    std::unordered_set<const CMidiEvent*> m_endedTriplets;
    // Notes that an earlier note's bar-line cut showed as its continuation in this run.
    std::unordered_set<const CMidiEvent*> m_continuations;
    // The two measures asked for last: a note across a bar line asks for both in turn.
    mutable SMeasure m_measures[2];
    mutable int m_nKnownMeasures = 0;
    // The entries of the passes' measures, for the passes that add and remove none (chords,
    // beams, signs): one walk of the tree for all of them. Taken anew when the array or its size
    // or the measures changed.
    const std::vector<CScoreItemArray::const_iterator>& PassEntries(const CScoreItemArray& array);
    std::vector<CScoreItemArray::const_iterator> m_entries;
    const CScoreItemArray* m_pEntriesArray = nullptr;
    size_t m_nEntriesSize = 0;
    int m_nEntriesFrom = 0;
    int m_nEntriesTo = 0;
    // The notes TieEqualPitches looks over, kept from pass to pass.
    std::vector<STieNote> m_tieScratch;
    // The notes a pass walks from one note before it looks the later ones up instead.
    static constexpr size_t kLongWalk = 64;
    // Per note of m_tieScratch, the next note of its pitch, and the next one of its pitch at a
    // later tick (SIZE_MAX: none); made by a pass that needs them.
    std::vector<size_t> m_tieNextSame;
    std::vector<size_t> m_tieNextLater;
    std::vector<STickPitches> m_tickScratch;
    // The entries of the ticks where a piece's search walked more than kCrowdedTick others, by
    // event in array order: a file may pile thousands of notes on one tick, and the passes cut a
    // piece of each. Kept while the array has had no edit but the pieces PieceOf filed.
    static constexpr size_t kCrowdedTick = 64;
    struct SCrowdedTicks {
        const CScoreItemArray* array = nullptr;
        size_t edits = 0;
        std::unordered_map<int, std::unordered_map<const CMidiEvent*, std::vector<CScoreItemArray::const_iterator>>> ticks;
    };
    SCrowdedTicks m_crowded;
    // The ticks of the chords SplitUnderLaterNotes changed last.
    std::vector<int> m_cutTicks;
    // The lengths TiedLengths answers.
    std::vector<int> m_lengthScratch;
    // The followers of one held note, and those of all the held notes of a cut.
    std::vector<CSingleNoteItem*> m_followerScratch;
    std::vector<CSingleNoteItem*> m_takenScratch;
    // Working lists of the beam passes, kept from group to group.
    std::vector<CSingleNoteItem*> m_groupScratch;
    std::vector<CSingleNoteItem*> m_plainScratch;
    std::vector<CSingleNoteItem*> m_tripletScratch;
    std::vector<CSingleNoteItem*> m_unitScratch;
    std::vector<CSingleNoteItem*> m_freshScratch;
};
