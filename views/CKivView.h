#pragma once
// The base of every editor pane that shows time from left to right (the piano roll, its tone
// lane, the score and conductor lanes, the expression editor).
//
// Geometry. The song's bars are laid out along x, 1000 of them (0 to 999, one more than a song
// may have), each with a width and a left and right margin (room for clef, time and key
// signature); a bar's ticks are spread over its width less its margins. Three coordinate systems:
// time-area x counts from the left edge of bar 0; layout coordinates (the scrollable ones) add the
// view's origin (GetOrigin: a header inside the view, a ruler above the lanes); client coordinates
// subtract the scroll position. Conversions use 64-bit intermediates and never divide by a usable
// width below one pixel. Time signatures come from the song's shared beat map, the snap grid from
// the document; the notation font's numbers from a CViewMetrics (the score installs the real one).
//
// Behaviour. The view scrolls horizontally by whole bars (the first visible bar), follows the play
// position from the player's notices (paging by whole bars), draws its grid and caret, takes the
// document's edit tool (cursor, bar-line dragging with the arrow, a click on empty time locates the
// player), passes the mouse wheel to its container and fills the editor window's tracking tool
// tip.
//
// What a derived view overrides: OnDraw (calling DrawGrid and the caret's Draw, or the base's
// OnDraw), the geometry hooks (GetBarMargins, AddSignatureRoom, GetOrigin, GetHeaderWidth,
// GetBarScrollX, GetLayoutSize, GetTrackCount, GetCaretSpan, CreateCaret), the input hooks
// (OnClickTime, SelectTrackAt, GetToolTipText, RefreshPencilFeedback, ClearSelection) and
// OnUpdate (the base ignores every hint). Everything runs on the user-interface thread.
#include "CBarLayout.h"
#include "CFont.h"
#include "CPen.h"
#include "CString.h"
#include "CTiledView.h"
#include "Cursor.h"
#include "STickRange.h"

#include <array>
#include <memory>

class CCaret;
class CGridVisitor;
class CKivDoc;
class CKivSong;
class CToolTipCtrl;
class CTrack;
class CViewMetrics;
class CWndNotifyTarget;

class CKivView : public CTiledView, private CBarLayout::CListener {
public:
    static constexpr int kBars = 1000;            // laid out: bars 0 to 999
    static constexpr int kLastBar = kBars - 1;
    static constexpr int kMinBarWidth = 120;      // the narrowest bar a layout or a drag makes
    static constexpr int kMaxDragWidth = 1024;    // the widest bar a drag makes
    static constexpr int kRulerStrip = 24;        // the ruler strip at the top that bar lines leave free
    static constexpr COLORREF kBeatColour = RGB(140, 170, 180);
    static constexpr COLORREF kGridColour = RGB(210, 220, 230);
    enum ELayoutMode { LAYOUT_LINEAR = 1, LAYOUT_FOLDED = 2 };

    CKivView();
    ~CKivView() override;

    CKivDoc* GetKivDoc() const;
    CKivSong* GetSong() const;
    // The notation font's numbers for this view (not owned); null: the installed source.
    void SetMetrics(CViewMetrics* metrics) { m_pMetrics = metrics; }
    CViewMetrics& GetMetrics() const;

    // ---- Time axis (time-area x unless said) ----
    int TickToX(int tick) const;
    virtual int XToTick(int x) const;
    virtual int XToSnappedTick(int x) const;
    int TickToSnappedX(int tick) const;
    // The bar whose start is at or before x: 0 left of bar 1, 1000 at or past the end of bar 999.
    virtual int XToBar(int x) const;
    // The start of a bar 0..1000 (1000: the end of bar 999).
    virtual int GetBarX(int bar) const;
    // Layout x of a bar's start, -1 outside 0..1000.
    virtual int GetBarScreenX(int bar) const;
    // The scroll x that shows the bar's first tick where bar 0's first tick shows unscrolled.
    virtual int GetBarScrollX(int bar) const;
    virtual void GetBarMargins(CDC* dc, int bar, int& left, int& right) const;
    void GetBarMarginsAtTick(CDC* dc, int tick, int& left, int& right) const;
    int GetBarLeftMarginAtTick(CDC* dc, int tick) const;
    virtual int GetFirstBarLeftMargin() const;
    // Layout points and x.
    virtual int PointToTick(CPoint layout) const;
    virtual int PointToSnappedTick(CPoint layout) const;
    virtual int SnapX(int layoutX) const;
    // The grid step in ticks of the document's grid (for snapping: the last chosen non-zero kind).
    int GetGridTicks(bool forSnap) const;
    // The grid step in ticks of a grid kind (1 quarter to 7 sixteenth triplet); 0 for no grid.
    static int GridKindTicks(int kind);
    // The bar index and start tick of a tick (a negative tick counts as 0), the first tick of a
    // bar, and the length of the bar holding a tick, all from the shared beat map.
    static int BarOfTick(int tick);
    static int BarStartTick(int bar);
    static int BarLengthAt(int tick);

