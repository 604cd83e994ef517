// Editing cells in place: opening the editor, applying what it ends with (or the Delete key's
// empty text), the owner's vetoes, and going on to the next cell after Tab or an arrow key.
#include "CGridCtrl.h"

#include "CGridCellBase.h"
#include "CInPlaceEdit.h"

#include <cstring>

namespace {

constexpr UINT kEditorId = 8;

CString TextOf(const CGridCellBase* cell)
{
    const char* text = cell ? cell->GetText() : nullptr;
    return text ? CString(text) : CString();
}

}  // namespace

void CGridCtrl::BeginCellEdit(int row, int col, CPoint point, UINT key)
{
    CGridCellBase* cell = GetCell(row, col);
    if (!cell || !m_bEditable || (cell->GetState() & CELL_READONLY)) {
        if (key == VK_RETURN)  // the owner may act on Enter over a cell that cannot be edited
            SendMessageToOwner(row, col, NM_GRID_BEGINEDIT, VK_RETURN);
        return;
    }
    ScrollCellIntoView(row, col);
    CRect rect;
    if (!IsCellVisible(row, col) || !GetCellRect(row, col, &rect))
        return;
    if (SendMessageToOwner(row, col, NM_GRID_BEGINEDIT, int(key)) < 0)
        return;
    cell = GetCell(row, col);  // the owner may have changed it meanwhile
    if (!cell)
        return;
    // m_editCell is set before Edit runs, so code reached from inside Edit already finds this cell
    // as the one being edited. A failed Edit puts the earlier value back.
    const SCellId before = m_editCell;
    m_editCell = SCellId(row, col);
    if (!cell->Edit(row, col, rect, point, kEditorId, key)) {
        m_editCell = before;
        return;
    }
    if (CWnd* editor = cell->GetEditWnd())
        m_hEditor = editor->m_hWnd;
}

BOOL CGridCtrl::ValidateCellEdit(int row, int col, const char* text)
{
    CGridCellBase* cell = GetCell(row, col);
    return cell ? cell->ValidateEdit(text) : TRUE;
}

// The new text goes into the cell first, and only then do the cell's ValidateEdit and the owner
// get to refuse it. If "12" becomes "abc" and either of them refuses, "12" is written back. The
// end of the editing state below is reached in both cases.
void CGridCtrl::EndCellEdit(int row, int col, const char* text)
{
    const CString newText(text ? text : "");
    const CString oldText = TextOf(GetCell(row, col));
    if (IsValid(row, col) && (oldText != newText || m_bNotifyUnchangedEdit)) {
        // With no stored cell nothing is written, yet validation and the owner's notice still run.
        // The pointer is fetched anew before the old text goes back, since the owner's handler may
        // have changed the cells.
        CGridCellBase* stored = StoredCell(row, col);
        if (stored) {
            stored->SetText(newText);
            SetModified(TRUE, row, col);
        }
        bool accepted = false;
        if (ValidateCellEdit(row, col, newText))
            accepted = SendMessageToOwner(row, col, NM_INPLACE_ENDEDIT) >= 0;  // the owner reads the editor
        if (accepted) {
            SetModified(TRUE, row, col);
            RedrawCell(row, col);
        } else if ((stored = StoredCell(row, col)) != nullptr) {
            stored->SetText(oldText);
            SetModified(TRUE, row, col);
        }
    }
    if (CGridCellBase* cell = m_editCell == SCellId(row, col) ? GetCell(row, col) : nullptr)
        cell->OnEndEdit();
    // Tested again because OnEndEdit may itself have changed m_editCell.
    if (m_editCell == SCellId(row, col)) {
        m_editCell = SCellId();
        m_hEditor = nullptr;
    }
}

// Only asks the cell to finish; m_editCell and m_hEditor are cleared in EndCellEdit.
void CGridCtrl::EndEditing()
{
    if (!IsValid(m_editCell) || !FromHandle(m_hEditor))
        return;
    if (CGridCellBase* cell = GetCell(m_editCell.row, m_editCell.col))
        cell->EndEdit();
}

void CGridCtrl::OnEndInPlaceEdit(NMHDR* hdr, LRESULT* result)
{
    auto* info = reinterpret_cast<SGridDispInfo*>(hdr);
    // The owner's handlers may destroy the grid, so the handle is kept and looked up before
    // members are touched again.
    const HWND self = m_hWnd;
    EndCellEdit(info->item.row, info->item.col, info->item.text);
    const UINT key = UINT(info->item.param);
    if (FromHandle(self) == this && (key == VK_TAB || (key >= VK_PRIOR && key <= VK_DOWN))) {
        // Editing goes on in the cell the key moves to.
        OnKeyDown(key, 1, 0);
        // A key that cannot move the focus, such as Down in the last shown row, opens the same
        // cell again.
        if (FromHandle(self) == this)
            BeginCellEdit(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(-1, -1), key);
    }
    *result = 0;
}

// Takes the same course as an edit, but without an editor window. Text equal to the present one
// counts as success and sends no NM_INPLACE_ENDEDIT, whatever m_bNotifyUnchangedEdit says.
BOOL CGridCtrl::ReplaceCellText(int row, int col, const char* text)
{
    CGridCellBase* cell = GetCell(row, col);
    if (!cell || !m_bEditable || (cell->GetState() & CELL_READONLY))
        return FALSE;
    if (SendMessageToOwner(row, col, NM_GRID_BEGINEDIT, 0) < 0)
        return FALSE;
    const CString newText(text ? text : "");
    const CString oldText = TextOf(GetCell(row, col));
    if (oldText == newText)
        return TRUE;
    CGridCellBase* stored = StoredCell(row, col);
    if (stored) {
        stored->SetText(newText);
        SetModified(TRUE, row, col);
    }
    if (ValidateCellEdit(row, col, newText) && SendMessageToOwner(row, col, NM_INPLACE_ENDEDIT) >= 0) {
        SetModified(TRUE, row, col);
        RedrawCell(row, col);
        return TRUE;
    }
    if ((stored = StoredCell(row, col)) != nullptr)
        stored->SetText(oldText);
    return FALSE;
}
