// Printing the grid: the page layout of the whole table, and each page with its header rows and
// columns, its cells and grid lines, a header and a footer.
#include "CGridCtrl.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "CClientDC.h"
#include "CGridCellBase.h"
#include "CPrintInfo.h"
#include "CStringTable.h"

namespace {

constexpr UINT kIdsAppTitle = 57344;
// Measures the print font's average character.
constexpr const char* kMeasureText = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ";
constexpr int kMeasureLength = 52;
// A negative height asks for the height of the characters themselves, without the internal
// leading.
constexpr int kPrintFontHeight = -10;

// The product is formed in 64 bits, so large device sizes do not overflow, and the quotient is cut
// towards zero: 4800 * 96 / 600 gives 768. A zero denominator gives 0.
int MulDivInt(int value, int numerator, int denominator)
{
    return denominator ? int(std::int64_t(value) * numerator / denominator) : 0;
}

// The bold copy of a font, for the page's header and footer.
void MakeBold(const CFont& font, CFont& bold)
{
    LOGFONT lf;
    if (!font.GetLogFont(&lf))
        return;
    lf.lfWeight = FW_BOLD;
    bold.CreateFontIndirect(&lf);
}

void Line(CDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

}  // namespace

// Gives the first row or column of each page. With one fixed row, five data rows of 20 and an area
// of 50, the starts are 1, 3 and 5. The list begins with the first data index, so it is not empty
// even for a table without data.
std::vector<int> CGridCtrl::PageStarts(bool rows, int area) const
{
    const CGridAxis& axis = rows ? m_rows : m_cols;
    const int fixed = rows ? m_nFixedRows : m_nFixedCols;
    std::vector<int> starts{fixed};
    std::int64_t sum = 0;
    for (int i = fixed; i < axis.Count(); ++i) {
        const int size = axis.Size(i);
        // A page starts where the next row would pass the area; a row taller than the area has
        // a page of its own.
        if (sum > 0 && sum + size > area) {
            starts.push_back(i);
            sum = size;
        } else {
            sum += size;
        }
    }
    return starts;
}

// Gives the index after the last one printed on the page: with rows of 20, an area of 50 and first
// at 3 it returns 5. The test i > first lets a row taller than the area be printed rather than
// skipped.
int CGridCtrl::PrintedEnd(bool rows, int first) const
{
    const CGridAxis& axis = rows ? m_rows : m_cols;
    const int area = rows ? m_nRowsArea : m_nColsArea;
    std::int64_t sum = 0;
    int i = first;
    for (; i < axis.Count(); ++i) {
        sum += axis.Size(i);
        if (sum > area && i > first)
            break;
    }
    return i;
}

// Has to run before PrintPage, which relies on the font, the page sizes and the page counts set
// here. The previous font is selected again at the end, while m_pPrintFont lives on until
// EndPrinting.
void CGridCtrl::BeginPrinting(CDC* dc, CPrintInfo* info)
{
    if (!dc || !info || !m_hWnd)
        return;
    CClientDC screen(this);
    const int printerX = dc->GetDeviceCaps(LOGPIXELSX), printerY = dc->GetDeviceCaps(LOGPIXELSY);
    const int screenX = screen.GetDeviceCaps(LOGPIXELSX), screenY = screen.GetDeviceCaps(LOGPIXELSY);

    m_pPrintFont = std::make_unique<CFont>();
    m_pPrintFont->CreateFont(kPrintFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    CFont* oldFont = dc->SelectObject(m_pPrintFont.get());
    const CSize extent = dc->GetTextExtent(kMeasureText);
    m_printChar = CSize(extent.cx / kMeasureLength, extent.cy);
    const int marginWidth = m_printChar.cx * (kLeftMarginChars + kRightMarginChars);
    m_printerPage = CSize(dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));

    // The paper is measured in screen pixels and cut to three quarters, which enlarges the cells
    // by a third: 4800 dots at 600 per inch on a 96 dpi screen give 768, then 576. Wide tables run
    // over several pages. In the other branch the whole table sets the page width, so one page
    // across is enough, and the height follows the paper's proportions.
    if (m_bPrintScaleToPage) {
        m_logicalPage.cx = MulDivInt(m_printerPage.cx, screenX, printerX) * 3 / 4;
        m_logicalPage.cy = MulDivInt(m_printerPage.cy, screenY, printerY) * 3 / 4;
    } else {
        m_logicalPage.cx = marginWidth + GetTotalWidth();
        m_logicalPage.cy = MulDivInt(m_logicalPage.cx, m_printerPage.cy, m_printerPage.cx);
    }
    // What remains for data rows after the header, the footer, the gap on either side of the table
    // and the fixed rows that are repeated on each page.
    m_nRowsArea = m_logicalPage.cy - (kFooterLines + 2 * kGapLines + kHeaderLines) * m_printChar.cy - GetFixedRowHeight();
    m_nColsArea = m_logicalPage.cx - GetFixedColumnWidth() - marginWidth;
    m_nPagesDown = int(PageStarts(true, m_nRowsArea).size());
    m_nPagesAcross = m_bPrintScaleToPage ? int(PageStarts(false, m_nColsArea).size()) : 1;
    info->SetMaxPage(UINT(GetPrintPageCount()));
    info->m_nCurPage = 1;
    dc->SelectObject(oldFont);
}

void CGridCtrl::PrintPage(CDC* dc, CPrintInfo* info)
{
    if (!dc || !info || !m_pPrintFont || m_nPagesAcross < 1 || !m_hWnd)
        return;
    CFont* oldFont = dc->SelectObject(m_pPrintFont.get());
    // In this mode the window and viewport extents set the scale, so all drawing below uses
    // logical units and is stretched to the printer's page.
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(m_logicalPage);
    dc->SetViewportExt(m_printerPage);
    const int left = -kLeftMarginChars * m_printChar.cx;
    // A negative origin moves the drawing to the right, so x = 0 lies just inside the left margin.
    dc->SetWindowOrg(left, 0);
    const int marginWidth = m_printChar.cx * (kLeftMarginChars + kRightMarginChars);
    const int pageWidth = m_logicalPage.cx - marginWidth;

    PrintPageHeader(dc, info, CRect(0, 0, pageWidth, kHeaderLines * m_printChar.cy));
    // From here y = 0 is the top of the first data row, and the fixed rows are drawn above it at
    // negative y.
    dc->SetWindowOrg(left, -((kHeaderLines + kGapLines) * m_printChar.cy + GetFixedRowHeight()));

    // Pages run across first, then down.
    const int page = int(info->m_nCurPage);
    // With three pages across, page 5 is the second across and the second down. Page 6 leaves no
    // remainder and is the third across, still in the second row of pages.
    const int across = page % m_nPagesAcross == 0 ? m_nPagesAcross : page % m_nPagesAcross;
    const int down = page / m_nPagesAcross + (page % m_nPagesAcross ? 1 : 0);
    const std::vector<int> rowStarts = PageStarts(true, m_nRowsArea);
    const std::vector<int> colStarts = m_bPrintScaleToPage ? PageStarts(false, m_nColsArea) : std::vector<int>{m_nFixedCols};
    m_nPageFirstRow = rowStarts[std::size_t(std::clamp(down, 1, int(rowStarts.size())) - 1)];
    m_nPageFirstCol = colStarts[std::size_t(std::clamp(across, 1, int(colStarts.size())) - 1)];

    CPen pen;
    // A pen of width 0 stays one device pixel wide whatever the scale.
    pen.CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    PrintHeaderColumns(dc, info);
    PrintHeaderRows(dc, info);
    const int rowsEnd = PrintedEnd(true, m_nPageFirstRow), colsEnd = PrintedEnd(false, m_nPageFirstCol);
    int y = 0;
    for (int row = m_nPageFirstRow; row < rowsEnd; ++row) {
        PrintCellRun(dc, m_nPageFirstCol, colsEnd, row, GetFixedColumnWidth(), y, row == m_nPageFirstRow);
        y += GetRowHeight(row);
    }
    dc->SelectObject(oldPen);

    const CRect footer(0, 0, pageWidth, kFooterLines * m_printChar.cy);
    // Moves y = 0 to the top of the footer band at the bottom of the page.
    dc->SetWindowOrg(left, -(m_logicalPage.cy - footer.Height()));
    PrintPageFooter(dc, info, footer);
    dc->SetWindowOrg(0, 0);
    dc->SelectObject(oldFont);
}

void CGridCtrl::EndPrinting(CDC*, CPrintInfo*) { m_pPrintFont.reset(); }

// Prints the cells from first up to, but not including, end and returns the x after them, so a
// caller can continue the row with another run. Hidden columns take no space.
int CGridCtrl::PrintCellRun(CDC* dc, int first, int end, int row, int x, int y, bool firstRowOfPage)
{
    const int height = GetRowHeight(row);
    for (int col = first; col < end; ++col) {
        const int width = GetColumnWidth(col);
        if (width <= 0 || height <= 0)
            continue;
        const CRect rect(x, y, x + width - 1, y + height - 1);
        if (CGridCellBase* cell = GetCell(row, col))
            cell->PrintCell(dc, row, col, rect);
        // Values 1 and 3 draw horizontal lines, 2 and 3 vertical ones. Each cell draws its bottom
        // and right line; the top is added only in the page's first row and the left only in
        // column 0, as elsewhere the neighbour has drawn it. The extra pixel at the ends is needed
        // because LineTo leaves out its end point.
        if (m_nGridLines == 1 || m_nGridLines == 3) {
            Line(dc, col == 0 ? rect.left : rect.left - 1, rect.bottom, rect.right + 1, rect.bottom);
            if (firstRowOfPage)
                Line(dc, rect.left, rect.top, rect.right + 1, rect.top);
        }
        if (m_nGridLines == 2 || m_nGridLines == 3) {
            Line(dc, rect.right, firstRowOfPage ? rect.top : rect.top - 1, rect.right, rect.bottom + 1);
            if (col == 0)
                Line(dc, rect.left, rect.top, rect.left, rect.bottom + 1);
        }
        x += width;
    }
    return x;
}

void CGridCtrl::PrintHeaderRows(CDC* dc, CPrintInfo*)
{
    int y = -GetFixedRowHeight();
    const int colsEnd = PrintedEnd(false, m_nPageFirstCol);
    for (int row = 0; row < m_nFixedRows; ++row) {
        // The corner cells come first, and the x they end at is where this page's own columns
        // begin.
        const int x = PrintCellRun(dc, 0, m_nFixedCols, row, 0, y, row == 0);
        PrintCellRun(dc, m_nPageFirstCol, colsEnd, row, x, y, row == 0);
        y += GetRowHeight(row);
    }
}

void CGridCtrl::PrintHeaderColumns(CDC* dc, CPrintInfo*)
{
    if (m_nFixedCols == 0)
        return;
    // The same row range and the same steps of y as in PrintPage keep the header cells level with
    // their data rows.
    const int rowsEnd = PrintedEnd(true, m_nPageFirstRow);
    int y = 0;
    for (int row = m_nPageFirstRow; row < rowsEnd; ++row) {
        PrintCellRun(dc, 0, m_nFixedCols, row, 0, y, row == m_nPageFirstRow);
        y += GetRowHeight(row);
    }
}

void CGridCtrl::PrintPageHeader(CDC* dc, CPrintInfo*, const CRect& band)
{
    CString caption;
    // A grid without text of its own takes the caption of the nearest parent that has one.
    for (const CWnd* wnd = this; wnd && caption.IsEmpty(); wnd = wnd->GetParent())
        caption = wnd->GetWindowText();
    CFont bold;
    MakeBold(*m_pPrintFont, bold);
    CFont* oldFont = dc->SelectObject(&bold);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    CRect r = band;
    dc->DrawText(caption, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    r = band;
    dc->DrawText(kiv::LoadResString(kIdsAppTitle), &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    CPen pen;
    pen.CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    Line(dc, band.left, band.bottom, band.right, band.bottom);
    dc->SelectObject(oldPen);
    // The bold font is a local object, so it must be out of the device context before it is
    // destroyed.
    dc->SelectObject(oldFont);
}

void CGridCtrl::PrintPageFooter(CDC* dc, CPrintInfo* info, const CRect& band)
{
    CPen pen;
    pen.CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    Line(dc, band.left, band.top, band.right, band.top);
    dc->SelectObject(oldPen);
    CFont bold;
    MakeBold(*m_pPrintFont, bold);
    CFont* oldFont = dc->SelectObject(&bold);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    CString page;
    page.Format("Page %d of %d", int(info->m_nCurPage), GetPrintPageCount());
    CRect r = band;
    dc->DrawText(page, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    char date[128] = "";
    const std::time_t now = std::time(nullptr);
    // If the local time cannot be had, the date stays an empty string and only the page number
    // appears.
    if (const std::tm* local = std::localtime(&now))
        std::strftime(date, sizeof date, "%c", local);
    r = band;
    dc->DrawText(date, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SelectObject(oldFont);
}
