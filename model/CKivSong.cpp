/*
 * Adds the special tracks, the TAB staff, a display order and range queries to the base song.
 * GetTrackList builds m_fullList from the special tracks and the base's ordinary ones;
 * FindAnyTrack reads that list as it stands, so it has to be rebuilt whenever tracks come or go or
 * the TAB staff is switched. The display order holds only track ids, which are resolved through
 * FindAnyTrack. The range queries walk the full list and ask the repeat and dynamics tracks
 * separately, as these are not in it.
 */
#include "CKivSong.h"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "CArchive.h"
#include "CBeatMap.h"
#include "CBeatTrack.h"
#include "CCodeNameTrack.h"
#include "CDynamicsTrack.h"
#include "CKeySigMap.h"
#include "CLyricsTrack.h"
#include "CMemoTrack.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CRepeatTrack.h"
#include "CTempoMap.h"
#include "CTempoTrack.h"
#include "CToneTrack.h"
#include "CVolumeTrack.h"
#include "SongTrackWriter.h"

namespace {
// Clef codes of the TAB staff's two staves.
constexpr int kTabClef1 = 0;
constexpr int kTabClef2 = 13;
// Grand staff, octave sign 8va.
constexpr int kTabStaffMode = 1;
constexpr int kTabStaffOption = 1;

// The first measure boundary after the tick.
int NextMeasureAfter(int tick)
{
    const CBeatMap* map = CBeatMap::GetGlobal();
    int measure = 0, beat = 0, inBeat = 0;
    map->TickToMBT(tick, measure, beat, inBeat);
    // A tick exactly on a boundary gives the following boundary, not itself, so a change at the
    // start of a measure still gets that whole measure.
    return map->MeasureToTick(measure + 1, 0, 0);
}

// The first measure boundary at or after the end of the track's last-ending part.
int PartsEnd(const CMusicTrack& track)
{
    // All parts are looked at, because a part that starts early may end last.
    int end = 0;
    for (const auto& entry : track.GetParts())
        end = std::max(end, CBeatMap::GetGlobal()->SnapUp(entry.second->GetEndTick(), 0));
    return end;
}
}  // namespace

CKivSong::CKivSong()
    : m_pMemoTrack(std::make_unique<CMemoTrack>()),
      m_pCodeNameTrack(std::make_unique<CCodeNameTrack>()),
      m_pLyricsTrack(std::make_unique<CLyricsTrack>()),
      m_pTabTrack(std::make_unique<CMidiTrack>()),
      m_pToneTrack(std::make_unique<CToneTrack>())
{
    m_pMemoTrack->SetSelected(true);
    m_pCodeNameTrack->SetSelected(true);
    m_pLyricsTrack->SetSelected(true);
    m_pToneTrack->SetSelected(true);
    m_pLyricsTrack->SetVerseCount(m_nVerseCount);

    CMidiTrack& tab = *m_pTabTrack;
    tab.SetKind(TK_TAB);
    tab.SetId(STI_TAB);
    tab.SetTabValue(m_nTabPosition);
    tab.ModifyClef(0).SetCode(kTabClef1);
    tab.ModifyClef(1).SetCode(kTabClef2);
    tab.SetStaffMode(kTabStaffMode);
    tab.SetStaffOption(kTabStaffOption);
    // One part from tick 0 to the start of the second measure, as the global beat map has it when
    // the song is made.
    std::unique_ptr<CPart> part = tab.CreatePart(nullptr);
    part->SetTick(0);
    part->SetLength(CBeatMap::GetGlobal()->MeasureToTick(1, 0, 0));
    part->SetName(tab.GetName());
    tab.AddPart(std::move(part));
    // Filled right away because FindAnyTrack is const and does not build the list.
    GetTrackList();
}

CKivSong::~CKivSong() = default;

void CKivSong::Reset()
{
    CSongLock lock = Lock();
    CSong::Reset();
    // The active track and m_fullList are bare pointers, so neither may keep a track that the base
    // reset dropped.
    m_pActiveTrack = nullptr;
    GetTrackList();
}

