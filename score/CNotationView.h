#pragma once
// The score editor's view: the rows of the song's shown tracks (staves below, conductor lanes
// above) against the bar axis, under a bar ruler, with a header strip on the left that shows each
// row's clef, key and time signature (108 pixels, or as wide as the widest of them needs). Two
// layouts: linear (all bars side by side, scrolled by bars) and folded (the bars wrapped into
// systems that fit the window, stacked from top to bottom like a printed page, without
// horizontal scrolling). Rows know only the linear layout: in the folded one the view converts
// points and draws each system with an offset.
//
// It draws through the off-screen bitmap of its base, keeps its zoom pair in the profile
// ("ScoreView"/"Score:Settings"), and follows the player. User-interface thread.
#include "CDCScoreCanvas.h"
#include "CKivMultiTrView.h"
#include "CRuntimeClass.h"
#include "NotationGlyphs.h"
#include "ScorePrintPages.h"
#include "ScoreSystems.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CChordCheckView;
class CEventList;
struct CPrintInfo;
class CHintParam;
class CUpdateHintDrumAssign;
class CUpdateHintTickRange;

class CNotationTrack;
class CStaveNotationTrack;

class CNotationView : public CKivMultiTrView {
    DECLARE_DYNCREATE(CNotationView)
public:
    // The header strip's width at the least: a header whose clef, key and time signature need
    // more widens it.
    static constexpr int kHeaderWidth = 108;
    static constexpr int kRulerHeight = 24;
    // A click on the time area counts from this far left of the header's edge.
    static constexpr int kClickInset = 25;
    static constexpr int kClickLeft = kHeaderWidth - kClickInset;
    // The auto-scroll timer of a press on the time area (its id is the edit tool).
    static constexpr UINT kAutoScrollMs = 300;
    // The timer's active rectangle: the view's window less the label strip and the right edge.
    static constexpr int kAutoScrollLeft = 83;
    static constexpr int kAutoScrollRight = 20;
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
    // Wraps the bars into systems of the client's width (folded layout only); the layout pass's
    // step, which the pass alone takes.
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
    int GetHeaderWidth() const override { return m_nHeaderWidth; }
    int GetRulerHeight() const override { return kRulerHeight; }
    CPoint GetOrigin() const override { return CPoint(m_nHeaderWidth - GetFirstBarLeftMargin(), kRulerHeight); }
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
    // While printing the print fonts and the print bar width; the key-signature room then widens
    // a bar's left margin only.
    CFont* GetScoreFont() override;
    CFont* GetTextFont() override;
    int CalcBarWidth(int zoom, int numerator, int denominator, int unit, int base) const override;
    void AddSignatureRoom(CDC* dc, bool withKeyRoom) override;
    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;

    bool OnClickTime(int clientX, int clientY) override;
    // The key-signature dialog for a MIDI track's staff: a new key from the tick on (its mode
    // kept) as one undo step of the song.
    void InsertKeySignature(CTrack* track, int tick, int key) override;
    // The staff row under the mouse shows the palette's new choice as its floating symbol.
    void RefreshPencilFeedback(CPoint point) override;
    // Every row takes the document's input method, as one undo step of the song when stored
    // rests leave it; then every staff is rebuilt.
    void SetInputMethod(int method);
    // The staff settings of the current row's track (the frame's staff setup command).
    void EditLaneStaff(CPoint point) override;

    // ---- The rubber band (CNotationViewInput.cpp) ----
    // Starts a band at the layout point (its tick the band's first); false when no row lies
    // under the point or the document has no player.
    bool RubberBandStart(CPoint layout, int tick);
    // Extends the band to the layout point: the rows it covers are selected rows and show it.
    void RubberBandTrack(CPoint layout);
    // The rows select their events in the band; the song's marks take its ticks.
    void RubberBandEnd();
    bool IsRubberBandActive() const { return m_bBandActive; }
    // The band, normalised, in the rows' (linear) layout coordinates.
    CRect GetRubberBand() const { return m_band; }
    // In the folded layout the band stays in the system it started in; true when nothing changed.
    bool ClampBandToSystem(CRect& rect) const;

