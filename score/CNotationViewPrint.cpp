// CNotationView's printing: the song as pages of systems of four equal bars under the song's
// title and author, numbered at the bottom. The view switches into a print layout for the job
// (linear, its own zoom and bar width, the rows measured on the printer) and puts the screen's
// back afterwards, however the job ended.
//
// A page is one picture of the rows' layout scaled the same way across and down: the logical
// page height (18 staff heights and the lanes) fills the page below the header, and the bar width
// is chosen so that four bars and the header strip then fill the page's width. The rows draw as
// they do on the screen, system by system, through the context's mapping.
#include "CNotationView.h"

#include "CAbstractScoreTrack.h"
#include "CClientDC.h"
#include "CDC.h"
#include "CDCScoreCanvas.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CPrintInfo.h"
#include "CScoreTrackSet.h"
#include "CTrack.h"
#include "CWaitCursor.h"
#include "CWinApp.h"
#include "DrawHelpers.h"
#include "KivResourceIds.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// 10 mm (hundredths of a millimetre) off the paper each way; half of it shifts the page right
// and down.
constexpr int kPrintMargin = 1000;
constexpr int kTitlePoints = 300;   // tenths of a point
constexpr int kAuthorPoints = 240;
// The page number's height: 30 dots of a printer of 300 dots an inch.
constexpr int kPageNumberHeight = 30;
constexpr int kPageNumberDpi = 300;

CSize PrintMargin(CDC* dc)
{
    CSize margin(kPrintMargin, kPrintMargin);
    dc->HIMETRICtoLP(&margin);
    return margin;
}

// The text font's description at a point size for the printer.
void MakePrintPointFont(CFont& font, CFont* textFont, int tenths, CDC* dc)
{
    LOGFONT lf{};
    textFont->GetLogFont(&lf);
    lf.lfHeight = tenths;
    lf.lfWidth = 0;
    font.CreatePointFontIndirect(&lf, dc);
}

}  // namespace

// ---- The print layout's answers ----

CFont* CNotationView::GetScoreFont() { return IsPrinting() ? &m_printScoreFont : &m_scoreFont; }

CFont* CNotationView::GetTextFont() { return IsPrinting() ? &m_printTextFont : &m_textFont; }

int CNotationView::CalcBarWidth(int zoom, int numerator, int denominator, int unit, int base) const
{
    if (IsPrinting() && m_nPrintBarWidth > 0)
        return m_nPrintBarWidth;
    return CKivMultiTrView::CalcBarWidth(zoom, numerator, denominator, unit, base);
}

void CNotationView::AddSignatureRoom(CDC* dc, bool withKeyRoom)
{
    CKivMultiTrView::AddSignatureRoom(dc, withKeyRoom && !IsPrinting());
}

int CNotationView::GetLastPrintedBar() const
{
    const CKivSong* song = GetSong();
    const int end = song ? song->GetSongEnd() : 0;
    return std::clamp(BarOfTick(std::max(end - 1, 0)), 0, kLastBar - 1);
}

void CNotationView::OnPrepareDC(CDC* dc, CPrintInfo* info)
{
    if (!info || !dc || !dc->IsPrinting() || !IsPrinting()) {
        CKivMultiTrView::OnPrepareDC(dc, info);
        return;
    }
    CView::OnPrepareDC(dc, info);
    PreparePrintDC(dc);
}

void CNotationView::PreparePrintDC(CDC* dc)
{
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowOrg(0, 0);
    dc->SetWindowExt(m_windowExtCopy);
    dc->SetViewportOrg(0, 0);
    dc->SetViewportExt(m_windowExtCopy);
}

// ---- The job ----

BOOL CNotationView::OnPreparePrinting(CPrintInfo* info)
{
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_COMMAND, ID_EDIT_ARROW);
    m_nPrintBarWidth = 0;
    // The pages are known once the printer has measured the rows (OnBeginPrinting); the dialog
    // offers one a system until then.
    info->SetMaxPage(UINT(PrintedSystemCount(GetLastPrintedBar())));
    if (CKivDoc* doc = GetKivDoc(); doc && doc->IsDirectPrint())
        info->m_bDirect = TRUE;
    return DoPreparePrinting(info);
}

