#pragma once
// The desktop the windows live on: the screens' work area, the system's metrics, and handing a
// document to the desktop's own program for it (the help page to the browser). Each answer can be
// replaced in tests. User-interface thread only.
#include "CRect.h"
#include "CString.h"
#include "WinUi.h"

#include <functional>

// The primary screen's area outside the desktop's panels, in screen pixels; empty without a screen.
CRect GetDesktopWorkArea();
// TRUE when some part of the rectangle lies on a monitor.
BOOL IsOnAnyMonitor(const RECT& r);
// The SM_* sizes of window parts, in logical pixels (0 for an index not known here).
int GetSystemMetrics(int index);
// The desktop's settings: SPI_GETWHEELSCROLLLINES (a UINT: lines a wheel notch scrolls, as the
// desktop says) and SPI_GETNONCLIENTMETRICS (the font of message boxes, which is the user
// interface's font). FALSE for other actions.
enum : UINT { SPI_GETNONCLIENTMETRICS = 0x0029, SPI_GETWHEELSCROLLLINES = 0x0068 };
struct NONCLIENTMETRICS {
    UINT cbSize = sizeof(NONCLIENTMETRICS);
    LOGFONT lfMessageFont;
};
BOOL SystemParametersInfo(UINT action, UINT param, void* pvParam, UINT winIni);
// Hands the file (or URL) to the desktop's opener, which starts the program for its kind.
// answered (may be empty) hears on the user-interface thread whether a program took it: at once
// when there is no opener, else when the opener ends, FALSE when it failed (no program for the
// kind, or one that could not start); the caller tells the user. Nothing goes to the standard
// error. Meanwhile the windows stay usable and show the busy cursor, until the answer (which
// then meets the usual cursor) or until another program's window takes the focus from ours (the
// program started, where the opener answers only when that program ends).
void OpenWithDesktop(const char* pathOrUrl, std::function<void(BOOL opened)> answered);

namespace kiv {

// Saves a picture of the whole screen (every window on it) as a PNG file; FALSE when it cannot.
BOOL GrabScreen(const char* path);

// Empty functions restore the window system's answers.
void SetWorkAreaHook(std::function<CRect()> hook);
void SetSystemMetricsHook(std::function<int(int index)> hook);
// Receives what OpenWithDesktop would open and its answer's receiver, and answers in its place.
void SetOpenWithDesktopHook(std::function<void(const CString& pathOrUrl, std::function<void(BOOL opened)> answered)> hook);

}  // namespace kiv
