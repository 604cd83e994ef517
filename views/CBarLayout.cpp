/*
 * Keeps the pixel widths and left edges of the bars and tells the listening panes of changes. A
 * settled width is the larger of the natural width and the floor (margins plus room), and the
 * starts are running sums of the widths. The methods that change widths do not announce it; that
 * is a separate call to Announce.
 */
#include "CBarLayout.h"

#include <algorithm>
#include <climits>

CBarLayout::~CBarLayout()
{
    // A listener that falls back to a layout of its own leaves the list while it is walked.
    const std::vector<CListener*> listeners = std::move(m_listeners);
    m_listeners.clear();
    for (CListener* listener : listeners)
        listener->OnBarLayoutGone();
}

int CBarLayout::RebuildStarts()
{
    // Summed in 64 bits and clamped only when stored: widths 100, 120 and 80 give starts 0, 100
    // and 220.
    long long x = 0;
    for (int i = 0; i < kBars; ++i) {
        m_starts[std::size_t(i)] = int(std::clamp<long long>(x, INT_MIN, INT_MAX));
        x += m_widths[std::size_t(i)];
    }
    return int(std::clamp<long long>(x, INT_MIN, INT_MAX));
}

int CBarLayout::Floor(int bar) const
{
    const std::size_t i = std::size_t(bar);
    return m_rooms[i] > 0 ? m_leftMargins[i] + m_rightMargins[i] + m_rooms[i] : 0;
}

void CBarLayout::SettleWidths()
{
    // A second call without newly written widths would make the widened ones natural, and the bars
    // could not shrink back.
    m_natural = m_widths;
    for (int i = 0; i < kBars; ++i)
        m_widths[std::size_t(i)] = std::max(m_natural[std::size_t(i)], Floor(i));
}

void CBarLayout::SetNaturalWidth(int bar, int width)
{
    m_natural[std::size_t(bar)] = width;
    m_widths[std::size_t(bar)] = std::max(width, Floor(bar));
    RebuildStarts();
}

bool CBarLayout::SetRooms(const std::array<int, kBars>& rooms)
{
    m_rooms = rooms;
    bool changed = false;
    for (int i = 0; i < kBars; ++i) {
        // Worked out from the natural width, so bars narrow again: natural 80 with margins 10 and
        // 6 is 106 for a room of 90, and 80 once the room is 0.
        const int width = std::max(m_natural[std::size_t(i)], Floor(i));
        changed = changed || width != m_widths[std::size_t(i)];
        m_widths[std::size_t(i)] = width;
    }
    if (changed)
        RebuildStarts();
    return changed;
}

void CBarLayout::AddListener(CListener* listener)
{
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void CBarLayout::RemoveListener(CListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void CBarLayout::Announce(const CListener* source, int bar)
{
    // A listener may leave (its window closing) while it hears the change.
    const std::vector<CListener*> listeners = m_listeners;
    // The live list is searched before each call, since a pointer in the copy may belong to a
    // listener already destroyed.
    for (CListener* listener : listeners)
        if (listener != source && std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            listener->OnBarLayoutChanged(bar);
}
