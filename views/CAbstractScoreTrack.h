#pragma once
// One horizontal band of a stacked-lane view: a staff of the score (normal, drum, guitar TAB) or a
// conductor lane (time signature, tempo, master volume, memo, chord names, lyrics). A row shows one
// song track over the tick range its view gives it, sits at an origin in the view's layout space,
// draws itself on a score canvas, answers hit tests, takes the mouse and keys the view passes on,
// keeps a selection rectangle, and names where its one-line in-place editor opens.
//
// The view drives rows only through the virtual operations below; the base versions do nothing or
// answer false, and each row class overrides what it needs. Rows are made by the row factory of
// the view (CKivMultiTrView::CreateRow) and owned by the view's row set (CScoreTrackSet).
//
// Coordinates are the view's layout coordinates unless said otherwise; "dc" is the canvas of the
// caller's device context (client, paint or printer). Each row keeps its track's id beside the
// pointer, so that the row set can tell a row whose track is gone from one whose track is still
// in the song. User-interface thread.
#include "CPoint.h"
#include "CRect.h"
#include "CScoreCanvas.h"
#include "CSize.h"
#include "CString.h"
#include "STickRange.h"

#include <memory>

class CAbstractScoreItem;
class CDrumAssign;
class CInPlaceEdit;
class CInPlaceEditData;
class CKivMultiTrView;
class CKivSong;
class CMidiEvent;
class CTrack;
struct SGridDispInfo;

class CAbstractScoreTrack {
public:
    // What the row set tells apart without naming the score's classes.
    enum class ERowClass { Lane, Staff, DrumStaff, Tab };

    CAbstractScoreTrack(CKivMultiTrView* view, CTrack* track);
    virtual ~CAbstractScoreTrack();
    CAbstractScoreTrack(const CAbstractScoreTrack&) = delete;
    CAbstractScoreTrack& operator=(const CAbstractScoreTrack&) = delete;

    CKivMultiTrView* GetView() const { return m_pView; }
    CKivSong* GetSong() const { return m_pSong; }
    CTrack* GetTrack() const { return m_pTrack; }
    int GetTrackId() const { return m_nTrackId; }
    // Lane in the base; the staff rows answer what they are.
    virtual ERowClass GetRowClass() const { return ERowClass::Lane; }
    // Set when the row must be painted again; the view clears it after painting the row.

