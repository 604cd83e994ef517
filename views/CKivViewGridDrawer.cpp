#include "CKivViewGridDrawer.h"

#include "CBarIterator.h"
#include "CDC.h"
#include "CKivDoc.h"
#include "CKivView.h"
#include "DrawHelpers.h"
#include "EEditTool.h"

CKivViewGridDrawer::CKivViewGridDrawer(CDC* dc, int topOffset) : m_pDC(dc), m_nTopOffset(topOffset) {}

CKivViewGridDrawer::~CKivViewGridDrawer()
{
    if (m_pDisplacedPen)
        m_pDC->SelectObject(m_pDisplacedPen);
}

void CKivViewGridDrawer::Begin(CBarIterator& it)
{
    CKivView* view = it.m_pView;
    m_bBarLines = false;
    m_bShortBarEnds = view->HasShortBarEnds();
    if (CKivDoc* doc = view->GetKivDoc()) {
        if (doc->GetEditTool() == EDIT_TOOL_TRACK_UNIT)
            m_bGridLines = false;
        if (doc->GetEditTool() == EDIT_TOOL_BAR_UNIT) {
            m_bBarLines = m_bGridLines;
            m_bGridLines = false;
        }
    }
    view->CreateGridPen(CKivView::kBeatColour, m_beatPen);
    view->CreateGridPen(CKivView::kGridColour, m_gridPen);
    m_pDisplacedPen = m_pDC->SelectObject(&m_beatPen);
    if (m_rect.IsRectEmpty())
        m_rect = view->GetClientLayoutRect();
    m_rect.top += m_nTopOffset;
}

void CKivViewGridDrawer::Line(int x)
{
    // The dots start at the line's first pixel: from an even layout y they keep to the content,
    // whatever the scroll position the area starts at, and a strip painted after a scroll meets
    // the moved picture in phase.
    const CPoint offset = m_pDC->GetDrawOffset();
    m_pDC->MoveTo(x + offset.x, m_rect.top + (m_rect.top & 1) + offset.y);
    m_pDC->LineTo(x + offset.x, m_rect.bottom + offset.y);
}

void CKivViewGridDrawer::OnBarLine(CBarIterator& it)
{
    if (m_bShortBarEnds || m_bBarLines)
        Line(it.m_nLineX);
}

void CKivViewGridDrawer::OnBeatLine(CBarIterator& it)
{
    if (m_bGridLines)
        Line(it.m_nLineX);
}

void CKivViewGridDrawer::OnGridLine(CBarIterator& it)
{
    if (!m_bGridLines)
        return;
    m_pDC->SelectObject(&m_gridPen);
    Line(it.m_nLineX);
    m_pDC->SelectObject(&m_beatPen);
}

int CKivViewGridDrawer::End(CBarIterator&)
{
    if (m_pDisplacedPen) {
        m_pDC->SelectObject(m_pDisplacedPen);
        m_pDisplacedPen = nullptr;
    }
    return 0;
}
