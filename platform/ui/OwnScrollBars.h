#pragma once
// Inside the window layer only: a window's own scroll bars, their state and, for a custom window
// that shows them, their Qt bars and the square where they meet.
#include "CWnd.h"
#include "ScrollRequestBar.h"
#include "ScrollState.h"

#include <QPointer>

struct CWnd::OwnScrollBars {
    ScrollState state[2];  // SB_HORZ, SB_VERT
    QPointer<ScrollRequestBar> widget[2];
    QPointer<QWidget> corner;
    bool inUse = false;  // the window has its own bars (shown or hidden by the rules)
};
