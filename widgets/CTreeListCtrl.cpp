/*
 * Keeps a vector of row records beside a list control's items and moves blocks of rows by
 * dragging. Changes to a row go to its record and to its item, and a move reorders the records and
 * then rebuilds the items from them. Notices from the list pass through the Reflect functions to
 * virtual handlers for clicks, drawing and dragging. A drag runs from OnBeginDrag through DragMove
 * and AutoScrollStep, which share the drop target, to FinishDrag, which every ending goes through.
 * Code that adds or removes items must do the same to m_rows, or the indexes stop matching.
 */
#include "CTreeListCtrl.h"

#include "CDC.h"
#include "CImageList.h"
#include "Cursor.h"

#include <algorithm>

namespace {

// The slowest auto-scroll moves one row every this many timer steps.
constexpr int kSlowestScrollSteps = 6;
constexpr COLORREF kImageKey = RGB(255, 0, 255);

}  // namespace

CTreeListCtrl::CTreeListCtrl()
    : m_clrBtnFace(GetSysColor(COLOR_BTNFACE)),
      m_clrGrayText(GetSysColor(COLOR_GRAYTEXT)),
      m_clrHighlight(GetSysColor(COLOR_HIGHLIGHT)),
      m_clrHighlightText(GetSysColor(COLOR_HIGHLIGHTTEXT)),
      m_clrWindow(GetSysColor(COLOR_WINDOW)),
      m_clrWindowText(GetSysColor(COLOR_WINDOWTEXT))
{
    // The registered functions are plain adaptors that cast the notice and call a virtual handler,
    // so a derived control changes the response to these five notices by overriding, without
    // registering anything.
    HandleNotifyReflectEx(NM_CLICK, &CTreeListCtrl::ReflectClick);
    HandleNotifyReflectEx(NM_CUSTOMDRAW, &CTreeListCtrl::ReflectCustomDraw);
    HandleNotifyReflectEx(LVN_BEGINDRAG, &CTreeListCtrl::ReflectBeginDrag);
    HandleNotifyReflectEx(LVN_BEGINLABELEDIT, &CTreeListCtrl::ReflectBeginLabelEdit);
    HandleNotifyReflectEx(LVN_ENDLABELEDIT, &CTreeListCtrl::ReflectEndLabelEdit);
}

// Defined here because the header only declares CImageList, and the unique_ptr members need the
// complete type to delete their lists.
CTreeListCtrl::~CTreeListCtrl() = default;

BOOL CTreeListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CListCtrl::Create(style, rect, parent, id))
        return FALSE;
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE);
    // Runs last, so an override finds a live window with its extended styles set; it is not called
    // when creation fails.
    OnInitControl();
    return TRUE;
}

// ---- Reflected notices ----

BOOL CTreeListCtrl::ReflectClick(NMHDR* header, LRESULT* result)
{
    *result = OnClickNotice(reinterpret_cast<const NMITEMACTIVATE*>(header));
    return TRUE;
}

BOOL CTreeListCtrl::ReflectCustomDraw(NMHDR* header, LRESULT* result)
{
    *result = OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(header));
    return TRUE;
}

BOOL CTreeListCtrl::ReflectBeginDrag(NMHDR* header, LRESULT* result)
{
    OnBeginDrag(reinterpret_cast<const NMLISTVIEW*>(header));
    *result = 0;
    return TRUE;
}

BOOL CTreeListCtrl::ReflectBeginLabelEdit(NMHDR* header, LRESULT* result)
{
    *result = OnBeginLabelEdit(reinterpret_cast<NMLVDISPINFO*>(header));
    return TRUE;
}

BOOL CTreeListCtrl::ReflectEndLabelEdit(NMHDR* header, LRESULT* result)
{
    *result = OnEndLabelEdit(reinterpret_cast<NMLVDISPINFO*>(header));
    return TRUE;
}

// ---- Rows ----

