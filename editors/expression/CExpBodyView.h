#pragma once
// The expression editor's body: one kind of expression of the song's current MIDI track
// (a controller, the pitch-bend range, pitch bend, or the velocity of notes) drawn as a red step
// line or as velocity bars over the time axis of the view it is attached to (the piano roll or
// the score, its owner), and a shape the user draws over it with the mouse (a line, two curves,
// or a freehand stroke) that becomes new values of that kind when applied.
//
// Time axis. The body lays out no bars: it reads the editor window's bar layout, which its owner
// lays out, maps x and ticks through its owner, and shows the owner's horizontal scroll position
// (the window's one horizontal bar, which the body never moves). Its origin is the owner's less
// the owner's header column, so that a bar sits right under the same bar of the owner. While the
// margin-free mapping is set (over a score, while a curve is computed) bars have no margins.
//
// Values. The value area is the client less its bottom row: the kind's maximum on the top row,
// its minimum on the bottom one, the rows between sharing the range evenly (pitch bend one row
// lower, so that 0 lies on the middle row of a 234-pixel strip and reads back as 0).
//
// Shape. Four points in layout coordinates, P0 (start), P1 and P2 (a curve's control points)
// and P3 (end), kUnset in a coordinate when not set, and for a freehand stroke one y per x. A
// line or curve waits for the left form's apply button; a freehand stroke is applied when the
// mouse button comes up. Applying writes the values every 30 ticks over the shape's ticks (or
// the velocity of each note there) through the document, as one undo step of the track.
//
// The body draws through an off-screen bitmap, follows the player (disabled while it plays) and
// the document's hints, and works only while the song's current track is a MIDI track of kind 0
// to 2. User-interface thread.
#include "CKivView.h"
#include "COffscreenSurface.h"
#include "CRuntimeClass.h"
#include "ExpressionKinds.h"

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CEventList;
class CExpLeftView;
class CExpRightView;
class CMidiTrack;
class CMusicEvent;
class CSong;

class CExpBodyView : public CKivView {
    DECLARE_DYNCREATE(CExpBodyView)
public:
    static constexpr int kUnset = INT_MAX;
    // Ticks between two values written.
    static constexpr int kValueStep = 30;
    class CEventProcessor;
    // A freehand stroke: one y for each x reached, the last one kept.
    using CFreeHandPt = std::map<int, int>;
    struct STickValue {
        int tick;
        int value;
        bool operator==(const STickValue&) const = default;
    };
    // A piece of a line as drawn: level pieces bridge the bar margins of a score.
    struct SSegment {
        CPoint from;
        CPoint to;
        bool level;
    };

    CExpBodyView();
    ~CExpBodyView() override;

    // ---- Links ----
    // The view the strip is attached to (kept when it is detached).
    void SetOwner(CKivView* owner);
    CKivView* GetOwner() const { return m_pOwner; }
    // A score owner: it keeps its header column (clefs and signatures) inside the view, and its
    // bars have margins.
    bool IsOwnerScore() const { return m_bOwnerIsScore; }
    void SetLeftPane(CExpLeftView* pane);
    void SetRightPane(CExpRightView* pane) { m_pRightPane = pane; }
    CExpLeftView* GetLeftPane() const { return m_pLeftPane; }
    CExpRightView* GetRightPane() const { return m_pRightPane; }
    // Set by a score laid out in systems: the system that holds the song position, its ticks
    // and its {left, right} x (the score's layout less its header); null and zeros otherwise.
    void SetNotationView(CKivView* view) { m_pSystemView = view; }
    void SetMarkRange(STickRange ticks, std::pair<int, int> xRange);
    void SetLinkedMarkRange(CKivView* source, STickRange ticks, std::pair<int, int> xRange) override
    {
        SetNotationView(source);
        SetMarkRange(ticks, xRange);
    }
    // Enables or disables the body and the left form's controls (all but the close button).
    void EnableView(bool enable);
    // The song's current track when it is a MIDI track of kind 0, 1 or 2, else null.
    CMidiTrack* GetCurrentMidiTrack() const;
    // The current track may have changed: enabled as it allows, repainted.
    void OnTrackChanged();

    // ---- Kinds and values ----
    // The kind the left form shows (-1 for none) and its row.
    int GetKindIndex() const { return m_nKind; }
    const SExpKind* GetKind() const;
    EExpMethod GetMethod() const;
    // The layout point of a value (limited to the kind's range) at a tick.
    CPoint ValueToPoint(int tick, int value) const;
    // The tick and value under a layout point (y limited to the value area).
    STickValue PointToTickValue(CPoint layout) const;
    // The current track's events of the kind from range.from to range.to (both included) into
    // the list (emptied first). True when the list is not empty.
    bool CollectEvents(STickRange range, const SExpKind& kind, CEventList& list) const;
    // The value an event of the kind carries.
    static int EventValue(const CMusicEvent* event, const SExpKind& kind);
    static bool IsKindEvent(const CMusicEvent* event, const SExpKind& kind);

