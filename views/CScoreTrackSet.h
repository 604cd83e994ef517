#pragma once
// The rows of a stacked-lane view: built from the song's shown tracks through the view's row
// factory (CKivMultiTrView::CreateRow), kept while their tracks are hidden so that showing a track
// again finds the same row, ordered by the song's display order (conductor lanes first, then the
// notation rows), stacked one under another (8 pixels before the first staff, 3 after a lyric
// lane), with the current row and the row selection (whole rows and rubber bands across rows).
//
// A row goes when it no longer fits its track (a drum-staff row without a drum track, a staff row
// of a track that became a drum track, a TAB row with the TAB display off) or when its track left
// the song; the view is told before (CKivMultiTrView::ForgetRow). User-interface thread.
#include "CPoint.h"
#include "CRect.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class CAbstractScoreTrack;
class CKivMultiTrView;
class CKivSong;
class CScoreCanvas;
class CTrack;

class CScoreTrackSet {
public:
    // Rebuild's flags.
    enum : int { BUILD_CONDUCTOR = 1, BUILD_NOTATION = 2 };
    static constexpr int kGapBeforeStaves = 8;
    static constexpr int kGapAfterLyrics = 3;

    explicit CScoreTrackSet(CKivMultiTrView* view);
    ~CScoreTrackSet();
    CScoreTrackSet(const CScoreTrackSet&) = delete;
    CScoreTrackSet& operator=(const CScoreTrackSet&) = delete;

    // The rows of the song's shown tracks again (flags: which kinds), reusing the rows kept, then
    // Relayout; the row of the track that was current stays current when it is shown.
    void Rebuild(CScoreCanvas& dc, int flags);
    // Stacks the displayed rows from the origin down: with CheckLayout and the shown flags
    // (Relayout), or only placing them (Layout). Both recompute every row.
    void Relayout(CScoreCanvas& dc);
    void Layout(CScoreCanvas& dc);
    // Stacks the displayed rows again at the heights they have, recomputing none of them (a row
    // that moved lays out again where it stands).
    void Restack(CScoreCanvas& dc);
    void RecalcRows(CScoreCanvas& dc);

    // Iteration over the displayed rows, the owned ones, the conductor and the notation rows; null
    // at the end. One cursor serves them all.
    CAbstractScoreTrack* GetFirst();
    CAbstractScoreTrack* GetNext();
    CAbstractScoreTrack* GetFirstOwned();
    CAbstractScoreTrack* GetNextOwned();
    CAbstractScoreTrack* GetFirstConductorRow();
    CAbstractScoreTrack* GetNextConductorRow();
    CAbstractScoreTrack* GetFirstNotationRow();
    CAbstractScoreTrack* GetNextNotationRow();
    const std::vector<CAbstractScoreTrack*>& GetDisplayedRows() const { return m_displayed; }
    const std::vector<CAbstractScoreTrack*>& GetConductorRows() const { return m_conductor; }
    const std::vector<CAbstractScoreTrack*>& GetNotationRows() const { return m_notation; }
    bool IsOwned(const CAbstractScoreTrack* row) const;

    CAbstractScoreTrack* FindByTrackId(int id) const;
    CAbstractScoreTrack* FindOwnedByTrackId(int id) const;
    CAbstractScoreTrack* HitTest(CScoreCanvas& dc, CPoint point) const;
    CAbstractScoreTrack* HitTestNotation(CScoreCanvas& dc, CPoint point) const;

    CAbstractScoreTrack* GetCurrentRow() const { return m_pCurrent; }
    // The row becomes current and its track the song's current one (none for null).
    void SetCurrentRow(CAbstractScoreTrack* row);
    void SetCurrentRowOfTrack(CTrack* track);
    CAbstractScoreTrack* FindTabRow() const;
    static bool IsStringRow(const CAbstractScoreTrack* row);
    void NotifyRows();
    void SetInputMethod(CScoreCanvas& dc, int method);

    // ---- Selection ----
    // Erases the marks of the selected rows; unless clearOnly, selects the staff under the point
    // (its events, its whole row) and makes it current.
    void SelectRowAt(CScoreCanvas& dc, CPoint point, bool clearOnly);
    void BeginSelection(CScoreCanvas& dc, CAbstractScoreTrack* row, bool allRows);
    // During a rubber band: the rows the rectangle covers, and the rectangle snapped to them.
    void UpdateSelection(CScoreCanvas& dc, CRect& rect);
    void EndSelection(CScoreCanvas& dc, int fromTick, int toTick);
    void ClearSelection(CScoreCanvas& dc);
    void DrawSelectionMarks(CScoreCanvas& dc, const CRect& rect);
    const std::vector<CAbstractScoreTrack*>& GetSelectedRows() const { return m_selected; }
    bool IsAllRowsSelection() const { return m_bAllRows; }

    CPoint GetOrigin() const { return m_origin; }
    void SetOrigin(CPoint origin) { m_origin = origin; }
    void EnableTimeSignatureLane(bool enable) { m_bBeatLane = enable; }
    int GetTotalHeight() const { return m_nTotalHeight; }

private:
    // Whether the row may stay the row of its track.
    bool FitsTrack(const CAbstractScoreTrack* row) const;
    // The owned row of the track, or a new one (owned); null when the factory makes none.
    CAbstractScoreTrack* RowOfTrack(CTrack* track);
    void DeleteRow(CAbstractScoreTrack* row);
    void DeleteRows(const std::vector<CAbstractScoreTrack*>& rows);
    void OrderRows(int flags);
    void Stack(CScoreCanvas& dc, bool check);
    // The stacking's walk: each displayed row with the y it starts at, place answering its
    // height; the gaps before the first staff and after a lyric lane are the walk's. Returns the
    // height of the stack.
    int WalkStack(const std::function<int(CAbstractScoreTrack*, int)>& place);
    // A row that may join the selection beside the current row.
    bool MayJoinSelection(const CAbstractScoreTrack* row) const;
    bool IsConductorKind(int kind) const;
    static bool IsNotationKind(int kind);
    // Kinds whose rows are staves (a MIDI track, a drum track, a string of a TAB group).
    static bool IsStaffKind(int kind);

    CKivMultiTrView* m_pView;
    std::vector<CAbstractScoreTrack*> m_conductor;
    std::vector<CAbstractScoreTrack*> m_notation;
    std::vector<CAbstractScoreTrack*> m_displayed;
    std::vector<std::unique_ptr<CAbstractScoreTrack>> m_owned;
    std::unordered_map<int, CAbstractScoreTrack*> m_ownedById;  // m_owned by track id
    size_t m_nCursor = 0;
    std::vector<CAbstractScoreTrack*> m_selected;
    bool m_bAllRows = false;
    CPoint m_origin{0, 0};
    bool m_bBeatLane = false;
    CAbstractScoreTrack* m_pCurrent = nullptr;
    int m_nTotalHeight = 0;
};