// Refills a member and returns a reference to it: a loop over the result must not call anything
// that builds the list again, such as FindTrack or SetTabEnabled.
CTrackList& CKivSong::GetTrackList()
{
    m_fullList.assign({GetVolumeTrack(), GetTempoTrack(), m_pMemoTrack.get(),
                       m_pCodeNameTrack.get(), GetBeatTrack(), m_pToneTrack.get(),
                       m_pLyricsTrack.get()});
    // The TAB track goes in once, just before the first string track: piano, string 1, string 2
    // becomes piano, TAB, string 1, string 2. Without a string track it stays out even when
    // enabled.
    bool tabPlaced = false;
    for (CTrack* track : GetTracks()) {
        if (m_bTabEnabled && !tabPlaced && track->GetKind() == TK_TAB_STRING) {
            m_fullList.push_back(m_pTabTrack.get());
            tabPlaced = true;
        }
        m_fullList.push_back(track);
    }
    return m_fullList;
}

CTrack* CKivSong::FindAnyTrack(int id) const
{
    if (CTrack* track = FindTrackById(m_fullList, id))
        return track;
    // The repeat and dynamics tracks are not in the full list, and the TAB track is there only
    // while it shows.
    for (CTrack* track : {static_cast<CTrack*>(GetRepeatTrack()),
                          static_cast<CTrack*>(GetDynamicsTrack()),
                          static_cast<CTrack*>(GetVolumeTrack()),
                          static_cast<CTrack*>(m_pTabTrack.get()),
                          static_cast<CTrack*>(m_pToneTrack.get())}) {
        if (track->GetId() == id)
            return track;
    }
    return nullptr;
}

CTrack* CKivSong::FindTrack(int id)
{
    GetTrackList();
    return FindAnyTrack(id);
}

void CKivSong::GetTrackIds(std::vector<int>& ids, bool skipTab)
{
    ids.clear();
    for (CTrack* track : GetTrackList()) {
        if (!(skipTab && track->GetKind() == TK_TAB))
            ids.push_back(track->GetId());
    }
}

CTrack* CKivSong::SetTrackSelected(int id, bool selected)
{
    CSongLock lock = Lock();
    CTrack* track = FindTrackById(GetTrackList(), id);
    // Null means that nothing changed, whether the id is unknown or the track already had that
    // state.
    if (!track || track->IsSelected() == selected)
        return nullptr;
    track->SetSelected(selected);
    return track;
}

void CKivSong::UpdateActiveTrack()
{
    // The first selected track of a MIDI kind becomes the active one. When there is none the
    // previous pointer stays, so code that may destroy tracks clears it beforehand, as Load does.
    for (CTrack* track : GetTracks()) {
        auto* midi = dynamic_cast<CMidiTrack*>(track);
        if (midi && midi->IsSelected() && IsMidiKind(midi->GetKind())) {
            m_pActiveTrack = midi;
            return;
        }
    }
}

bool CKivSong::HasSelection() const
{
    return m_pActiveTrack && GetPosition(POS_RANGE_END) - GetPosition(POS_RANGE_START) > 0;
}

void CKivSong::SetVerseCount(int count)
{
    m_nVerseCount = count;
    m_pLyricsTrack->SetVerseCount(count);
}

void CKivSong::InitDisplayOrder()
{
    // An order that already exists is kept; only an empty one is filled.
    if (!m_displayOrder.empty())
        return;
    // The lyrics lane goes right after the first ordinary track, one whose id is not negative: a
    // special track, 3, 4 becomes the special track, 3, lyrics, 4. Without an ordinary track it
    // goes last.
    bool lyricsPlaced = false;
    for (CTrack* track : GetTrackList()) {
        if (track == m_pLyricsTrack.get())
            continue;
        m_displayOrder.push_back(track->GetId());
        if (!lyricsPlaced && track->GetId() >= 0) {
            m_displayOrder.push_back(STI_LYRICS);
            lyricsPlaced = true;
        }
    }
    if (!lyricsPlaced)
        m_displayOrder.push_back(STI_LYRICS);
}

