/*
 * Draws, prints and measures a cell from what its getters return, with the grid's default cell for
 * the cell's region filling in unset colours. Draw and PrintCell each work inward on their own
 * copy of the rectangle: background, edges, margin, image, then text in what is left.
 * GetTextExtent goes the other way, from the text out to the size with margins, and GetCellExtent
 * adds the image. A cell needs its grid set first, since without one there is no default cell and
 * neither drawing method paints.
 */
#include "CGridCellBase.h"

#include "CGridCtrl.h"
#include "CGridDefaultCell.h"
#include "CImageList.h"
#include "Cursor.h"

#include <algorithm>
#include <cstring>

CGridDefaultCell* CGridCellBase::GetDefaultCell() const
{
    CGridCtrl* grid = GetGrid();
    if (!grid)
        return nullptr;
    const UINT state = GetState();
    // Both flags together, one of them, or neither pick the default cell, so a cell's state must
    // be right before its colours and font are looked up.
    return grid->GetDefaultCell((state & CELL_FIXEDROW) != 0, (state & CELL_FIXEDCOL) != 0);
}

void CGridCellBase::CopyFrom(const CGridCellBase& other)
{
    SetGrid(other.GetGrid());
    SetText(other.GetText());
    SetImage(other.GetImage());
    SetData(other.GetData());
    SetState(other.GetState());
    SetFormat(other.GetFormat());
    SetTextColour(other.GetTextColour());
    SetBackColour(other.GetBackColour());
    // Null keeps the copy following its default cell's font; passing the font itself would give
    // the copy a font of its own.
    SetFont(other.IsDefaultFont() ? nullptr : other.GetFont());
    SetMargin(other.GetMargin());
}

void CGridCellBase::Reset()
{
    m_nState = 0;
    m_nDragMark = 0;
}

BOOL CGridCellBase::OnSetCursor()
{
    SetCursor(LoadStandardCursor(StdCursor::Arrow));
    return TRUE;
}

