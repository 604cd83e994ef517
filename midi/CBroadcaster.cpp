#include "CBroadcaster.h"

#include <algorithm>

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
    for (CNotifyTarget* window : m_windows)
        result = window->PostNotify(message, wParam, lParam);
    return result;
}