int CKivSong::GetDisplayIndex(int id) const
{
    auto it = std::find(m_displayOrder.begin(), m_displayOrder.end(), id);
    return it == m_displayOrder.end() ? -1 : int(it - m_displayOrder.begin());
}

int* CKivSong::FindDisplayEntry(int id)
{
    auto it = std::find(m_displayOrder.begin(), m_displayOrder.end(), id);
    // Points into the vector, so it holds only until the display order is changed or replaced.
    return it == m_displayOrder.end() ? nullptr : &*it;
}

void CKivSong::SetTabEnabled(bool enabled)
{
    m_bTabEnabled = enabled;
    m_pTabTrack->SetSelected(enabled);
    GetTrackList();
    if (m_displayOrder.empty())
        return;
    // FindAnyTrack knows the TAB track even when the full list leaves it out, so an old TAB entry
    // is recognised after switching off too.
    auto kindOf = [this](int id) {
        const CTrack* track = FindAnyTrack(id);
        return track ? track->GetKind() : -1;
    };
    // Any TAB entry is dropped before a new one is placed, so enabling twice does not list it
    // twice and enabling again after a change of position moves it.
    std::vector<int> order;
    for (int id : m_displayOrder) {
        if (kindOf(id) != TK_TAB)
            order.push_back(id);
    }
    auto first = std::find_if(order.begin(), order.end(),
                              [&](int id) { return kindOf(id) == TK_TAB_STRING; });
    // Above the strings, the entry goes directly before the first string track. Below them, with
    // string 1, lyrics, strings 2 to 6 and bass, the count reaches six at string 6 and the entry
    // lands before bass. With fewer entries left it goes to the end.
    if (enabled && first != order.end()) {
        auto at = first;
        if (m_nTabPosition == kTabBelow) {
            // Past the group of six entries that starts with the first string track; the
            // lyrics lane inside the group is not one of them.
            for (int counted = 0; counted < kMaxTabStrings && at != order.end(); ++at) {
                if (*at != STI_LYRICS)
                    ++counted;
            }
        }
        order.insert(at, m_pTabTrack->GetId());
    }
    m_displayOrder = std::move(order);
}

void CKivSong::SetTabPosition(int position)
{
    // The display order is not touched here; SetTabEnabled reads the position when it places the
    // TAB entry.
    m_nTabPosition = position;
    m_pTabTrack->SetTabValue(position);
}

CMidiTrack* CKivSong::GetTabFirstTrack() const
{
    if (!m_bTabEnabled)
        return nullptr;
    // First by display order, not by the order of the song's tracks, so the answer is null while
    // the display order is empty. An id without a track is passed over, as dynamic_cast of null
    // gives null.
    for (int id : m_displayOrder) {
        auto* midi = dynamic_cast<CMidiTrack*>(FindAnyTrack(id));
        if (midi && midi->GetKind() == TK_TAB_STRING)
            return midi;
    }
    return nullptr;
}

int CKivSong::GetTabFirstTrackId() const
{
    const CMidiTrack* track = GetTabFirstTrack();
    return track ? track->GetId() : kNoTrackId;
}

bool CKivSong::GetTabTracks(CTrackList& out) const
{
    out.clear();
    CMidiTrack* first = GetTabFirstTrack();
    if (!first)
        return false;
    // Starts at the first string track and gathers string tracks in display order up to the limit.
    // Other tracks in between are skipped without counting, but an id that no track has ends the
    // walk with what was found so far.
    auto it = std::find(m_displayOrder.begin(), m_displayOrder.end(), first->GetId());
    for (; it != m_displayOrder.end() && out.size() < size_t(kMaxTabStrings); ++it) {
        CTrack* track = FindAnyTrack(*it);
        if (!track)
            break;
        if (track->GetKind() == TK_TAB_STRING)
            out.push_back(track);
    }
    return !out.empty();
}

