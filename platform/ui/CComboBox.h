#pragma once
// A combo box: a drop-down list (CBS_DROPDOWNLIST) or a drop-down with an edit (CBS_DROPDOWN).
// Items carry a number of the caller's (item data); CBS_SORT keeps them in case-insensitive
// order. The parent hears what the user does: CBN_SELCHANGE (a choice from the list, by mouse or
// keys; not the program's SetCurSel), CBN_EDITCHANGE (typing in the edit), CBN_DROPDOWN and
// CBN_CLOSEUP (the list opens and closes), CBN_SETFOCUS and CBN_KILLFOCUS.
//
// Searching: FindString matches a prefix, FindStringExact a whole text, both ignoring case;
// they start after the index given (-1: from the top) and wrap around to it.
//
// With CBS_OWNERDRAWFIXED the items and the selection field are drawn by DrawItem (which a
// subclass overrides; the base writes the text in the system colours) and measured by
// MeasureItem: the control calls its own handlers, the parent hears nothing.
#include "CWnd.h"

enum : int { CB_ERR = -1 };

class CComboBox : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int AddString(const char* text);
    // At the index (-1: at the end); the index it got, CB_ERR past the end.
    int InsertString(int index, const char* text);
    // The number of items left, CB_ERR for an index outside the list.
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    // -1 leaves no item selected (and empties the edit of a drop-down with one).
    int SetCurSel(int index);
    void GetLBText(int index, CString& text) const;
    CString GetLBText(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    // CB_ERR (as a number) for an index outside the list.
    DWORD_PTR GetItemData(int index) const;
    int FindString(int startAfter, const char* prefix) const;
    int FindStringExact(int startAfter, const char* text) const;
    // Selects the first item FindString finds; its index or CB_ERR (the selection then stays).
    int SelectString(int startAfter, const char* prefix);
    // The edit's text, or the selected item's for a list.
    CString GetWindowText() const override;
    void SetWindowText(const char* text) override;
    void ShowDropDown(BOOL show = TRUE);
    BOOL GetDroppedState() const;

    virtual void DrawItem(DRAWITEMSTRUCT* dis);
    virtual void MeasureItem(MEASUREITEMSTRUCT* mis);
};
