/*
 * Answers small questions about the running program and its main window, and wraps a few control
 * calls. The path helpers all cut up the string from GetModuleFilePath at its last slash.
 */
#include "ShellUtils.h"

#include "CComboBox.h"
#include "CModalRunner.h"
#include "CSpinButtonCtrl.h"
#include "CStatusBar.h"
#include "CStringTable.h"
#include "CWinApp.h"
#include "ProgramDirectory.h"

#include <cstdlib>

CString GetModuleFilePath() { return CString(kiv::GetExecutablePath()); }

CString GetModuleDirectory()
{
    CString path = GetModuleFilePath();
    // "/opt/kiv/kiv" gives "/opt/kiv/"; without a slash ReverseFind answers -1 and the result is
    // empty.
    return path.Left(path.ReverseFind('/') + 1);
}

void GetModulePathAndDir(CString& path, CString& directory)
{
    path = GetModuleFilePath();
    directory = path.Left(path.ReverseFind('/') + 1);
}

CString GetAppExeName()
{
    CString path = GetModuleFilePath();
    CString name = path.Mid(path.ReverseFind('/') + 1);
    // Only the last dot counts, and a leading one does not: "a.b.c" gives "a.b", ".kiv" stays
    // whole.
    int dot = name.ReverseFind('.');
    return dot > 0 ? name.Left(dot) : name;
}

int MessageBoxById(UINT stringId)
{
    CString text = kiv::LoadResString(stringId);
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd)
        return main->MessageBox(text, nullptr, MB_ICONEXCLAMATION);
    return AfxMessageBox(text, MB_OK);
}

CStatusBar* GetMainStatusBar()
{
    CWnd* main = AfxGetMainWnd();
    return main ? dynamic_cast<CStatusBar*>(main->GetDescendantWindow(AFX_IDW_STATUS_BAR)) : nullptr;
}

int GetComboSelInt(CComboBox* combo)
{
    CString text;
    combo->GetLBText(combo->GetCurSel(), text);
    return std::atoi(text.c_str());
}

void SetSpinRangePos(CSpinButtonCtrl* spin, int lower, int upper, int pos)
{
    spin->SetRange(short(lower), short(upper));
    spin->SetPos(pos);
}

// 0x00102030 becomes 0x00EFDFCF; inverting twice restores any colour whose high byte is 0.
COLORREF InvertColor(COLORREF c) { return ~c & 0x00FFFFFF; }