CMidiTrack* CKivSong::GetLyricsTargetTrack() const
{
    int index = GetDisplayIndex(STI_LYRICS);
    if (index < 0)
        return nullptr;
    // Answers null for an index outside the order, so the caller may ask for the neighbours of the
    // first and last entries.
    auto midiAt = [this](int i) -> CMidiTrack* {
        if (i < 0 || size_t(i) >= m_displayOrder.size())
            return nullptr;
        auto* midi = dynamic_cast<CMidiTrack*>(FindAnyTrack(m_displayOrder[i]));
        return midi && IsMidiKind(midi->GetKind()) ? midi : nullptr;
    };
    // The track just before the lyrics lane wins; the one after it is asked only when the first is
    // not of a MIDI kind. Tracks further away are not tried.
    if (CMidiTrack* before = midiAt(index - 1))
        return before;
    return midiAt(index + 1);
}

bool CKivSong::UpdateEnd(bool fromBeatMap)
{
    CSongLock lock = Lock();
    // The base works out its end first; the code below can only raise it, and the result is true
    // when either step changed it.
    bool changed = CSong::UpdateEnd(fromBeatMap);
    const CBeatMap* beats = CBeatMap::GetGlobal();
    int end = 0;
    // The song has to contain the whole measure of the last time signature: a measure index of 8
    // asks for an end at the start of index 9.
    if (!beats->empty())
        end = beats->MeasureToTick(beats->rbegin()->second->GetMeasureIndex() + 1, 0, 0);
    if (!g_tempoMap.empty())
        end = std::max(end, NextMeasureAfter(g_tempoMap.rbegin()->second->GetTick()));
    // The last section's map key is the open end, so its start tick is used instead. A map with
    // the single section at 0 asks for one measure.
    if (GetKeySigTrack() && !g_keySigMap.empty())
        end = std::max(end, NextMeasureAfter(g_keySigMap.rbegin()->second->GetTick()));
    for (const CMusicTrack* track :
         {static_cast<CMusicTrack*>(GetVolumeTrack()), static_cast<CMusicTrack*>(GetDynamicsTrack()),
          static_cast<CMusicTrack*>(m_pLyricsTrack.get()),
          static_cast<CMusicTrack*>(m_pMemoTrack.get()),
          static_cast<CMusicTrack*>(m_pCodeNameTrack.get())})
        end = std::max(end, PartsEnd(*track));
    end = std::max(end, GetRepeatTrack()->GetMarksEnd());
    // When the song already reaches this far, the base's answer stands.
    if (GetSongEnd() >= end)
        return changed;
    RaiseSongEnd(end);
    return true;
}

bool CKivSong::CollectTrackRange(CMusicTrack* track, int from, int to, CEventList& out)
{
    if (!track || to < from)
        return false;
    switch (track->GetKind()) {
    case TK_MIDI:
    case TK_DRUM:
    case TK_TAB_STRING:
        return CSong::CollectTrackRange(track, from, to, out);
    case TK_MEMO:
    case TK_CODE_NAME:
    case TK_VOLUME:
        track->CollectEventsIn(out, {from, to});
        break;
    case TK_TEMPO:
        GetTempoTrack()->CollectEventsIn(out, {from, to});
        break;
    case TK_LYRICS:
        m_pLyricsTrack->CollectEventsIn(out, {from, to});
        break;
    // The remaining kinds add nothing.
    default:
        break;
    }
    // Looks at the whole of out, so it speaks for this track alone only when the list came in
    // empty.
    return !out.empty();
}

std::pair<int, int> CKivSong::ResolveRange(const std::pair<int, int>* range) const
{
    // No range means the whole song. In a given range each negative bound is replaced on its own:
    // {-1, 960} runs from the start of the selected range to 960.
    if (!range)
        return {0, GetSongEnd()};
    return {range->first < 0 ? GetPosition(POS_RANGE_START) : range->first,
            range->second < 0 ? GetPosition(POS_RANGE_END) : range->second};
}

