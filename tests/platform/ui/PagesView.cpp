/*
 * Carries out the handlers of a print job: preparation sets the page range, the start of printing
 * records the device's capabilities, and then each page gets its mapping in OnPrepareDC before
 * OnPrint draws on it. Both page handlers share the job's settings and the continue flag in
 * CPrintInfo, through which a job of unknown length is kept going or ended.
 */
#include "PagesView.h"

#include "CPen.h"
#include "CRgn.h"

#include <string>

namespace kiv::test {

BOOL CPagesView::OnPreparePrinting(CPrintInfo* info)
{
    m_calls.push_back(info->m_bPreview ? "prepare:preview" : "prepare");
    if (m_nPages)
        info->SetMaxPage(m_nPages);
    info->m_bDirect = m_bDirect;
    return DoPreparePrinting(info);
}

void CPagesView::OnBeginPrinting(CDC* dc, CPrintInfo*)
{
    m_calls.push_back("begin");
    m_caps = {dc->GetDeviceCaps(HORZRES),       dc->GetDeviceCaps(VERTRES),        dc->GetDeviceCaps(LOGPIXELSX),
              dc->GetDeviceCaps(LOGPIXELSY),    dc->GetDeviceCaps(PHYSICALWIDTH),  dc->GetDeviceCaps(PHYSICALHEIGHT),
              dc->GetDeviceCaps(PHYSICALOFFSETX), dc->GetDeviceCaps(PHYSICALOFFSETY), dc->IsPrinting()};
    m_drawRects.clear();
}

void CPagesView::OnPrepareDC(CDC* dc, CPrintInfo* info)
{
    CView::OnPrepareDC(dc, info);
    if (!info)
        return;
    m_calls.push_back("dc:" + std::to_string(info->m_nCurPage));
    if (!m_nPages && m_nLastPage)
        info->m_bContinuePrinting = TRUE;  // the view knows its end when it gets there
    // Comes last so that it wins over the TRUE above; the default 0 matches no page, as pages
    // count from 1.
    if (info->m_nCurPage == m_nStopBeforePage)
        info->m_bContinuePrinting = FALSE;
    // The same scale both ways: the printable width is kPageWidth units.
    const int width = dc->GetDeviceCaps(HORZRES);
    // The mode comes first because the extents are ignored in the fixed-scale modes. With a
    // HORZRES of 4800, one unit is 4.8 pixels both ways, so x = 900 lands at 4320.
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowOrg(0, 0);
    dc->SetWindowExt(kPageWidth, kPageWidth);
    dc->SetViewportOrg(0, 0);
    dc->SetViewportExt(width, width);
}

void CPagesView::OnPrint(CDC* dc, CPrintInfo* info)
{
    const UINT page = info->m_nCurPage;
    m_calls.push_back("print:" + std::to_string(page));
    m_drawRects.push_back(info->m_rectDraw);

    CRect mark = MarkOf(page);
    dc->FillSolidRect(&mark, RGB(0, 0, 0));

    CPen rule(PS_SOLID, kRuleWidth, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&rule);
    dc->MoveTo(100, kRuleY);
    dc->LineTo(900, kRuleY);
    dc->SelectObject(oldPen);

    if (page == 1) {
        // A unit four times finer: far thinner than a screen pixel where the preview shows the
        // page small.
        constexpr int kFine = 4;
        // The window extent becomes 4000 over the same viewport, so row 0 at 4 * 600 = 2400 falls
        // on y = 600 of the page. The old extent is kept and put back, for all that follows is in
        // page units.
        const CSize window = dc->SetWindowExt(kFine * kPageWidth, kFine * kPageWidth);
        for (int row = 0; row < kHairRows; ++row) {
            CPen hair(PS_SOLID, 1, kHairRowColour);
            CPen* old = dc->SelectObject(&hair);
            dc->MoveTo(kFine * 100, kFine * (600 + 12 * row));
            dc->LineTo(kFine * 900, kFine * (600 + 12 * row));
            dc->SelectObject(old);
        }
        for (int column = 0; column < kHairColumns; ++column) {
            CPen hair(PS_SOLID, 0, kHairColumnColour);
            CPen* old = dc->SelectObject(&hair);
            dc->MoveTo(kFine * (200 + 200 * column), kFine * 590);
            dc->LineTo(kFine * (200 + 200 * column), kFine * 665);
            dc->SelectObject(old);
        }
        dc->SetWindowExt(window);
    }

    CRect clip = ClipRect();
    // A clip region is in device units: at 4.8 pixels a unit, (500, 300)-(700, 500) becomes (2400,
    // 1440)-(3360, 2400).
    dc->LPtoDP(&clip);
    CRgn region;
    region.CreateRectRgnIndirect(&clip);
    dc->SelectClipRgn(&region);
    CRect fill = ClippedFill();
    dc->FillSolidRect(&fill, kClipColour);
    dc->SelectClipRgn(nullptr);

    // The font is made anew on each page for the device context given, so the former one is freed
    // first; the previous call had already deselected it. The size 240 is in tenths of a point.
    m_font.DeleteObject();
    m_font.CreatePointFont(240, "Noto Sans CJK SC", dc);
    CFont* old = dc->SelectObject(&m_font);
    const CString text("-" + std::to_string(page) + "-");
    m_nTextHeight = dc->GetTextExtent(text).cy;
    CRect bottom(info->m_rectDraw.left, info->m_rectDraw.bottom - 200, info->m_rectDraw.right, info->m_rectDraw.bottom - 100);
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &bottom, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
    dc->SelectObject(old);

    // Clearing the flag here ends the job after this page, whereas m_nStopBeforePage ends it
    // before the page is printed.
    if (!m_nPages && page == m_nLastPage)
        info->m_bContinuePrinting = FALSE;
}

void CPagesView::OnEndPrinting(CDC*, CPrintInfo*) { m_calls.push_back("end"); }

}  // namespace kiv::test
