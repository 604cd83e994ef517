/*
 * Stores a cell's own settings, answers for an unset format, margin or font through the default
 * cell, and runs the cell's in-place editor. Edit makes the editor and SetEditing records it; a
 * further Edit passes its key to the open one, EndEdit asks it to finish, and OnEndEdit clears the
 * record. The editor is reached through GetEditWnd, because it can be gone while the cell still
 * holds its pointer.
 */
#include "CGridCell.h"

#include "CGridCtrl.h"
#include "CGridDefaultCell.h"
#include "CInPlaceEdit.h"

#include <cstring>

CGridCell::~CGridCell() = default;

void CGridCell::SetFont(const LOGFONT* font)
{
    if (!font) {
        m_pFont.reset();
        return;
    }
    if (!m_pFont)
        m_pFont = std::make_unique<LOGFONT>();
    *m_pFont = *font;
}

UINT CGridCell::GetFormat() const
{
    // The test against this keeps a cell that is its own default from calling itself without end.
    if (m_nFormat == UINT(-1))
        if (CGridDefaultCell* def = GetDefaultCell(); def && def != this)
            return def->GetFormat();
    return m_nFormat == UINT(-1) ? 0 : m_nFormat;
}

int CGridCell::GetMargin() const
{
    if (m_nMargin == -1)
        if (CGridDefaultCell* def = GetDefaultCell(); def && def != this)
            return def->GetMargin();
    return m_nMargin == -1 ? 0 : m_nMargin;
}

const LOGFONT* CGridCell::GetFont() const
{
    if (m_pFont)
        return m_pFont.get();
    CGridDefaultCell* def = GetDefaultCell();
    return def && def != this ? def->GetFont() : nullptr;
}

CFont* CGridCell::GetFontObject() const
{
    if (m_pFont) {
        // One font object serves every cell with a font of its own; remade when the description
        // differs from the last one asked for.
        static CFont shared;
        static LOGFONT made;
        // Asking for a different font remakes this same object in place, so a caller must finish
        // with the pointer, and take it out of its context, before another cell asks.
        if (!shared.IsValid() || std::memcmp(&made, m_pFont.get(), sizeof(LOGFONT)) != 0) {
            shared.DeleteObject();
            shared.CreateFontIndirect(m_pFont.get());
            made = *m_pFont;
        }
        return &shared;
    }
    CGridDefaultCell* def = GetDefaultCell();
    return def && def != this ? def->GetFontObject() : nullptr;
}

CWnd* CGridCell::GetEditWnd() const
{
    // Compares the pointer without following it, since a closed editor's window handle no longer
    // maps to its object.
    return m_pEditWnd && CWnd::FromHandle(m_hEditWnd) == m_pEditWnd ? m_pEditWnd : nullptr;
}

void CGridCell::Reset()
{
    CGridCellBase::Reset();
    m_strText.Empty();
    m_nImage = -1;
    m_nFormat = UINT(-1);
    m_crFgClr = CLR_DEFAULT;
    m_crBkClr = CLR_DEFAULT;
    m_pFont.reset();
    m_nMargin = -1;
    m_bEditing = FALSE;
    // Until SetGrid is called again the cell finds no default cell, and Draw and PrintCell return
    // FALSE.
    m_pGrid = nullptr;
    m_pEditWnd = nullptr;
    m_hEditWnd = nullptr;
}

void CGridCell::SetEditing(BOOL editing, CInPlaceEdit* editor)
{
    m_bEditing = editing;
    m_pEditWnd = editing ? editor : nullptr;
    m_hEditWnd = m_pEditWnd ? m_pEditWnd->m_hWnd : nullptr;
}

BOOL CGridCell::Edit(int row, int col, CRect rect, CPoint, UINT id, UINT key)
{
    if (m_bEditing) {
        if (CWnd* editor = GetEditWnd())
            editor->SendMessage(WM_CHAR, key);
        return TRUE;
    }
    const UINT format = GetFormat();
    const DWORD align = (format & DT_RIGHT) ? ES_RIGHT : (format & DT_CENTER) ? ES_CENTER : ES_LEFT;
    auto* editor = new CInPlaceEdit(m_pGrid, rect, align, id, row, col, GetText(), key);
    // The cell is not yet marked as editing, so a failed creation leaves it as it was.
    if (!editor->m_hWnd) {
        delete editor;  // no window could be made
        return FALSE;
    }
    SetEditing(TRUE, editor);
    if (GetState() & CELL_NUMERIC) {
        editor->SetNumeric(m_nMinimum, m_nMaximum);
        editor->SetSpin((GetState() & CELL_SPIN) != 0);
    }
    return TRUE;
}

void CGridCell::EndEdit()
{
    if (CWnd* editor = GetEditWnd())
        static_cast<CInPlaceEdit*>(editor)->EndEdit();
}

void CGridCell::OnEndEdit() { SetEditing(FALSE, nullptr); }

void CGridCell::SetRange(int minimum, int maximum)
{
    m_nMinimum = minimum;
    m_nMaximum = maximum;
}

void CGridCell::GetRange(int& minimum, int& maximum) const
{
    minimum = m_nMinimum;
    maximum = m_nMaximum;
}
