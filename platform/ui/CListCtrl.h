#pragma once
// A report-view list: rows of items in columns, on Qt's item views. Every item has its texts
// (one per column), an image of the small image list per column, an indentation (in image
// widths) and the caller's value; selection and focus are the view's.
//
// Drawing is the owner's to change, cell by cell, through custom draw: NM_CUSTOMDRAW with an
// NMLVCUSTOMDRAW goes to the parent (and is reflected to the list) before each paint
// (CDDS_PREPAINT), for each row (CDDS_ITEMPREPAINT, when the answer to the first asked for
// CDRF_NOTIFYITEMDRAW) and for each cell (CDDS_ITEMPREPAINT | CDDS_SUBITEM, when the row's answer
// asked for CDRF_NOTIFYSUBITEMDRAW); CDRF_SKIPDEFAULT leaves the cell to the owner, who has drawn
// it with the record's device context in client coordinates. The default drawing of a cell uses
// the record's item state (CDIS_SELECTED, CDIS_FOCUS) and colours as the owner left them.
//
// The mouse (the messages' default processing): a press selects and focuses the item under it;
// a release over the list after a press sends NM_CLICK (NMITEMACTIVATE with the item and cell of
// the press point, -1 for none); moving more than 4 pixels with the button held from a press on
// an item sends LVN_BEGINDRAG (NMLISTVIEW) instead, and nothing else happens while the button
// stays down; a double-click sends NM_DBLCLK. With LVS_EX_ONECLICKACTIVATE the item under the
// resting mouse is the hot item (its label drawn in the hot colour).
//
// Label editing: EditLabel asks the parent (LVN_BEGINLABELEDIT, a non-zero answer refuses) and
// opens an edit over the item's label; Enter or the edit losing the focus ends it with the text,
// Esc without (LVN_ENDLABELEDIT with the text, or a null text); a TRUE answer makes the text the
// item's. Redraw locking: SetRedraw(FALSE) keeps the list from painting until SetRedraw(TRUE).
//
// User-interface thread.
#include "CWnd.h"

#include <memory>

class CEdit;
class CImageList;

// List styles (Create) and extended styles (SetExtendedStyle).
enum : DWORD {
    LVS_REPORT = 0x0001, LVS_SINGLESEL = 0x0004, LVS_SHOWSELALWAYS = 0x0008, LVS_EDITLABELS = 0x0200,
    LVS_NOCOLUMNHEADER = 0x4000,
};
enum : DWORD { LVS_EX_SUBITEMIMAGES = 0x0002, LVS_EX_FULLROWSELECT = 0x0020, LVS_EX_ONECLICKACTIVATE = 0x0040 };
// Column formats, the automatic column width, image list kinds.
enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2, LVCFMT_JUSTIFYMASK = 3 };
enum : int { LVSCW_AUTOSIZE = -1 };
enum : int { LVSIL_SMALL = 1, LVSIL_STATE = 2 };
// Item fields (LVITEM::mask) and states: the state image is a number in bits 12-15.
enum : UINT { LVIF_TEXT = 0x1, LVIF_IMAGE = 0x2, LVIF_PARAM = 0x4, LVIF_STATE = 0x8, LVIF_INDENT = 0x10 };
enum : UINT { LVIS_FOCUSED = 0x1, LVIS_SELECTED = 0x2, LVIS_STATEIMAGEMASK = 0xF000 };
constexpr UINT INDEXTOSTATEIMAGEMASK(int index) { return UINT(index) << 12; }
enum : UINT { LVNI_ALL = 0x0, LVNI_FOCUSED = 0x1, LVNI_SELECTED = 0x2 };
// GetItemRect's parts and HitTest's answers.
enum : UINT { LVIR_BOUNDS = 0, LVIR_ICON = 1, LVIR_LABEL = 2 };
enum : UINT {
    LVHT_NOWHERE = 0x1, LVHT_ONITEMICON = 0x2, LVHT_ONITEMLABEL = 0x4, LVHT_ONITEMSTATEICON = 0x8,
    LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON,
};

// Notification codes.
enum : UINT {
    NM_CUSTOMDRAW = UINT(-12), LVN_BEGINLABELEDIT = UINT(-105),
    LVN_ENDLABELEDIT = UINT(-106), LVN_BEGINDRAG = UINT(-109),
};
// Custom draw stages, answers and item states.
enum : DWORD {
    CDDS_PREPAINT = 0x1, CDDS_ITEM = 0x10000, CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT,
    CDDS_SUBITEM = 0x20000,
};
enum : LRESULT { CDRF_DODEFAULT = 0x0, CDRF_SKIPDEFAULT = 0x4, CDRF_NOTIFYITEMDRAW = 0x20, CDRF_NOTIFYSUBITEMDRAW = 0x20 };
enum : UINT { CDIS_SELECTED = 0x1, CDIS_FOCUS = 0x10, CDIS_HOT = 0x40 };

