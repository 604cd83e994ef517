#pragma once
// The single-line editor laid over a cell (of the grid, or of the score's rows) while its text
// is edited. It opens with the cell's text and the key that started the edit, and ends once: on
// Enter, Tab or Esc (which puts the first text back), on an arrow or page key when it was not
// opened by a click (or with Ctrl held), or when it loses the focus. At its end it tells its owner
// (else its parent) with NM_INPLACE_ENDEDIT: an SGridDispInfo with the row, the column, the text
// and, as param, the key that ended it (9, 13, 27, 0x21-0x28, or 0 when the focus simply left);
// the editor still exists while the notice is handled, then it closes and deletes itself.
//
// In numeric mode only digits (and '-' where the range allows negative values) can be typed; with
// spin, Up and Down step the value within the range. Users of the editor set what they need
// after making it: numeric mode, spin, ignoring Tab (a lyric row), margins (CEdit::SetMargins),
// their own data. User-interface thread only.
#include "CEdit.h"

#include <climits>
#include <memory>
#include <utility>

// What a user of the editor opened it for, kept by the editor and deleted with it: it travels with
// that editor, so that nothing opened or clicked while the editor is open can change it.
class CInPlaceEditData {
public:
    virtual ~CInPlaceEditData() = default;
};

class CInPlaceEdit : public CEdit {
public:
    // Made with new: the window is created here (a child of the parent over the rectangle, in
    // its client coordinates), shown with the text and given the focus. The style adds to
    // WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL (ES_RIGHT or ES_CENTER align the text).
    // The first key decides the start: VK_LBUTTON or Enter put the caret at the end, Backspace
    // deletes the last character, Tab, space and the navigation keys select the text, and any
    // other character replaces it. Without a font the parent's (WM_GETFONT) is used.
    CInPlaceEdit(CWnd* parent, const CRect& rect, DWORD style, UINT id, int row, int col, const char* text, UINT firstKey,
                 CFont* font = nullptr);
    // The object deletes itself once its window is gone; only one whose window could not be made
    // (no m_hWnd after construction) is deleted by its maker.
    ~CInPlaceEdit() override = default;

    // Ends the edit (once, however the focus moves meanwhile) and closes the window.
    void EndEdit();

    int GetRow() const { return m_nRow; }
    int GetColumn() const { return m_nColumn; }
    // The key that ended the edit.
    UINT GetLastKey() const { return m_nLastChar; }
    const CString& GetInitialText() const { return m_sInitText; }
    void SetNumeric(int minimum, int maximum);
    BOOL IsNumeric() const { return m_bNumeric; }
    void SetSpin(BOOL spin) { m_bSpin = spin; }
    void SetIgnoreTab(BOOL ignore) { m_bIgnoreTab = ignore; }
    void SetUserData(void* data) { m_pUserData = data; }
    void* GetUserData() const { return m_pUserData; }
    void SetOwnData(std::unique_ptr<CInPlaceEditData> data) { m_pOwnData = std::move(data); }
    const CInPlaceEditData* GetOwnData() const { return m_pOwnData.get(); }

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd* old) override;
    void OnKillFocus(CWnd* next) override;
    UINT OnGetDlgCode() override { return DLGC_WANTALLKEYS; }
    void PostNcDestroy() override { delete this; }

private:
    // Remembers the key and hands the focus back to the parent, which ends the edit.
    void Finish(UINT key);
    void ShowCaretIfHidden();
    // Widens the editor to the text, not past the parent's client area.
    void GrowToText();
    bool IsRefusedInNumericMode(UINT ch) const;

    int m_nRow;
    int m_nColumn;
    CString m_sInitText;
    UINT m_nLastChar = 0;
    BOOL m_bExitOnArrows;
    CRect m_Rect;
    void* m_pUserData = nullptr;
    std::unique_ptr<CInPlaceEditData> m_pOwnData;
    BOOL m_bNumeric = FALSE;
    int m_nMinimum = INT_MIN;
    int m_nMaximum = INT_MAX;
    BOOL m_bSpin = FALSE;
    BOOL m_bCaretHidden = FALSE;
    BOOL m_bIgnoreTab = FALSE;
};
