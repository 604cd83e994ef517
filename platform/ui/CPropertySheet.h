#pragma once
// A modeless property sheet: a top-level window owned by its parent (a tool window with
// WS_EX_TOOLWINDOW) with a row of tabs over its pages, one page on show at a time. The sheet does
// not own its pages; they are added before the window is made and must outlive it. A page's
// window is made the first time the page is shown, as a child of the sheet, and goes with the
// sheet's window; the sheet is as large as the largest page's template from the start (and grows
// should a page's window ask for more).
//
// Activation: the page being left is asked (CPropertyPage::OnKillActive, FALSE keeps it), the new
// one is made when needed and shown, its tab selected, and it is told (OnSetActive, FALSE brings
// the one before back). A click or an arrow key on the tabs goes the same way. The tab control may
// be taken over by a subclass (CTabCtrlEx, which asks the sheet with PSN_KILLACTIVE before it
// moves and may refuse a tab): the sheet finds it by its id, and a page the program shows is shown
// even when its tab refuses to be selected.
//
// The close box destroys the window. User-interface thread.
#include "CTabCtrl.h"

#include <vector>

class CPropertyPage;

// A tool window's styles (the system menu's close box is every captioned window's here).
enum : DWORD { WS_SYSMENU = 0x00080000, WS_EX_TOOLWINDOW = 0x00000080, WS_EX_WINDOWEDGE = 0x00000100 };
// Asked of the sheet (WM_NOTIFY) by a tab control before it leaves the page on show; non-zero
// keeps the page.
enum : UINT { PSN_KILLACTIVE = UINT(-202) };

class CPropertySheet : public CWnd {
public:
    // The tab control's id among the sheet's children.
    enum : UINT { IDC_TAB_CONTROL = 0x3020 };

    // The page shown first when the window is made is selectPage.
    explicit CPropertySheet(const char* caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    // Before Create; the sheet keeps the pointer, not the page.
    void AddPage(CPropertyPage* page);
    // Makes the window, not visible: the caption, a close box, the tabs and the page chosen
    // (selectPage, or the one last shown). style -1 is that default; another style is taken as
    // given (WS_CHILD is not). The parent (else the constructor's) owns the window.
    virtual BOOL Create(CWnd* parent = nullptr, DWORD style = DWORD(-1), DWORD exStyle = 0);

    int GetPageCount() const { return int(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;
    // The page on show (the selected one before the window exists).
    CPropertyPage* GetActivePage() const { return GetPage(m_nActive); }
    int GetActiveIndex() const { return m_nActive; }
    // The page that was on show before the active one (-1: none); a page arriving may ask which
    // one it replaces.
    int GetPreviousIndex() const { return m_nPrevious; }
    // Shows the page (see above); FALSE when it stays as it was. Before the window exists it only
    // chooses the page the window will show first.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
    // The tab control (whichever object serves it now); null without a window.
    CTabCtrl* GetTabControl() const;
    // Where the pages lie, in the sheet's client coordinates.
    CRect GetPageRect() const;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    // Shows the page without asking the one on show; FALSE when it could not be made or refused
    // (the page before is then on show again).
    BOOL ShowPage(int index);
    // The sheet's size for the pages made so far.
    void FitToPages();

    CString m_strCaption;
    CWnd* m_pParent;
    std::vector<CPropertyPage*> m_pages;
    int m_nActive;
    int m_nPrevious = -1;
    CTabCtrl m_tab;
    HWND m_hTab = nullptr;
    CSize m_pageSize;
};
