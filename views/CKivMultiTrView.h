#pragma once
// The base of the views that stack rows one above the other on the common bar axis: the score
// view and the conductor editor. The rows (CAbstractScoreTrack) are built and stacked by the row
// set the view owns (CScoreTrackSet) from the rows its CreateRow makes; the view paints them
// through an off-screen bitmap, marks the current row with the caret's bars, routes the mouse and
// the keys to the row under the mouse or the current row, zooms within its limits, selects whole
// tracks, answers tool tips over rows and inserts time signatures. Rows take everything they need
// of the view (tick and x, fonts, margins) from it.
//
// Zoom x runs from 10 to 80 in steps of 10, zoom y from 40 to 120 in steps of 20. The layout
// counter changes whenever the score font changes (the vertical zoom), so that rows that cache
// their height relay. Pointers to rows (pressed, hover, editing, the one with a timer) never
// outlive the row: the set tells the view before it deletes one (ForgetRow). User-interface
// thread.
#include "CClientDC.h"
#include "CDCScoreCanvas.h"
#include "CKivView.h"
#include "COffscreenSurface.h"

#include <memory>
#include <vector>

class CAbstractScoreTrack;
class COwnerDrawnButton;
class CScoreTrackSet;

class CKivMultiTrView : public CKivView {
public:
    static constexpr int kLaneLeft = 108;  // the header strip left of the lanes
    static constexpr int kLaneTop = 24;    // the ruler strip above them
    static constexpr int kZoomXMin = 10, kZoomXMax = 80, kZoomXStep = 10;
    static constexpr int kZoomYMin = 40, kZoomYMax = 120, kZoomYStep = 20;

    CKivMultiTrView();
    ~CKivMultiTrView() override;

    // ---- Rows ----
    CScoreTrackSet* GetRowSet() const { return m_pRowSet.get(); }
    // A new row for the track, or null for a track this view shows no row for (the base's
    // answer: the score view and the conductor editor make their own).
    virtual std::unique_ptr<CAbstractScoreTrack> CreateRow(CTrack& track);
    // The row is about to be deleted: the view lets go of it.
    virtual void ForgetRow(CAbstractScoreTrack* row);
    CAbstractScoreTrack* GetPressedRow() const { return m_pPressedRow; }
    CAbstractScoreTrack* GetHoverRow() const { return m_pHoverRow; }
    CAbstractScoreTrack* GetEditingRow() const { return m_pEditingRow; }
    int GetLayoutCounter() const { return m_nLayoutCounter; }
    // The rows' shared margins above the first staff and below the last; a row raises them to
    // its minimums (its line spacing above, three below) before it reads them.
    int GetScoreTopMargin() const { return m_nScoreTopMargin; }
    int GetScoreBottomMargin() const { return m_nScoreBottomMargin; }
    void SetScoreMargins(int top, int bottom);
    void RaiseScoreMargins(int lineSpacing);

    // ---- The stacked-lane operations, in their order ----
    virtual COwnerDrawnButton* GetVertZoomInButton();
    virtual COwnerDrawnButton* GetVertZoomOutButton();
    virtual COwnerDrawnButton* GetHorzZoomInButton();
    virtual COwnerDrawnButton* GetHorzZoomOutButton();
    // -1 at the low limit, 1 at the high one, else 0, and the two buttons set to match; both
    // disabled (and 0) while the player runs.
    virtual int CheckVertZoomLimits(int step);
    virtual int CheckHorzZoomLimits(int step);
    // The ticks the rectangle spans and the rows whose height meets it, in the set's order.
    virtual void CollectLanesToPaint(CScoreCanvas& dc, const CRect& rect, STickRange& range,
                                     std::vector<CAbstractScoreTrack*>& rows);
    virtual void DrawLanes(CScoreCanvas& dc, const STickRange& range, const std::vector<CAbstractScoreTrack*>& rows);
    virtual void EditLaneStaff(CPoint point) {}
    // Asks for a time signature (the dialog preset to the given one) and sets it at the tick, as
    // one undo step; past bar 999 message 408 and no dialog.
    virtual void InsertTimeSignature(int tick, int numerator, int denominator);
    virtual void InsertKeySignature(CTrack* track, int tick, int key) {}
    virtual void EditNoteProperties(CPoint point) {}
    virtual void SendCommandToActiveFrame(UINT id);
    virtual void SetEditingLane(CAbstractScoreTrack* row) { m_pEditingRow = row; }
    // Ends the editing row's in-place edit from outside (its editor tells it first, exit key 0).
    virtual void EndLaneEdit();
    virtual CAbstractScoreTrack* HitLane(CScoreCanvas& dc, CPoint point);
    // Marks the row's selection rectangle by inverting the difference from the one it had, then
    // stores it in the row; without a context only stores it.
    virtual void DrawLaneFocus(CDC* dc, CAbstractScoreTrack* row, const CRect& rect);
    virtual bool LaneLButtonDown(CAbstractScoreTrack* row, CScoreCanvas& dc, UINT flags, CPoint point);
    virtual bool LaneMouseMove(CAbstractScoreTrack* row, CScoreCanvas& dc, UINT flags, CPoint point);
    virtual bool LaneLButtonUp(CAbstractScoreTrack* row, CScoreCanvas& dc, UINT flags, CPoint point);
    virtual bool LaneLButtonDblClk(CAbstractScoreTrack* row, CScoreCanvas& dc, UINT flags, CPoint point);
    virtual bool LaneCancelMode(CAbstractScoreTrack* row, CScoreCanvas& dc, CPoint point);
    virtual bool LaneSetCursor(CAbstractScoreTrack* row, CScoreCanvas& dc, CPoint point);
    virtual bool LaneToolTipText(CAbstractScoreTrack* row, CScoreCanvas& dc, UINT flags, CPoint point, CString& text);
    // The caret over the current row, its bars at the row's label extent.
    virtual void UpdateCaretBars();
    // Where the caret's column starts for a span starting at the layout y: at the caret's x.
    virtual CPoint GetCaretColumnTop(int spanTop) const;
    // Makes the rows again from the song's tracks and lays them out; sets the scroll sizes.
    virtual void BuildLanes();
    virtual void RelayoutLanes(CScoreCanvas& dc);
    virtual CRect GetClientRectCached() const { return m_clientRect; }
    virtual bool IsPrinting() const { return m_bPrinting; }
    virtual bool IsPrintPreview() const { return m_bPrintPreview; }
    // Invalidates (erasing) the row's rectangle in client coordinates.
    virtual void InvalidateLane(CAbstractScoreTrack* row);
    // Paints a rectangle of the rows' layout coordinates again (a symbol that changed), its
    // sides clamped into the client area.
    virtual void InvalidateLayoutRect(CRect layout, bool erase);
    // The first tick a row is drawn from: the tick at the client's left edge.
    virtual int GetRowFirstTick(CAbstractScoreTrack* row);
    // The layout x a line across the lanes runs between on the canvas: the client's width at the
    // canvas's drawing offset.
    virtual void GetLaneLineSpan(const CScoreCanvas& dc, int& left, int& right) const;
    // A layout point as the rows see it (the linear layout) where the view shows it: the score
    // view's folded layout moves it into its system; every other view shows the rows as they are.
    virtual CPoint LinearToFolded(CPoint linear) const { return linear; }

