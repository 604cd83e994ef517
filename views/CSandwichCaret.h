#pragma once
// A caret with short horizontal bars at its top and, optionally, its bottom end, so that it stands
// out over one lane: the stacked-lane views put the bars at the current lane's edges, the piano
// roll one bar at the current key's row. The bars exist while their two y values differ, and they
// move with the line.
#include "CCaret.h"

class CSandwichCaret : public CCaret {
public:
    // Half the length of a bar, left and right of the line.
    static constexpr int kBarHalf = 4;

    CSandwichCaret(CKivView* view, int barPenWidth, bool bottomBar);

    CRect GetRect() const override;
    void DrawLine(CDC* dc) override;
    void SetPosition(CPoint top, int height, CDC* dc = nullptr) override;

    void SetBars(int topBarY, int bottomBarY);
    int GetTopBarY() const { return m_nTopBarY; }
    int GetBottomBarY() const { return m_nBottomBarY; }
    bool HasBars() const { return m_nTopBarY != m_nBottomBarY; }

private:
    int m_nTopBarY = 0;
    int m_nBottomBarY = 0;
    int m_nBarPenWidth;
    bool m_bBottomBar;
};
