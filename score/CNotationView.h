#pragma once
// The score editor's view: the rows of the song's shown tracks (staves below, conductor lanes
// above) against the bar axis, under a bar ruler, with a 108-pixel header strip on the left that
// shows each row's clef, key and time signature. Two layouts: linear (all bars side by side,
// scrolled by bars) and folded (the bars wrapped into systems that fit the window, stacked from
// top to bottom like a printed page, without horizontal scrolling). Rows know only the linear
// layout: in the folded one the view converts points and draws each system with an offset.
//
// It draws through the off-screen bitmap of its base, keeps its zoom pair in the profile
// ("ScoreView"/"Score:Settings"), and follows the player. User-interface thread.
#include "CKivMultiTrView.h"
#include "CRuntimeClass.h"
#include "ScoreSystems.h"

#include <vector>

class CChordCheckView;
class CEventList;
class CHintParam;
class CUpdateHintTickRange;

class CNotationView : public CKivMultiTrView {
    DECLARE_DYNCREATE(CNotationView)
public:
    static constexpr int kHeaderWidth = 108;
    static constexpr int kRulerHeight = 24;
    static constexpr int kClickLeft = kHeaderWidth - 25;
    static constexpr const char* kSettingsSection = "ScoreView";
    static constexpr const char* kSettingsEntry = "Score:Settings";

    CNotationView();
    ~CNotationView() override;

    // ---- The folded layout ----
    const std::vector<SScoreSystem>& GetSystems() const { return m_systems; }

    // ---- The chord strip linked below ----
    // The strip follows the score (null: none); it is told the system to show at once.
    void AttachChordStrip(CChordCheckView* strip);
    CChordCheckView* GetChordStrip() const { return m_pChordStrip; }
    // Folded, the linked strip shows the system that holds the song's position (its ticks and
    // the x of its ends past the header); linear, it follows the scrolling.
    void UpdateLinkedMarks();
    // The expression body shown with the score mirrors its systems.
    void SetHeaderView(CWnd* header) override;
    int GetSystemHeight() const { return m_nSystemHeight; }
    int GetWidestSystem() const { return m_nWidestSystem; }
    // Wraps the bars into systems of the client's width (folded layout only).
    void LayoutSystems();
    // The system holding the bar, or -1.
    int SystemOfBar(int bar) const;
    // Folded layout points to linear ones and back; the ticks of folded points.
    CPoint FoldedToLinear(CPoint folded) const;
    CPoint LinearToFolded(CPoint linear) const override;
    CPoint LinearToFolded(CPoint linear, int system) const;
    CPoint TickToFoldedPoint(int tick) const;
    int FoldedPointToTick(CPoint folded, bool snapped) const;
    // The systems the client shows, first and last (-1 without systems).
    void GetVisibleSystems(int& first, int& last) const;
    // The first and last tick of a system's bars.
    STickRange GetSystemTicks(int system) const;

    // ---- Settings ----
    void LoadSettings();
    void SaveSettings() const;