    // One row at a time may have a one-shot timer (kRowTimerId): after the milliseconds the row's
    // OnRowTimer runs once. A row that is deleted before loses it.
    static constexpr UINT kRowTimerId = 128;
    void StartRowTimer(CAbstractScoreTrack* row, UINT elapse);
    CAbstractScoreTrack* GetTimerRow() const { return m_pTimerRow; }

    // ---- CKivView's ----
    std::unique_ptr<CCaret> CreateCaret() override;
    CSize GetLayoutSize(CDC* dc = nullptr) const override;
    void GetCaretSpan(CDC* dc, int& top, int& bottom) const override;
    void OnBarWidthsChanged(int bar, int width) override;
    CPoint GetOrigin() const override { return CPoint(GetHeaderWidth(), GetRulerHeight()); }
    BOOL LayoutBars(CDC* dc, int bars) override;
    void SelectTrackAt(CPoint layout) override;
    bool GetToolTipText(UINT flags, int layoutX, int layoutY, CString& text) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnDraw(CDC* dc) override;

    // A canvas over the context with this view's fonts.
    std::unique_ptr<CDCScoreCanvas> MakeCanvas(CDC* dc);

protected:
    // A client context prepared for this view (layout coordinates) and a canvas over it for rows.
    struct SClientCanvas {
        explicit SClientCanvas(CKivMultiTrView* view) : dc(view), canvas(&dc, view->GetScoreFont(), view->GetTextFont())
        {
            view->PrepareDC(&dc);
        }
        CClientDC dc;
        CDCScoreCanvas canvas;
    };

    BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    void OnVScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnLButtonDblClk(UINT flags, CPoint p) override;
    void OnMouseMove(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT flags, CPoint p) override;
    void OnMouseLeave() override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT ch, UINT repeat, UINT flags) override;
    void OnTimer(UINT_PTR id) override;
    virtual void OnZoom(UINT id);
    // The in-place editor's end notice: to the editing row, which is forgotten.
    void OnEndInPlaceEdit(NMHDR* header, LRESULT* result);
    // Keys go to rows unless the document is busy in any way.
    bool TakesKeys() const;
    // The current row's key handling; false when it took none.
    bool PassKeyToCurrentRow(bool down, UINT ch, UINT repeat, UINT flags);
    // The off-screen bitmap for the present client size (not for an empty one).
    void RebuildSurface();
    // Ends the hover row's mode at the cursor and forgets it.
    void CancelHoverRow();
    // Sets the scroll sizes from the layout (line: the width of bar 0).
    void ResetScrollSizes();
    CScoreTrackSet& EnsureRowSet();

    COffscreenSurface m_surface;
    bool m_bSkipNextMove = false;
    std::unique_ptr<CScoreTrackSet> m_pRowSet;
    CAbstractScoreTrack* m_pPressedRow = nullptr;
    CAbstractScoreTrack* m_pEditingRow = nullptr;
    CAbstractScoreTrack* m_pHoverRow = nullptr;
    CAbstractScoreTrack* m_pTimerRow = nullptr;
    int m_nScoreTopMargin = 0;
    int m_nScoreBottomMargin = 0;
    CRect m_clientRect{0, 0, 0, 0};
    bool m_bPrinting = false;
    bool m_bPrintPreview = false;
    int m_nLayoutCounter = 1;
    int m_nLastScoreFontHeight = 0;
};