BOOL CGridCellBase::Draw(CDC* dc, int row, int col, CRect rect, BOOL erase)
{
    CGridCtrl* grid = GetGrid();
    if (!grid || !dc || rect.Width() <= 0 || rect.Height() <= 0)
        return FALSE;
    CGridDefaultCell* def = GetDefaultCell();
    if (!def)
        return FALSE;
    // Every return above comes before this save, so the one RestoreDC at the end balances it and
    // takes back the font, colours and background mode.
    const int saved = dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);

    COLORREF text = GetTextColour() == CLR_DEFAULT ? def->GetTextColour() : GetTextColour();
    COLORREF back = def->GetBackColour();
    if (GetBackColour() != CLR_DEFAULT) {
        back = GetBackColour();
        erase = TRUE;  // a cell with its own colour always paints its background
    }
    // A single selected row looks selected only once a drag moved far enough to mean it.
    const BOOL highlight = grid->GetSelectionBounds().RowSpan() > 1 || GetDragMark();
    const bool lines = grid->GetGridLines() != 0;
    const UINT state = GetState();
    if (state & (CELL_FOCUSED | CELL_MARKED)) {
        if ((state & CELL_SELECTED) && highlight) {
            back = GetSysColor(COLOR_HIGHLIGHT);
            text = GetSysColor(COLOR_HIGHLIGHTTEXT);
            erase = TRUE;
        }
        // The rectangle stops one pixel short of the grid line. A cell from 0 to 10 is filled to
        // 11; the frame then uses 10 with lines on or 11 without, and the contents are left 1 to 9
        // either way.
        rect.right++;
        rect.bottom++;
        if (erase)
            dc->FillSolidRect(&rect, back);
        if (lines) {
            rect.right--;
            rect.bottom--;
        }
        if (grid->GetFrameFocusCell()) {
            CBrush brush;
            brush.CreateSolidBrush(text);
            dc->FrameRect(&rect, &brush);
        }
        dc->SetTextColor(text);
        if (!lines) {
            rect.right--;
            rect.bottom--;
        }
        rect.DeflateRect(1, 1);
    } else if (state & CELL_SELECTED) {
        if (highlight) {
            CRect fill(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
            dc->FillSolidRect(&fill, GetSysColor(COLOR_HIGHLIGHT));
            dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            dc->SetTextColor(text);
        }
    } else {
        if (erase) {
            CRect fill(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
            dc->FillSolidRect(&fill, back);
        }
        dc->SetTextColor(text);
    }

    if ((state & CELL_FIXED) && lines) {
        const SCellId focus = grid->GetFocusCell();
        if (grid->GetHighlightFocusHeaders() && grid->IsValid(focus) && (focus.row == row || focus.col == col)) {
            CRect edge(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
            dc->DrawEdge(&edge, BDR_SUNKENINNER, BF_RECT);
            rect.DeflateRect(1, 1);
        } else {
            // Raised: light along the top and down the left, dark down the right and along the
            // bottom; a cell joined to its neighbour leaves out the edge between them.
            const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW);
            dc->FillSolidRect(rect.left, rect.top, rect.Width() + 1, 1, light);
            if (!(state & CELL_NOLEFTEDGE))
                dc->FillSolidRect(rect.left, rect.top, 1, rect.Height() + 1, light);
            // Drawn at rect.right itself, the column just past the cell, and after the light top
            // line, so the corner pixel they share ends dark.
            if (!(state & CELL_NORIGHTEDGE))
                dc->FillSolidRect(rect.right, rect.top, 1, rect.Height() + 1, dark);
            dc->FillSolidRect(rect.left, rect.bottom, rect.Width() + 1, 1, dark);
            rect.DeflateRect(1, 1);
        }
    }

    // When printing, the font already selected in the context stays.
    if (!dc->IsPrinting())
        if (CFont* font = GetFontObject())
            dc->SelectObject(font);
    const int margin = GetMargin();
    rect.DeflateRect(margin, 0);
    if (CImageList* images = grid->GetImageList(); images && GetImage() >= 0) {
        const SIZE size = images->GetImageSize();
        // The margin taken off the width is added back for this test: a cell 40 wide with a margin
        // of 3 has 34 left, yet an image 38 wide is still drawn.
        if (size.cx <= rect.Width() + 2 * margin && size.cy <= rect.Height() + 2 * margin)
            images->Draw(dc, GetImage(), rect.TopLeft(), ILD_NORMAL);
    }
    GetTextRect(&rect);
    if (const char* t = GetText(); t && *t)
        dc->DrawText(t, &rect, GetFormat() | DT_NOPREFIX);
    dc->RestoreDC(saved);
    return TRUE;
}

BOOL CGridCellBase::PrintCell(CDC* dc, int row, int col, CRect rect)
{
    CGridCtrl* grid = GetGrid();
    CGridDefaultCell* def = GetDefaultCell();
    if (!grid || !dc || !def || rect.Width() <= 0 || rect.Height() <= 0)
        return FALSE;
    const int saved = dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);
    COLORREF text = RGB(0, 0, 0);
    if (grid->GetPrintColours()) {
        const bool fixed = IsFixed();
        const COLORREF own = GetBackColour(), ownText = GetTextColour();
        const bool hasBack = own != CLR_DEFAULT;
        COLORREF back = CLR_DEFAULT;
        // A body cell is filled only when its own background differs from the default's, so
        // ordinary cells leave the paper bare.
        if (fixed)
            back = hasBack ? own : def->GetBackColour();
        else if (hasBack && own != def->GetBackColour())
            back = own;
        // On bare paper a body cell's text prints black unless its own colour differs from the
        // default's, and a fixed cell's own text colour counts only together with a background of
        // its own.
        if (fixed)
            text = hasBack && ownText != CLR_DEFAULT ? ownText : def->GetTextColour();
        else if (back == CLR_DEFAULT)
            text = ownText != CLR_DEFAULT && ownText != def->GetTextColour() ? ownText : RGB(0, 0, 0);
        else
            text = ownText != CLR_DEFAULT ? ownText : def->GetTextColour();
        if (back != CLR_DEFAULT) {
            CRect fill(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
            dc->FillSolidRect(&fill, back);
        }
    }
    dc->SetTextColor(text);
    if (CFont* font = GetFontObject())
        dc->SelectObject(font);
    if (IsFixed() && grid->GetGridLines() != 0) {
        const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW);
        const CRect edge(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
        dc->Draw3dRect(&edge, light, dark);
        rect.DeflateRect(1, 1);
    }
    const int margin = GetMargin();
    rect.DeflateRect(margin, 0);
    if (CImageList* images = grid->GetImageList(); images && GetImage() >= 0) {
        images->Draw(dc, GetImage(), rect.TopLeft(), ILD_NORMAL);
        rect.left += images->GetImageSize().cx + margin;
    }
    if (const char* t = GetText(); t && *t)
        dc->DrawText(t, &rect, GetFormat() | DT_NOPREFIX);
    dc->RestoreDC(saved);
    return TRUE;
}

BOOL CGridCellBase::GetTextRect(RECT* rect)
{
    CGridCtrl* grid = GetGrid();
    if (CImageList* images = grid ? grid->GetImageList() : nullptr; images && GetImage() >= 0)
        rect->left += images->GetImageSize().cx + GetMargin();
    return TRUE;
}

CSize CGridCellBase::GetTextExtent(const char* text, CDC* dc)
{
    CGridDefaultCell* def = GetDefaultCell();
    if (!text || !*text)
        return def ? CSize(def->GetWidth(), def->GetHeight()) : CSize(0, 0);
    CDC measuring;
    if (!dc) {
        measuring.CreateCompatibleDC(nullptr);
        dc = &measuring;
    }
    CFont* oldFont = nullptr;
    if (CFont* font = GetFontObject())
        oldFont = dc->SelectObject(font);
    const UINT format = GetFormat();
    CSize size;
    // Text is broken into lines only with DT_WORDBREAK and without DT_SINGLELINE; otherwise its
    // whole length counts as one line.
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
        size = dc->GetTextExtent(text);
    } else {
        // The widest line decides the width; DrawText then breaks it as it will be shown.
        int widest = 0;
        const char* line = text;
        for (const char* p = text;; ++p) {
            if (*p == '\n' || !*p) {
                widest = std::max(widest, int(dc->GetTextExtent(CString(line, int(p - line))).cx));
                // Tested after measuring, so the last line, which has no newline, counts too.
                if (!*p)
                    break;
                line = p + 1;
            }
        }
        // One pixel to spare keeps DrawText from breaking the widest line.
        CRect r(0, 0, widest + 1, 0);
        dc->DrawText(text, &r, format | DT_CALCRECT);
        size = CSize(r.Width(), r.Height());
    }
    if (oldFont)
        dc->SelectObject(oldFont);
    const int margin = GetMargin();
    // A text of 50 by 14 with a margin of 3 becomes 62 by 20.
    size.cx += 4 * margin;
    size.cy += 2 * margin;
    // Escapement is in tenths of a degree, so these are quarter turns and width and height change
    // places: the 62 by 20 becomes 20 by 74, four more margins being added along the text.
    if (const LOGFONT* lf = GetFont(); lf && (lf->lfEscapement == 900 || lf->lfEscapement == -900))
        size = CSize(size.cy, size.cx + 4 * margin);
    return size;
}

CSize CGridCellBase::GetCellExtent(CDC* dc)
{
    CSize size = GetTextExtent(GetText(), dc);
    CGridCtrl* grid = GetGrid();
    if (CImageList* images = grid ? grid->GetImageList() : nullptr; images && GetImage() >= 0) {
        const SIZE image = images->GetImageSize();
        // The text's size already holds the margins, so only the image itself is added: 62 by 20
        // with an image of 16 by 24 gives 78 by 24.
        size.cx += image.cx;
        size.cy = std::max(size.cy, image.cy);
    }
    return size;
}
