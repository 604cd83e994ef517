/*
 * Answers a dialog's tooltip text requests with strings looked up by control id. OnInitDialog
 * switches the tooltips on; their requests then reach OnNotify, which passes other notices, and
 * requests that OnToolTipText declines, on to CDialog.
 */
#include "CToolTipDlg.h"

#include "CStatusBar.h"
#include "CStringTable.h"
#include "ShellUtils.h"

CString CToolTipDlg::s_strToolTip;
CString CToolTipDlg::s_strStatus;

CToolTipDlg::CToolTipDlg(UINT idd, CWnd* parent) : CDialog(idd, parent) {}

BOOL CToolTipDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    EnableToolTips(TRUE);
    return TRUE;
}

BOOL CToolTipDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code == TTN_NEEDTEXTA && OnToolTipText(reinterpret_cast<NMTTDISPTEXT*>(lParam))) {
        *result = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

BOOL CToolTipDlg::OnToolTipText(NMTTDISPTEXT* info)
{
    // Only with this flag is idFrom a window handle that can lead to a control id.
    if (!(info->uFlags & TTF_IDISHWND))
        return FALSE;
    CWnd* tool = CWnd::FromHandle(reinterpret_cast<HWND>(info->hdr.idFrom));
    int id = tool ? tool->GetDlgCtrlID() : 0;
    if (id == 0)
        return FALSE;
    kiv::LoadResString(UINT(id), s_strToolTip);
    int brk = s_strToolTip.Find('\n');
    if (brk >= 0) {
        s_strStatus = s_strToolTip.Mid(brk + 1);
        s_strToolTip = s_strToolTip.Left(brk);
    }
    // The notice receives just a pointer, so the text must outlive this call; the static string
    // does.
    info->lpszText = s_strToolTip.c_str();
    if (CStatusBar* bar = GetMainStatusBar())
        bar->SetPaneText(0, s_strStatus);
    return TRUE;
}