struct LVITEM {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0;
    UINT stateMask = 0;
    const char* pszText = nullptr;  // LVN_ENDLABELEDIT: null when the edit was cancelled
    int iImage = 0;
    LPARAM lParam = 0;
    int iIndent = 0;
};
struct LVHITTESTINFO {
    POINT pt;
    UINT flags = 0;
    int iItem = -1;
    int iSubItem = 0;
};
// LVN_BEGINDRAG.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;  // client coordinates
    LPARAM lParam = 0;
};
// NM_CLICK and NM_DBLCLK.
struct NMITEMACTIVATE : NMLISTVIEW {
    UINT uKeyFlags = 0;
};
// LVN_BEGINLABELEDIT and LVN_ENDLABELEDIT.
struct NMLVDISPINFO {
    NMHDR hdr;
    LVITEM item;
};
class CDC;
struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage = 0;
    CDC* pDC = nullptr;  // draws in client coordinates
    RECT rc;             // the row's or the cell's bounds
    DWORD_PTR dwItemSpec = 0;
    UINT uItemState = 0;
    LPARAM lItemlParam = 0;
};
struct NMLVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText = 0;
    COLORREF clrTextBk = 0;
    int iSubItem = 0;
};

// The hot-track colour of the hot item's label.
constexpr COLORREF kHotTrackColour = RGB(0, 102, 204);

class CListCtrl : public CWnd {
public:
    CListCtrl();
    ~CListCtrl() override;

    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    DWORD GetExtendedStyle() const { return m_dwExStyle; }
    DWORD SetExtendedStyle(DWORD exStyle);

    // ---- Columns ----
    // Answers the new column's index; a width of -1 leaves it at 100 pixels.
    int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1);
    int GetColumnCount() const;
    int GetColumnFormat(int column) const;
    // LVSCW_AUTOSIZE: as wide as the widest of the column's items needs.
    BOOL SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;

    // ---- Image lists (the list does not own them) ----
    CImageList* SetImageList(CImageList* list, int kind);
    CImageList* GetImageList(int kind) const;

    // ---- Items ----
    int GetItemCount() const;
    // Inserts at the item's index (clamped to the end) with the fields the mask names; answers
    // the index.
    int InsertItem(const LVITEM* item);
    int InsertItem(int index, const char* text, int image = 0);
    BOOL SetItem(const LVITEM* item);
    // Fills the fields the mask names (but the text: GetItemText).
    BOOL GetItem(LVITEM* item) const;
    BOOL SetItemText(int item, int column, const char* text);
    CString GetItemText(int item, int column) const;
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    // The next item after start (-1: from the first) with the flags' states; -1 when none.
    int GetNextItem(int start, UINT flags) const;
    UINT GetSelectedCount() const;

    // ---- Geometry (client coordinates) ----
    BOOL GetItemRect(int item, RECT* rect, UINT part) const;
    // A cell's rectangle.
    BOOL GetSubItemRect(int item, int column, UINT part, RECT* rect) const;
    // The item under the point and where on it (LVHT_*); -1 and LVHT_NOWHERE for none. With
    // full-row selection the other columns count as the label.
    int HitTest(CPoint point, UINT* flags = nullptr) const;
    int HitTest(LVHITTESTINFO* info) const;
    int SubItemHitTest(LVHITTESTINFO* info) const;
    int GetTopIndex() const;
    // Whole rows that fit in the client area.
    int GetCountPerPage() const;
    BOOL EnsureVisible(int item, BOOL partialOk);
    // Scrolls by pixels; vertically in whole rows (at least one for a non-zero distance).
    BOOL Scroll(CSize size);
    BOOL RedrawItems(int first, int last);
    // Redraws the item now.
    BOOL Update(int item);
    void SetRedraw(BOOL redraw);
    BOOL IsRedrawOn() const;

    // ---- Hot item ----
    // Answers the hot item before.
    int SetHotItem(int item);
    int GetHotItem() const { return m_nHotItem; }

    // ---- Label editing ----
    // The edit over the item's label, or null when the parent refused it.
    CEdit* EditLabel(int item);
    CEdit* GetEditControl() const;
    // Ends an open edit: with the text, or cancelled.
    void EndEditLabel(BOOL keepText);

    // ---- Drag image ----
    // A new image list (the caller owns it) with one picture of the item's icon and label; its
    // top-left corner in client coordinates goes to upperLeft.
    CImageList* CreateDragImage(int item, POINT* upperLeft);

    // The height of every row.
    int GetRowHeight() const;
    // The width of the text in the list's font (what LVSCW_AUTOSIZE measures).
    int GetStringWidth(const CString& text) const;

    struct Impl;

protected:
    // Sends a notification with the header filled to the parent; answers the parent's (or the
    // reflected handler's) result, 0 without a parent.
    LRESULT Notify(NMHDR* header, UINT code);

private:
    friend struct Impl;
    std::unique_ptr<Impl> m_impl;
    DWORD m_dwExStyle = 0;
    int m_nHotItem = -1;
};
