/*
 * Keeps a part's events behind a shared pointer and answers range queries by cutting a tick window
 * out of the list, then filtering it. Storing writes the header fields and then the events,
 * through the thread's current ListWriter if there is one. Loading reads the same fields in the
 * same order.
 */
#include "CPart.h"

#include "CArchive.h"
#include "CEventKindSet.h"

int CPart::s_nNextSerial = 0;

namespace {
// Innermost writer of this thread; the outer ones hang behind it through m_pOuter.
thread_local CPart::ListWriter* t_pListWriter = nullptr;

// The entries that start inside the range, as an iterator pair (empty when first > second).
std::pair<CEventList::const_iterator, CEventList::const_iterator> Candidates(
    const CEventList& list, std::pair<int, int> range)
{
    // Without this test a reversed range such as 480 to 0 could start behind its own stop, and the
    // callers' loops would never meet it.
    if (range.first > range.second)
        return {list.end(), list.end()};
    return {list.lower_bound(range.first), list.upper_bound(range.second)};
}
}  // namespace

CPart::CPart(CMusicTrack* owner)
    : m_nSerial(s_nNextSerial++), m_pOwner(owner), m_pEvents(std::make_shared<CEventList>())
{
}

// Copies the pointer to the list, not the events, and keeps the serial, so a clone uses up no new
// number.
CPart::CPart(const CPart& other)
    : CPosLength(other),
      m_nSerial(other.m_nSerial),
      m_strName(other.m_strName),
      m_bFirstFlag(other.m_bFirstFlag),
      m_nValue(other.m_nValue),
      m_bSecondFlag(other.m_bSecondFlag),
      m_pOwner(other.m_pOwner),
      m_pEvents(other.m_pEvents)
{
}

bool CPart::HasSelectedIn(std::pair<int, int> range) const
{
    if (!CMusicEvent::AnySelected())
        return false;
    auto [it, stop] = Candidates(*m_pEvents, range);
    for (; it != stop; ++it) {
        if (it->second->IsSelected())
            return true;
    }
    return false;
}

bool CPart::GetSelectedIn(CEventList& out, std::pair<int, int> range) const
{
    bool added = false;
    if (!CMusicEvent::AnySelected())
        return false;
    auto [it, stop] = Candidates(*m_pEvents, range);
    for (; it != stop; ++it) {
        if (it->second->IsSelected()) {
            out.Add(it->second);
            added = true;
        }
    }
    return added;
}

bool CPart::GetEventsIn(CEventList& out, std::pair<int, int> range) const
{
    bool added = false;
    auto [it, stop] = Candidates(*m_pEvents, range);
    for (; it != stop; ++it) {
        out.Add(it->second);
        added = true;
    }
    return added;
}

bool CPart::GetMatchingIn(CEventList& out, const CEventList& patterns,
                          std::pair<int, int> range) const
{
    const CEventKindSet kinds(patterns);
    if (kinds.empty())
        return false;
    bool added = false;
    auto [it, stop] = Candidates(*m_pEvents, range);
    for (; it != stop; ++it) {
        if (kinds.Matches(it->second)) {
            out.Add(it->second);
            added = true;
        }
    }
    return added;
}

CEventList::const_iterator CPart::FindIterBySerial(int serial) const
{
    return m_pEvents->FindBySerial(serial);
}

CMusicEvent* CPart::FindBySerial(int serial) const
{
    auto it = FindIterBySerial(serial);
    return it == m_pEvents->end() ? nullptr : it->second;
}

void CPart::Store(CArchive& ar) const
{
    // Called before the part's first byte, while the archive still stands where the range record
    // will begin.
    if (t_pListWriter)
        t_pListWriter->RangeComing(ar);
    CPosLength::Store(ar);
    ar << m_strName << m_bFirstFlag << std::int32_t(m_nValue) << m_bSecondFlag;
    if (t_pListWriter)
        t_pListWriter->WriteList(ar, *m_pEvents);
    else
        m_pEvents->Store(ar);
}

CPart::ListWriter::ListWriter() : m_pOuter(t_pListWriter)
{
    // Writers nest like a stack: each restores the one it found, so they must be destroyed in
    // reverse order on the thread that made them.
    t_pListWriter = this;
}

CPart::ListWriter::~ListWriter()
{
    t_pListWriter = m_pOuter;
}

void CPart::Load(CArchive& ar)
{
    LoadHeader(ar);
    // Fills the list the part already refers to, so parts sharing it see the loaded events too.
    m_pEvents->Load(ar);
}

void CPart::LoadHeader(CArchive& ar)
{
    CPosLength::Load(ar);
    ar >> m_strName >> m_bFirstFlag >> m_nValue >> m_bSecondFlag;
}