    // ---- The virtual operations, in their order ----
    // Relays the row when it moved, or when what it watches changed: the view's layout counter,
    // the shown MIDI track's first clef and octave sign, or the relayout-pending flag. A row of a
    // track that is no MIDI track is relaid every time.
    virtual void CheckLayout(CScoreCanvas& dc, CPoint origin);
    // Shown: the row set lays the row out in the displayed order.
    virtual void SetStateA(bool shown) { m_bShown = shown; }
    virtual bool GetStateA() const { return m_bShown; }
    // Relayout pending: CheckLayout relays the row even when nothing it watches changed.
    virtual void SetStateB(bool pending) { m_bRelayoutPending = pending; }
    virtual bool GetStateB() const { return m_bRelayoutPending; }
    // True when the tick lies in bars 1 to 999; otherwise message 408 and false.
    virtual bool CheckMeasureLimit(int tick);
    virtual void SetTickRange(const STickRange& range) { m_range = range; }
    virtual STickRange GetTickRange() const { return m_range; }
    // DrawBackground, DrawEvents, DrawSelection.
    virtual void Refresh(CScoreCanvas& dc);
    // Lays out what the row draws of the ticks, before anything of them is drawn: the view does
    // it where what it shows changes, a print job before each system. Nothing in the base, whose
    // rows place what they draw as they draw it.
    virtual void LayOutRange(CScoreCanvas& dc, const STickRange& range) {}
    // The label drawn with the row's origin at x = 0 (the header strip of the view).
    virtual void DrawAtLeft(CScoreCanvas& dc);
    virtual const CPoint& GetOrigin() const { return m_origin; }
    virtual void SetOrigin(CPoint origin) { m_origin = origin; }
    virtual CSize GetExtent() const = 0;
    // A full-width band: {0, origin y, extent cx, origin y + extent cy}, whatever the origin x.
    virtual CRect GetRect() const;
    virtual CPoint GetTopLeft(CScoreCanvas* dc) const { return GetOrigin(); }
    // Where the first bar's usable area begins: the origin moved right by bar 0's left margin.
    virtual CPoint GetBarAreaOrigin() const;
    virtual CSize GetLabelExtent() const { return CSize(0, 0); }
    virtual void GetViewBarMargins(int bar, CScoreCanvas* dc, int& left, int& right) const;
    // The nearest multiple of 60.
    virtual int SnapTick(int tick) const;
    // The view's time-area mappings.
    virtual int TickToX(int tick) const;
    virtual int TickToSnappedX(int tick) const;
    virtual int ViewXToTick(int x) const;
    virtual int ViewXToSnappedTick(int x) const;
    // The nearest step of the document's grid counted from the start of the tick's bar.
    virtual int SnapTickToGrid(CScoreCanvas* dc, int tick) const;
    // Row x: the time-area x moved by the row's origin x.
    virtual int TickToRowX(CScoreCanvas* dc, int tick) const;
    virtual int RowXToTick(CScoreCanvas* dc, int x) const;
    virtual int RowXToTick2(CScoreCanvas* dc, int x) const;
    virtual int SnapRowX(CScoreCanvas* dc, int x) const;
    // The x of the nearer edge (first or last tick) of the bar under x.
    virtual int SnapXToMeasureEdge(CScoreCanvas* dc, int x) const;
    // Conductor lanes: their origin y; staves: the y of the note that y denotes, within the row.
    virtual int GetItemY(int x, int y) const = 0;
    // Snaps a selection rectangle in place (to bar edges with wholeMeasures).
    virtual void RectToTickRange(CScoreCanvas& dc, CRect& rect, bool wholeMeasures) = 0;
    // Computes the extent and the inner layout.
    virtual void Recalc(CScoreCanvas& dc) {}
    // The row rectangle less a pixel on every side meets the (normalised) rectangle.
    virtual bool IntersectsRect(CScoreCanvas* dc, const CRect& rect) const;
    // The (normalised) rectangle within the row rectangle.
    virtual CRect ClipRect(CScoreCanvas* dc, const CRect& rect) const;
    // The inner layout after a move.
    virtual void OnRelayout(CScoreCanvas& dc) {}
    virtual bool HitTest(CScoreCanvas* dc, CPoint point) const;
    // Mouse and keys the view passes on; true when taken.
    virtual bool OnLButtonDown(CScoreCanvas& dc, UINT flags, CPoint point) { return false; }
    virtual bool OnMouseMove(CScoreCanvas& dc, UINT flags, CPoint point) { return false; }
    virtual bool OnLButtonUp(CScoreCanvas& dc, UINT flags, CPoint point) { return false; }
    virtual bool OnLButtonDblClk(CScoreCanvas& dc, UINT flags, CPoint point) { return false; }
    virtual bool OnKeyDown(CScoreCanvas& dc, UINT ch, UINT repeat, UINT flags) { return false; }
    virtual bool OnKeyUp(CScoreCanvas& dc, UINT ch, UINT repeat, UINT flags) { return false; }
    // Ends a pending mouse mode; true when one was pending.
    virtual bool OnCancelMode(CScoreCanvas& dc, CPoint point) { return false; }
    // True when the row set the cursor.
    virtual bool OnSetCursor(CScoreCanvas& dc, CPoint point) { return false; }
    // Whether the insertion tracker's floating symbol may be placed where it stands (no effect).
    virtual bool PlaceInputItem(CScoreCanvas& dc, CAbstractScoreItem* item) { return false; }
    // True while the row holds the mouse in a drag: the view then sends it every move.
    virtual bool IsDragging() const { return false; }
    // Opens the one in-place editor of the process over the edit rectangle (in the view, or the
    // row's own view for null), with the edit text, the edit data and the row's font; an editor
    // still open is ended first. The view then hands its end notice to this row.
    virtual void BeginInPlaceEdit(CScoreCanvas& dc, CKivMultiTrView* view);
    // BeginInPlaceEdit for an editor that keeps what it was opened for as its own data: the editor
    // opened, or null when none opened (the data then goes).
    CInPlaceEdit* OpenInPlaceEditor(CScoreCanvas& dc, CKivMultiTrView* view, std::unique_ptr<CInPlaceEditData> data);
    // Closes the open editor. Without a notice (the editor is closed from outside) the editor
    // first sends its notice, with exit key 0, which reaches the row that opened it through the
    // view; rows that edit text override, read the editor while it is open and then call this.
    virtual void EndInPlaceEdit(CScoreCanvas& dc, const SGridDispInfo* notice);
    // Where the next editor opens (200 pixels wide from the rectangle's left), its text and data.
    virtual void SetEditTarget(const CRect& rect, const CString& text, void* data);
    // Selects the whole row (its events too with selectEvents); answers the rectangle marked.
    virtual CRect SelectWholeRow(CScoreCanvas& dc, bool selectEvents);
    // Erases the selection mark; with deselect the song's selection range selects nothing here.
    virtual void ClearRowSelection(CScoreCanvas& dc, bool deselect);
    // The view marks the rectangle as this row's selection.
    virtual void DrawSelectionMark(CScoreCanvas& dc, const CRect& rect);
    // Selects this row's events inside the song's selection range (the rectangle is for rows that
    // select by place).
    virtual void SelectEventsInRange(CScoreCanvas& dc, const CRect& rect);
    virtual bool IsSelectionEmpty() const { return m_selection.IsRectEmpty(); }
    virtual void SetInputMethod(CScoreCanvas& dc, int method) {}
    virtual void ApplyDrumAssign(const CDrumAssign& assign) {}
    virtual void SetShowToneNames(bool show) {}
    // The layout word: while the view asks for header tool tips, 2 in the low bits and, in the
    // folded layout, the system's first bar in the high 16 bits; 0 otherwise.
    virtual void SetUserValue(int value) { m_nLayoutWord = value; }
    int GetUserValue() const { return m_nLayoutWord; }
    virtual bool GetToolTipText(CScoreCanvas& dc, UINT flags, CPoint point, CString& text) { return false; }
    virtual CRect GetSelectionRect() const { return m_selection; }
    virtual void SetSelectionRect(const CRect& rect) { m_selection = rect; }
    virtual void OnSettingsChanged() {}
    virtual void OnItemsReinterpreted() {}
    // The font of the row's symbols and of its editor.
    virtual CScoreCanvas::EFont GetRowFont() const = 0;
    virtual CScoreCanvas::EFont CallGetRowFont() const { return GetRowFont(); }
    // SetOrigin, then OnRelayout; force is for rows that cache more than the origin.
    virtual void Relayout(CScoreCanvas& dc, CPoint origin, bool force);
    virtual void DrawBackground(CScoreCanvas& dc) {}
    // Every event of the track's parts in [from, to], to DrawEvent.
    virtual void DrawEvents(CScoreCanvas& dc);
    // The row's selection as the view's inverted mark.
    virtual void DrawSelection(CScoreCanvas& dc);
    virtual void DrawEvent(CScoreCanvas& dc, CMidiEvent* event) = 0;
    virtual void DrawLabel(CScoreCanvas& dc) {}
    // Black while printing, else the event's colour without the grey.
    virtual COLORREF GetEventColor(const CMidiEvent* event) const;
    virtual void SetUserValue2(int value) { m_nUserValue2 = value; }
    virtual int GetUserValue2() const { return m_nUserValue2; }
    // The one-shot timer the row asked its view for (CKivMultiTrView::StartRowTimer) has fired.
    virtual void OnRowTimer(CScoreCanvas& dc) {}