int CTreeListCtrl::InsertRow(const char* text, int image, int indent, bool flag)
{
    STreeRow row;
    row.indent = indent;
    row.image = image;
    // At least one text is kept even before the list has columns, so texts[0] below is valid.
    row.texts.resize(std::size_t(std::max(GetColumnCount(), 1)));
    row.texts[0] = text ? text : "";
    // The record goes in before the item: the index is taken from the new row count, and
    // SetRowFlag would ignore a row that has no record yet.
    m_rows.push_back(std::move(row));
    const int index = GetRowCount() - 1;
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_INDENT | LVIF_PARAM;
    item.iItem = index;
    item.pszText = text;
    item.iImage = image;
    item.iIndent = indent;
    item.lParam = index;
    InsertItem(&item);
    SetRowFlag(index, flag);
    return index;
}

// Touches the list only and leaves m_rows alone, which lets ReinsertAllItems call it for records
// that already exist.
int CTreeListCtrl::InsertRowItem(int index, LPARAM itemData, const STreeRow& row)
{
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_INDENT | LVIF_PARAM | LVIF_STATE;
    item.iItem = index;
    item.pszText = row.texts.empty() ? "" : row.texts[0].c_str();
    item.iImage = row.image;
    item.iIndent = row.indent;
    item.lParam = itemData;
    item.state = INDEXTOSTATEIMAGEMASK(row.flag ? 2 : 1);
    item.stateMask = LVIS_STATEIMAGEMASK;
    const int inserted = InsertItem(&item);
    // Column 0 got its text with the item itself. The remaining texts go to the index the list
    // answered, not to the one asked for.
    for (int column = 1; column < int(row.texts.size()); ++column)
        SetItemText(inserted, column, row.texts[std::size_t(column)].c_str());
    return inserted;
}

void CTreeListCtrl::SetRowData(int index, void* data)
{
    if (index >= 0 && index < GetRowCount())
        m_rows[std::size_t(index)].data = data;
}

void* CTreeListCtrl::GetRowData(int index) const
{
    return index >= 0 && index < GetRowCount() ? m_rows[std::size_t(index)].data : nullptr;
}

void CTreeListCtrl::SetRowText(int index, int column, const char* text)
{
    if (index < 0 || index >= GetRowCount() || column < 0)
        return;
    STreeRow& row = m_rows[std::size_t(index)];
    // The record grows to reach the column: with 2 texts and column 4 it gets 5, the ones between
    // staying empty.
    if (column >= int(row.texts.size()))
        row.texts.resize(std::size_t(column) + 1);
    row.texts[std::size_t(column)] = text ? text : "";
    SetItemText(index, column, text);
}

void CTreeListCtrl::SetItemImage(int index, int column, int image)
{
    if (index < 0 || index >= GetRowCount())
        return;
    // Only the image of column 0 has a place in the row record; those of other columns are held by
    // the list's item alone.
    if (column == 0)
        m_rows[std::size_t(index)].image = image;
    LVITEM item;
    item.mask = LVIF_IMAGE;
    item.iItem = index;
    item.iSubItem = column;
    item.iImage = image;
    SetItem(&item);
}

void CTreeListCtrl::SetStateImage(int index, int image)
{
    // The image number is shifted into bits 12-15, so 8 becomes 0x8000, and the mask keeps the
    // selection and focus bits unchanged.
    SetItemState(index, INDEXTOSTATEIMAGEMASK(image), LVIS_STATEIMAGEMASK);
}

void CTreeListCtrl::SetRowFlag(int index, bool flag)
{
    if (index < 0 || index >= GetRowCount())
        return;
    m_rows[std::size_t(index)].flag = flag;
    SetStateImage(index, flag ? 8 : 9);
}

bool CTreeListCtrl::IsRowFlagClear(int index) const
{
    // An index outside the rows counts as clear, so callers get an answer without checking the
    // range first.
    return index < 0 || index >= GetRowCount() || !m_rows[std::size_t(index)].flag;
}

BOOL CTreeListCtrl::LoadImages()
{
    m_pImages = std::make_unique<CImageList>();
    if (!m_pImages->Create(kImagesBitmap, kImageSize, 1, kImageKey))
        return FALSE;
    // The list draws from this image list without holding the C++ object, so m_pImages has to keep
    // it while icons are shown.
    SetImageList(m_pImages.get(), LVSIL_SMALL);
    return TRUE;
}

