#pragma once
// A receiver of the player's notices, such as a window on the user-interface thread.
// PostNotify runs on the thread that broadcasts (the MIDI thread): it must hand the notice over
// by posting and return at once. A sender that waited for the receiver would deadlock against a
// user-interface thread that waits for the player to stop.
#include "WinTypes.h"

class CNotifyTarget {
public:
    virtual ~CNotifyTarget() = default;
    // TRUE when the notice was queued for the receiver.
    virtual BOOL PostNotify(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};
