#include "CPropertyPage.h"

#include "CPropertySheet.h"

#include <QWidget>

CPropertyPage::CPropertyPage(UINT idd, const char* caption) : CDialog(idd), m_strCaption(caption ? caption : "") {}

BOOL CPropertyPage::CreatePage(CPropertySheet* sheet)
{
    m_pSheet = sheet;
    m_pParentWnd = sheet;
    if (!CreateDialogWindow(sheet, WS_CHILD)) {
        if (m_hWnd)
            DestroyWindow();
        return FALSE;
    }
    ShowWindow(SW_HIDE);
    OnInitDialog();
    return TRUE;
}

BOOL CPropertyPage::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        // Only what is typed inside the page is the page's.
        CWnd* target = FromHandle(msg->hwnd);
        while (target && target != this)
            target = target->GetParent();
        if (!target)
            return FALSE;
    }
    return CDialog::PreTranslateMessage(msg);
}

CSize CPropertyPage::MeasureTemplate() const
{
    CPropertyPage probe(m_nIDTemplate, nullptr);
    if (!probe.CreateDialogWindow(nullptr, WS_POPUP))
        return CSize(0, 0);
    const QSize hint = probe.GetWidget()->sizeHint().expandedTo(probe.GetWidget()->minimumSizeHint());
    probe.DestroyWindow();
    return CSize(hint.width(), hint.height());
}
