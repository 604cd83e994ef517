#include "CMusicEvent.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "CArchive.h"
#include "CBeatMap.h"

namespace {

// The selected events: set and cleared on the user-interface thread, but an event may die on
// another (the last reference let go by a playback thread), hence the lock.
struct SSelectedSet {
    std::mutex mutex;
    std::unordered_set<CMusicEvent*> events;
};

SSelectedSet& SelectedSet()
{
    static auto* set = new SSelectedSet;  // never destroyed: events may die during static destruction
    return *set;
}

}  // namespace

std::atomic<int> CMusicEvent::s_nNextSerial{1};
thread_local int CMusicEvent::s_foreignDepth = 0;
thread_local CMusicEvent::LoadedSerials* CMusicEvent::s_pLoadedSerials = nullptr;
std::atomic<long> CMusicEvent::s_nSelected{0};

CMusicEvent::CMusicEvent() : m_nSerial(TakeSerial()) {}

CMusicEvent::CMusicEvent(int port, int channel, int tick, int length)
    : m_nSerial(TakeSerial()), m_nPort(port), m_nChannel(channel)
{
    m_nTick = tick;
    m_nLength = length;
}

CMusicEvent::CMusicEvent(const CMusicEvent& other)
    : CPosLength(other),
      m_nSerial(TakeSerial()),
      m_nPort(other.m_nPort),
      m_nChannel(other.m_nChannel),
      m_nOwnerId(other.m_nOwnerId),
      m_wState(other.m_wState)
{
    ChangeSelected(other.m_bSelected);
    m_seconds.Invalidate();
}

CMusicEvent::~CMusicEvent()
{
    ChangeSelected(false);
}

void CMusicEvent::FileSelected(bool selected)
{
    Changing();
    SSelectedSet& set = SelectedSet();
    std::lock_guard lock(set.mutex);
    m_bSelected = selected;
    if (selected)
        set.events.insert(this);
    else
        set.events.erase(this);
    s_nSelected.store(long(set.events.size()), std::memory_order_relaxed);
}

std::vector<CMusicEvent*> CMusicEvent::TakeSelectedEvents()
{
    SSelectedSet& set = SelectedSet();
    std::lock_guard lock(set.mutex);
    std::vector<CMusicEvent*> held;
    held.reserve(set.events.size());
    for (CMusicEvent* event : set.events) {
        // An event no list holds is no song's; one whose count reached 0 is being destroyed
        // and waits for this lock to leave the set.
        int count = event->m_nRefCount.load(std::memory_order_relaxed);
        while (count > 0 && !event->m_nRefCount.compare_exchange_weak(count, count + 1, std::memory_order_relaxed))
            ;
        if (count > 0)
            held.push_back(event);
    }
    return held;
}

CMusicEvent& CMusicEvent::operator=(const CMusicEvent& other)
{
    if (this != &other) {
        CPosLength::operator=(other);
        m_nPort = other.m_nPort;
        m_nChannel = other.m_nChannel;
        m_nOwnerId = other.m_nOwnerId;
        m_wState = other.m_wState;
        ChangeSelected(other.m_bSelected);
        Changing();
    }
    return *this;
}

void CMusicEvent::RenewSerial()
{
    m_nSerial = TakeSerial();
    Changing();
}

void CMusicEvent::NoteChange() const
{
    CEventChangeLog::NoteEvent(*this);
}

void CMusicEvent::Release()
{
    // acq_rel: the thread that destroys the event sees every write made before the other
    // releases.
    if (m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) <= 1)
        delete this;
}

void CMusicEvent::GetMBT(int& measure, int& beat, int& tick) const
{
    measure = beat = tick = 0;
    if (g_pCurrentBeatMap)
        g_pCurrentBeatMap->TickToMBT(GetTick() < 0 ? 0 : GetTick(), measure, beat, tick);
}

void CMusicEvent::Store(CArchive& ar) const
{
    CFieldWriter out(ar.Reserve(kStoredBytes));
    PutFields(out);
}

void CMusicEvent::Load(CArchive& ar)
{
    CFieldReader in(ar.Take(kStoredBytes));
    GetFields(in);
}


void CMusicEvent::RaiseSerialAbove(int serial)
{
    int next = s_nNextSerial.load(std::memory_order_relaxed);
    while (next <= serial
           && !s_nNextSerial.compare_exchange_weak(next, serial + 1, std::memory_order_relaxed)) {
    }
}

CMusicEvent::LoadedSerials::LoadedSerials() : m_bActive(s_pLoadedSerials == nullptr)
{
    if (m_bActive)
        s_pLoadedSerials = this;
}

// Also when the load failed: the events read before the damaged record stay in their list.
CMusicEvent::LoadedSerials::~LoadedSerials()
{
    if (!m_bActive)
        return;
    s_pLoadedSerials = nullptr;
    RaiseSerialAbove(m_nHighest);
}
