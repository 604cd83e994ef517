/*
 * Paints each combo item with a set of four colours: the item's own from m_itemColors, or else the
 * defaults. The defaults start as the system colours read at construction, so a later change of
 * theme does not reach them by itself.
 */
#include "CColoredComboBox.h"

#include "CDC.h"

CColoredComboBox::CColoredComboBox()
    : m_defaultColors{GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_WINDOW),
                      GetSysColor(COLOR_HIGHLIGHT)}
{
}

int CColoredComboBox::GetItemHeight() const
{
    // A combo without a font of its own shows its parent's.
    CFont* font = GetFont();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    if (old)
        dc.SelectObject(old);
    // A font 16 high without external leading gives 18.
    return int(tm.tmHeight + tm.tmExternalLeading + 2);
}

void CColoredComboBox::MeasureItem(MEASUREITEMSTRUCT* mis) { mis->itemHeight = UINT(GetItemHeight()); }

void CColoredComboBox::DrawItem(DRAWITEMSTRUCT* dis)
{
    const int item = int(dis->itemID);
    const bool focusOnly = dis->itemAction == ODA_FOCUS && (dis->itemState & ODS_FOCUS);
    // An item id of -1, which Windows sends for an empty combo, has no text to fetch, so at most
    // the focus rectangle is drawn.
    if (item < 0 || focusOnly) {
        if (focusOnly)
            dis->pDC->DrawFocusRect(&dis->rcItem);
        return;
    }
    const bool fieldEntire = (dis->itemState & ODS_COMBOBOXEDIT) && dis->itemAction == ODA_DRAWENTIRE;
    const auto own = m_itemColors.find(item);
    const SColors& colors = own != m_itemColors.end() && !fieldEntire ? own->second : m_defaultColors;
    // The selection field keeps the normal pair of colours even while it has the focus.
    const bool selected = (dis->itemState & ODS_SELECTED) && !(dis->itemState & ODS_COMBOBOXEDIT);

    CDC* dc = dis->pDC;
    dc->FillSolidRect(&dis->rcItem, selected ? colors.selectedBackground : colors.background);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc->SetTextColor(selected ? colors.selectedText : colors.text);
    CRect place(dis->rcItem);
    dc->DrawText(GetLBText(item), &place, 0);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
}