bool CKivSong::HasSelectedInRange(const std::pair<int, int>* range, bool withRepeats)
{
    std::pair<int, int> r = ResolveRange(range);
    for (CTrack* track : GetTrackList()) {
        auto* music = dynamic_cast<CMusicTrack*>(track);
        if (music && music->GetKind() != TK_REPEAT && music->HasSelectedIn(r))
            return true;
    }
    // The repeat track counts only on request, which is why the loop above passes over its kind.
    if (withRepeats && GetRepeatTrack()->HasSelectedIn(r))
        return true;
    return GetDynamicsTrack()->HasSelectedIn(r);
}

bool CKivSong::GetEventsInRange(CEventList& out, int from, int to, bool withRepeats)
{
    std::pair<int, int> bounds(from, to);
    std::pair<int, int> r = ResolveRange(&bounds);
    bool added = false;
    for (CTrack* track : GetTrackList()) {
        auto* music = dynamic_cast<CMusicTrack*>(track);
        // The collecting call does not depend on added; testing that first would stop the
        // collection at the first track that had events.
        if (music && music->GetKind() != TK_TAB && music->GetKind() != TK_TONE
            && music->CollectEventsIn(out, r))
            added = true;
    }
    if (withRepeats && GetRepeatTrack()->GetMarks().GetEventsInRange(out, r))
        added = true;
    return added;
}

bool CKivSong::GetNoteEventsInRange(CEventList& out, int from, int to)
{
    if (from < 0)
        from = GetPosition(POS_RANGE_START);
    // A defaulted end is the last tick before the end of the selected range, so a selection from 0
    // to 1920 gives 1919. An end passed in is used as it is, and ResolveRange makes no such step.
    if (to < 0)
        to = GetPosition(POS_RANGE_END) - 1;
    bool added = false;
    for (CTrack* track : GetTrackList()) {
        auto* music = dynamic_cast<CMusicTrack*>(track);
        if (music && IsMidiKind(music->GetKind()) && CSong::CollectTrackRange(music, from, to, out))
            added = true;
    }
    return added;
}

bool CKivSong::GetSelectedTrackEvents(CEventList& out, const std::pair<int, int>* range,
                                      bool withRepeats)
{
    std::pair<int, int> r = ResolveRange(range);
    bool tabSelected = m_pTabTrack->IsSelected();
    bool added = false;
    if (!CMusicEvent::AnySelected())
        return false;
    // A true return means the search from the selection has done all the work and set added; on
    // false out is still as it was and the walk below does it.
    if (CollectSelectedBySet(out, r, withRepeats, added))
        return added;
    for (CTrack* track : GetTrackList()) {
        auto* music = dynamic_cast<CMusicTrack*>(track);
        if (!music)
            continue;
        // Selecting the TAB track counts as selecting its string tracks, whatever their own state.
        bool wanted = music->IsSelected() || (tabSelected && music->GetKind() == TK_TAB_STRING);
        if (wanted && music->CollectSelectedIn(out, r))
            added = true;
    }
    if (withRepeats && GetRepeatTrack()->CollectSelectedIn(out, r))
        added = true;
    return added;
}