void CNotationView::OnBeginPrinting(CDC* dc, CPrintInfo* info)
{
    CWaitCursor wait;
    // The preview lays its pages out again after a change of paper: the screen was put back.
    if (!m_savedScreen)
        m_savedScreen = SSavedScreen{m_nLayoutMode, m_zoom, m_clientRect, m_nRowHeight, m_nBarLeadRoom, m_nHeaderWidth};
    m_bPrinting = true;
    m_bPrintPreview = info && info->m_bPreview;
    const CSize margin = PrintMargin(dc);
    m_printable = CSize(std::max(1, dc->GetDeviceCaps(HORZRES) - margin.cx), std::max(1, dc->GetDeviceCaps(VERTRES) - margin.cy));
    m_windowExtCopy = m_printable;
    m_physicalOffset = CSize(dc->GetDeviceCaps(PHYSICALOFFSETX), dc->GetDeviceCaps(PHYSICALOFFSETY));

    m_zoom = CSize(120, 80);
    m_nLayoutMode = LAYOUT_LINEAR;
    if (!m_pPrintLayout) {
        m_pPrintLayout = std::make_unique<CBarLayout>();
        m_pScreenLayout = m_pLayout;
        m_pLayout = m_pPrintLayout.get();
    }
    CalcLaneHeight();
    // The page's units are the screen's, scaled: the bars' margins are measured as the screen
    // measures them (the symbols are measured on the printer as they are drawn). A first layout
    // gives the rows' heights, which do not depend on the bar width.
    CDC measure;
    measure.CreateCompatibleDC(nullptr);
    m_nPrintBarWidth = 1;
    // The job's score font is made for its zoom as the window's is for the window's.
    LayoutBars(&measure, kBars);
    LOGFONT lf{};
    m_textFont.GetLogFont(&lf);
    m_printTextFont.CreateFontIndirect(&lf);
    if (!m_pRowSet)
        return;
    // The job's own rows, made for the tracks the window shows: they interpret, measure and lay
    // out the printed bars, while the window's keep what the screen shows.
    if (!m_pScreenRows) {
        m_pScreenRows = std::move(m_pRowSet);
        m_pRowSet = std::make_unique<CScoreTrackSet>(this);
    }
    CDCScoreCanvas canvas(dc, GetScoreFont(), GetTextFont());
    m_pRowSet->SetOrigin(CPoint(GetOrigin().x, kRulerHeight));
    m_pRowSet->Rebuild(canvas, CScoreTrackSet::BUILD_CONDUCTOR | CScoreTrackSet::BUILD_NOTATION);
    FitHeaderWidth(canvas);

    SPrintRows rows;
    rows.total = m_pRowSet->GetTotalHeight();
    for (CAbstractScoreTrack* row : m_pRowSet->GetConductorRows())
        if (row->GetTrack() && row->GetStateA())
            rows.conductor.push_back(row->GetExtent().cy);
    for (CAbstractScoreTrack* row : m_pRowSet->GetNotationRows()) {
        const CTrack* track = row->GetTrack();
        if (!rows.staff && track && IsMidiKind(track->GetKind()) && row->GetRowClass() != CAbstractScoreTrack::ERowClass::Lane)
            rows.staff = row->GetExtent().cy;
    }
    if (CAbstractScoreTrack* tab = m_pRowSet->FindTabRow(); tab && tab->GetStateA())
        rows.tab = tab->GetExtent().cy;
    m_printPage = LayOutPrintPage(rows);

    // The scale that fits the page's height below the header, the same across: four bars and
    // the header strip fill the width at it.
    const CRect draw = GetPrintDrawRect(dc);
    const int header = GetPrintHeaderHeight(dc);
    const double scale = double(std::max(1, draw.Height() - header)) / std::max(1, m_printPage.logicalPageHeight);
    const int width = int(draw.Width() / scale);
    m_nPrintBarWidth = std::max(kMinBarWidth, (width - GetHeaderWidth()) / kPrintBarsPerSystem);
    LayoutBars(&measure, kBars);
    LayOutPrintedBars(canvas, info);
    m_pRowSet->Layout(canvas);
    if (info)
        info->SetMaxPage(UINT(PrintedPageCount(GetLastPrintedBar(), m_printPage.systemsPerPage)));
}

