#pragma once
// A note of the guitar TAB staff: the fret number on its string's line, with the stem and flags
// of its value (no head). The string is the string track the note belongs to; the fret follows
// from the standard tuning, or is none ("*") when the string cannot play the note. Frets change
// by the arrow keys or a drag; both write the event's note and its TAB attribute together.
//
// User-interface thread only.
#include "CSingleNoteItem.h"
#include "CString.h"
#include "GuitarTuning.h"

class CTabNoteItem : public CSingleNoteItem {
public:
    // The event attribute that keeps the note's place on the guitar: x the fret, y the string.
    static constexpr int kTabAttribute = 6;

    explicit CTabNoteItem(const CStaffPitchMap* staff) : CSingleNoteItem(staff) {}
    // Everything but the drag under way.
    CTabNoteItem(const CTabNoteItem& other);

    int GetKind() const override { return SIK_TAB_NOTE; }
    CTabNoteItem* AsTabNote() override { return this; }
    using CSingleNoteItem::AsTabNote;
    std::unique_ptr<CAbstractScoreItem> Clone() const override { return std::make_unique<CTabNoteItem>(*this); }
    std::unique_ptr<CSingleNoteItem> CopyAsClass(bool beamGroup) const override;

    // Binds the event and places it: on the string of its TAB attribute, else the chosen string,
    // else the note's default place. The stem goes down on strings 1 and 2.
    void SetEvent(CMidiEvent* event) override;
    // Strings 1 to 3 stem down, 4 to 6 up.
    int GetEventStem() const override;
    // The string's line in steps above the bottom line: (6 - string) x 2.
    int GetStep() const override;
    // The string of the step's line (clamped to 1..6) becomes the chosen one, with its fret.
    void SetStep(int step) override;

    int GetFret() const { return m_nFret; }
    int GetString() const { return m_nString; }
    int GetChosenString() const { return m_nChosenString; }
    STabPosition GetPosition() const { return {m_nFret, m_nString}; }
    void SetString(int string, bool withFret);
    // The fret moved by delta within 0..22; the event's note and TAB attribute follow. False
    // when the fret stays. The caller holds the song lock and the undo scope.
    bool ChangeFret(int delta);
    // Up raises and Down lowers the fret by one; both are taken even at the ends. A note
    // without a fret takes neither.
    bool OnKeyDown(CScoreCanvas& dc, UINT ch, UINT repeat, UINT flags) override;
    void CopyTabPosition(const CAbstractScoreItem* other);
    bool IsDraggingFret() const { return m_bDragging; }
    void SetDraggingFret(bool dragging) { m_bDragging = dragging; }

    // The stem glyph (no head) of the value; the fret text measured and centred on the string's
    // line of the second staff.
    void Layout(CScoreCanvas& dc, int arg) override;
    // Stem, the fret number on an opaque background (the line behind it covered), dot.
    void Draw(CScoreCanvas& dc) override;
    RECT GetBounds(CScoreCanvas& dc) override;
    // The fret number, guarded: the TAB's head.
    void GetInkPieces(CScoreCanvas& dc, std::vector<SInkPiece>& out) const override;
    bool HitTest(CScoreCanvas& dc, POINT point) override;
    // The fret text's box in layout coordinates.
    RECT GetFretRect() const;
    // The fret as the last layout wrote it ("*" for none); empty before the first layout.
    CString GetFretText() const;
    int ChooseGlyph(int length, int stem, bool headSide, bool beamedHead) const override;
    CString Describe() const override;

private:
    void PlaceOnString(int string);
    // The fret as text ("*" for none).
    CString FretText(int fret) const;

    // Before the first layout: no fret text.
    static constexpr int kNoFretText = -2;

    POINT m_textPos{0, 0};  // relative to the row origin
    SIZE m_textSize{0, 0};
    // The fret the last layout measured the text of: the number is written out when drawn, so
    // that every TAB note (a long song has them by the ten thousand) stays small.
    int m_nTextFret = kNoFretText;
    int m_nFret = 0;
    int m_nString = 0;
    int m_nChosenString = -1;
    bool m_bDragging = false;
};

// The TAB note of a symbol, else null (as a dynamic cast would answer, without its cost).
inline CTabNoteItem* AsTabNoteItem(CAbstractScoreItem* item)
{
    CSingleNoteItem* note = AsNoteItem(item);
    return note ? note->AsTabNote() : nullptr;
}
inline const CTabNoteItem* AsTabNoteItem(const CAbstractScoreItem* item)
{
    const CSingleNoteItem* note = AsNoteItem(item);
    return note ? note->AsTabNote() : nullptr;
}