    // ---- The shape ----
    CPoint GetShapePoint(int index) const { return m_points[size_t(index)]; }
    // P3 set and away from P0.
    bool IsShapeValid() const;
    const CFreeHandPt& GetFreehandPoints() const { return m_freehand; }
    // Appends the current shape's points (layout coordinates) and answers whether there are any.
    bool BuildShapePoints(std::vector<CPoint>& points);
    // The pieces of the current line from its left end to its right end.
    std::vector<SSegment> GetLineSegments() const;
    // The control points of a curve from its ends (none for a line).
    static void ComputeControlPoints(EExpMethod method, CPoint p0, CPoint p3, CPoint& p1, CPoint& p2);
    // Forgets the shape and empties and disables the left form's value fields and apply button.
    void ClearShape();
    // The left form's start or end value for a pending line or curve.
    void SetStartPointValue(int value) { SetPointValue(0, value); }
    void SetEndPointValue(int value) { SetPointValue(3, value); }
    void OnKindChanged();
    void OnMethodChanged() { ClearShape(); }
    // Writes the shape into the current track and clears it.
    void Apply();

    // ---- The time axis: the owner's ----
    void GetBarMargins(CDC* dc, int bar, int& left, int& right) const override;
    int XToTick(int x) const override;
    BOOL LayoutBars(CDC* dc, int bars) override;
    BOOL Relayout(int bars) override;
    CPoint GetOrigin() const override;
    int GetBarScrollX(int bar) const override;
    CSize GetLayoutSize(CDC* dc = nullptr) const override;
    STickRange GetVisibleTickRange() const override;
    void DrawGrid(CDC* dc, const STickRange& range) override;
    // The owner's bar below x (through its own bars while the margin-free mapping is set).
    virtual int TickToOwnerX(int tick) const;
    virtual void DrawBarMargins(CDC* dc, const STickRange& range);
    // The window's bar is the owner's: the body never moves it or sets its range.
    void UpdateBars() override {}
    // No caret: the body shows no position.
    std::unique_ptr<CCaret> CreateCaret() override;

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnDraw(CDC* dc) override;

protected:
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }
    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnMouseMove(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT flags, CPoint p) override;
    void OnCaptureChanged(CWnd* newHolder) override {}
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint screenPoint) override { return TRUE; }
    LRESULT OnBodyPlayerNotify(WPARAM code, LPARAM value);
    void OnZoom(UINT id);

private:
    friend class CExpLeftView;  // hands a press in its right edge on (OnLButtonDown)

    // The current track and a left form: what every operation needs.
    bool CanWork() const;
    int OwnerHeaderWidth() const;
    // The top and bottom rows of the value area (layout).
    void GetValueRows(int& top, int& bottom) const;
    // The row of a value (limited to the kind's range) between those rows.
    int ValueToRow(int value, int top, int bottom) const;
    // The x (layout) of the last tick of the bar holding the tick and of the next bar's first.
    void GetBarEdges(int bar, int& lastTickX, int& nextBarX) const;
    void SetPointValue(int index, int value);
    void InvalidateShape();
    // Rebuilds the points of a curve after its ends moved (margin-free over a score).
    void RebuildCurve();
    // P3's x as if the bars it crosses from P0 had no left margins (a score owner).
    int MarginFreeX(CPoint p0, CPoint p3) const;
    bool IsInBarLimit(CPoint layout) const;
    void ReportBarLimit();
    void ApplyCreator(CMidiTrack& track, const SExpKind& kind);
    void ApplyVelocity(CMidiTrack& track);
    // The shape's tick range and its points from left to right; false when it has none.
    bool PrepareApply(STickRange& range, std::vector<CPoint>& points);

    // Drawing.
    void DrawEvents(CDC* dc, const STickRange& range, const CRect& area);
    void DrawVelocities(CDC* dc, const STickRange& range, const CRect& area);
    void DrawShape(CDC* dc);
    // The kind's events of the current track as (tick, value), in tick order, kept while the
    // song does not change.
    const std::vector<STickValue>& KindIndex() const;
    // The index holds what the song holds now (built for this track, kind and song state).
    bool KindIndexCurrent() const;
    // After an edit of this body that changed events only under the ticks: the index made
    // again there alone, so that an apply costs its stretch, not the track.
    void RefreshKindIndex(STickRange changed);

    CKivView* m_pOwner = nullptr;
    CExpLeftView* m_pLeftPane = nullptr;
    CExpRightView* m_pRightPane = nullptr;
    bool m_bOwnerIsScore = false;
    CKivView* m_pSystemView = nullptr;
    std::vector<CPoint> m_points{4, CPoint(kUnset, kUnset)};
    CFreeHandPt m_freehand;
    STickRange m_systemTicks;
    std::pair<int, int> m_systemX{0, 0};
    bool m_bStartedOutside = false;
    bool m_bMarginFree = false;
    std::vector<CPoint> m_shapePoints;
    int m_nKind = -1;
    COffscreenSurface m_surface;

    // The kind index's cache and what it was built for.
    mutable std::vector<STickValue> m_kindIndex;
    mutable const CMidiTrack* m_pIndexTrack = nullptr;
    mutable int m_nIndexKind = -1;
    mutable std::uint64_t m_nIndexGeneration = 0;
    mutable std::size_t m_nIndexEvents = 0;
    // Counts the song's changes the body heard of.
    std::uint64_t m_nGeneration = 1;
};
