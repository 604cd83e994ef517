/*
 * Files a track's parts in a multimap under the start tick each had when added, and answers
 * queries by walking that map in order and asking each part's event list. Copied and loaded parts
 * both enter through AddPart, so owner and key are set in one place. Port and channel live in the
 * track and again in each event, and their setters write both. A separate watcher compares event
 * list addresses and change counts between calls.
 */
#include "CMusicTrack.h"

#include "CArchive.h"
#include "CMidiPart.h"

namespace {
// A part's class code and its smallest record: the position and length (44 bytes), an empty
// name, the flags and value (6) and an empty event list (4).
constexpr ULONGLONG kMinPartBytes = 4 + 44 + 1 + 6 + 4;

// Two inclusive ranges meet when an end of one lies in the other. The last two tests catch a range
// wholly inside the part: for a part over 100 to 199 and a range of 150 to 160, only they hold.
bool Overlaps(const CPart& part, std::pair<int, int> range)
{
    auto [start, last] = part.GetTickRange();
    auto inside = [](int t, int from, int to) { return from <= t && t <= to; };
    return inside(start, range.first, range.second) || inside(last, range.first, range.second)
        || inside(range.first, start, last) || inside(range.second, start, last);
}
}  // namespace

CMusicTrack::CMusicTrack(int kind) : CTrack(kind) {}

CMusicTrack::CMusicTrack(const CString& name, int kind) : CTrack(name, kind) {}

CMusicTrack::CMusicTrack(const CMusicTrack& other)
    : CTrack(other),
      m_bRecord(other.m_bRecord),
      m_nPort(other.m_nPort),
      m_nChannel(other.m_nChannel),
      m_nFirstTrackValue(other.m_nFirstTrackValue),
      m_nSecondTrackValue(other.m_nSecondTrackValue)
{
    // A clone still names the source's owner; AddPart makes this track the owner and keys the
    // clone by its present start, not by the source's key.
    for (const auto& entry : other.m_parts)
        AddPart(std::unique_ptr<CPart>(entry.second->Clone()));
}

CMusicTrack::~CMusicTrack() = default;

void CMusicTrack::SetPort(int port)
{
    m_nPort = port;
    // Clones share event lists, so this also changes the events seen through a copied track, whose
    // own m_nPort stays as it was.
    for (const auto& entry : m_parts) {
        for (const auto& event : entry.second->GetEvents())
            event.second->SetPort(port);
    }
}

void CMusicTrack::SetChannel(int channel)
{
    m_nChannel = channel;
    for (const auto& entry : m_parts) {
        for (const auto& event : entry.second->GetEvents())
            event.second->SetChannel(channel);
    }
}

CPart* CMusicTrack::AddPart(std::unique_ptr<CPart> part)
{
    part->SetOwner(this);
    int start = part->GetTick();
    // The upper bound as hint places the part behind those with an equal key, which keeps the
    // order of adding.
    return m_parts.emplace_hint(m_parts.upper_bound(start), start, std::move(part))->second.get();
}

CMusicTrack::PartMap::const_iterator CMusicTrack::FindPartByStart(int tick) const
{
    for (auto it = m_parts.begin(); it != m_parts.end(); ++it) {
        if (it->first == tick)
            return it;
    }
    return m_parts.end();
}

CPart* CMusicTrack::GetPartAt(int tick) const
{
    for (const auto& entry : m_parts) {
        const CPart& part = *entry.second;
        // The end is exclusive: a part at 0 with length 480 answers for 0 to 479, and one of
        // length 0 is never found here.
        if (part.GetTick() <= tick && tick < part.GetTick() + part.GetLength())
            return entry.second.get();
    }
    return nullptr;
}

void CMusicTrack::ClearParts()
{
    m_parts.clear();
}

bool CMusicTrack::RemovePart(const CPart* part)
{
    for (auto it = m_parts.begin(); it != m_parts.end(); ++it) {
        if (it->second.get() == part) {
            m_parts.erase(it);
            return true;
        }
    }
    return false;
}

bool CMusicTrack::HasSelectedIn(std::pair<int, int> range) const
{
    for (const auto& entry : m_parts) {
        // The part's range is tested first, so an event lying outside it is missed unless the
        // query range touches the part too.
        if (Overlaps(*entry.second, range) && entry.second->HasSelectedIn(range))
            return true;
    }
    return false;
}

bool CMusicTrack::CollectSelectedIn(CEventList& out, std::pair<int, int> range) const
{
    bool added = false;
    for (const auto& entry : m_parts) {
        if (Overlaps(*entry.second, range) && entry.second->GetSelectedIn(out, range))
            added = true;
    }
    return added;
}

bool CMusicTrack::CollectEventsIn(CEventList& out, std::pair<int, int> range) const
{
    bool added = false;
    for (const auto& entry : m_parts) {
        if (Overlaps(*entry.second, range) && entry.second->GetEventsIn(out, range))
            added = true;
    }
    return added;
}

bool CMusicTrack::FindEventNodeBySerial(int serial, CEventList::const_iterator& node,
                                        CPart*& part) const
{
    for (const auto& entry : m_parts) {
        auto it = entry.second->FindIterBySerial(serial);
        if (it != entry.second->GetEvents().end()) {
            node = it;
            part = entry.second.get();
            return true;
        }
    }
    return false;
}

CMusicEvent* CMusicTrack::FindEventBySerial(int serial) const
{
    CEventList::const_iterator node;
    CPart* part = nullptr;
    return FindEventNodeBySerial(serial, node, part) ? node->second : nullptr;
}

void CMusicTrack::Store(CArchive& ar) const
{
    CTrack::Store(ar);
    ar << std::int32_t(m_nChannel) << std::int32_t(m_nPort) << std::int32_t(m_nFirstTrackValue)
       << std::int32_t(m_nSecondTrackValue) << m_bRecord << std::int32_t(m_parts.size());
    for (const auto& entry : m_parts) {
        ar << std::int32_t(GetPartClassCode(entry.second.get()));
        entry.second->Store(ar);
    }
}

void CMusicTrack::Load(CArchive& ar)
{
    CTrack::Load(ar);
    ClearParts();
    std::int32_t count = 0;
    ar >> m_nChannel >> m_nPort >> m_nFirstTrackValue >> m_nSecondTrackValue >> m_bRecord >> count;
    if (!CMusicEvent::IsChannel(m_nChannel) || !CMusicEvent::IsPort(m_nPort))
        ThrowFormatError();
    ar.CheckCount(count, kMinPartBytes);
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t code = 0;
        ar >> code;
        std::unique_ptr<CPart> part(CreatePartFromCode(code, this));
        // A part record carries no length, so nothing after a class we cannot make is readable.
        if (!part)
            ThrowFormatError();
        part->Load(ar);
        // Filed only after loading, since the key is the start tick that the record brings.
        AddPart(std::move(part));
    }
}

bool CPartListsWatch::Changed(const CMusicTrack* track)
{
    m_looking.clear();
    if (track)
        for (const auto& [start, part] : track->GetParts())
            m_looking.emplace_back(&part->GetEvents(), part->GetEvents().GetChangeCount());
    // The exchange comes first, so the first call reports a change even for a track without parts.
    if (std::exchange(m_bLooked, true) && m_looking == m_seen)
        return false;
    m_seen.swap(m_looking);
    return true;
}
