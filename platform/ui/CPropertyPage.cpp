#include "CPropertyPage.h"

#include "CPropertySheet.h"

#include <QBoxLayout>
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
    // The page area may be taller than the page: its rows keep their heights, at the top.
    if (auto* box = qobject_cast<QBoxLayout*>(GetWidget()->layout()))
        box->addStretch(1);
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

CSize CPropertyPage::MeasureTemplate(CPropertySheet* sheet) const
{
    // A child of the sheet, as the page will be: it takes the sheet's font.
    CPropertyPage probe(m_nIDTemplate, nullptr);
    if (!probe.CreateDialogWindow(sheet, WS_CHILD))
        return CSize(0, 0);
    probe.ShowWindow(SW_HIDE);
    // Measured with the style's metrics, which a window takes only when polished.
    probe.GetWidget()->ensurePolished();
    const QSize hint = probe.GetWidget()->sizeHint().expandedTo(probe.GetWidget()->minimumSizeHint());
    probe.DestroyWindow();
    return CSize(hint.width(), hint.height());
}
