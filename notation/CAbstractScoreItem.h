#pragma once
// A symbol of a staff: a note or a tied piece of one, a rest, a dynamics mark, a hairpin or a
// repeat mark. It stands at its own tick with its own length, which may differ from the event it
// is bound to (a note cut at a bar line is several symbols of one event), and holds one
// reference on that event. Symbols are made by a staff's factories (CNotationInterpretee) and
// kept by a CScoreItemArray.
//
// Everything here is window-free, so that the interpreter and printing run without a display:
// symbols lay themselves out and draw on a score canvas, asking the row that shows their staff
// (CScoreRowLayout) where it stands. A symbol of a staff that no row shows is never laid out and
// draws nothing. Positions are relative to the row's origin.
//
// User-interface thread only.
#include <memory>
#include <utility>
#include <vector>

#include "CString.h"
#include "SmallObjectPool.h"
#include "WinTypes.h"

class CMidiEvent;
class CScoreCanvas;
class CScoreRowLayout;
class CStaffPitchMap;

enum EScoreItemKind : int {
    SIK_ABSTRACT = 0,
    SIK_ONE_NOTE = 1,
    SIK_SINGLE_NOTE = 2,
    SIK_MULTI_NOTE = 3,  // a member of a chord group
    SIK_BEAM_NOTE = 4,   // a member of a beam group
    SIK_TAB_NOTE = 5,
    SIK_DRUM_NOTE = 6,
    SIK_REST = 7,
    SIK_ACCENT = 8,      // crescendo and decrescendo: they span a range
    SIK_REPEAT = 9,
    SIK_DYNAMICS = 10,
};

// Kinds 2 to 6: every one is a CSingleNoteItem.
inline bool IsNoteItemKind(int kind)
{
    return kind >= SIK_SINGLE_NOTE && kind <= SIK_DRUM_NOTE;
}

// The eight-character name of a kind in diagnostic text; "********" outside 0 to 10.
const char* GetScoreItemKindName(int kind);

// A piece of the ink a symbol puts on its staff, for spacing the staff's ticks: x from the x of
// the symbol's tick, y from the row's origin, right and bottom exclusive. Guarded pieces (heads,
// signs, dots, fret numbers) of different ticks share no column of pixels; the others (flags,
// rests) keep clear of guarded pieces where they meet in height, and may meet each other.
struct SInkPiece {
    RECT box;
    bool guarded;
};

class CAbstractScoreItem {
public:
    // The staff the symbol belongs to; never null for symbols of a staff, may be null in tests
    // of symbols that do not ask it anything.
    explicit CAbstractScoreItem(const CStaffPitchMap* staff);
    // Every field but the point; its own reference on the same event; then the event's tick and
    // length.
    CAbstractScoreItem(const CAbstractScoreItem& other);
    CAbstractScoreItem& operator=(const CAbstractScoreItem&) = delete;
    // Releases the event reference.
    virtual ~CAbstractScoreItem();

