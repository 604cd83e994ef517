#pragma once
// The drum staff: the staff row of a drum track. Its notes stand on the positions the song's
// drum-staff assignment gives them (unassigned drums are not shown), in two voices with their
// own symbols: hands from the space below the middle line up with stems up, feet below with
// stems down. Cymbal positions take cross heads. The staff shows a bass clef, no key signatures
// and no octave sign, whatever the track's staff settings say; the track keeps them.
//
// User-interface thread.
#include <memory>

#include "CStaveNotationTrack.h"

class CDrumAssign;
class CDrumPitchMap;

class CDrumNotationTrack : public CStaveNotationTrack {
public:
    // The clef the staff is drawn with.
    static constexpr int kDrumClef = 3;
    // HitVoice's answers.
    static constexpr int kUpperVoice = 1;
    static constexpr int kLowerVoice = 2;

    CDrumNotationTrack(CKivMultiTrView* view, CTrack* track);
    ~CDrumNotationTrack() override;

    ERowClass GetRowClass() const override { return ERowClass::DrumStaff; }
    const CDrumAssign& GetAssign() const { return *m_pAssign; }

    // ---- Staff positions: the assignment's, not the pitch's ----
    int NoteToStep(int note, bool* sharp = nullptr) const override;
    int StepToNote(int step) const override;
    bool IsStemDown(int note) const override;
    bool NeedsLedgerLines(int note) const override;
    int GetKeyAt(int tick) const override { return 0; }
    int ApplyKeySignature(int note, int tick, bool* changed) const override;
    int SpellNoteInKey(int note, int tick, bool* natural, bool* changed) const override;
    void TakeSettings(const CMidiTrack& track) override;
    bool HasSecondStaff() const override { return false; }
    int NoteToYTop(int x) const override;
    int NoteToYBottom(int x) const override;
    // The voice an inserted rest takes at the point: the middle line and up the upper voice, the
    // steps below it down to the lowest position the lower one, 0 elsewhere.
    int HitVoice(CPoint point) const;
    static int VoiceOfStep(int step);

    // ---- Symbols: two voices ----
    CScoreItemArray* GetSecondItems() const override { return LowerItems(); }
    void DrawLabel(CScoreCanvas& dc) override;
    void DrawClef(CScoreCanvas& dc, int staff, CPoint origin) override;
    int DrawKeySignature(CScoreCanvas& dc, int clef, const CScale& scale, CPoint origin) override { return 0; }
    void DrawOctaveLabel(CScoreCanvas& dc, CPoint origin) override {}
    void SelectEventsInRange(CScoreCanvas& dc, const CRect& rect) override;
    bool FindItemsOfEvent(const CMidiEvent* event, CScoreItemArray& out) const override;
    CAbstractScoreItem* FindItemOfEvent(const CMidiEvent* event) const override;
    // voice kLowerVoice: the lower voice's symbols; any other value the upper voice's.
    CScoreItemArray* GetStaffItems(int voice) const override;
    // The upper voice first; then the lower voice's symbols from the tick the upper search
    // reported.
    CAbstractScoreItem* ItemAtPoint(CScoreCanvas& dc, CPoint point, int* tick) override;

    // ---- Editing ----
    // Up and Down move each selected drum note of the staff to the next assigned position above
    // or below, as one undo step; nothing is recorded when no note could move.
    bool OnKeyDown(CScoreCanvas& dc, UINT ch, UINT repeat, UINT flags) override;
    // A rest goes into the voice of the point it was clicked at.
    bool InsertNote(CScoreCanvas& dc, CAbstractScoreItem* item) override;
    // The pencil's notes stand on the assignment's positions, with cross heads where they fall.
    std::unique_ptr<CSingleNoteItem> NewInputNoteItem() override;
    // A new assignment: every drum note whose position's drum changed takes the new drum of its
    // position. The song's events change; the caller holds the lock and the undo scope.
    void ApplyDrumAssign(const CDrumAssign& assign) override;

protected:
    std::unique_ptr<CStaffInterpretee> CreateInterpretee() override;
    const CStaffPitchMap& GetSymbolPitchMap() const override;
    bool RespellsNotes() const override { return false; }
    bool ShowsKeySignature() const override { return false; }

private:
    class CRowDrumMap;
    class CDrumRowInterpretee;
    CScoreItemArray* LowerItems() const;

    // The song's assignment, else one of the row's own (a song made without the program's
    // factory).
    std::unique_ptr<CDrumAssign> m_pOwnAssign;
    const CDrumAssign* m_pAssign = nullptr;
    std::unique_ptr<CRowDrumMap> m_pMap;
};
