#pragma once
// What a view's print operations learn of the job (CView::OnFilePrint, OnFilePrintPreview): the
// pages, the page being printed, whether printing goes on, the print dialog's choice.
#include "CPrintDialog.h"
#include "CRect.h"
#include "WinUi.h"

#include <algorithm>
#include <memory>

struct CPrintInfo {
    CPrintInfo() : m_pPD(std::make_unique<CPrintDialog>()) {}

    // The pages the document has, offered by the print dialog (0xFFFF: not known; the job then
    // prints page 1 unless the view keeps m_bContinuePrinting set).
    void SetMinPage(UINT page) { m_pPD->m_pd.nMinPage = WORD(std::clamp<UINT>(page, 1, 0xFFFF)); }
    void SetMaxPage(UINT page) { m_pPD->m_pd.nMaxPage = WORD(std::clamp<UINT>(page, 1, 0xFFFF)); }
    UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
    UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
    // The pages the job prints: the range chosen in the print dialog, else all of them.
    UINT GetFromPage() const { return UINT(m_pPD->GetFromPage()); }
    UINT GetToPage() const { return UINT(m_pPD->GetToPage()); }

    std::unique_ptr<CPrintDialog> m_pPD;
    BOOL m_bDirect = FALSE;   // print without the dialog, to the program's printer
    BOOL m_bPreview = FALSE;  // the pages go to the print preview
    // Set before each page; a view clears it in OnPrepareDC (the page is not printed) or in
    // OnPrint (this page is the last).
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    // The printable area of the page in logical units, set after OnPrepareDC for OnPrint.
    CRect m_rectDraw;
};