void CTreeListCtrl::DeleteAllRows()
{
    // With the records gone first, a handler reached during the item deletion finds GetRowCount at
    // 0 and its range checks refuse every index.
    m_rows.clear();
    DeleteAllItems();
}

// Collapsing and expanding here change just the flag and its state image; the rows below stay in
// the list unless an override removes them.
void CTreeListCtrl::CollapseRow(int index) { SetRowFlag(index, false); }

int CTreeListCtrl::ExpandRow(int index)
{
    SetRowFlag(index, true);
    return 0;
}

int CTreeListCtrl::GetIndent(int index) const
{
    LVITEM item;
    item.mask = LVIF_INDENT;
    item.iItem = index;
    return GetItem(&item) ? item.iIndent : 0;
}

int CTreeListCtrl::GetFirstSelected() const { return GetNextItem(-1, LVNI_SELECTED); }

int CTreeListCtrl::ChildrenEnd(int index) const
{
    // Any indentation above 0 continues the run, which stops at the next row of indentation 0 or
    // at the end of the list. With indentations 0, 1, 1, 0, row 0 gives 3, so a move takes 3 rows.
    int end = index + 1;
    while (end < GetRowCount() && m_rows[std::size_t(end)].indent > 0)
        ++end;
    return end;
}

// ---- Hit tests and clicks ----

int CTreeListCtrl::HitTestEx(CPoint point, int* subItem, UINT* flags) const
{
    const int index = HitTest(point, flags);
    if (subItem)
        *subItem = 0;
    if (index < 0 || !subItem)
        return index;
    // Column 0 is left out because the list reports the whole row as its bounds, which would match
    // every point in the row.
    for (int column = 1; column <= 3 && column < GetColumnCount(); ++column) {
        CRect cell;
        if (GetSubItemRect(index, column, LVIR_BOUNDS, &cell) && cell.PtInRect(point)) {
            *subItem = column;
            break;
        }
    }
    return index;
}

bool CTreeListCtrl::ItemExists(int index, int subItem) const
{
    LVITEM item;
    item.iItem = index;
    item.iSubItem = subItem;
    return GetItem(&item) != FALSE;
}

LRESULT CTreeListCtrl::OnClickNotice(const NMITEMACTIVATE* notice)
{
    const int index = notice->iItem;
    if (index < 0 || index >= GetRowCount())
        return 0;
    CRect label;
    GetItemRect(index, &label, LVIR_LABEL);
    // From the label's left edge rightwards the click belongs to a cell; what remains is the
    // indentation and the icons.
    if (notice->ptAction.x >= label.left)
        return notice->iSubItem >= 0 ? OnCellClick(index, notice->iSubItem, notice) : 0;
    CRect first;
    GetSubItemRect(index, 0, LVIR_BOUNDS, &first);
    // The indentation is counted in image widths. With the row starting at x = 0 and an
    // indentation of 2, clicks up to x = 32 do nothing and those from 33 to the label toggle the
    // flag. Measuring from the row's own left edge keeps this right when the list is scrolled
    // sideways.
    if (notice->ptAction.x > first.left + GetIndent(index) * kImageSize)
        return OnIconClick(index, notice);
    return 0;
}

LRESULT CTreeListCtrl::OnIconClick(int index, const NMITEMACTIVATE*)
{
    // Redraw is held back so that whatever an override of ExpandRow or CollapseRow does to the
    // rows is painted together.
    SetRedraw(FALSE);
    if (IsRowFlagClear(index))
        ExpandRow(index);
    else
        CollapseRow(index);
    SetRedraw(TRUE);
    return 1;
}

void CTreeListCtrl::OnLButtonDblClk(UINT, CPoint point)
{
    // The list handles the double click first, so its own selection and focus changes are done
    // before the label editor opens.
    Default();
    int column = 0;
    const int index = HitTestEx(point, &column);
    if (index >= 0 && column == 0)
        EditLabel(index);
}

// ---- Drawing ----

LRESULT CTreeListCtrl::OnCustomDraw(NMLVCUSTOMDRAW* record)
{
    // Each stage has to ask for the next one: without the first two answers the list would never
    // send the subitem stage in which the cells are drawn.
    switch (record->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        // GetCellColors receives only the cell's position, so the row's state must be stored
        // before DrawSubItem runs.
        m_uDrawState = record->nmcd.uItemState;
        return DrawSubItem(int(record->nmcd.dwItemSpec), record->iSubItem, record) ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT;
    default: return CDRF_DODEFAULT;
    }
}

