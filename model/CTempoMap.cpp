/*
 * Holds the tempo map and converts between ticks and seconds. Sections are keyed by their end
 * tick, which is the next section's start, and the last one by g_nOpenEndTick; the map owns one
 * reference to each event. Edits work on these entries, then UpdateTimes flattens them into
 * m_sections, which the conversions search. The change counter tells caches that their seconds are
 * stale, so an edit has to end in Changed. With events switched off or no sections, the default
 * tempo answers instead.
 */
#include "CTempoMap.h"

#include <algorithm>
#include <cmath>

#include "CArchive.h"
#include "CSecondsCache.h"
#include "SectionMapLoader.h"

CTempoMap g_tempoMap;

namespace {
constexpr double kMicrosecondsPerSecond = 1000000.0;

// Ticks per second at a tempo in microseconds per quarter note.
double TickRate(int tempo)
{
    // At 500000 this is 2 * g_nTickResolution ticks a second.
    return kMicrosecondsPerSecond / tempo * g_nTickResolution;
}

bool InRange(int tick)
{
    return tick >= 0 && tick < g_nOpenEndTick;
}

// A tick from a number of seconds, kept inside the range a tick may take (NaN counts as 0).
int ClampToTick(double ticks)
{
    if (std::isnan(ticks))
        return 0;
    // Clamped while still a double, since converting a value outside the range of int is
    // undefined.
    return int(std::clamp(ticks, -double(g_nOpenEndTick), double(g_nOpenEndTick)));
}
}  // namespace

CTempoMap::CTempoMap()
{
    CTempoEvent* first = new CTempoEvent(m_nDefaultTempo, 0);
    first->AddRef();
    emplace(g_nOpenEndTick, first);
    UpdateTimes();
}

CTempoMap::CTempoMap(const CTempoMap& other) : Base(), CStreamable(other)
{
    *this = other;
    // A new copy has the source's sections, so it takes the source's exact counter in place of the
    // raised one that the assignment left.
    m_nChangeCounter.store(other.GetChangeCounter(), std::memory_order_release);
}

CTempoMap& CTempoMap::operator=(const CTempoMap& other)
{
    // Without this, ReleaseAll would empty the source before it is copied.
    if (this == &other)
        return *this;
    ReleaseAll();
    for (const auto& [key, event] : other) {
        CTempoEvent* copy = event->Clone();
        copy->AddRef();
        emplace_hint(Base::end(), key, copy);
    }
    m_nDefaultTempo = other.m_nDefaultTempo;
    m_bHasEvents = other.m_bHasEvents;
    UpdateTimes();
    int own = GetChangeCounter();
    // The result always differs from the old counter, so seconds cached for the old sections no
    // longer match: own 7 and other 3 give 8, own 2 and other 9 give 9.
    m_nChangeCounter.store(std::max(own + 1, other.GetChangeCounter()), std::memory_order_release);
    return *this;
}

CTempoMap::~CTempoMap()
{
    ReleaseAll();
}

// Leaves m_sections as it was; a map that lives on must rebuild it with UpdateTimes.
void CTempoMap::ReleaseAll()
{
    for (auto& entry : static_cast<Base&>(*this))
        entry.second->Release();
    clear();
}

void CTempoMap::SetHasEvents(bool hasEvents)
{
    if (m_bHasEvents == hasEvents)
        return;
    m_bHasEvents = hasEvents;
    Changed();
}

const CTempoMap::Section* CTempoMap::SectionAt(int tick) const
{
    if (!m_bHasEvents || m_sections.empty())
        return nullptr;
    // End ticks are exclusive: with sections 0..960 and 960 onwards, tick 960 falls in the second.
    // A tick before the first start gets the first section, one past the open end the last.
    auto it = std::upper_bound(m_sections.begin(), m_sections.end(), tick,
                               [](int t, const Section& s) { return t < s.endTick; });
    return it == m_sections.end() ? &m_sections.back() : &*it;
}

int CTempoMap::GetTempo(int tick) const
{
    const Section* section = SectionAt(tick);
    return section ? section->tempo : m_nDefaultTempo;
}

double CTempoMap::TickToSeconds(int tick, int* counter) const
{
    // Read before the sections, so that a change during the calculation leaves the result marked
    // with the old counter, not the new one.
    if (counter)
        *counter = GetChangeCounter();
    const Section* section = SectionAt(tick);
    if (!section)
        return double(m_nDefaultTempo) * tick / (g_nTickResolution * kMicrosecondsPerSecond);
    // With a section starting at tick 960 and 1.0 s, at 960 ticks a second, tick 1440 gives 480 /
    // 960 + 1.0 = 1.5 s.
    return (tick - section->startTick) / section->ticksPerSecond + section->startSeconds;
}