    // Symbols come by the hundred thousand for a long song: the small-object pool serves them.
    static void* operator new(std::size_t size) { return kiv::PoolAllocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { kiv::PoolFree(p, size); }

    virtual int GetKind() const = 0;
    bool IsNoteKind() const { return IsNoteItemKind(GetKind()); }
    // What counts as content of a measure: notes, and rests that take part in the input.
    virtual bool CallIsNoteKind() const { return IsNoteKind(); }
    // A copy of the same class.
    virtual std::unique_ptr<CAbstractScoreItem> Clone() const = 0;

    // Works out the symbol's geometry from the position LayoutInRow set (the first staff's
    // top-left relative to the row origin), with the row's score font selected.
    virtual void Layout(CScoreCanvas& dc, int arg) {}
    virtual void Draw(CScoreCanvas& dc) {}
    // Whether the symbol, drawn right after the drawn one, would paint nothing that one did not
    // (the same ink in the same colour at the same place): an array then leaves it undrawn, as a
    // file may pile thousands of notes of one key on one tick. False in the base.
    virtual bool PaintsAsDrawn(const CAbstractScoreItem& drawn, const CScoreCanvas& dc) const { return false; }
    // The symbol's box in layout coordinates; empty in the base.
    virtual RECT GetBounds(CScoreCanvas& dc);
    // Appends the pieces of ink the symbol draws beside its tick, as its layout would place them
    // (it need not have been laid out), measured with the row's score font selected; nothing for
    // symbols that stand apart from the notes (marks above or below the staff). The row's geometry
    // must be laid out.
    virtual void GetInkPieces(CScoreCanvas& dc, std::vector<SInkPiece>& out) const {}
    // The point, relative to the row origin, lies in the bounds moved by minus the row origin.
    virtual bool HitTest(CScoreCanvas& dc, POINT point);
    // The bounds widened by a quarter of their width each side and half their height above and
    // below, painted again.
    virtual void Invalidate(CScoreCanvas& dc, bool erase);
    // The view's double click and key on the symbol; true when taken. Nothing in the base.
    virtual bool OnDoubleClick(CScoreCanvas& dc, UINT flags, POINT point) { return false; }
    virtual bool OnKeyDown(CScoreCanvas& dc, UINT ch, UINT repeat, UINT flags) { return false; }
    // Both corners of the bounds lie inside the row's rectangle.
    virtual bool IsInside(CScoreCanvas& dc);
    // Places the symbol at the row's first staff, then Layout with the row's score font.
    void LayoutInRow(CScoreCanvas& dc, int arg);
    // The layout pass the symbol was last laid out in (the symbol array counts them); -1 before
    // its first.
    int GetLayoutStamp() const { return m_nLayoutStamp; }
    void SetLayoutStamp(int stamp) { m_nLayoutStamp = stamp; }
    // A note's augmentation dot at the point: the whole note's glyph for a whole note, else the
    // dot of the stem direction (kind 0 up, 1 down).
    void DrawNoteGlyph(CScoreCanvas& dc, POINT point, int length, int kind);

    const CStaffPitchMap* GetStaff() const { return m_pStaff; }
    // The row that shows the staff, or null.
    CScoreRowLayout* GetRow() const;

    virtual void SetVisible(bool visible) { m_bVisible = visible; }
    virtual bool IsVisible() const { return m_bVisible; }
    virtual bool CanSelect() const { return true; }
    // The bound event's selection flag; false without an event.
    bool IsEventSelected() const;
    void SetEventSelected(bool selected);
    // Highlighted: drawn in the highlight colour.
    bool GetFlag17() const { return m_bHighlighted; }
    void SetFlag17(bool flag) { m_bHighlighted = flag; }
    // Marked: the symbol stands for a note being entered or dragged, not for a stored one.
    bool GetFlag39() const { return m_bMarked; }
    void SetFlag39(bool flag) { m_bMarked = flag; }

    // True for a symbol that starts a note rather than continuing a tied one.
    virtual bool IsUntied() const { return false; }

    // Binds the event (BindEvent), then takes its stem byte as the stem direction.
    virtual void SetEvent(CMidiEvent* event);
    CMidiEvent* GetEvent() const { return m_pEvent; }
    // Replaces the event reference (the old event dies when that was its last reference) and
    // takes the new event's tick and length.
    void BindEvent(CMidiEvent* event);

    int GetTick() const { return m_nTick; }
    virtual void SetTick(int tick) { m_nTick = tick; }
    int GetLength() const { return m_nLength; }
    virtual int CallGetLength() const { return GetLength(); }
    virtual void SetLength(int length) { m_nLength = length; }
    // {tick, tick + length - 1}: empty ({960, 959}) for a length of 0.
    std::pair<int, int> GetTickSpan() const { return {m_nTick, m_nTick + m_nLength - 1}; }

    // The stem direction the event asks for: its stem byte (0 up, 1 down, 2 automatic); 0
    // without an event.
    virtual int GetEventStem() const;
    int GetStem() const { return m_nStem; }
    void SetStem(int stem) { m_nStem = stem; }
    bool IsStemZero() const { return m_nStem == 0; }
    // On note symbols: 1 when the head sits on the other side of the stem.
    int GetValue32() const { return m_nValue; }
    void SetValue32(int value) { m_nValue = value; }

    // The note a note symbol shows and the event's note; 0 for other symbols.
    virtual int GetDisplayNote() const { return 0; }
    virtual int GetEventNote() const { return 0; }
    virtual void SetDisplayNote(int note) {}
    virtual int GetStep() const { return 0; }
    virtual void SetStep(int step) {}
    virtual void SetNoteNumber(int note) {}

    // Position relative to the row origin, set by the layout.
    int GetX() const { return m_nX; }
    int GetY() const { return m_nY; }
    void SetPosition(int x, int y) { m_nX = x; m_nY = y; }
    void SetPoint(int x, int y) { m_point = {x, y}; }
    POINT GetPoint() const { return m_point; }

    // Grey without an event; then cyan or grey for the event's edit states 1 and 2, blue when
    // highlighted, grey when hidden, red when the event is selected, else black.
    COLORREF GetColor() const;
    // What the symbol draws in on the canvas: black on paper, whatever its state, else GetColor.
    COLORREF GetDrawColor(const CScoreCanvas& dc) const;
    // "Kind\r\nTick:t[mmm.bb.ttt] last[...]\r\n GT:length(event length) Stem:↑ Ball:← e:serial".
    virtual CString Describe() const;

private:
    // The flags sit together: a long song holds symbols by the hundred thousand.
    const CStaffPitchMap* m_pStaff;
    CMidiEvent* m_pEvent = nullptr;
    int m_nTick = 0;
    int m_nLength = 0;
    int m_nStem = 0;
    int m_nValue = 0;
    int m_nX = 0;
    int m_nY = 0;
    POINT m_point{0, 0};
    int m_nLayoutStamp = -1;
    bool m_bVisible = true;
    bool m_bMarked = false;
    bool m_bHighlighted = false;
};
