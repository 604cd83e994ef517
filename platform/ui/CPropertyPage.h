#pragma once
// One page of a property sheet (CPropertySheet): a dialog of its template whose window is a child
// of the sheet, made the first time the sheet shows the page and gone with the sheet's window.
// Its caption is the text of its tab. The sheet tells it when it becomes the page on show
// (OnSetActive) and asks it before another page takes its place (OnKillActive).
//
// A page is no dialog of its own: Enter and Esc typed in it end nothing, and keys typed in other
// windows are not its Enter and Esc (a sheet may hand it every key of the program).
#include "CDialog.h"

class CPropertySheet;

class CPropertyPage : public CDialog {
public:
    // The caption is the tab's text.
    CPropertyPage(UINT idd, const char* caption);

    // The tab's text.
    CString GetCaption() const { return m_strCaption; }
    void SetCaption(const char* caption) { m_strCaption = caption ? caption : ""; }
    // The sheet the page was added to, or null.
    CPropertySheet* GetSheet() const { return m_pSheet; }

    // The page is now the one on show (its window exists). FALSE: the page before it comes back.
    virtual BOOL OnSetActive() { return TRUE; }
    // Another page is about to take its place. FALSE keeps this one.
    virtual BOOL OnKillActive() { return TRUE; }

    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    friend class CPropertySheet;
    // The sheet makes the window, hidden, inside its own.
    BOOL CreatePage(CPropertySheet* sheet);
    // The size the page's template asks for inside the sheet, measured on a window of its own
    // that goes at once (the page's window is not made).
    CSize MeasureTemplate(CPropertySheet* sheet) const;

    CPropertySheet* m_pSheet = nullptr;
    CString m_strCaption;
};
