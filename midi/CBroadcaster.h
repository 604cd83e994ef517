#pragma once
// The list of notice receivers, in the order they registered, each at most once. The user-
// interface thread adds and removes receivers while the MIDI thread broadcasts; once RemoveWindow
// has returned, the receiver gets no further notice and may be destroyed.
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "WinTypes.h"

class CNotifyTarget;

class CBroadcaster {
public:
    // User-interface thread.
    void AddWindow(CNotifyTarget* window);
    void RemoveWindow(CNotifyTarget* window);
    // Any thread. Posts to every receiver in list order; answers the last receiver's result
    // (FALSE with none).
    BOOL Broadcast(UINT message, WPARAM wParam, LPARAM lParam);
    // User-interface thread, when the thread that broadcasts is given up on and its receivers
    // go with their owners: no receiver gets a notice from now on. Waits at most `wait` for a
    // broadcast under way; false when one still is (its receiver does not return), which then
    // stops before its next receiver.
    bool Close(std::chrono::milliseconds wait);

private:
    // Held for a whole broadcast: receivers only post, so a user-interface thread that adds or
    // removes one waits no longer than one round of posts.
    std::mutex m_lock;
    std::vector<CNotifyTarget*> m_windows;
    // Release by Close, acquire before each receiver.
    std::atomic<bool> m_bClosed{false};
};
