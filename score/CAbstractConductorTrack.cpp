/*
 * Turns a dragged rectangle into a lane selection: its sides snap to bar edges or the input grid,
 * its height follows the lane's row.
 */
#include "CAbstractConductorTrack.h"

void CAbstractConductorTrack::RectToTickRange(CScoreCanvas& dc, CRect& rect, bool wholeMeasures)
{
    if (wholeMeasures) {
        rect.left = SnapXToMeasureEdge(&dc, rect.left);
        rect.right = SnapXToMeasureEdge(&dc, rect.right);
    } else {
        rect.left = SnapRowX(&dc, rect.left);
        rect.right = SnapRowX(&dc, rect.right);
    }
    const CRect row = GetRect();
    rect.top = row.top;
    rect.bottom = row.bottom - 2;
}