// Does the work of the walk in GetSelectedTrackEvents by starting from the selected events and
// looking each one up in its track. Returns false, with out and added untouched, when the walk is
// estimated to be cheaper. Both ways must give the same order, and out keeps equal ticks in the
// order of insertion, so the finds are gathered with their places, sorted and only then inserted.
bool CKivSong::CollectSelectedBySet(CEventList& out, std::pair<int, int> range, bool withRepeats, bool& added)
{
    struct SFound {
        int tick;
        int track;
        int part;
        int rank;
        CMusicEvent* event;
    };
    std::vector<SFound> found;
    // Where the walk would look: the plain MIDI tracks among the selected ones are searched by
    // the selection; any other class collects by rules of its own, as in the walk.
    const bool tabSelected = m_pTabTrack->IsSelected();
    std::unordered_map<const CTrack*, int> plain;
    std::vector<std::pair<const CMusicTrack*, int>> special;
    size_t events = 0;
    int index = 0;
    for (CTrack* track : GetTrackList()) {
        ++index;
        auto* music = dynamic_cast<CMusicTrack*>(track);
        if (!music || !(music->IsSelected() || (tabSelected && music->GetKind() == TK_TAB_STRING)))
            continue;
        // The exact type is compared because a cast would also accept the derived track classes,
        // which have to go through their own CollectSelectedIn.
        if (typeid(*music) != typeid(CMidiTrack)) {
            special.emplace_back(music, index);
            continue;
        }
        plain.emplace(music, index);
        for (const auto& entry : music->GetParts())
            events += entry.second->GetEvents().size();
    }
    // A lookup per selected event against a step per event of the tracks.
    constexpr size_t kLookupCost = 4;
    // With 100 selected events the lookups count as 400 steps: tracks holding 300 events are left
    // to the walk, tracks holding 5000 are searched from here. The choice is made before anything
    // is collected, so returning false leaves nothing to undo.
    if (size_t(CMusicEvent::SelectedCount()) * kLookupCost > events)
        return false;
    auto collectOwn = [&found, range](const auto& track, int place) {
        // A reference-only list serves just to learn the track's own order. The rank runs on
        // through the whole list, so sorting by tick and then rank gives that order back.
        CEventList own(true);
        track.CollectSelectedIn(own, range);
        int rank = 0;
        for (const auto& entry : own)
            found.push_back({entry.first, place, 0, rank++, entry.second});
    };
    for (const auto& [track, place] : special)
        collectOwn(*track, place);
    const std::vector<CMusicEvent*> selected = CMusicEvent::TakeSelectedEvents();
    // Gives back the references taken with the selected events on every way out, an exception
    // included. It runs at the end of the function, after out has inserted the events, so the bare
    // pointers in found stay valid until then.
    struct SReleaser {
        const std::vector<CMusicEvent*>& events;
        ~SReleaser()
        {
            for (CMusicEvent* event : events)
                event->Release();
        }
    } releaser{selected};
    for (CMusicEvent* event : selected) {
        if (event->GetType() != EET_MIDI)
            continue;
        // Events of tracks that are not selected, or that collect by their own rules, are not in
        // the map and drop out here.
        auto it = plain.find(static_cast<CMidiEvent*>(event)->GetTrack());
        if (it == plain.end())
            continue;
        const auto* track = static_cast<const CMidiTrack*>(it->first);
        const int tick = event->GetTick();
        if (tick < range.first || tick > range.second)
            continue;
        // Between edits the song files every event under its own tick; one not found there is
        // not the song's (a copy on the clipboard, an erased note an undo list holds).
        int part = 0;
        for (const auto& entry : track->GetParts()) {
            const CPart& p = *entry.second;
            // Only the entries under the event's tick are compared, by identity. The rank is the
            // event's place among them, which settles the order of events of one part at the same
            // tick.
            auto [at, stop] = p.GetEvents().equal_range(tick);
            for (int rank = 0; at != stop; ++at, ++rank) {
                if (at->second == event) {
                    // A part is used only where its own tick range meets the requested one, even
                    // though the event's tick has already passed that test.
                    const auto [start, last] = p.GetTickRange();
                    if (start <= range.second && range.first <= last)
                        found.push_back({tick, it->second, part, rank, event});
                    // Ends the search in this part only; the parts after it are still looked at.
                    break;
                }
            }
            ++part;
        }
    }
    // The repeat marks come after every track's events of their tick.
    if (withRepeats)
        collectOwn(*GetRepeatTrack(), index + 1);
    // The walk's order: by tick, then track, part and place in the part.
    std::sort(found.begin(), found.end(), [](const SFound& a, const SFound& b) {
        return std::tie(a.tick, a.track, a.part, a.rank) < std::tie(b.tick, b.track, b.part, b.rank);
    });
    for (const SFound& f : found)
        out.Insert(f.event, f.tick);
    added = !found.empty();
    return true;
}

bool CKivSong::CollectTrackEvents(CMusicTrack* track, CEventList& out, std::pair<int, int> range)
{
    return track && track->CollectEventsIn(out, range);
}

