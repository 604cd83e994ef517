/*
 * Paints the label column with the help of its body view, which supplies the fonts, the tick range
 * and the rows, so labels and lanes are picked by the same collecting code. Without a body only
 * the white ground and the ruler corner appear. A renamed track reaches the column through
 * OnUpdate, which repaints it whole.
 */
#include "CConductorLeftView.h"

#include "CAbstractScoreTrack.h"
#include "CConductorView.h"
#include "CDC.h"
#include "CDCScoreCanvas.h"
#include "CHintParam.h"
#include "DrawHelpers.h"
#include "EKivHint.h"
#include "STickRange.h"

#include <vector>

IMPLEMENT_DYNCREATE(CConductorLeftView)

void CConductorLeftView::SetBodyView(CConductorView* body)
{
    // Stored before the body is called: SetHeaderView calls back here only while GetBodyView
    // differs from it, so this order ends the mutual linking after one round.
    m_pBody = body;
    if (body && body->GetLeftView() != this)
        body->SetHeaderView(this);
}

void CConductorLeftView::OnUpdate(CView* sender, LPARAM hint, CObject*)
{
    // A renamed track renames its lane's label.
    if (sender != this && CHintParam(hint).code == KIVHINT_TRACK_NAME)
        Invalidate(TRUE);
}

void CConductorLeftView::OnDraw(CDC* dc)
{
    CRect clip;
    if (dc->GetClipBox(&clip) == NULLREGION || clip.IsRectEmpty())
        return;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->FillSolidRect(&clip, RGB(255, 255, 255));
    CRect client;
    GetClientRect(&client);
    CRect corner(client.left, client.top, client.right, client.top + CConductorView::kRulerHeight);
    dc->FillRect(&corner, static_cast<CBrush*>(GetStockGdiObject(LTGRAY_BRUSH)));
    DrawLineColor(dc, CPoint(corner.left, corner.bottom), CPoint(corner.right, corner.bottom), RGB(0, 0, 0));
    bool drawn = false;
    if (m_pBody) {
        CDCScoreCanvas canvas(dc, m_pBody->GetScoreFont(), m_pBody->GetTextFont());
        STickRange range;
        std::vector<CAbstractScoreTrack*> rows;
        m_pBody->CollectLanesToPaint(canvas, clip, range, rows);
        for (CAbstractScoreTrack* row : rows) {
            // The row gets the range before it draws, as DrawAtLeft takes only the canvas.
            row->SetTickRange(range);
            row->DrawAtLeft(canvas);
            drawn = true;
        }
    }
    if (drawn)
        DrawLineColor(dc, CPoint(0, client.bottom - 1), CPoint(client.right, client.bottom - 1), RGB(0, 0, 0));
    dc->SetBkMode(oldMode);
}