    // ---- CKivView's and CKivMultiTrView's ----
    int GetHeaderWidth() const override { return kHeaderWidth; }
    int GetRulerHeight() const override { return kRulerHeight; }
    CPoint GetOrigin() const override { return CPoint(kHeaderWidth - GetFirstBarLeftMargin(), kRulerHeight); }
    std::unique_ptr<CAbstractScoreTrack> CreateRow(CTrack& track) override;
    CSize GetLayoutSize(CDC* dc = nullptr) const override;
    void SetScrollSizes(int mapMode, SIZE total, SIZE page = CSize(0, 0), SIZE line = CSize(0, 0)) override;
    STickRange RectToTickRange(const CRect& layout, bool clampToSongEnd) const override;
    void OnBarWidthsChanged(int bar, int width) override;
    bool IsTickVisible(int tick) const override;
    int PointToTick(CPoint layout) const override;
    int PointToSnappedTick(CPoint layout) const override;
    BOOL Relayout(int bars) override;
    int GetBarScreenX(int bar) const override;
    int HitBarLine(CPoint layout) const override;
    void ClearSelection() override;
    int SetCaretTick(int tick, CDC* dc = nullptr, const CRect* clip = nullptr) override;
    bool FollowTick(int tick) override;
    bool GetToolTipText(UINT flags, int layoutX, int layoutY, CString& text) override;
    void InvertClipRect(CDC* dc, CRect layout) override;
    int GetLayoutMode() const override { return m_nLayoutMode; }
    void SetLayoutMode(int mode) override;
    CAbstractScoreTrack* HitLane(CScoreCanvas& dc, CPoint point) override;
    void DrawLaneFocus(CDC* dc, CAbstractScoreTrack* row, const CRect& rect) override;
    bool LaneLButtonDown(CAbstractScoreTrack* row, CScoreCanvas& dc, UINT flags, CPoint point) override;
    bool LaneMouseMove(CAbstractScoreTrack* row, CScoreCanvas& dc, UINT flags, CPoint point) override;
    bool LaneLButtonUp(CAbstractScoreTrack* row, CScoreCanvas& dc, UINT flags, CPoint point) override;
    bool LaneLButtonDblClk(CAbstractScoreTrack* row, CScoreCanvas& dc, UINT flags, CPoint point) override;
    bool LaneCancelMode(CAbstractScoreTrack* row, CScoreCanvas& dc, CPoint point) override;
    bool LaneSetCursor(CAbstractScoreTrack* row, CScoreCanvas& dc, CPoint point) override;
    bool LaneToolTipText(CAbstractScoreTrack* row, CScoreCanvas& dc, UINT flags, CPoint point, CString& text) override;
    CPoint GetCaretColumnTop(int spanTop) const override;
    void BuildLanes() override;
    void RelayoutLanes(CScoreCanvas& dc) override;
    void InvalidateLane(CAbstractScoreTrack* row) override;
    // In the folded layout the rectangle is painted in the system that shows its left edge.
    void InvalidateLayoutRect(CRect layout, bool erase) override;
    int GetRowFirstTick(CAbstractScoreTrack* row) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnDraw(CDC* dc) override;
    BOOL OnScroll(UINT code, UINT pos, BOOL doScroll = TRUE) override;
    BOOL OnScrollBy(CSize diff, BOOL doScroll = TRUE) override;


protected:
    void ScrollContents(int dx, int dy) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    LRESULT OnScorePlayerNotify(WPARAM code, LPARAM value);

private:
    bool IsFolded() const { return m_nLayoutMode == LAYOUT_FOLDED; }
    // The system under a folded y, within the systems (0 without a height).
    int SystemAtY(int y) const;
    // The horizontal bar stays off in the folded layout.
    void DisableHorzBar();
    // Sets the scroll sizes from the layout (line: the width of bar 0) and brings the bars in line.
    void ResetScrollBars();
    // Caret hidden, rows rebuilt, caret at the song's position, repainted at once.
    void RebuildAll();
    // The rows a tick-range hint names, their symbols rebuilt over its range and painted again.
    void OnTickRangeHint(const CHintParam& param, const CUpdateHintTickRange& hint);
    // The staff rows among the rows rebuild the range; each row is painted again.
    void RefreshRows(const STickRange& range, const std::vector<CAbstractScoreTrack*>& rows);
    // The symbols of the listed events that are shown are painted again (their selection or
    // edit state changed); a repeat mark's on every staff. With no listed event in view, the
    // list's hairpin marks and what lies between them.
    void RefreshEvents(const CEventList& events);
    // The notation font's glyph images at the present score font.
    void RebuildGlyphCache(CDC* dc);
    // A point as the rows see it: folded points become linear ones.
    CPoint ToRowPoint(CPoint point) const { return IsFolded() ? FoldedToLinear(point) : point; }

    void DrawLinear(CDC* dc, const CRect& clip);
    void DrawRows(CDC* dc, CScoreCanvas& canvas, const CRect& area, const STickRange& range,
                  const std::vector<CAbstractScoreTrack*>& rows);
    void DrawRuler(CDC* dc, const CRect& clip);
    void DrawFolded(CDC* dc, const CRect& clip);
    void DrawSystem(CDC* dc, CScoreCanvas& canvas, int system, const CRect& clip);

    std::vector<SScoreSystem> m_systems;
    CChordCheckView* m_pChordStrip = nullptr;
    int m_nSystemHeight = 0;
    int m_nWidestSystem = 0;
    bool m_bRepaintAll = true;
    int m_nGlyphCacheHeight = 0;
};
