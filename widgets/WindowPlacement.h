#pragma once
// The main window's placement (section "WindowState-Summary"), the reset of stale toolbar state,
// and keeping a window where the user can see it.
#include "WinUi.h"

class CWnd;

// Reads and writes the placement record to and from a profile byte block of 44 bytes.
bool ReadPlacement(const char* section, WINDOWPLACEMENT& wp, std::size_t* storedSize = nullptr);
bool WritePlacement(const char* section, const WINDOWPLACEMENT& wp);
// The primary screen's area outside the desktop's panels, in screen pixels.
CRect GetWorkArea();

void SaveMainWindowPlacement(CWnd* wnd);
BOOL HasMainWindowPlacement();
// Moves the window to the stored normal rectangle; answers the show command to use.
int RestoreMainWindowPlacement(CWnd* wnd);
// Deletes the bar-state sections "<name>-Summary" and "<name>-Bar0" ... of the stored count (those
// of them the profile holds).
void ResetBarState(const char* name);
// A window on no monitor at all is moved back to the nearest edge of the work area; TRUE when moved.
BOOL KeepWindowOnScreen(CWnd* wnd);