void CNotationView::LayOutPrintedBars(CScoreCanvas& dc, const CPrintInfo* info)
{
    // The pages the job prints: a page's bars are spaced by what they need themselves, never by
    // what another page or the screen measured before, so that a page prints alike alone, in
    // the whole song and in the preview.
    const int lastBar = GetLastPrintedBar();
    const int barsPerPage = m_printPage.systemsPerPage * kPrintBarsPerSystem;
    const int pages = PrintedPageCount(lastBar, m_printPage.systemsPerPage);
    int fromPage = 1, toPage = pages;
    if (info && info->m_pPD && info->m_pPD->PrintRange()) {
        fromPage = std::clamp(int(info->GetFromPage()), 1, pages);
        toPage = std::clamp(int(info->GetToPage()), fromPage, pages);
    }
    const int firstBar = (fromPage - 1) * barsPerPage;
    const int endBar = std::min(toPage * barsPerPage, lastBar + 1);
    // The staves keep the bars they interpret marked for the window's next layout pass, which
    // measures them with the screen's fonts.
    EnsureStavesInterpreted({BarStartTick(firstBar), BarStartTick(endBar) - 1});
    std::vector<bool> marked(kBars, false);
    std::fill(marked.begin() + firstBar, marked.begin() + endBar, true);
    std::array<int, kBars> rooms{};
    MeasureRooms(dc, marked, rooms);
    SpreadPrintRooms(rooms);
}

void CNotationView::SpreadPrintRooms(const std::array<int, kBars>& rooms)
{
    m_pLayout->SetRooms(rooms);
    const int narrowest = kMinBarWidth / 2;
    bool spread = false;
    for (int first = 0; first < kBars; first += kPrintBarsPerSystem) {
        const int count = std::min(kPrintBarsPerSystem, kBars - first);
        int budget = 0;
        bool needsMore = false;
        std::vector<int> margins(static_cast<size_t>(count)), needs(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const int bar = first + i;
            int left = 0, right = 0;
            GetBarMargins(nullptr, bar, left, right);
            margins[size_t(i)] = left + right;
            const int usable = m_pLayout->Width(bar) - margins[size_t(i)];
            budget += usable;
            needs[size_t(i)] = rooms[size_t(bar)];
            needsMore = needsMore || rooms[size_t(bar)] > usable;
        }
        if (!needsMore)
            continue;
        // The level the other bars keep: the widest needs take theirs, the rest share what is left.
        std::vector<int> sorted = needs;
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        int taken = 0, level = 0, k = 0;
        for (; k < count; ++k) {
            level = (budget - taken) / (count - k);
            if (level >= sorted[size_t(k)])
                break;
            taken += sorted[size_t(k)];
        }
        level = std::max(level, narrowest);
        for (int i = 0; i < count; ++i)
            m_pLayout->Width(first + i) = std::max(needs[size_t(i)], level) + margins[size_t(i)];
        spread = true;
    }
    if (spread)
        m_pLayout->SettleWidths();
    RebuildBarPositions();
}

CRect CNotationView::GetPrintDrawRect(CDC* dc) const
{
    // The printable area less 10 mm across and 20 mm down; the page is shifted 5 mm right and
    // down, which leaves 15 mm at the bottom for the page number. Device units, which the
    // page's logical units are until a system maps its own.
    const CSize margin = PrintMargin(dc);
    return CRect(0, 0, dc->GetDeviceCaps(HORZRES) - margin.cx, dc->GetDeviceCaps(VERTRES) - 2 * margin.cy);
}

int CNotationView::GetPrintHeaderHeight(CDC* dc)
{
    CFont title, author;
    MakePrintPointFont(title, &m_textFont, kTitlePoints, dc);
    MakePrintPointFont(author, &m_textFont, kAuthorPoints, dc);
    CFont* old = dc->SelectObject(&title);
    const int titleHeight = dc->GetTextExtent("X").cy;
    dc->SelectObject(&author);
    const int authorHeight = dc->GetTextExtent("X").cy;
    dc->SelectObject(old);
    // The author's line starts half its height down; half a line more keeps the first system
    // clear of it.
    return std::max(titleHeight, authorHeight * 2);
}

