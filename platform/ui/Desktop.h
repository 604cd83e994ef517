#pragma once
// The screens the windows lie on, in screen pixels. User-interface thread only.
#include "CRect.h"
#include "WinUi.h"

// The primary screen's area outside the desktop's panels; empty without a screen.
CRect GetDesktopWorkArea();
// TRUE when some part of the rectangle lies on a monitor.
BOOL IsOnAnyMonitor(const RECT& r);