    // ---- Printing: systems of four equal bars, the page scaled to fit them ----
    // The mapping of a page: one logical unit a device unit until a system sets its own.
    void PreparePrintDC(CDC* dc);
    // The song's title centred at the top and its author at the right.
    void DrawPageHeader(CDC* dc, const CRect& rect);
    // The systems of the current page; false when this page is the last.
    bool DrawPageSystems(CDC* dc, CPrintInfo* info);
    const SPrintPageLayout& GetPrintPageLayout() const { return m_printPage; }
    int GetPrintBarWidth() const { return m_nPrintBarWidth; }
    // The bar holding the song's last tick: the last bar printed.
    int GetLastPrintedBar() const;

protected:
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;
    void ScrollContents(int dx, int dy) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    // The edit menu, or with the pencil and eraser the arrow again (the floating symbol goes).
    void OnContextMenu(CWnd* wnd, CPoint screenPoint) override;
    void OnMouseMove(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT flags, CPoint p) override;
    // On the header strip the row under the point takes it with the header context (2, and in
    // the folded layout its system's first bar in the high word); elsewhere the base.
    void OnLButtonDblClk(UINT flags, CPoint p) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnTimer(UINT_PTR id) override;
    void OnCaptureChanged(CWnd* newHolder) override;
    LRESULT OnScorePlayerNotify(WPARAM code, LPARAM value);

private:
    bool IsFolded() const { return m_nLayoutMode == LAYOUT_FOLDED; }
    // The system under a folded y, within the systems (0 without a height).
    int SystemAtY(int y) const;
    // The horizontal bar stays off in the folded layout.
    void DisableHorzBar();
    // The page's drawing rectangle and the height of its header, on the printer.
    CRect GetPrintDrawRect(CDC* dc) const;
    int GetPrintHeaderHeight(CDC* dc);
    // Sets the scroll sizes from the layout (line: the width of bar 0) and brings the bars in line.
    void ResetScrollBars();
    // What a layout's rooms were measured with: what sets the ink of the staves' symbols (the
    // fonts, as named and as the canvas measures them, the notation font's glyph table, each
    // staff's line spacing), the spacing's rules and the staves measured. The horizontal zoom is
    // not among them: a room is in pixels, whatever width time gives the bar.
    struct SRoomBasis {
        std::vector<std::string> faces;
        std::vector<int> metrics;
        SNotationGlyphs glyphs;
        int leadRoom = 0;
        std::vector<std::pair<const CStaveNotationTrack*, int>> staves;
        bool operator==(const SRoomBasis&) const = default;
    };
    SRoomBasis GetRoomBasis(CScoreCanvas& dc);
    // The shown staves whose rooms the layout takes.
    std::vector<CStaveNotationTrack*> GetMeasuredStaves() const;
    // The rooms the shown staves need in the marked bars, measured now, each the widest any staff
    // needs there, written over those given. Also while printing.
    void MeasureRooms(CScoreCanvas& dc, const std::vector<bool>& marked, std::array<int, kBars>& rooms) const;
    // The rooms of the bars whose symbols changed since the last pass (every bar's when what
    // they were measured with changed) into the bar layout; true when a width changed.
    bool MeasureChangedRooms(CScoreCanvas& dc);
    // The printed staves' rooms into the print layout: a bar that needs more than its share of
    // its system takes it from the other bars of the system, none of them below what it needs
    // (a system whose bars need more than the page's width then prints smaller: DrawPageSystems).
    void SpreadPrintRooms(const std::array<int, kBars>& rooms);
    // The staves' rooms into the bar layout; where a bar's width changed, the rows, the systems,
    // the scroll range and the other panes follow, and the bar shown first stays first. True
    // when a width changed.
    bool TakeBarRooms(CScoreCanvas& dc);
    // The ticks the window shows: the client's in the linear layout, the visible systems' in the
    // folded one (none without systems).
    std::optional<STickRange> GetShownTicks() const;
    // The layout pass: the staves interpret the measures the window shows and lay their symbols
    // out, their rooms are taken (a bar widens before it is first drawn) and the rows are told
    // the ticks shown. Only the bars shown are ever laid out, a long song's too. A print job's
    // rows and bars are not the window's: while it prints the pass waits for its end.
    bool RunLayoutPass() override;
    // A print job's layout pass, before its first page is drawn: the bars of the pages it prints
    // interpreted, measured and spread over their systems.
    void LayOutPrintedBars(CScoreCanvas& dc, const CPrintInfo* info);
    // The shown staves interpret the ticks; true when one has rebuilt bars to measure.
    bool EnsureStavesInterpreted(const STickRange& ticks) const;
    // Caret hidden, rows rebuilt, caret at the song's position, repainted at once.
    void RebuildAll();
    // The rows a tick-range hint names, their symbols rebuilt over its range and painted again.
    void OnTickRangeHint(const CHintParam& param, const CUpdateHintTickRange& hint);
    // A confirmed drum-staff assignment becomes the song's, and every drum staff shows it.
    void OnDrumAssignHint(const CUpdateHintDrumAssign* hint);
    // The TAB staff's first string goes below (1) or above (0) the others: the song keeps the
    // choice and the TAB row is laid out again.
    void OnTabModeHint(int below);
    // The staff rows among the rows rebuild the range; each row is painted again.
    void RefreshRows(const STickRange& range, const std::vector<CAbstractScoreTrack*>& rows);
    // The rows stacked again where a staff's height changed with its notes, and all painted.
    void RestackRows();
    // The pass's last step before the rows lay out what they show: the rows stand at the
    // heights the pass gave them, one under another, and every part of the window from the
    // first row that moved or changed height down is painted again.
    void PlaceRows(CScoreCanvas& dc);
    // The header strip as wide as the widest staff header needs (kHeaderWidth at the least),
    // the rows placed after it; whether its width changed.
    bool FitHeaderWidth(CScoreCanvas& dc);
    // The symbols of the listed events that are shown are painted again (their selection or
    // edit state changed); a repeat mark's on every staff. With no listed event in view, the
    // list's hairpin marks and what lies between them.
    void RefreshEvents(const CEventList& events);
    // The notation font's glyph images at the present score font.
    void RebuildGlyphCache(CDC* dc);
    // A point as the rows see it: folded points become linear ones.
    CPoint ToRowPoint(CPoint point) const { return IsFolded() ? FoldedToLinear(point) : point; }
    // The staff row under the mouse cursor, with the cursor's point in the rows' layout.
    CStaveNotationTrack* StaffUnderCursor(CPoint& layout);
    void ShowPencilUnderCursor();
    // A row's drag under way (the pressed row's, with the rows that follow it) ends without a
    // change, and the mouse is let go.
    void CancelRowDrag();
    // The rows of a tone-label drag over several staves are let go, their frames taken away.
    void EndToneDrags(CScoreCanvas& dc);
    bool IsCoDragged(const CAbstractScoreTrack* row) const;
    // The drop of a drag over several staves: every row moves its tones by the pressed row's
    // ticks, one undo step of the song; overwritten tones blink and go within it.
    bool DropToneDrags(CScoreCanvas& dc, UINT flags, CPoint point);