void CNotationView::OnPrint(CDC* dc, CPrintInfo* info)
{
    if (!info || int(info->m_nCurPage) < 1) {
        if (info)
            info->m_bContinuePrinting = FALSE;
        return;
    }
    m_nCurrentPage = int(info->m_nCurPage);
    const CPoint viewportOrg = dc->GetViewportOrg();
    const CSize windowExt = dc->GetWindowExt();
    const CSize viewportExt = dc->GetViewportExt();
    const CSize margin = PrintMargin(dc);
    dc->SetViewportOrg(margin.cx / 2, margin.cy / 2);
    CRect draw = info->m_rectDraw;
    draw.right -= margin.cx;
    draw.bottom -= 2 * margin.cy;
    m_clientRect = draw;

    const int bkMode = dc->SetBkMode(TRANSPARENT);
    DrawPageHeader(dc, draw);
    const bool more = DrawPageSystems(dc, info);
    dc->SetBkMode(bkMode);
    dc->SelectClipRgn(nullptr);
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowOrg(0, 0);
    dc->SetWindowExt(windowExt);
    dc->SetViewportExt(viewportExt);
    dc->SetViewportOrg(margin.cx / 2, margin.cy / 2);

    // The page number, centred under the systems.
    LOGFONT lf{};
    m_textFont.GetLogFont(&lf);
    lf.lfHeight = -std::max(1, kPageNumberHeight * dc->GetDeviceCaps(LOGPIXELSY) / kPageNumberDpi);
    lf.lfWidth = 0;
    CFont number;
    number.CreateFontIndirect(&lf);
    CFont* old = dc->SelectObject(&number);
    char text[32];
    std::snprintf(text, sizeof text, "-%d- ", m_nCurrentPage);
    const CSize size = dc->GetTextExtent(text);
    const int left = draw.left + (draw.Width() - size.cx) / 2;
    CRect at(left, draw.bottom, left + size.cx, draw.bottom + size.cy);
    const COLORREF colour = dc->SetTextColor(RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &at, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    dc->SetBkMode(bkMode);
    dc->SetTextColor(colour);
    dc->SelectObject(old);
    dc->SetViewportOrg(viewportOrg);
    if (!more)
        info->m_bContinuePrinting = FALSE;
}

void CNotationView::DrawPageHeader(CDC* dc, const CRect& rect)
{
    const CKivSong* song = GetSong();
    if (!song)
        return;
    const COLORREF colour = dc->SetTextColor(RGB(0, 0, 0));
    const int bkMode = dc->SetBkMode(TRANSPARENT);
    CFont title;
    MakePrintPointFont(title, &m_textFont, kTitlePoints, dc);
    CFont* old = dc->SelectObject(&title);
    const CString& name = song->GetTitle();
    CRect line(rect.left, rect.top, rect.right, rect.top + dc->GetTextExtent(name.IsEmpty() ? CString("X") : name).cy);
    dc->DrawText(name, &line, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);

    CFont author;
    MakePrintPointFont(author, &m_textFont, kAuthorPoints, dc);
    dc->SelectObject(&author);
    const CString text = song->GetAuthor() + "   ";
    const CSize size = dc->GetTextExtent(text);
    const UINT align = dc->SetTextAlign(TA_RIGHT | TA_TOP);
    const CPoint offset = dc->GetDrawOffset();
    dc->TextOut(rect.right + offset.x, rect.top + size.cy / 2 + offset.y, text);
    dc->SetTextAlign(align);
    dc->SelectObject(old);
    dc->SetBkMode(bkMode);
    dc->SetTextColor(colour);
}

bool CNotationView::DrawPageSystems(CDC* dc, CPrintInfo* info)
{
    if (!m_pRowSet || !info)
        return false;
    const int header = GetPrintHeaderHeight(dc);
    // The systems' band of the page in device units: below the header, down to the page number.
    const CRect draw = m_clientRect;
    const CPoint pageOrg = dc->GetViewportOrg();
    const CRect band(pageOrg.x + draw.left, pageOrg.y + draw.top + header, pageOrg.x + draw.right, pageOrg.y + draw.bottom);
    const int lastBar = GetLastPrintedBar();
    const int first = (m_nCurrentPage - 1) * m_printPage.systemsPerPage * kPrintBarsPerSystem;
    const int originX = GetOrigin().x;
    const int savedFirstBar = GetFirstVisibleBar();
    CDCScoreCanvas canvas(dc, GetScoreFont(), GetTextFont());
    bool more = true;
    for (int s = 0; s < m_printPage.systemsPerPage; ++s) {
        const int bar = first + s * kPrintBarsPerSystem;
        if (bar > lastBar) {
            more = false;
            break;
        }
        const int end = std::min(bar + kPrintBarsPerSystem, int(kBars));
        const STickRange ticks{BarStartTick(bar), BarStartTick(end) - 1};
        // The rows draw in the linear layout: the offset puts the system's first tick at the
        // header strip's edge and the system's top where it stands on the page.
        int top = s * m_printPage.systemHeight;
        const int width = std::max(1, GetHeaderWidth() + GetBarX(end) - TickToX(ticks.from));
        const int pageHeight = std::max(1, m_printPage.logicalPageHeight);
        dc->SetMapMode(MM_ANISOTROPIC);
        dc->SetWindowOrg(0, 0);
        dc->SetWindowExt(width, pageHeight);
        dc->SetViewportOrg(band.left, band.top);
        dc->SetViewportExt(band.Width(), band.Height());
        if ((long long)width * band.Height() > (long long)band.Width() * pageHeight) {
            // Bars that need more room than the page's width: the system prints smaller, the same
            // across and down (squeezed across only, its glyphs would meet again), from where
            // its top falls on the page.
            dc->SetWindowExt(width, std::max(1, int((long long)band.Height() * width / std::max(1, band.Width()))));
            dc->SetViewportOrg(band.left, band.top + int((long long)top * band.Height() / pageHeight));
            top = 0;
        }
        const CPoint content(GetHeaderWidth() - originX - TickToX(ticks.from), top);
        m_clientRect = CRect(0, 0, width, m_printPage.systemHeight);
        SetFirstVisibleBar(bar);
        for (CAbstractScoreTrack* row : m_pRowSet->GetDisplayedRows())
            row->LayOutRange(canvas, ticks);
        for (CAbstractScoreTrack* row : m_pRowSet->GetDisplayedRows()) {
            CRect rect = row->GetRect();
            rect.right = std::min(int(rect.right), 0x7FFF);
            CScoreDrawnPartScope drawn(canvas, {ticks.from, ticks.to, ticks.from});
            const CTrack* track = row->GetTrack();
            if (!track || track->GetKind() != TK_TEMPO) {
                CDrawOffsetScope offset(dc, CPoint(0, top));
                CScoreClipScope label(canvas, CRect(0, rect.top, width, rect.bottom));
                row->DrawAtLeft(canvas);
            }
            {
                CDrawOffsetScope offset(dc, content);
                CScoreClipScope bars(canvas, WithLeadRoom(CRect(GetHeaderWidth() - content.x, rect.top, width - content.x, rect.bottom)));
                row->Refresh(canvas);
            }
        }
        SetFirstVisibleBar(savedFirstBar);
        if (end > lastBar) {
            more = false;
            break;
        }
    }
    m_clientRect = draw;
    return more;
}

void CNotationView::OnEndPrinting(CDC*, CPrintInfo*)
{
    CWaitCursor wait;
    const bool laidOut = m_bPrinting;
    // The job's rows go; the window's come back as they were.
    if (m_pScreenRows)
        m_pRowSet = std::move(m_pScreenRows);
    if (m_savedScreen) {
        m_nLayoutMode = m_savedScreen->layoutMode;
        m_zoom = m_savedScreen->zoom;
        m_clientRect = m_savedScreen->clientRect;
        m_nRowHeight = m_savedScreen->rowHeight;
        m_nBarLeadRoom = m_savedScreen->leadRoom;
        m_nHeaderWidth = m_savedScreen->headerWidth;
        m_savedScreen.reset();
    }
    m_bPrinting = false;
    m_bPrintPreview = false;
    m_physicalOffset = m_printable = m_windowExtCopy = CSize(0, 0);
    m_printPage = SPrintPageLayout{};
    m_nPrintBarWidth = 0;
    m_nCurrentPage = 0;
    m_printScoreFont.DeleteObject();
    m_printTextFont.DeleteObject();
    if (m_pPrintLayout) {
        m_pLayout = m_pScreenLayout;
        m_pPrintLayout.reset();
    }
    // The window's layout is the one it had, but for what asked for its pass meanwhile: the
    // pass runs now. Its picture, which showed the old layout all the while, is painted again.
    LayOutPending();
    if (laidOut && m_hWnd)
        Invalidate(TRUE);
}