LONGLONG CTempoMap::TickToSamples(int tick) const
{
    return LONGLONG(TickToSeconds(tick) * g_nSampleRate);
}

int CTempoMap::SecondsToTick(double seconds, int* counter) const
{
    if (counter)
        *counter = GetChangeCounter();
    if (!m_bHasEvents || m_sections.empty())
        return ClampToTick(std::floor(g_nTickResolution * seconds * kMicrosecondsPerSecond
                                          / m_nDefaultTempo
                                      + 0.5));
    // The last section starting at or before the time; before the first one, the first (it is
    // timed from tick 0 and answers for the ticks before its start).
    auto it = std::upper_bound(m_sections.begin(), m_sections.end(), seconds,
                               [](double s, const Section& section) { return s < section.startSeconds; });
    const Section& section = it == m_sections.begin() ? *it : *std::prev(it);
    return ClampToTick(section.startTick
                       + std::trunc((seconds - section.startSeconds) * section.ticksPerSecond));
}

double CTempoMap::GetCachedSeconds(int tick, const CSecondsCache& cache) const
{
    double seconds = 0;
    // The lookup goes by counter alone and not by tick, so a cache must stand for one tick at a
    // time.
    if (cache.TryRead(GetChangeCounter(), seconds))
        return seconds;
    int counter = 0;
    seconds = TickToSeconds(tick, &counter);
    cache.Offer(seconds, counter);
    return seconds;
}

void CTempoMap::UpdateTimes()
{
    m_sections.clear();
    double endSeconds = 0;  // seconds at the end of the previous section
    for (const auto& [key, event] : static_cast<const Base&>(*this)) {
        double rate = TickRate(event->GetTempo());
        // The first section is timed from tick 0, whatever its start.
        double startSeconds = m_sections.empty() ? event->GetTick() / rate : endSeconds;
        event->SetStartSeconds(startSeconds);
        m_sections.push_back({key, event->GetTick(), event->GetTempo(), startSeconds, rate});
        // Each start builds on the previous end: 960 ticks at 960 a second put the next section
        // 1.0 s later.
        endSeconds = startSeconds + (key - event->GetTick()) / rate;
    }
}

void CTempoMap::Changed()
{
    // The counter goes up last, so that the new count is not shown while the old sections still
    // stand.
    UpdateTimes();
    m_nChangeCounter.fetch_add(1, std::memory_order_release);
}

// Falls back to one section at the default tempo from tick 0; whether events are in use stays
// unchanged.
void CTempoMap::Reset()
{
    ReleaseAll();
    CTempoEvent* first = new CTempoEvent(m_nDefaultTempo, 0);
    first->AddRef();
    emplace(g_nOpenEndTick, first);
    Changed();
}

void CTempoMap::SetTempo(int tick, int tempo)
{
    if (SetTempoEntry(tick, tempo))
        Changed();
}

void CTempoMap::SetTempos(const std::vector<std::pair<int, int>>& changes)
{
    bool changed = false;
    // The call stands left of the || so that it runs for every pair, even after an earlier one has
    // changed the map. Times are then rebuilt once for the whole batch.
    for (const auto& [tick, tempo] : changes)
        changed = SetTempoEntry(tick, tempo) || changed;
    if (changed)
        Changed();
}

// Returns whether an entry or the default tempo was set; the caller must then call Changed.
// Without events the tick only has to be in range, as the tempo becomes the default for the whole
// song.
bool CTempoMap::SetTempoEntry(int tick, int tempo)
{
    if (tempo <= 0 || !InRange(tick))
        return false;
    if (!m_bHasEvents) {
        m_nDefaultTempo = tempo;
        return true;
    }
    if (empty()) {
        CTempoEvent* event = new CTempoEvent(tempo, tick);
        event->AddRef();
        emplace(g_nOpenEndTick, event);
        return true;
    }
    PutTempo(tick, tempo, false);
    return true;
}

void CTempoMap::SplitAt(int tick, int tempo)
{
    if (tempo <= 0 || !InRange(tick) || empty())
        return;
    PutTempo(tick, tempo, true);
    Changed();
}

// Needs a non-empty map and a tick below g_nOpenEndTick, or upper_bound would find no section to
// work on.
void CTempoMap::PutTempo(int tick, int tempo, bool deselect)
{
    auto it = Base::upper_bound(tick);
    CTempoEvent* section = it->second;
    if (section->GetTick() == tick) {
        section->SetTempo(tempo);
        if (deselect)
            section->SetSelected(false);
    } else if (tick < section->GetTick()) {
        // Before the first section (which then starts after 0): the song begins with the new
        // tempo up to the old first change.
        CTempoEvent* event = new CTempoEvent(tempo, tick);
        event->AddRef();
        // The new section ends where the old first one starts: a change at 480 before a start of
        // 960 gets key 960.
        emplace_hint(it, section->GetTick(), event);
    } else {
        // The clone takes the earlier part and the existing event the later one, whose end key
        // stays valid. Splitting 0..1920 at 960 adds a clone with key 960 and moves the old
        // event's start to 960.
        CTempoEvent* earlier = section->Clone();
        earlier->AddRef();
        emplace_hint(it, tick, earlier);
        section->SetTempo(tempo);
        section->SetTick(tick);
        section->SetSelected(false);
    }
}

