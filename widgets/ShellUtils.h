#pragma once
// Small services of the application shell: module paths, message boxes by string id, the main
// status bar and a few control helpers. User-interface thread only.
#include "CString.h"
#include "WinUi.h"

class CComboBox;
class CSpinButtonCtrl;
class CStatusBar;

// The executable's full path; its directory with the trailing separator; both at once.
CString GetModuleFilePath();
CString GetModuleDirectory();
void GetModulePathAndDir(CString& path, CString& directory);
// The executable's base name without extension.
CString GetAppExeName();

// Shows the text of the string id: owned by the main window (no caption, exclamation icon)
// when there is one, otherwise as the application's plain message box.
int MessageBoxById(UINT stringId);
CStatusBar* GetMainStatusBar();
// The selected item's text as a number (0 when nothing is selected or it is not a number).
int GetComboSelInt(CComboBox* combo);
void SetSpinRangePos(CSpinButtonCtrl* spin, int lower, int upper, int pos);
// Red, green and blue each inverted; the high byte cleared.
COLORREF InvertColor(COLORREF c);
