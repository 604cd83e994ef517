#pragma once
// The guitar TAB row: the TAB track's group of up to six string tracks as one guitar part. The
// first staff shows the notes of all the strings in notation, the second is a six-line
// tablature on which each note is its fret number on its string's line. Frets change with the
// arrow keys or by dragging a number up or down, each change one undo step of the note's string
// track; the pencil writes onto the tablature a note of the nearest string.
//
// User-interface thread.
#include <array>
#include <memory>

#include "CStaveNotationTrack.h"

class CMidiTrack;
class CStUndoRegister;
class CTabNoteItem;

class CTabNotationTrack : public CStaveNotationTrack {
public:
    static constexpr int kTabStaffLines = 6;
    // A fret drag moves one fret for every this many pixels.
    static constexpr int kPixelsPerFret = 4;

    CTabNotationTrack(CKivMultiTrView* view, CTrack* track);
    ~CTabNotationTrack() override;

    ERowClass GetRowClass() const override { return ERowClass::Tab; }
    // The string tracks, string 1 first; null where the group has fewer.
    CMidiTrack* GetStringTrack(int string) const;
    // The tablature's symbols; null before the first layout.
    CScoreItemArray* GetTabItems() const;
    // The string (1..6) whose track holds the event, 0 when none does.
    int StringOfEvent(const CMidiEvent* event) const;

    // ---- Geometry: the tablature six line spacings below the staff, one line taller ----
    int GetStaffHeight() const override;
    int GetStaffGap() const override { return 6; }
    bool HasSecondStaff() const override { return true; }
    // Below the tablature's top line (less a line spacing): the string nearest the point, its
    // open note and its line's step; elsewhere the staff's place.
    bool HitNotePosition(CScoreCanvas& dc, CPoint point, SNotePosition& out) override;
    // The string of a point on the tablature (1 on the top line, 6 on the bottom one).
    int StringAtY(int y) const;

    // ---- Symbols of both staves ----
    void Relayout(CScoreCanvas& dc, CPoint origin, bool force) override;
    CScoreItemArray* GetSecondItems() const override { return GetTabItems(); }
    int GetSecondItemsStaff() const override { return 1; }
    void DrawSecondStaffHeader(CScoreCanvas& dc) override;
    int DrawKeySignature(CScoreCanvas& dc, int clef, const CScale& scale, CPoint origin) override;
    void DrawToneCaption(CScoreCanvas& dc, CPoint point) override {}
    void DrawToneLabel(CScoreCanvas& dc, const CMidiEvent* event) override {}
    bool InsertToneAt(CScoreCanvas& dc, CPoint point) override { return false; }
    void SelectEventsInRange(CScoreCanvas& dc, const CRect& rect) override;
    bool FindItemsOfEvent(const CMidiEvent* event, CScoreItemArray& out) const override;
    CAbstractScoreItem* FindItemOfEvent(const CMidiEvent* event) const override;
    CScoreItemArray* GetStaffItems(int staff) const override;
    CAbstractScoreItem* ItemAtPoint(CScoreCanvas& dc, CPoint point, int* tick) override;

    // ---- Fret editing ----
    // The arrow on a fret number starts a fret drag (a note without a fret takes the press and
    // does nothing); everything else is the staff row's.
    bool OnLButtonDown(CScoreCanvas& dc, UINT flags, CPoint point) override;
    // A fret drag moves the fret one step per kPixelsPerFret pixels; with the pencil a floating
    // symbol of the wrong kind for the staff under it goes, so that the next one has the right
    // kind.
    bool OnMouseMove(CScoreCanvas& dc, UINT flags, CPoint point) override;
    // A drag that changed the fret is one undo step; one that did not records nothing.
    bool OnLButtonUp(CScoreCanvas& dc, UINT flags, CPoint point) override;
    // A fret drag under way is undone, nothing recorded.
    bool OnCancelMode(CScoreCanvas& dc, CPoint point) override;
    bool IsDragging() const override;
    // Up and Down change the fret of each selected note's TAB symbol, as one undo step; without
    // one they are the staff row's.
    bool OnKeyDown(CScoreCanvas& dc, UINT ch, UINT repeat, UINT flags) override;
    // The pencil over the tablature writes TAB notes.
    bool IsTabInput() const { return m_bTabInput; }
    std::unique_ptr<CSingleNoteItem> NewInputNoteItem() override;
    // A mark dropped on the row goes to the track of the string its key would take.
    bool AddItemEvent(CScoreCanvas& dc, CAbstractScoreItem* item) override;
    // A TAB note goes onto its string's track, a staff note onto the string of its default
    // place, each as one undo step; no rest is stored on the row.
    bool InsertNote(CScoreCanvas& dc, CAbstractScoreItem* item) override;

protected:
    std::unique_ptr<CStaffInterpretee> CreateInterpretee() override;
    void CollectNoteKeys(NoteKeySet& keys) const override;

private:
    class CTablatureInterpretee;
    class CTabRowInterpretee;
    CTabRowInterpretee* TabInterpretee() const;
    // One step of a fret drag; true when the drag handled the point.
    bool DragFret(CScoreCanvas& dc, CTabNoteItem* note, CPoint point);
    void EndFretDrag(bool commit);
    void StartFretAudition(const CTabNoteItem& note);
    void RefillStrings();
    void ForgetTabItem(const CAbstractScoreItem* item);
    // What the row points at among the symbols: the pressed and hovered ones, the dragged fret.
    std::array<const CAbstractScoreItem*, 3> HeldItems() const;

    std::array<CMidiTrack*, 6> m_stringTracks{};
    bool m_bFretDragging = false;
    CPoint m_fretDragPoint{0, 0};
    int m_nPressedFret = -2;
    CTabNoteItem* m_pFretNote = nullptr;
    // The drag's undo step: open from the press (its snapshot taken then) to the release.
    std::unique_ptr<CStUndoRegister> m_pFretRegister;
    bool m_bModifiedAtPress = false;
    bool m_bTabInput = false;
};
