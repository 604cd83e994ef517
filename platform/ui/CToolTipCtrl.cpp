#include "CToolTipCtrl.h"

#include <QToolTip>
#include <QWidget>

BOOL CToolTipCtrl::Create(CWnd*, DWORD)
{
    m_bCreated = TRUE;
    return TRUE;
}

void CToolTipCtrl::Activate(BOOL active) { m_bActive = active; }

BOOL CToolTipCtrl::AddTool(CWnd* tool, const char* text)
{
    if (!m_bCreated || !tool || !tool->GetWidget())
        return FALSE;
    UpdateTipText(text, tool);
    return TRUE;
}

void CToolTipCtrl::UpdateTipText(const char* text, CWnd* tool)
{
    if (tool && tool->GetWidget())
        tool->GetWidget()->setToolTip(m_bActive ? QString::fromUtf8(text ? text : "") : QString());
}

CString CToolTipCtrl::GetToolText(CWnd* tool) const
{
    return tool && tool->GetWidget() ? CString(tool->GetWidget()->toolTip().toStdString()) : CString();
}

void CToolTipCtrl::RelayEvent(MSG* msg)
{
    if (msg->message == WM_LBUTTONDOWN || msg->message == WM_RBUTTONDOWN || msg->message == WM_MBUTTONDOWN)
        QToolTip::hideText();
}