    // ---- Layout ----
    // Widths and margins of bars 0..bars-1 from the zoom and the time signatures, then the room
    // for time and key signatures and the bar starts.
    virtual BOOL LayoutBars(CDC* dc, int bars);
    // The pixels every bar kept before its first tick at the last layout (of the screen or of the
    // printer): the heads, accidentals and marks of the symbols at that tick reach into them.
    int GetBarLeadRoom() const { return m_nBarLeadRoom; }
    virtual int CalcBarWidth(int zoom, int numerator, int denominator, int unit, int base) const;
    virtual void AddSignatureRoom(CDC* dc, bool withKeyRoom);
    // Bar starts from the widths; answers the end of bar 999.
    virtual int RebuildBarPositions();
    // The score font at the height the vertical zoom picks, grown until the staff unit (the
    // glyph height x 96 / 244) is a multiple of 8; the row height becomes that unit.
    void PrepareScoreFont(CDC* dc, CFont& font);
    virtual void CalcLaneHeight();
    // Lays the bars out again and sets the scroll sizes and bars.
    virtual BOOL Relayout(int bars);
    virtual CSize GetZoom() const { return m_zoom; }
    virtual void SetZoom(CSize zoom);
    // The zoom pair an editor keeps in the profile: 8 bytes, zoom x and zoom y as little-endian
    // 32-bit values. Each value read is kept within the editor's range; a missing or damaged
    // record, or Shift and Control held, gives the defaults.
    static CSize ReadZoomSetting(const char* section, const char* entry, CSize low, CSize high, CSize defaults);
    static void WriteZoomSetting(const char* section, const char* entry, CSize zoom);
    virtual CSize GetLayoutSize(CDC* dc = nullptr) const;
    virtual int GetTrackCount() const;
    virtual CPoint GetOrigin() const { return CPoint(GetHeaderWidth(), 0); }
    virtual int GetHeaderWidth() const { return 0; }
    // A bar-line drag in this view changed one bar's width.
    virtual void OnBarWidthsChanged(int bar, int width);
    // Another pane of the layout changed one bar's width (bar) or laid all the bars out (-1): the
    // scroll sizes follow and the view repaints.
    void OnBarLayoutChanged(int bar) override;

    // The bar layout this view reads and lays out: the editor window's, which its other panes
    // share (taken from the nearest CBarLayoutHost when the view is created, or given here), or
    // the view's own (null).
    CBarLayout& GetBarLayout() const { return *m_pLayout; }
    // A change to what the view shows asks for its layout pass (see LayOutPending); whether one
    // is asked for and has not run yet.
    void RequestLayout();
    bool IsLayoutPending() const { return m_bLayoutPending; }
    void SetBarLayout(CBarLayout* layout);
    int GetBarWidth(int bar) const;
    // Sets a bar's width (kept at least its margins + 1), rebuilds the starts and tells the other
    // panes of the layout.
    void SetBarWidth(int bar, int width);
    int GetRowHeight() const { return m_nRowHeight; }
    void SetRowHeight(int height) { m_nRowHeight = height; }
    int GetFirstVisibleBar() const { return m_pLayout->GetFirstVisibleBar(); }
    void SetFirstVisibleBar(int bar) { m_pLayout->SetFirstVisibleBar(bar); }
    bool HasShortBarEnds() const { return m_bShortBarEnds; }
    void SetShortBarEnds(bool shortEnds) { m_bShortBarEnds = shortEnds; }
    virtual int GetLayoutMode() const { return m_nLayoutMode; }
    // The score view switches between its linear and folded layouts here.
    virtual void SetLayoutMode(int mode) { m_nLayoutMode = mode; }