// Merges a section into the one after it, which takes over its start, tempo and selection but
// keeps its own key. Removing 0..960 before 960..1920 leaves 0..1920 at the first tempo. The last
// section has no follower and is refused.
bool CTempoMap::RemoveNode(const_iterator entry)
{
    if (entry == end() || std::next(entry) == end())
        return false;
    CTempoEvent* removed = entry->second;
    CTempoEvent* following = std::next(entry)->second;
    following->SetTempo(removed->GetTempo());
    following->SetTick(removed->GetTick());
    following->SetSelected(removed->IsSelected());
    erase(entry);
    removed->Release();
    Changed();
    return true;
}

bool CTempoMap::RemoveTempoAt(int tick)
{
    // The section with this key ends at the tick, so merging it with the next removes the change
    // there. The first section's start is no key and cannot be removed this way.
    return RemoveNode(find(tick));
}

int CTempoMap::ReplaceTempo(int tick, int tempo)
{
    if (tempo > 0 && InRange(tick)) {
        RemoveTempoAt(tick);
        SplitAt(tick, tempo);
    }
    return GetChangeCounter();
}

// Moves the event with the same serial and rebuilds the keys. The first other event at the target
// tick goes to the caller through displaced, along with the map's reference, which the caller must
// release; without displaced it is released here.
bool CTempoMap::MoveTempo(const CMusicEvent& event, int tick, CTempoEvent** displaced)
{
    if (displaced)
        *displaced = nullptr;
    auto moved = std::find_if(begin(), end(), [&event](const value_type& entry) {
        return entry.second->GetSerial() == event.GetSerial();
    });
    if (moved == end() || !InRange(tick))
        return false;
    CTempoEvent* target = moved->second;
    std::vector<CTempoEvent*> events;
    events.reserve(size());
    for (const auto& [key, e] : static_cast<const Base&>(*this)) {
        if (e != target && e->GetTick() == tick) {
            if (displaced && !*displaced)
                *displaced = e;
            else
                e->Release();
            continue;
        }
        events.push_back(e);
    }
    target->SetTick(tick);
    // Drops the entries without releasing them, because the references now belong to the events
    // vector and go back in below.
    clear();
    std::stable_sort(events.begin(), events.end(),
                     [](const CTempoEvent* a, const CTempoEvent* b) { return a->GetTick() < b->GetTick(); });
    for (size_t i = 0; i < events.size(); ++i) {
        // Starts of 0, 960 and 1920 give the keys 960, 1920 and g_nOpenEndTick.
        int key = i + 1 < events.size() ? events[i + 1]->GetTick() : g_nOpenEndTick;
        emplace_hint(Base::end(), key, events[i]);
    }
    Changed();
    return true;
}

// Unlike RemoveNode, nothing takes over the removed span: the next section keeps its start.
// Removing the only section leaves the map empty and the default tempo in force.
bool CTempoMap::RemoveFirst()
{
    if (empty())
        return false;
    CTempoEvent* first = Base::begin()->second;
    erase(Base::begin());
    first->Release();
    Changed();
    return true;
}

void CTempoMap::Store(CArchive& ar) const
{
    ar << std::int32_t(m_nDefaultTempo) << std::int32_t(size());
    for (const auto& [key, event] : *this) {
        // The end key goes before its event, and the count before them all.
        ar << std::int32_t(key);
        event->Store(ar);
    }
}

void CTempoMap::Load(CArchive& ar)
{
    std::int32_t defaultTempo = 0;
    ar >> defaultTempo;
    if (!CTempoEvent::IsTempo(defaultTempo))
        ThrowFormatError();
    // Sections are gathered outside the map, so a record that fails a check throws while the
    // present tempos are still in place.
    kiv::SectionMapLoader<CTempoEvent> loader;
    // Each tempo's own value is checked as it loads (CTempoEvent::Load).
    loader.Read(ar, 8, [](const CTempoEvent&) { return true; });
    // A map stored without sections is the default-tempo clock (RemoveFirst can leave one);
    // one with sections must cover every tick.
    if (!loader.Sections().empty()) {
        loader.RequireOpenEnd();
        loader.RequireContiguous(-1);
    }
    loader.MoveTo(*this);
    m_nDefaultTempo = defaultTempo;
    Changed();
}
