#include "CBroadcaster.h"

#include <algorithm>
#include <thread>

#include "CNotifyTarget.h"

void CBroadcaster::AddWindow(CNotifyTarget* window)
{
    std::lock_guard lock(m_lock);
    if (std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end())
        m_windows.push_back(window);
}

void CBroadcaster::RemoveWindow(CNotifyTarget* window)
{
    std::lock_guard lock(m_lock);
    std::erase(m_windows, window);
    if (m_windows.empty())
        m_windows.shrink_to_fit();
}

BOOL CBroadcaster::Broadcast(UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard lock(m_lock);
    BOOL result = FALSE;
    for (CNotifyTarget* window : m_windows) {
        if (m_bClosed.load(std::memory_order_acquire))
            return FALSE;
        result = window->PostNotify(message, wParam, lParam);
    }
    return result;
}

bool CBroadcaster::Close(std::chrono::milliseconds wait)
{
    m_bClosed.store(true, std::memory_order_release);
    // Once the lock is had, no broadcast is under way and every later one sees the flag. Polled:
    // a broadcast is seldom under way here, and a timed lock is not seen by ThreadSanitizer.
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (m_lock.try_lock()) {
            m_lock.unlock();
            return true;
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