void CKivSong::Store(CArchive& ar) const
{
    // Load reads in this same sequence, so a change here needs its counterpart there. The active
    // track and the TAB switch are not written; Load works them out from the tracks.
    CSong::Store(ar);
    StoreSongTrack(ar, *m_pMemoTrack);
    StoreSongTrack(ar, *m_pCodeNameTrack);
    StoreSongTrack(ar, *m_pLyricsTrack);
    StoreSongTrack(ar, *m_pTabTrack);
    StoreSongTrack(ar, *m_pToneTrack);
    ar << std::int32_t(m_nVerseCount) << std::uint32_t(m_noteColor)
       << std::uint32_t(m_drumNoteColor) << std::int32_t(m_nTabPosition)
       << std::int32_t(m_displayOrder.size());
    for (int id : m_displayOrder)
        ar << std::int32_t(id);
}

bool CKivSong::IsDisplayOrder(std::vector<int> order)
{
    // The tracks of the full list, and the TAB track, which the list holds only while it shows.
    GetTrackList();
    for (int id : order) {
        if (id != STI_TAB && !FindTrackById(m_fullList, id))
            return false;
    }
    // Sorting brings repeated ids together: 3, 1, 3 becomes 1, 3, 3 and is refused. The parameter
    // is a copy, so the caller's order is left alone. A track missing from the order is not an
    // error.
    std::sort(order.begin(), order.end());
    return std::adjacent_find(order.begin(), order.end()) == order.end();
}

void CKivSong::Load(CArchive& ar, bool openingFile)
{
    CSongLock lock = Lock();
    // The ordinary tracks may be made anew: the active track is found again below.
    m_pActiveTrack = nullptr;
    CSong::Load(ar, openingFile);
    m_pMemoTrack->Load(ar);
    m_pCodeNameTrack->Load(ar);
    m_pLyricsTrack->Load(ar);
    m_pTabTrack->Load(ar);
    m_pToneTrack->Load(ar);
    std::int32_t verses = 0, tabPosition = 0, count = 0;
    std::uint32_t noteColor = 0, drumNoteColor = 0;
    ar >> verses >> noteColor >> drumNoteColor >> tabPosition >> count;
    // The count comes from the archive, so it is checked before it sizes the vector.
    ar.CheckCount(count, sizeof(std::int32_t));
    std::vector<int> order(static_cast<size_t>(count));
    for (int& id : order)
        ar >> id;
    // Colours must leave their top byte zero: 0x00FFFFFF passes and 0x01000000 does not. The order
    // is checked against the tracks just loaded, so this has to follow the track records. On an
    // error these settings keep their old values, but the tracks have already been read over.
    if (verses < 1 || verses > kMaxVerses || (noteColor >> 24) != 0 || (drumNoteColor >> 24) != 0
        || (tabPosition != kTabAbove && tabPosition != kTabBelow) || !IsDisplayOrder(order))
        ThrowFormatError();

    // Opening a file switches MIDI thru off on these four tracks, whatever their records say;
    // other loads leave it as read.
    if (openingFile) {
        for (CMidiTrack* track : {static_cast<CMidiTrack*>(m_pMemoTrack.get()),
                                  static_cast<CMidiTrack*>(m_pCodeNameTrack.get()),
                                  static_cast<CMidiTrack*>(m_pLyricsTrack.get()),
                                  m_pTabTrack.get()})
            track->SetMidiThru(false);
    }
    // Through the setter, so that the lyrics track gets the count as well.
    SetVerseCount(verses);
    m_noteColor = noteColor;
    m_drumNoteColor = drumNoteColor;
    m_nTabPosition = tabPosition;
    m_displayOrder = std::move(order);
    UpdateActiveTrack();
    // The TAB staff shows when the loaded song has at least one string track. This has to be
    // settled before the list is rebuilt, since GetTrackList reads the flag to decide whether the
    // TAB track goes in.
    m_bTabEnabled = std::any_of(GetTracks().begin(), GetTracks().end(), [](const CTrack* track) {
        return track->GetKind() == TK_TAB_STRING;
    });
    GetTrackList();
}