    // The ticks the row draws on the canvas: those of the part a paint hands it there, else
    // those its layout pass gave it.
    STickRange GetDrawnTicks(const CScoreCanvas& dc) const;

    // The process's open in-place editor, or null (its window is gone).
    static CInPlaceEdit* GetInPlaceEditor();
    // Ends the open editor, whichever row opened it, as a click away from it would: its notice
    // reaches that row first, which stores the text. A view calls it before a double click looks
    // for what to open an editor on, so that the new editor shows what is stored there.
    static void EndOpenEditor();
    // The editor's control id, and its margins left and right in pixels.
    static constexpr UINT kInPlaceEditId = 0xE900;
    static constexpr int kInPlaceEditMargin = 1;

    // The edit target set last.
    const CRect& GetEditRect() const { return m_editRect; }
    const CString& GetEditText() const { return m_strEditText; }
    void* GetEditData() const { return m_pEditData; }

    // The smallest int: an origin not placed yet.
    static constexpr int kUnplaced = -2147483647 - 1;

protected:
    // The tick where bar 1000 would begin under the time signatures; 0 without one.
    static int LimitTick();

    CKivMultiTrView* m_pView;
    CKivSong* m_pSong;
    CTrack* m_pTrack;
    int m_nTrackId;
    CPoint m_origin{kUnplaced, kUnplaced};
    int m_nStyleFlags = -1;
    STickRange m_range{0, 0};
    CRect m_selection{0, 0, 0, 0};
    int m_nLayoutWord = 0;
    bool m_bShown = false;
    bool m_bRelayoutPending = false;
    int m_nSeenCounter = 0;
    int m_nSeenClef = 0;
    int m_nSeenOctave = 0;
    CRect m_editRect{0, 0, 0, 0};
    CString m_strEditText;
    void* m_pEditData;
    int m_nUserValue2 = 0;
};