    // ---- Coordinates and visible ranges ----
    virtual CPoint LayoutToClient(CPoint p) const;
    virtual CRect LayoutRectToClient(CRect r) const;
    virtual CPoint ClientToLayout(CPoint p) const;
    virtual CRect ClientRectToLayout(CRect r) const;
    // The ticks a layout rectangle spans; clamped, within the song's end.
    virtual STickRange RectToTickRange(const CRect& layout, bool clampToSongEnd) const;
    virtual STickRange GetVisibleTickRange() const;
    virtual void GetVisibleBarRange(int& first, int& last) const;
    virtual bool IsTickVisible(int tick) const;
    CRect GetClientLayoutRect() const;

    // ---- Fonts and pens ----
    virtual CFont* GetScoreFont() { return &m_scoreFont; }
    virtual CFont* GetTextFont() { return &m_textFont; }
    // 9 points of "宋体".
    virtual void CreateTextFont(CFont& font);
    int GetDigitWidth(CDC* dc) const;
    int GetNotationUnit(CDC* dc) const;
    // A cosmetic pen that sets every other pixel, in the colour.
    virtual void CreateGridPen(COLORREF colour, CPen& pen) const;

    // ---- Behaviour (tools, caret, following, tool tips) ----
    virtual void SetHeaderView(CWnd* header) { m_pHeaderView = header; }
    CWnd* GetHeaderView() const { return m_pHeaderView; }
    virtual bool HasNoHeaderView() const { return m_pHeaderView == nullptr; }
    // A pane that mirrors one system of a folded score is told which: the source view, its tick
    // range and its x range; a null source and empty ranges when the score is linear. Lets the
    // score reach a pane of a higher level without linking it.
    virtual void SetLinkedMarkRange(CKivView* source, STickRange ticks, std::pair<int, int> xRange) {}
    void SetLinkedPianoView(CKivView* view) { m_pLinkedPianoView = view; }
    CKivView* GetLinkedPianoView() const { return m_pLinkedPianoView; }
    // A view shown above a piano roll (the conductor lanes, which live in a higher level) is linked
    // to the roll here: it takes the roll's time axis and its player notices. The base keeps none.
    virtual void LinkPianoView(CKivView* piano) {}
    // The roll's bar range (layout x1..x2) while the bar-unit tool drags it, shown over a linked
    // view; the base shows nothing.
    virtual void ShowMeasureSelection(int x1, int x2) {}
    virtual void FormatTrackLabel(CString& text, const CTrack* track) const;
    virtual void ClearSelection() {}
    virtual std::unique_ptr<CCaret> CreateCaret();
    CCaret* GetCaret() const { return m_pCaret.get(); }
    int GetCaretTick() const { return m_nCaretTick; }
    // The caret's top and bottom in layout y.
    virtual void GetCaretSpan(CDC* dc, int& top, int& bottom) const;
    virtual int GetRulerHeight() const { return 32; }
    virtual CSize GetBorderSize() const { return CSize(2, 2); }
    virtual int GetRulerMargin() const { return 2; }
    virtual void PrepareScoreDC(CDC* dc) {}
    // Invalidates the whole view without erasing; with updateNow it is painted at once.
    virtual void Redraw(bool updateNow);
    virtual void DrawGrid(CDC* dc, const STickRange& range);
    // Walks the bars of the tick range with the visitor, x from this view's origin (grids,
    // rulers, margins); answers the visitor's End.
    int WalkBars(CGridVisitor& visitor, const STickRange& range);
    // The bar whose right bar line is under the layout point (arrow tool only), or -1.
    virtual int HitBarLine(CPoint layout) const;
    // The arrow tool's cursor over the layout point: the sizing arrows over a bar line.
    virtual HCURSOR GetArrowToolCursor(CPoint layout);
    virtual CRect GetBarLineRect(int layoutX) const;
    // A click on empty time (client point): deselects, then locates the player (arrow and
    // bar-unit tools) or selects the track (track-unit tool). False without a document or on a
    // tick before 0.
    virtual bool OnClickTime(int clientX, int clientY);
    virtual void SelectTrackAt(CPoint layout) {}
    virtual void RefreshPencilFeedback(CPoint point) {}
    // Moves the caret to the tick (layout x answered) and invalidates the columns it left and
    // entered, within the clip rectangle (layout) or the client.
    virtual int SetCaretTick(int tick, CDC* dc = nullptr, const CRect* clip = nullptr);
    // Moves the caret; when it left the visible bars (or, while playing, reached the last partly
    // visible bar) the view scrolls so that its bar is the first visible one. True when the view
    // scrolled or was repainted.
    virtual bool FollowTick(int tick);
    virtual void PlayNoteOn(int key, int port, int channel);
    virtual void PlayNoteOff(int key, int port, int channel);
    virtual void UpdateToolTip(UINT flags, int layoutX, int layoutY);
    virtual bool GetToolTipText(UINT flags, int layoutX, int layoutY, CString& text) { return false; }
    // The editor window's tracking tool tip and its owner (the split view holding this view).
    virtual CToolTipCtrl* GetToolTipCtrl(CWnd*& owner) const;
    const CString& GetToolTipTextShown() const { return m_strToolTip; }
    virtual void InvertClipRect(CDC* dc, CRect layout);
    // Prepares the context for this view (its scroll position) and answers it.
    CDC* PrepareDC(CDC* dc);
    int GetDragState() const { return m_nDragState; }
    int GetDraggedBar() const { return m_nDraggedBar; }

