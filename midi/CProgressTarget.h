#pragma once
// Where a long job on the user-interface thread (a Standard MIDI File import or export) reports
// how far it got: the main frame fills it with its status-bar progress bar. The MIDI engine
// links no window code, so it reaches the window through this interface only.
#include "WinTypes.h"

class CProgressTarget {
public:
    virtual ~CProgressTarget() = default;
    // Called on the thread doing the job, which waits for it to return (the job runs on the
    // user-interface thread, so the receiver updates its bar at once). wParam the percent 0..100.
    virtual void SendProgress(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};