void CTreeListCtrl::GetCellColors(int, int subItem, COLORREF& text, COLORREF& back) const
{
    if (!(m_uDrawState & CDIS_SELECTED) || !((GetExtendedStyle() & LVS_EX_FULLROWSELECT) || subItem == 0))
        return;
    // While a label is being edited the focus is in the edit control, not the list, so the second
    // branch decides the colours.
    if (CWnd::GetFocus() == this) {
        text = m_clrHighlightText;
        back = m_clrHighlight;
    } else if (GetStyle() & LVS_SHOWSELALWAYS) {
        text = m_clrWindowText;
        back = m_clrBtnFace;
    }
}

BOOL CTreeListCtrl::DrawSubItem(int index, int subItem, NMLVCUSTOMDRAW* record)
{
    // Set for column 0 too, because the list draws that cell itself with the colours left in the
    // record.
    record->clrText = m_clrWindowText;
    record->clrTextBk = m_clrWindow;
    if (subItem == 0)
        return FALSE;
    CRect cell;
    GetSubItemRect(index, subItem, LVIR_BOUNDS, &cell);
    if (subItem == 1)
        DrawCellText(index, subItem, GetItemText(index, subItem), record->nmcd.pDC, record->clrText, record->clrTextBk, cell);
    else
        DrawCellImage(index, subItem, subItem, record->nmcd.pDC, record->clrText, record->clrTextBk, cell);
    return TRUE;
}