    // ---- The framework's ----
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override {}
    void OnDraw(CDC* dc) override;
    BOOL OnScroll(UINT code, UINT pos, BOOL doScroll = TRUE) override;
    void ScrollToDevicePosition(POINT p) override;

protected:
    int OnCreate(void* createStruct) override;
    void OnDestroy() override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnMouseMove(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT flags, CPoint p) override;
    void OnCaptureChanged(CWnd* newHolder) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint screenPoint) override;
    void OnMouseLeave() override;
    LRESULT OnPlayerNotify(WPARAM code, LPARAM tick);
    // Deselects the events (the song's selected-track events before a click on time) and tells
    // the views.
    void DeselectEvents(class CEventList& events);
    // The usable width of a bar: its width less its margins, at least 1.
    int UsableWidth(int bar, int& left) const;
    // Ends a bar-line drag: the caret is shown again at its tick.
    void EndBarDrag();
    // Tells the other panes of the bar layout that this view changed one bar (or, -1, all).
    void AnnounceBarLayout(int bar) { m_pLayout->Announce(this, bar); }
    bool IsFocusInEdit() const;

    // The layout of what the view shows (a view whose content needs more than the bar layout,
    // the score's staves and the bars their symbols widen), apart from the paint, which only
    // reads it. A change to what the view shows (its song, zoom, size or scroll position) asks
    // for the pass (RequestLayout); the pass runs once the change is done: at once, or, while a
    // hold is taken (rows being made again, several changes of one command), when the outermost
    // hold lets go. What the pass itself changes (the scroll position it keeps) asks for no
    // other. The base has no pass to run.
    bool IsLayoutHeld() const { return m_nLayoutHold > 0; }
    class CLayoutHold {
    public:
        explicit CLayoutHold(CKivView& view) : m_view(view) { ++m_view.m_nLayoutHold; }
        ~CLayoutHold() { m_view.ReleaseLayoutHold(); }
        CLayoutHold(const CLayoutHold&) = delete;
        CLayoutHold& operator=(const CLayoutHold&) = delete;

    private:
        CKivView& m_view;
    };
    // The pass a request left pending runs now, unless a hold is taken; a pass that declines
    // to run (the score's while it prints) leaves the request pending.
    void LayOutPending();
    // False when the pass cannot run now.
    virtual bool RunLayoutPass() { return true; }

    // The layout this view reads: m_ownLayout or the editor window's.
    CBarLayout* m_pLayout;
    int m_nRowHeight = 0;
    CSize m_zoom{30, 80};
    int m_nBarLeadRoom = 20;  // see GetBarLeadRoom
    bool m_bShortBarEnds = false;
    int m_nLayoutMode = LAYOUT_LINEAR;
    int m_nLayoutHold = 0;
    bool m_bLayoutPending = false;
    CFont m_scoreFont;
    CFont m_textFont;

    std::unique_ptr<CCaret> m_pCaret;
    int m_nCaretTick = 0;
    int m_nDraggedBar = -1;
    int m_nDraggedBarX = -1;
    int m_nDragState = 0;
    CString m_strToolTip;
    CPoint m_toolTipPos{-1, -1};
    bool m_bLeaveArmed = true;
    CWnd* m_pHeaderView = nullptr;
    CKivView* m_pLinkedPianoView = nullptr;
    CViewMetrics* m_pMetrics = nullptr;
    std::unique_ptr<CWndNotifyTarget> m_pListener;

private:
    void OnBarLayoutGone() override;
    void ReleaseLayoutHold();

    CBarLayout m_ownLayout;
};
