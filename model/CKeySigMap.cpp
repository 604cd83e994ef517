/*
 * Keeps the key signatures as sections filed under their exclusive end tick, while each event
 * carries its section's start. An edit therefore has to keep two values in step: the key of one
 * entry and the start tick of the next. Each event filed takes one reference, given back when its
 * entry goes, and the edits end in MergeEqualNeighbours.
 */
#include "CKeySigMap.h"

#include <algorithm>

#include "CArchive.h"
#include "SectionMapLoader.h"

CKeySigMap g_keySigMap;

CKeySigMap::CKeySigMap()
{
    CKeySigEvent* first = new CKeySigEvent(0, false, 0);
    first->AddRef();
    emplace(g_nOpenEndTick, first);
}

CKeySigMap::~CKeySigMap()
{
    ReleaseAll();
}

void CKeySigMap::ReleaseAll()
{
    for (auto& entry : static_cast<Base&>(*this))
        entry.second->Release();
    clear();
}

void CKeySigMap::Reset()
{
    ReleaseAll();
    CKeySigEvent* first = new CKeySigEvent(0, false, 0);
    first->AddRef();
    emplace(g_nOpenEndTick, first);
}

int CKeySigMap::GetKeyAt(int tick) const
{
    if (empty())
        return 0;
    auto it = Base::upper_bound(tick);
    return (it == Base::end() ? std::prev(it) : it)->second->GetKey();
}

void CKeySigMap::SetKeySig(int tick, int key, bool minor)
{
    // Below the open end upper_bound finds a section, so the result is used unchecked.
    if (tick < 0 || tick >= g_nOpenEndTick || empty())
        return;
    auto it = Base::upper_bound(tick);
    CKeySigEvent* section = it->second;
    // Setting tick 960 in a section from 0 to 1920 files a clone under 960, which keeps start 0
    // and the old key; the original stays under 1920 and now starts at 960.
    if (section->GetTick() != tick) {
        CKeySigEvent* earlier = section->Clone();
        earlier->AddRef();
        emplace_hint(it, tick, earlier);
        section->SetTick(tick);
    }
    section->SetKey(key);
    section->SetMinor(minor);
    MergeEqualNeighbours();
}

void CKeySigMap::RemoveAt(int tick)
{
    auto it = FindByStartTick(tick);
    if (it == end() || it == begin())
        return;
    auto previous = std::prev(it);
    CKeySigEvent* extended = previous->second;
    CKeySigEvent* removed = it->second;
    int key = it->first;
    // A map key cannot be changed in place. Sections ending at 960 and 1920 are both taken out,
    // and the earlier event is filed again under 1920, which emplace would refuse while that key
    // is taken.
    erase(previous);
    erase(it);
    emplace(key, extended);
    removed->Release();
    MergeEqualNeighbours();
}

CKeySigMap::const_iterator CKeySigMap::FindByStartTick(int tick) const
{
    return std::find_if(begin(), end(),
                        [tick](const value_type& entry) { return entry.second->GetTick() == tick; });
}

CKeySigMap::const_iterator CKeySigMap::FindEvent(const CKeySigEvent* event) const
{
    return std::find_if(begin(), end(),
                        [event](const value_type& entry) { return entry.second == event; });
}

void CKeySigMap::MergeEqualNeighbours()
{
    auto it = Base::begin();
    if (it == Base::end())
        return;
    for (auto next = std::next(it); next != Base::end(); next = std::next(it)) {
        if (next->second->GetKey() == it->second->GetKey()) {
            // The later entry survives because its key is already the joined section's end; only
            // its start has to move back.
            next->second->SetTick(it->second->GetTick());
            it->second->Release();
            erase(it);
        }
        it = next;
    }
}

void CKeySigMap::Store(CArchive& ar) const
{
    ar << std::int32_t(size());
    for (const auto& [key, event] : *this) {
        ar << std::int32_t(key);
        event->Store(ar);
    }
}

void CKeySigMap::Load(CArchive& ar)
{
    kiv::SectionMapLoader<CKeySigEvent> loader;
    loader.Read(ar, 9, [](const CKeySigEvent&) { return true; });
    loader.RequireOpenEnd();
    loader.RequireContiguous(0);
    loader.MoveTo(*this);
    MergeEqualNeighbours();
}