    // The pass's measures of the fonts, for a paint on the context; null when the fonts changed
    // since (the paint then measures them).
    const SScoreFontMeasures* GetPaintMeasures(CDC* dc);
    void DrawLinear(CDC* dc, const CRect& clip);
    void DrawRows(CDC* dc, CScoreCanvas& canvas, const CRect& area, const STickRange& range,
                  const std::vector<CAbstractScoreTrack*>& rows);
    void DrawRuler(CDC* dc, const CRect& clip);
    void DrawFolded(CDC* dc, const CRect& clip);
    void DrawSystem(CDC* dc, CScoreCanvas& canvas, int system, const CRect& clip);
    CRect WithLeadRoom(CRect bars) const;

    std::vector<SScoreSystem> m_systems;
    // Where the rows stood when the pass last placed them (layout coordinates).
    std::vector<std::pair<const CAbstractScoreTrack*, CRect>> m_rowPlaces;
    // A paint came while a pass was pending and showed the old picture: the pass paints anew.
    bool m_bPaintAwaitsLayout = false;
    // The fonts as the pass measured them for the paint, which measures nothing itself, and the
    // height of the ruler's bar numbers.
    SScoreFontMeasures m_fontMeasures;
    int m_nRulerNumberHeight = -1;
    int m_nHeaderWidth = kHeaderWidth;
    CChordCheckView* m_pChordStrip = nullptr;
    int m_nSystemHeight = 0;
    int m_nWidestSystem = 0;
    int m_nGlyphCacheHeight = 0;
    // What the rooms in the bar layout were measured with, and the layout they went into (the
    // window's; a print job measures its own whole).
    std::optional<SRoomBasis> m_roomBasis;
    const CBarLayout* m_pMeasuredLayout = nullptr;

    // The print job's state (see CNotationViewPrint.cpp); the screen's, kept from
    // OnPreparePrinting to OnEndPrinting.
    struct SSavedScreen {
        int layoutMode = LAYOUT_LINEAR;
        CSize zoom;
        CRect clientRect;
        int rowHeight = 0;
        int leadRoom = 0;
        int headerWidth = kHeaderWidth;
    };
    std::optional<SSavedScreen> m_savedScreen;
    CSize m_physicalOffset{0, 0};
    CSize m_printable{0, 0};      // the printable area less the margins, in device units
    CSize m_windowExtCopy{0, 0};
    SPrintPageLayout m_printPage;
    int m_nPrintBarWidth = 0;
    int m_nCurrentPage = 0;
    // The job's bars: four to a system across the page, each as wide as its staves need. The
    // window's layout, which its other panes read, stays as it is meanwhile.
    std::unique_ptr<CBarLayout> m_pPrintLayout;
    CBarLayout* m_pScreenLayout = nullptr;
    // The window's rows while the job lays out and draws its own (m_pRowSet meanwhile): their
    // symbols, rooms and places stay as the screen shows them.
    std::unique_ptr<CScoreTrackSet> m_pScreenRows;
    CFont m_printScoreFont;
    CFont m_printTextFont;

    // A drag of the selected tone labels of several staves: the pressed row leads (its pointer
    // decides the ticks), the rows of the other tracks' labels follow it.
    CNotationTrack* m_pToneLeader = nullptr;
    std::vector<CNotationTrack*> m_coDraggedRows;

    // The rubber band: its press point (layout, as pressed), first tick, the band and, folded,
    // the system it started in (-1 when idle).
    bool m_bBandActive = false;
    CPoint m_bandPress{0, 0};
    int m_nBandTick = 0;
    CRect m_band{0, 0, 0, 0};
    int m_nBandSystem = -1;
};
