#pragma once
// The conductor lanes above the piano roll: the song's shown memo, chord-name, tempo and master-
// volume tracks (and the time signatures, when linked to a roll) as stacked lanes under a 24-pixel
// bar ruler, on the roll's time axis. The lanes are the score's conductor rows; this view hosts
// them: it takes its bar layout, origin and zoom from the linked roll (the window's one bar layout),
// receives the player's notices through the roll, and lets the user drag a time range across the
// lanes (the song's loop range, and the player located there), select whole bars with the bar-unit
// tool (mirrored into the roll) or a track with the track-unit tool.
//
// It never scrolls vertically and never moves the window's horizontal bar itself: the roll scrolls
// and the lanes repaint. It paints only the ticks in view, through the base's off-screen bitmap.
// After a rebuild of its lanes the parent lays its bands out again at its own size (a size message)
// so that the band is as high as the lanes. User-interface thread.
#include "CKivMultiTrView.h"
#include "CRuntimeClass.h"

#include <vector>

class CConductorLeftView;
class CPianoView;

class CConductorView : public CKivMultiTrView {
    DECLARE_DYNCREATE(CConductorView)
public:
    static constexpr int kRulerHeight = 24;

    CConductorView();
    ~CConductorView() override;

    // Follows the roll's time axis and notices from now on; the roll forwards them here.
    void LinkPianoView(CKivView* piano) override;
    CKivView* GetLinkedView() const { return m_pPianoView; }
    // The header column: it draws the lanes' labels and the ruler corner.
    void SetHeaderView(CWnd* header) override;
    CConductorLeftView* GetLeftView() const { return m_pLeftView; }
    // The roll's bar range (layout x) while its bar-unit drag runs: marked over every lane.
    void ShowMeasureSelection(int x1, int x2) override;

    // The range drag across the lanes (layout coordinates).
    bool IsRangeDragging() const { return m_bDragging; }
    CRect GetRangeRect() const { return m_selection; }
    // Ends a range drag as a release would (loop range set, player located); nothing when idle.
    void FinishRangeDrag();

    // The layout size from the displayed lanes' extents and heights (lanes + ruler; (0, 0)
    // without a lane set).
    static CSize LayoutSizeOf(const std::vector<CSize>& extents, bool hasLaneSet);

    // ---- The bases' ----
    CScrollBar* GetScrollBarCtrl(int bar) const override;
    std::unique_ptr<CAbstractScoreTrack> CreateRow(CTrack& track) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnDraw(CDC* dc) override;
    void ClearSelection() override;
    void GetBarMargins(CDC* dc, int bar, int& left, int& right) const override;
    CSize GetLayoutSize(CDC* dc = nullptr) const override;
    void OnBarWidthsChanged(int bar, int width) override;
    void OnBarLayoutChanged(int bar) override;
    BOOL LayoutBars(CDC* dc, int bars) override;
    BOOL Relayout(int bars) override;
    int GetFirstBarLeftMargin() const override;
    CPoint GetOrigin() const override;
    int GetRulerHeight() const override { return kRulerHeight; }
    bool OnClickTime(int clientX, int clientY) override;
    void SelectTrackAt(CPoint layout) override;
    int GetBarScrollX(int bar) const override;
    int CheckVertZoomLimits(int step) override { return 0; }
    int CheckHorzZoomLimits(int step) override { return 0; }
    void DrawLanes(CScoreCanvas& dc, const STickRange& range, const std::vector<CAbstractScoreTrack*>& rows) override;
    void BuildLanes() override;
    virtual void DrawRuler(CDC* dc, const STickRange& range);
    virtual void DrawGridLines(CDC* dc, const STickRange& range);

protected:
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnMouseMove(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT flags, CPoint p) override;
    void OnCaptureChanged(CWnd* newHolder) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint screenPoint) override { return TRUE; }
    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override {}
    void OnContextMenu(CWnd* wnd, CPoint screenPoint) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnZoom(UINT id) override;
    LRESULT OnConductorNotify(WPARAM code, LPARAM value);

private:
    void BeginRangeSelection(CPoint layout, int tick);
    void TrackRangeSelection(CPoint layout);
    void EndRangeSelection();
    // Back to idle, the capture released.
    void ResetRangeDrag();
    // A lane's own drag (a tempo or a label) ends where it is.
    void EndLaneDrag();
    // Repaints when a listed track has a lane (all tracks: always).
    void InvalidateTracks(const std::vector<int>& trackIds);
    // Whether a listed track's texts now stack otherwise than its lane was laid out for (a text
    // added at another's tick, an undo); then the lanes are stacked again at their heights and
    // the band sized to them, once the edit has ended (the posted OnRestackTexts).
    bool TextStacksChanged(const std::vector<int>& trackIds) const;
    LRESULT OnRestackTexts(WPARAM, LPARAM);
    // The scroll sizes, the band's container, the caret and both panes after the lanes' heights
    // changed.
    void FitBandToLanes();

    CKivView* m_pPianoView = nullptr;
    CConductorLeftView* m_pLeftView = nullptr;
    CPoint m_anchor{-1, -1};
    int m_nStartTick = -1;
    bool m_bDragging = false;
    CRect m_selection{0, 0, 0, 0};
    bool m_bRestackPosted = false;
};