void CTreeListCtrl::DrawCellText(int index, int subItem, const CString& text, CDC* dc, COLORREF textColour,
                                 COLORREF backColour, const CRect& cell)
{
    GetCellColors(index, subItem, textColour, backColour);
    // The list skips its own drawing of this cell, so the background has to be filled even when
    // there is no text.
    dc->FillSolidRect(&cell, backColour);
    if (text.IsEmpty())
        return;
    // The column format can carry other bits besides the alignment, so it is masked before the
    // comparison.
    const int format = GetColumnFormat(subItem) & LVCFMT_JUSTIFYMASK;
    const UINT align = format == LVCFMT_CENTER ? DT_CENTER : format == LVCFMT_RIGHT ? DT_RIGHT : DT_LEFT;
    CRect place = cell;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(textColour);
    dc->DrawText(text, &place, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void CTreeListCtrl::DrawCellImage(int index, int subItem, int image, CDC* dc, COLORREF textColour,
                                  COLORREF backColour, const CRect& cell)
{
    GetCellColors(index, subItem, textColour, backColour);
    dc->FillSolidRect(&cell, backColour);
    CImageList* images = GetImageList(LVSIL_SMALL);
    if (image < 0 || !images)
        return;
    const SIZE size = images->GetImageSize();
    // A 16 x 16 image in a cell 10 wide and 20 high is drawn as its left 10 x 16 part, 2 pixels
    // below the cell's top.
    const SIZE shown{std::min(int(size.cx), cell.Width()), std::min(int(size.cy), cell.Height())};
    images->DrawEx(dc, image, POINT{cell.left, cell.top + (cell.Height() - int(shown.cy)) / 2}, shown, ILD_TRANSPARENT);
}

// ---- Drag ----

BOOL CTreeListCtrl::CanBeginDrag(const NMLISTVIEW* notice)
{
    // Relies on OnBeginDrag having stored the source row already. A single selected row is
    // required, since a move carries one row and its children.
    if (notice->iSubItem != 0 || m_nDragSource < 0)
        return FALSE;
    return GetSelectedCount() == 1;
}

BOOL CTreeListCtrl::IsDropAllowed()
{
    const int source = m_nDragSource;
    const int target = m_nDropTarget;
    if (source < 0 || target < 0 || source >= GetRowCount() || target >= GetRowCount())
        return FALSE;
    // For a source at row 2 with two indented rows after it, ChildrenEnd is 5: targets 2 to 5 are
    // refused by this test and the next, while 1 and 6 are allowed.
    if (target == source || target == source + 1)
        return FALSE;
    // Not among the row's own indented rows (the rows would land inside what moves), nor on the
    // first row after them (nothing would move).
    return !(target > source && target <= ChildrenEnd(source));
}

void CTreeListCtrl::OnBeginDrag(const NMLISTVIEW* notice)
{
    // Stored before the question is asked, because CanBeginDrag refuses a negative source.
    m_nDragSource = notice->iItem;
    m_nDropTarget = -1;
    if (!CanBeginDrag(notice))
        return;
    POINT upperLeft{0, 0};
    // The created list is owned here from now on. The hot spot is the press point relative to the
    // picture's corner: a press at (40, 50) with the corner at (16, 48) gives (24, 2).
    m_pDragImage.reset(CreateDragImage(m_nDragSource, &upperLeft));
    if (!m_pDragImage ||
        !m_pDragImage->BeginDrag(0, POINT{notice->ptAction.x - upperLeft.x, notice->ptAction.y - upperLeft.y})) {
        m_pDragImage.reset();
        return;
    }
    m_bDragging = true;
    m_bHotSaved = false;
    m_nScrollTicks = 0;
    m_cursor = StdCursor::Arrow;
    SetCursorShape(m_cursor);
    CPoint screen(notice->ptAction);
    ClientToScreen(&screen);
    CImageList::DragEnter(this, screen);
    // Capture keeps the moves and the button release coming when the mouse leaves the list, which
    // scrolling past an edge depends on.
    SetCapture();
    SetTimer(kAutoScrollTimer, kAutoScrollPeriodMs);
}

void CTreeListCtrl::DragMove(UINT, CPoint point)
{
    StdCursor cursor = StdCursor::Arrow;
    CPoint screen = point;
    ClientToScreen(&screen);
    CImageList::DragMove(screen);
    const int target = HitTest(point);
    if (target < 0) {
        cursor = StdCursor::No;
    } else {
        m_nDropTarget = target;
        // The picture is hidden while rows are repainted under it, as drawing beneath a visible
        // drag image would leave traces of it.
        CImageList::DragShowNolock(FALSE);
        // Saved once per drag, before the first change, so that FinishDrag restores the hot item
        // from before the drag and not a row passed on the way.
        if (!m_bHotSaved) {
            m_nSavedHot = GetHotItem();
            m_bHotSaved = true;
        }
        if (IsDropAllowed()) {
            SetHotItem(target);
            CImageList::DragShowNolock(TRUE);
        } else {
            cursor = StdCursor::No;
        }
    }
    if (cursor != m_cursor) {
        SetCursorShape(cursor);
        m_cursor = cursor;
    }
}

void CTreeListCtrl::AutoScrollStep()
{
    ++m_nScrollTicks;
    CPoint cursor;
    ::GetCursorPos(&cursor);
    CRect client;
    GetClientRect(&client);
    // Brought to screen coordinates to match the cursor position, which is polled because a mouse
    // held still sends no moves.
    ClientToScreen(&client);
    CImageList::DragMove(cursor);
    bool up = false;
    int distance = 0;
    if (cursor.y < client.top + kScrollZone) {
        up = true;
        distance = (client.top + kScrollZone - cursor.y) / kScrollStepDistance;
    } else if (cursor.y > client.bottom - kScrollZone) {
        distance = (cursor.y - (client.bottom - kScrollZone)) / kScrollStepDistance;
    } else {
        return;
    }
    // The distance is counted from the inner edge of the band. With the cursor 50 pixels above the
    // list it is (10 + 50) / 20 = 3, so a row scrolls every 3 steps, or about 300 ms. Just inside
    // the band it is 0, giving every 6 steps; from 5 up, every step scrolls.
    const int every = std::max(kSlowestScrollSteps - distance, 1);
    if (m_nScrollTicks % every != 0)
        return;
    CImageList::DragShowNolock(FALSE);
    const int top = GetTopIndex();
    Scroll(CSize(0, up ? -GetRowHeight() : GetRowHeight()));
    // The row the scroll brought in is the target now.
    const int target = std::clamp(up ? top - 1 : top + GetCountPerPage(), 0, std::max(GetRowCount() - 1, 0));
    if (GetRowCount() > 0) {
        SetHotItem(target);
        m_nDropTarget = target;
    }
    CImageList::DragShowNolock(TRUE);
}

void CTreeListCtrl::EndDrag(UINT, CPoint)
{
    if (m_bDragging)
        FinishDrag(true);
    // Cleared only after FinishDrag, which still needs the source for the move. This also forgets
    // a source whose drag was refused.
    m_nDragSource = -1;
}

void CTreeListCtrl::FinishDrag(bool drop)
{
    m_bFinishing = true;
    // Cleared before the capture is released, since that release sends a capture change at once
    // and OnCaptureChanged would otherwise end the drag a second time.
    m_bDragging = false;
    CImageList::DragLeave(this);
    CImageList::EndDrag();
    m_pDragImage.reset();
    if (CWnd::GetCapture() == this)
        CWnd::ReleaseCapture();
    // The base function is called because the override ignores -1, and -1 is the saved value when
    // no row was hot.
    if (m_bHotSaved)
        CListCtrl::SetHotItem(m_nSavedHot);
    m_bHotSaved = false;
    KillTimer(kAutoScrollTimer);
    // The target is checked again here, since DragMove and AutoScrollStep also store rows where a
    // drop is not allowed. The move comes after the drag state is undone because it deletes and
    // reinserts every item.
    if (drop && m_nDropTarget != -1 && IsDropAllowed())
        MoveRow(m_nDragSource, m_nDropTarget);
    m_nDropTarget = -1;
    m_bFinishing = false;
}

BOOL CTreeListCtrl::SetHotItem(int index)
{
    const int old = GetHotItem();
    if (index == -1 || index == old)
        return FALSE;
    CListCtrl::SetHotItem(index);
    if (old >= 0)
        Update(old);
    Update(index);
    return TRUE;
}

void CTreeListCtrl::MoveRow(int source, int target)
{
    if (source < 0 || source >= GetRowCount())
        return;
    MoveRows(source, ChildrenEnd(source) - source, target);
}

void CTreeListCtrl::MoveRows(int first, int count, int target)
{
    if (count <= 0 || first < 0 || first + count > GetRowCount() || target < 0 || target >= GetRowCount() ||
        (target >= first && target <= first + count))
        return;
    std::vector<STreeRow> moving(m_rows.begin() + first, m_rows.begin() + first + count);
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + first + count);
    // The target was given before the erase, so a later one shifts down by the rows taken out.
    // Moving 2 rows from 1 to 5 inserts them at 3, and rows 0 1 2 3 4 5 become 0 3 4 1 2 5.
    const int at = target > first ? target - count : target;
    m_rows.insert(m_rows.begin() + at, moving.begin(), moving.end());
    ReinsertAllItems();
}

void CTreeListCtrl::ReinsertAllItems()
{
    SetRedraw(FALSE);
    DeleteAllItems();
    // The index doubles as the item data, which restores the match between items and records after
    // a reorder. Selection is not part of a record, so it is not carried over.
    for (int index = 0; index < GetRowCount(); ++index)
        InsertRowItem(index, index, m_rows[std::size_t(index)]);
    SetRedraw(TRUE);
    Invalidate();
    UpdateWindow();
}

// ---- Messages ----

void CTreeListCtrl::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bDragging)
        DragMove(flags, point);
    else
        Default();
}

void CTreeListCtrl::OnLButtonUp(UINT flags, CPoint point)
{
    // The list completes its own handling of the release before a drop can replace its items.
    Default();
    EndDrag(flags, point);
}

void CTreeListCtrl::OnTimer(UINT_PTR id)
{
    if (id == kAutoScrollTimer)
        AutoScrollStep();
    else
        Default();
}

void CTreeListCtrl::OnDestroy()
{
    // The drag must end while the window still exists, because its timer and capture belong to
    // that window; the rows stay as they are.
    if (m_bDragging)
        FinishDrag(false);
    CListCtrl::OnDestroy();
}

void CTreeListCtrl::OnCaptureChanged(CWnd* newHolder)
{
    Default();
    // Another window took the mouse: the drag ends where it is, nothing moves.
    if (m_bDragging && !m_bFinishing && newHolder != this)
        FinishDrag(false);
}
