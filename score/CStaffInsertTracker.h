#pragma once
// The floating symbol of a staff row: with the pencil the symbol a click would enter follows the
// mouse to the place it would take, drawn red where it may go and grey where it may not, with a
// red line through the row at its tick, which the main frame's locator shows; while it shows, the
// view's caret is hidden. Each staff row owns one. User-interface thread.
#include <memory>

#include "CRect.h"

class CAbstractScoreItem;
class CScoreCanvas;
class CStaveNotationTrack;

class CStaffInsertTracker {
public:
    explicit CStaffInsertTracker(CStaveNotationTrack& row) : m_row(row) {}
    ~CStaffInsertTracker();
    CStaffInsertTracker(const CStaffInsertTracker&) = delete;
    CStaffInsertTracker& operator=(const CStaffInsertTracker&) = delete;

    // Takes the symbol (the one held before is deleted); it stays disabled until placed.
    void Attach(std::unique_ptr<CAbstractScoreItem> symbol);
    // Deletes the symbol (its event with it unless the song holds it).
    void Detach();
    CAbstractScoreItem* GetSymbol() const { return m_pSymbol.get(); }
    bool IsShown() const { return m_bShown && m_pSymbol; }
    // The last placement test passed: a click may drop the symbol.
    bool IsEnabled() const { return m_bEnabled; }
    // The last point the symbol followed (layout coordinates) and the tick it took there.
    CPoint GetLastPoint() const { return m_lastPoint; }
    int GetLastTick() const { return m_nLastTick; }

    // Starts following the mouse at the point (the caret hides); with draw the symbol is placed
    // there at once.
    void Begin(CScoreCanvas& dc, CPoint point, bool draw);
    // The symbol follows the point while it lies in the row.
    void Track(CScoreCanvas& dc, CPoint point);
    // Stops following; the caret shows again, and the locator the song's position.
    void End(CScoreCanvas& dc);
    // Places the symbol for the point; true when its place changed.
    bool Move(CScoreCanvas& dc, CPoint point);
    // The symbol and its line, when its tick lies in the row's range.
    void Draw(CScoreCanvas& dc);
    // Paints again what Draw covers.
    void Invalidate(CScoreCanvas& dc);

private:
    // Red when enabled (its event selected), grey when not (its event's edit state 2).
    void SetEnabled(bool enabled);
    void ShowInLocator(int tick) const;

    CStaveNotationTrack& m_row;
    std::unique_ptr<CAbstractScoreItem> m_pSymbol;
    bool m_bShown = false;
    bool m_bEnabled = false;
    bool m_bPlaced = false;
    CPoint m_lastPoint{0, 0};
    int m_nLastTick = 0;
};
