#pragma once
// Mouse cursors: the system's shapes and the program's own, drawn from the SVG of a cursor
// resource (UiResources.h). A window shows a cursor by setting it while it answers WM_SETCURSOR,
// which comes before every mouse move over it, or while it holds the mouse capture.
// User-interface thread.
#include "WinUi.h"

struct HCURSOR__;
using HCURSOR = HCURSOR__*;

// The handles live as long as the process; loading one twice answers the same handle.
HCURSOR LoadStandardCursor(StdCursor shape);
// Null when no cursor resource has the id.
HCURSOR LoadCursorResource(UINT id);
// Shows the cursor over the window handling WM_SETCURSOR (or the holder of the capture);
// answers the cursor set before.
HCURSOR SetCursor(HCURSOR cursor);
// The cursor set last (tests read what a view chose).
HCURSOR GetCursor();
