#include "CSong.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "CArchive.h"
#include "CBeatMap.h"
#include "CBeatTrack.h"
#include "CDrumAssignBase.h"
#include "CDynamicsTrack.h"
#include "CEventList.h"
#include "CKeySigMap.h"
#include "CKeySigTrack.h"
#include "CMidiPart.h"
#include "CMidiTrack.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CTempoMap.h"
#include "CTempoTrack.h"
#include "EventUtils.h"
#include "SPushPlan.h"
#include "SpareVector.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "SongTrackWriter.h"

namespace {
// The collect window reaches this far around [from, to] so that events whose start offset lies
// in -128..127 ticks are found.
constexpr int kLookBefore = 127;
constexpr int kLookAfter = 128;
// The controller of expression ramps.
constexpr int kSongExpressionController = 11;
// A track's smallest stored record: the music-track record with empty texts and no parts (29),
// the staves and settings (56) and three flags.
constexpr ULONGLONG kMinMidiTrackBytes = 29 + 56 + 3;

bool Inside(int t, int from, int to)
{
    return from <= t && t <= to;
}

const CMidiEvent* AsMidi(const CMusicEvent* event)
{
    return dynamic_cast<const CMidiEvent*>(event);
}

bool IsNoteOrRest(const CMusicEvent* event)
{
    if (!event || event->GetType() != EET_MIDI)
        return false;
    int kind = static_cast<const CMidiEvent*>(event)->GetKind();
    return kind == MEK_NOTE || kind == MEK_REST;
}

bool HasTieLinks(const CMidiEvent* midi)
{
    return midi && midi->GetKind() == MEK_NOTE
        && (midi->GetTieFrom() >= 0 || midi->GetTieTo() >= 0);
}

// The first tick after an event (a zero length counts as one tick).
int EndOf(const CMusicEvent& event)
{
    return event.GetTick() + std::max(event.GetLength(), 1);
}

int MeasureIndexOf(int tick)
{
    int measure = 0, beat = 0, inBeat = 0;
    CBeatMap::GetGlobal()->TickToMBT(std::max(tick, 0), measure, beat, inBeat);
    return measure;
}

bool IsDrumPart(const CPart& part)
{
    return part.GetOwner() && part.GetOwner()->GetKind() == TK_DRUM;
}

// Where the gap search of a removed note starts: one whole note and a tick before it.
constexpr int kGapLookBack = 1921;

bool IsTiedNote(const CMidiEvent* note)
{
    return note && note->GetKind() == MEK_NOTE && note->IsTied();
}

// True when the note's previous tie partner is in the list before it, tied and linked back, and
// reaches the note: the note then sounds as part of its chain's first note. Partners lie close
// before the note; only a broken link walks to the list's start.
bool HasPreviousPartner(const CEventList& list, CEventList::const_iterator pos,
                        const CMidiEvent& note)
{
    if (note.GetTieFrom() < 0)
        return false;
    while (pos != list.begin()) {
        --pos;
        const CMidiEvent* partner = AsMidi(pos->second);
        if (!partner || partner->GetSerial() != note.GetTieFrom())
            continue;
        return IsTiedNote(partner) && partner->GetTieTo() == note.GetSerial()
            && note.GetTick() <= partner->GetTick() + partner->GetLength();
    }
    return false;
}

// The sounding length of the chain that starts at the note: its length and that of every
// partner reached through the next links, each starting no later than the chain so far ends. At
// most as long as one note may be, so that playback can scale it (CMidiEvent::kMaxNoteLength).
int ChainLength(const CEventList& list, CEventList::const_iterator pos, const CMidiEvent& head)
{
    int length = std::min(head.GetLength(), CMidiEvent::kMaxNoteLength);
    const CMidiEvent* current = &head;
    int chainEnd = head.GetTick() + head.GetLength();
    for (auto it = std::next(pos); it != list.end() && it->first <= chainEnd; ++it) {
        if (current->GetTieTo() < 0)
            break;
        const CMidiEvent* partner = AsMidi(it->second);
        if (!partner || partner->GetSerial() != current->GetTieTo())
            continue;
        if (!IsTiedNote(partner) || partner->GetTieFrom() != current->GetSerial())
            break;
        length = std::min(length + std::min(partner->GetLength(), CMidiEvent::kMaxNoteLength),
                          CMidiEvent::kMaxNoteLength);
        current = partner;
        chainEnd = partner->GetTick() + partner->GetLength();
    }
    return length;
}

// The first measure boundary at or after the tick.
// Never past the tick limit: a measure of a vast signature may end beyond it, and a part or a
// song end there would make a song file that does not open again.
int SnapUpToMeasure(int tick)
{
    const CBeatMap* map = CBeatMap::GetGlobal();
    int measure = 0, beat = 0, inBeat = 0;
    map->TickToMBT(tick, measure, beat, inBeat);
    if (beat == 0 && inBeat == 0)
        return std::min(tick, g_nOpenEndTick);
    return std::min(map->MeasureToTick(measure + 1, 0, 0), g_nOpenEndTick);
}
}  // namespace

int GetSongTempo(int tick)
{
    return g_tempoMap.GetTempo(tick);
}

CSong::CSong(const char* title)
    : m_pMixerList(std::make_unique<CEventList>()), m_pDrumAssign(CDrumAssignBase::Create())
{
    Reset();
    if (title)
        m_strTitle = title;
}

CSong::~CSong()
{
    DeleteAllTracks(m_tracks);
}

void CSong::Reset()
{
    CSongLock lock = Lock();
    m_strTitle.Empty();
    m_strAuthor.Empty();
    m_strThirdText.Empty();
    DeleteAllTracks(m_tracks);
    g_tempoMap.Reset();
    g_keySigMap.Reset();
    CBeatMap::GetGlobal()->Reset();

    m_nResetKind = 0;
    for (auto& position : m_nPositions)
        position.store(0, std::memory_order_relaxed);
    std::fill(std::begin(m_bOptionFlags), std::end(m_bOptionFlags), false);
    m_bOptionFlags[0] = true;
    m_nOptionValues[0] = m_nOptionValues[1] = 0;
    m_nOptionValues[2] = 1;
    m_bLoop.store(false, std::memory_order_relaxed);
    m_bPlaying.store(false, std::memory_order_relaxed);
    m_bRecording.store(false, std::memory_order_relaxed);
    m_bSoloActive.store(false, std::memory_order_relaxed);
    m_nSingleTrackId.store(kAllTracks, std::memory_order_relaxed);
    m_bMetronome.store(false, std::memory_order_relaxed);
    m_nSongEnd.store(0, std::memory_order_relaxed);
    m_nNoteHigh = m_nNoteLow = -1;

    m_pRepeatTrack = std::make_unique<CRepeatTrack>();
    m_pDynamicsTrack = std::make_unique<CDynamicsTrack>();
    m_pVolumeTrack = std::make_unique<CVolumeTrack>();
    m_pKeySigTrack = std::make_unique<CKeySigTrack>();
    m_pTempoTrack = std::make_unique<CTempoTrack>();
    m_pBeatTrack = std::make_unique<CBeatTrack>();
    m_pTempoTrack->SetSelected(true);
    m_pBeatTrack->SetSelected(true);
    m_pVolumeTrack->SetSelected(true);

    auto volume = std::make_unique<CVolumeEvent>();
    volume->SetPort(m_pVolumeTrack->GetPort());
    volume->SetChannel(m_pVolumeTrack->GetChannel());
    volume->SetTrack(m_pVolumeTrack.get(), false);
    AddEventToPart(volume.release(), PreparePart(m_pVolumeTrack.get(), 0));

    m_nMixerStart = m_nMixerEnd = -1;
    m_pMixerList = std::make_unique<CEventList>();
}

void CSong::AddTrack(CTrack* track, bool countId)
{
    CSongLock lock = Lock();
    if (countId)
        ++CTrack::s_nNextId;
    if (track->GetId() == kDrumTrackId) {
        if (auto* midi = dynamic_cast<CMidiTrack*>(track))
            midi->SetDrumAssign(m_pDrumAssign.get());
    }
    m_tracks.push_back(track);
}

CTrack* CSong::FindTrack(int id)
{
    if (CTrack* track = FindTrackById(m_tracks, id))
        return track;
    for (CTrack* track : {static_cast<CTrack*>(m_pTempoTrack.get()),
                          static_cast<CTrack*>(m_pKeySigTrack.get()),
                          static_cast<CTrack*>(m_pBeatTrack.get()),
                          static_cast<CTrack*>(m_pVolumeTrack.get()),
                          static_cast<CTrack*>(m_pRepeatTrack.get()),
                          static_cast<CTrack*>(m_pDynamicsTrack.get())}) {
        if (track && track->GetId() == id)
            return track;
    }
    return nullptr;
}

CTrack* CSong::SetTrackSelected(int id, bool selected)
{
    CSongLock lock = Lock();
    CTrack* track = FindTrackById(m_tracks, id);
    if (!track || track->IsSelected() == selected)
        return nullptr;
    track->SetSelected(selected);
    return track;
}

bool CSong::GetTracksOnChannel(int channel, CTrackList& out) const
{
    out.clear();
    for (CTrack* track : m_tracks) {
        auto* music = dynamic_cast<CMusicTrack*>(track);
        if (music && music->GetChannel() == channel)
            out.push_back(track);
    }
    return !out.empty();
}

CMidiTrack* CSong::GetRecordTrack() const
{
    for (CTrack* track : m_tracks) {
        auto* midi = dynamic_cast<CMidiTrack*>(track);
        if (midi && midi->IsSelected() && midi->IsRecord()
            && (midi->GetKind() == TK_MIDI || midi->GetKind() == TK_TAB_STRING))
            return midi;
    }
    return nullptr;
}

CMidiTrack* CSong::GetFirstDrumTrack() const
{
    for (CTrack* track : m_tracks) {
        if (track->GetKind() == TK_DRUM)
            return dynamic_cast<CMidiTrack*>(track);
    }
    return nullptr;
}

int CSong::GetPosition(int index) const
{
    return m_nPositions[index].load(std::memory_order_relaxed);
}

void CSong::SetPosition(int index, int tick)
{
    m_nPositions[index].store(tick, std::memory_order_relaxed);
}

void CSong::SetRecording(bool recording)
{
    m_bRecording.store(recording && !IsPlaying(), std::memory_order_relaxed);
}

void CSong::SetPlaying(bool playing)
{
    m_bPlaying.store(playing, std::memory_order_relaxed);
    if (!playing)
        SetSingleTrackId(kAllTracks);
}

void CSong::SetNoteRange(int a, int b)
{
    if (a == b) {
        m_nNoteHigh = m_nNoteLow = -1;
        return;
    }
    a = std::clamp(a, 0, 127);
    b = std::clamp(b, 0, 127);
    m_nNoteHigh = std::max(a, b);
    m_nNoteLow = std::min(a, b);
}

bool CSong::IsMuted(const CSoundSource* source) const
{
    return source->IsMuted();
}

void CSong::SetMute(CSoundSource* source, bool mute)
{
    source->SetMute(mute);
}

void CSong::SetSolo(CSoundSource* source, bool solo)
{
    source->SetSolo(solo);
    bool active = solo;
    if (!solo) {
        active = std::any_of(m_tracks.begin(), m_tracks.end(), [](CTrack* track) {
            auto* midi = dynamic_cast<CMidiTrack*>(track);
            return midi && midi->IsSolo();
        });
    }
    m_bSoloActive.store(active, std::memory_order_relaxed);
}

void CSong::SetMixerEvents(const CEventList& events)
{
    CSongLock lock = Lock();
    auto range = events.GetTickRange();
    m_nMixerStart = range.first;
    m_nMixerEnd = range.second;
    m_pMixerList->RemoveAll();
    for (const auto& entry : events)
        m_pMixerList->Insert(entry.second, entry.first);
}

void CSong::ClearMixerEvents()
{
    CSongLock lock = Lock();
    m_nMixerStart = m_nMixerEnd = -1;
    m_pMixerList->RemoveAll();
}

void CSong::RaiseSongEnd(int end)
{
    end = std::min(end, g_nOpenEndTick);
    if (end > GetSongEnd())
        m_nSongEnd.store(end, std::memory_order_relaxed);
}

bool CSong::UpdateEnd(bool fromBeatMap)
{
    CSongLock lock = Lock();
    int oldEnd = GetSongEnd();
    // The end is counted as the first tick after the last one in use, so that an event on a
    // measure's first tick extends the song over that measure.
    int end = 0;
    if (fromBeatMap) {
        const CBeatMap* map = CBeatMap::GetGlobal();
        auto it = std::find_if(map->begin(), map->end(), [](const auto& entry) {
            return entry.second->GetMeasureIndex() > 1;
        });
        if (it != map->begin()) {
            // In 64 bits: a measure of a long signature may reach past every int.
            const CBeatEvent* beat = std::prev(it)->second;
            const long long second = (1LL - beat->GetMeasureIndex()) * beat->GetNumerator()
                    * CBeatMap::GetTicksPerBeat(beat->GetDenominator())
                + beat->GetTick();
            end = int(std::clamp<long long>(second, 0, g_nOpenEndTick));
        }
    }
    for (CTrack* track : m_tracks) {
        auto* midi = dynamic_cast<CMidiTrack*>(track);
        if (!midi)
            continue;
        for (const auto& entry : midi->GetParts())
            end = std::max(end, entry.second->GetTick() + entry.second->GetLength());
    }
    const CEventList& marks = m_pRepeatTrack->GetMarks();
    if (!marks.empty())
        end = std::max(end, marks.GetTickRange().second + 1);
    m_nSongEnd.store(std::min(SnapUpToMeasure(end), g_nOpenEndTick), std::memory_order_relaxed);
    return GetSongEnd() != oldEnd;
}

bool CSong::CollectEvents(int from, int to, CEventList& out, bool volumeOnly,
                          std::vector<SMergedTie>* mergeTies)
{
    CSongLock lock = TryLock();
    if (!lock.owns_lock())
        return false;
    bool mixer = Inside(m_nMixerStart, from, to) || Inside(m_nMixerEnd, from, to)
        || Inside(from, m_nMixerStart, m_nMixerEnd) || Inside(to, m_nMixerStart, m_nMixerEnd);
    if (mixer)
        m_pMixerList->GetEventsInRange(out, {from, to});
    else
        CollectTrack(*m_pVolumeTrack, from, to, out, mergeTies);
    if (volumeOnly)
        return true;
    CollectTrack(*m_pDynamicsTrack, from, to, out, mergeTies);
    int single = GetSingleTrackId();
    for (CTrack* track : m_tracks) {
        auto* midi = dynamic_cast<CMidiTrack*>(track);
        if (!midi || !IsMidiKind(midi->GetKind()))
            continue;
        if (!midi->IsMidiThru() && single != kAllTracks && midi->GetId() != single)
            continue;
        CollectTrack(*midi, from, to, out, mergeTies);
    }
    return true;
}

void CSong::CollectTrack(const CMidiTrack& track, int from, int to, CEventList& out,
                         std::vector<SMergedTie>* mergeTies) const
{
    int delay = track.GetDelay();
    bool skipNotes = IsRecording() && track.IsRecord();
    int first = std::max(from - kLookBefore - delay, 0);
    int stop = to + kLookAfter - delay;
    if (stop <= first)
        return;
    for (const auto& entry : track.GetParts()) {
        const CEventList& list = entry.second->GetEvents();
        for (auto it = list.lower_bound(first), end = list.lower_bound(stop); it != end; ++it) {
            const CMidiEvent* event = AsMidi(it->second);
            if (!event)
                continue;
            int kind = event->GetKind();
            if (kind == MEK_META || kind == MEK_REST || (kind == MEK_NOTE && skipNotes))
                continue;
            int playTick = std::max(it->first + event->GetStartOffset() + delay, 0);
            if (!Inside(playTick, from, to))
                continue;
            if (mergeTies && IsTiedNote(event)) {
                if (HasPreviousPartner(list, it, *event))
                    continue;
                int length = ChainLength(list, it, *event);
                if (length != event->GetLength())
                    mergeTies->push_back({event, length});
            }
            out.Insert(it->second, playTick);
        }
    }
}

bool CSong::CollectSounding(const CMusicTrack* track, int tick, CEventList& out,
                            bool notesOnly) const
{
    out.RemoveAll();
    if (!track)
        return false;
    auto add = [&](const CEventList::value_type& entry) {
        const CMidiEvent* midi = AsMidi(entry.second);
        if (!notesOnly || (midi && midi->GetKind() == MEK_NOTE))
            out.Insert(entry.second, entry.second->GetTick());
    };
    for (const auto& partEntry : track->GetParts()) {
        const CEventList& list = partEntry.second->GetEvents();
        auto [atFirst, atLast] = list.equal_range(tick);
        if (atFirst != atLast) {
            std::for_each(atFirst, atLast, add);
            continue;
        }
        for (auto it = list.lower_bound(std::max(tick - kSoundingLookBack, 0)),
                  stop = list.upper_bound(tick);
             it != stop; ++it) {
            auto [start, last] = it->second->GetTickRange();
            if (start <= tick && tick <= last)
                add(*it);
        }
    }
    return !out.empty();
}

bool CSong::CollectTrackEvents(const CMusicTrack* track, int tick, CEventList& out) const
{
    return CollectSounding(track, tick, out, false);
}

bool CSong::CollectTrackEvents2(const CMusicTrack* track, int tick, CEventList& out) const
{
    return CollectSounding(track, tick, out, true);
}

bool CSong::CollectTrackRange(CMusicTrack* track, int from, int to, CEventList& out)
{
    auto* midi = dynamic_cast<CMidiTrack*>(track);
    if (to < from || !midi || !IsMidiKind(midi->GetKind()))
        return false;
    CSongLock lock = Lock();
    for (const auto& entry : midi->GetParts()) {
        const CEventList& list = entry.second->GetEvents();
        for (auto it = list.lower_bound(from), stop = list.upper_bound(to); it != stop; ++it) {
            if (auto* event = dynamic_cast<CMidiEvent*>(it->second))
                event->SetTrack(midi, false);
            out.Insert(it->second, it->first);
        }
    }
    return !out.empty();
}

CMidiEvent* CSong::FindTrackEvent(int trackId, int tick) const
{
    if (trackId == -1)
        return nullptr;
    auto* track = dynamic_cast<CMidiTrack*>(FindTrackById(m_tracks, trackId));
    if (!track)
        return nullptr;
    for (const auto& entry : track->GetParts()) {
        const CEventList& list = entry.second->GetEvents();
        if (list.empty())
            continue;
        auto it = list.lower_bound(tick);
        if (it != list.end()) {
            if (it->first != tick && it != list.begin())
                --it;
            return dynamic_cast<CMidiEvent*>(it->second);
        }
        auto [start, last] = list.rbegin()->second->GetTickRange();
        if (start <= tick && tick <= last)
            return dynamic_cast<CMidiEvent*>(list.rbegin()->second);
    }
    return nullptr;
}

void CSong::BuildPlayOrder()
{
    CSongLock lock = Lock();
    m_playOrder.Build(*this);
}

void CSong::SnapRepeatMarks()
{
    CSongLock lock = Lock();
    const CBeatMap* map = CBeatMap::GetGlobal();
    CEventList& marks = m_pRepeatTrack->GetMarks();
    // The moved marks, each held by this list while it is out of the track's list.
    CEventList moved;
    // Every mark goes back to its measure's edge: one whose measure kept its number but not its
    // ticks may still lie inside it, off the bar line.
    for (auto it = marks.begin(); it != marks.end();) {
        auto* mark = dynamic_cast<CRepeatEvent*>(it->second);
        if (!mark || mark->GetMeasure() < 0) {
            ++it;
            continue;
        }
        int tick = mark->IsBarEndType()
            ? map->MeasureToTick(mark->GetMeasure() + 1, 0, 0) - 1
            : map->MeasureToTick(mark->GetMeasure(), 0, 0);
        if (tick == mark->GetTick()) {
            ++it;
            continue;
        }
        mark->SetTick(tick);
        moved.Add(mark);
        it = marks.EraseAt(it);
    }
    for (const auto& entry : moved)
        marks.Add(entry.second);
}

CPart* CSong::PartTakingTick(const CMusicTrack& track, int tick)
{
    if (CPart* part = track.GetPartAt(tick))
        return part;
    // The part with the latest start at or before the tick, else the first part.
    CPart* before = nullptr;
    CPart* first = nullptr;
    for (const auto& entry : track.GetParts()) {
        CPart* candidate = entry.second.get();
        if (!first || candidate->GetTick() < first->GetTick())
            first = candidate;
        bool follows = !before || candidate->GetTick() >= before->GetTick();
        if (candidate->GetTick() <= tick && follows)
            before = candidate;
    }
    return before ? before : first;
}

CPart* CSong::PreparePart(CMusicTrack* track, int tick, int* oldLength)
{
    if (!track || tick < 0)
        return nullptr;
    CSongLock lock = Lock();
    if (CPart* part = track->GetPartAt(tick))
        return part;
    const CBeatMap* map = CBeatMap::GetGlobal();
    int measure = 0, beat = 0, inBeat = 0;
    map->TickToMBT(tick, measure, beat, inBeat);
    if (measure >= kMaxMeasures)
        return nullptr;
    int measureStart = map->MeasureToTick(measure, 0, 0);
    int nextMeasure = map->MeasureToTick(measure + 1, 0, 0);

    CPart* part = nullptr;
    if (track->HasParts()) {
        // It grows to take the tick's measure in.
        part = PartTakingTick(*track, tick);
        if (oldLength)
            *oldLength = part->GetLength();
        int start = tick < part->GetTick() ? measureStart : part->GetTick();
        int last = std::max(part->GetEndTick(), nextMeasure - 1);
        part->SetTick(start);
        part->SetLength(last - start + 1);
    } else {
        std::unique_ptr<CPart> created = track->CreatePart(nullptr);
        if (!created)
            return nullptr;
        created->SetTick(0);
        created->SetLength(nextMeasure);
        created->SetName(track->GetName());
        part = track->AddPart(std::move(created));
    }
    RaiseSongEnd(part->GetTick() + part->GetLength());
    return part;
}

void CSong::AddEventToPart(CMusicEvent* event, CPart* part)
{
    if (!event || !part)
        return;
    CSongLock lock = Lock();
    auto* midi = dynamic_cast<CMidiEvent*>(event);
    if (midi && !midi->GetTrack())
        midi->SetTrack(dynamic_cast<CMidiTrack*>(part->GetOwner()), false);
    part->GetEvents().Add(event);
    CoverUpTo(part, EndOf(*event));
}

bool CSong::InsertTrackEvent(CMusicTrack* track, CMidiEvent* event)
{
    auto* midi = dynamic_cast<CMidiTrack*>(track);
    if (!midi || !event)
        return false;
    CSongLock lock = Lock();
    CPart* part = PreparePart(midi, event->GetTick());
    if (!part)
        return false;
    event->SetTrack(midi, true);
    part->GetEvents().Add(event);
    CoverUpTo(part, EndOf(*event));
    return true;
}

bool CSong::PasteEvents(CMusicTrack* track, const CEventList& events, bool replaceAll)
{
    auto* midi = dynamic_cast<CMidiTrack*>(track);
    if (!midi || events.empty())
        return false;
    // Refused up front, so that a paste that cannot be kept changes nothing. The part takes in
    // every event whole: an event that starts early may run on further than the last one.
    int lastTick = events.rbegin()->first;
    for (const auto& entry : events)
        lastTick = std::max(lastTick, EndOf(*entry.second) - 1);
    if (events.begin()->first < 0 || !CheckMeasureLimit(lastTick))
        return false;
    CSongLock lock = Lock();
    CPart* part = nullptr;
    if (replaceAll) {
        midi->ClearParts();
        part = midi->AddPart(midi->CreatePart(nullptr));
    } else {
        part = PreparePart(midi, events.begin()->first);
        if (!part)
            return false;
    }
    CEventList& target = part->GetEvents();
    for (const auto& entry : events) {
        auto* event = dynamic_cast<CMidiEvent*>(entry.second);
        if (!event)
            continue;
        if (!replaceAll) {
            for (auto [it, stop] = target.equal_range(entry.first); it != stop;) {
                if (IsSameEventKey(it->second, event, false)) {
                    auto* replaced = static_cast<CMidiEvent*>(it->second);
                    if (HasTieLinks(replaced))
                        UnlinkPartners(*replaced, *part, false);
                    it = target.EraseAt(it);
                }
                else
                    ++it;
            }
        }
        event->SetTrack(midi, true);
        target.Insert(event, entry.first);
    }

    // From the first event to the end of the last, the span's length + 1 rounded up to a beat.
    // A new part takes that range; a part that was there only grows, so that it never ends before
    // an event it already held.
    auto [first, last] = target.GetTickRange();
    const CBeatMap* map = CBeatMap::GetGlobal();
    int extent = last - first + 2;
    int measure = 0, beat = 0, inBeat = 0;
    map->TickToMBT(extent, measure, beat, inBeat);
    if (inBeat != 0)
        extent = map->MeasureToTick(measure, beat + 1, 0);
    int end = first + extent - 1;
    if (!replaceAll) {
        end = std::max(end, part->GetTick() + part->GetLength());
        first = std::min(first, part->GetTick());
    }
    part->SetTick(first);
    part->SetLength(end - first);
    int pastedEnd = 0;
    for (const auto& entry : events)
        pastedEnd = std::max(pastedEnd, EndOf(*entry.second));
    CoverUpTo(part, pastedEnd);
    UpdateEnd(false);
    return true;
}

bool CSong::CanOwn(int trackId, int eventType)
{
    switch (eventType) {
    case EET_MIDI: return trackId != STI_VOLUME && trackId != STI_REPEAT && trackId != STI_KEYSIG;
    case EET_VOLUME: return trackId == STI_VOLUME;
    case EET_REPEAT: return trackId == STI_REPEAT;
    case EET_TEMPO: return trackId == STI_TEMPO;
    case EET_BEAT: return trackId == STI_BEAT;
    case EET_KEYSIG: return trackId == STI_KEYSIG;
    default: return false;
    }
}

void CSong::Store(CArchive& ar) const
{
    ar << m_strTitle << m_strAuthor << m_strThirdText << m_bOptionFlags[0] << IsLoop()
       << m_bOptionFlags[1] << m_bOptionFlags[2] << IsRecording() << IsSoloActive()
       << IsMetronome() << m_bOptionFlags[3] << std::int32_t(m_nResetKind)
       << std::int32_t(m_nOptionValues[0]) << std::int32_t(m_nOptionValues[1])
       << std::int32_t(m_nOptionValues[2]) << std::int32_t(GetSongEnd()) << m_strFourthText;
    StoreSongTrack(ar, *m_pBeatTrack);
    StoreSongTrack(ar, *m_pTempoTrack);
    g_keySigMap.Store(ar);
    ar << std::int32_t(m_tracks.size());
    for (const CTrack* track : m_tracks)
        StoreSongTrack(ar, *track);
    StoreSongTrack(ar, *m_pRepeatTrack);
    StoreSongTrack(ar, *m_pDynamicsTrack);
    StoreSongTrack(ar, *m_pVolumeTrack);
}

namespace {

thread_local CSongTrackWriter* t_pSongTrackWriter = nullptr;

}  // namespace

void StoreSongTrack(CArchive& ar, const CTrack& track)
{
    if (t_pSongTrackWriter)
        t_pSongTrackWriter->WriteTrack(ar, track);
    else
        track.Store(ar);
}

CSongTrackWriter::CSongTrackWriter() : m_pOuter(t_pSongTrackWriter)
{
    t_pSongTrackWriter = this;
}

CSongTrackWriter::~CSongTrackWriter()
{
    t_pSongTrackWriter = m_pOuter;
}

void CSong::Load(CArchive& ar, bool openingFile)
{
    CSongLock lock = Lock();
    bool loop = false, recording = false, soloActive = false, metronome = false;
    std::int32_t songEnd = 0;
    ar >> m_strTitle >> m_strAuthor >> m_strThirdText >> m_bOptionFlags[0] >> loop
       >> m_bOptionFlags[1] >> m_bOptionFlags[2] >> recording >> soloActive >> metronome
       >> m_bOptionFlags[3] >> m_nResetKind >> m_nOptionValues[0] >> m_nOptionValues[1]
       >> m_nOptionValues[2] >> songEnd >> m_strFourthText;
    if (songEnd < 0 || songEnd > g_nOpenEndTick || m_nResetKind < 0
        || m_nResetKind > kLastResetKind)
        ThrowFormatError();
    SetLoop(loop);
    m_bRecording.store(recording, std::memory_order_relaxed);
    m_bSoloActive.store(soloActive, std::memory_order_relaxed);
    SetMetronome(metronome);
    m_nSongEnd.store(songEnd, std::memory_order_relaxed);
    m_pBeatTrack->Load(ar);
    m_pTempoTrack->Load(ar);
    g_keySigMap.Load(ar);

    CTrack::s_nNextId = 0;
    std::int32_t count = 0;
    ar >> count;
    ar.CheckCount(count, kMinMidiTrackBytes);
    if (m_tracks.empty()) {
        for (std::int32_t i = 0; i < count; ++i) {
            auto track = std::make_unique<CMidiTrack>();
            track->Load(ar);
            AddTrack(track.release(), false);
        }
    } else {
        // The records follow each other without lengths, so a count that does not match the
        // tracks they load into leaves the rest of the file unreadable.
        if (size_t(count) != m_tracks.size())
            ThrowFormatError();
        for (CTrack* track : m_tracks)
            track->Load(ar);
    }
    m_pRepeatTrack->Load(ar);
    m_pDynamicsTrack->Load(ar);
    m_pVolumeTrack->Load(ar);
    // A damaged file may store an end short of its parts and marks: the end then covers them, as
    // the edits that made them would have left it. A longer stored end stays as it is.
    CSong::UpdateEnd(false);
    RaiseSongEnd(songEnd);
    if (openingFile) {
        for (CTrack* track : m_tracks) {
            if (auto* midi = dynamic_cast<CMidiTrack*>(track))
                midi->SetMidiThru(false);
        }
        for (CMidiTrack* midi : {static_cast<CMidiTrack*>(m_pDynamicsTrack.get()),
                                 static_cast<CMidiTrack*>(m_pVolumeTrack.get()),
                                 static_cast<CMidiTrack*>(m_pTempoTrack.get())})
            midi->SetMidiThru(false);
    }
}

void CSong::CoverUpTo(CPart* part, int end)
{
    end = std::min(end, g_nOpenEndTick);
    if (part->GetTick() + part->GetLength() < end)
        part->SetLength(end - part->GetTick());
    RaiseSongEnd(SnapUpToMeasure(end));
}

int CSong::VoiceOf(const CPart& part, const CMusicEvent* event) const
{
    const CMusicTrack* owner = part.GetOwner();
    if (!owner || owner->GetKind() != TK_DRUM || !m_pDrumAssign)
        return 0;
    return m_pDrumAssign->GetVoice(event);
}

bool CSong::PlaceEvent(CMidiEvent* event, CPart* part)
{
    if (!event || !part || !dynamic_cast<CMidiTrack*>(part->GetOwner()))
        return false;
    CSongLock lock = Lock();
    return PlaceInPart(event, *part, nullptr, nullptr);
}

struct SPushWalk {
    // What the walk was made for: a placement of anything else walks afresh, and so does one
    // after a field of another event changed (the walk read the ticks, lengths and kinds of those
    // it passed, and the list's count of its changes does not see such a change). The event
    // itself is singled out: its tick and length are compared, and nothing else of it is read.
    const CMusicEvent* event = nullptr;
    const CPart* part = nullptr;
    int tick = 0;
    int length = 0;
    std::uint64_t listChanges = 0;
    std::uint64_t singledOut = 0;
    std::uint64_t fieldChanges = 0;
    // The events pushed back, in list order, at their places before the move.
    kiv::CSpareVector<CEventList::SPlace> block;
    // Every entry the walk passed, up to the block's end: the filing goes on from there.
    CEventList::CMovesWalk walk;
    // Where the block reaches before it moves.
    int reach = 0;
    std::size_t walked = 0;
};

SPushPlan::SPushPlan(int tick, int end) : tick(tick), firstKey(tick), lastKey(tick), end(end) {}
SPushPlan::SPushPlan(SPushPlan&&) noexcept = default;
SPushPlan& SPushPlan::operator=(SPushPlan&&) noexcept = default;
SPushPlan::~SPushPlan() = default;

void CSong::FindPush(const CMidiEvent& event, int tick, CPart& part,
                     const std::unordered_set<const CMusicEvent*>* group, SPushWalk& push) const
{
    const CEventList& list = part.GetEvents();
    push.event = &event;
    push.part = &part;
    push.tick = tick;
    push.length = event.GetLength();
    push.listChanges = list.GetChangeCount();
    push.singledOut = CPos::SingleOut(&event);
    push.fieldChanges = CPos::FieldChangesOnThread();
    if (list.empty())
        return;
    int e = tick + std::max(event.GetLength(), 1) - 1;
    // A group of one (a note Enter adds) is the event itself: no set to ask.
    const auto inGroup = [&](const CMusicEvent* other) {
        return group && (group->size() == 1 ? *group->begin() == other : group->count(other) != 0);
    };
    // Half a million entries when Enter pushes back a long chain: the pattern's side of the
    // kind test is worked out once, and each entry's tick read once.
    const bool notePattern = IsNoteOrRest(&event);
    const auto sameKind = [&](const CMusicEvent* other) {
        return notePattern ? IsNoteOrRest(other) : MatchesEventKind(other, &event);
    };
    std::vector<CEventList::SPlace>& block = *push.block;
    for (auto it = list.lower_bound(std::max(tick - kSoundingLookBack, 0)); it != list.end() && it->first <= e; ++it) {
        const CMusicEvent* other = it->second;
        const int start = other->GetTick();
        const int otherEnd = start + std::max(other->GetLength(), 1);
        bool overlaps = start <= e && otherEnd - 1 >= tick;
        const bool joins = overlaps && other != &event && !inGroup(other) && sameKind(other);
        push.walk.Note(it, joins);
        ++push.walked;
        if (joins) {
            e += other->GetLength();
            push.reach = std::max(push.reach, otherEnd);
            block.push_back({start, CEventList::kLastRank, nullptr, it, start});
        }
    }
}

SPushPlan CSong::PlanPush(const CMidiEvent& event, const CMidiTrack& track, int tick) const
{
    CSongLock lock = Lock();
    const int landing = tick + std::max(event.GetLength(), 1);
    SPushPlan plan(tick, landing);
    CPart* part = PartTakingTick(track, tick);
    if (!part)
        return plan;
    plan.walk = std::make_unique<SPushWalk>();
    SPushWalk& push = *plan.walk;
    FindPush(event, tick, *part, nullptr, push);
    plan.walked = push.walked;
    const std::vector<CEventList::SPlace>& block = *push.block;
    if (!block.empty()) {
        const int shift = landing - block.front().tick;
        // Where the block's entries stand (their keys) and where they land (their ticks moved).
        plan.firstKey = std::min(tick, block.front().entry->first);
        plan.lastKey = std::max(block.back().entry->first, block.back().tick + shift);
        plan.end = std::max(landing, push.reach + shift);
    }
    plan.partFits = part->GetTick() <= tick && plan.end <= part->GetTick() + part->GetLength();
    return plan;
}

bool CSong::PlaceInPart(CMidiEvent* event, CPart& part, const std::unordered_set<const CMusicEvent*>* group,
                        SPushPlan* plan)
{
    auto* track = static_cast<CMidiTrack*>(part.GetOwner());
    CEventList& list = part.GetEvents();
    // A plan's walk is for one placement: taken now, whether it serves this one or not.
    std::unique_ptr<SPushWalk> push = plan ? std::move(plan->walk) : nullptr;
    const bool planned = push && push->event == event && push->part == &part && push->tick == event->GetTick() &&
                         push->length == event->GetLength() && push->listChanges == list.GetChangeCount() &&
                         push->singledOut == CPos::SingledOutCount() &&
                         push->fieldChanges == CPos::FieldChangesOnThread() &&
                         (!group || (group->size() == 1 && *group->begin() == event));
    // The walk this placement makes, or the plan's it took, is the last that reads the fields.
    CPos::SingleOut(nullptr);
    if (!planned) {
        push = std::make_unique<SPushWalk>();
        FindPush(*event, event->GetTick(), part, group, *push);
    }
    std::vector<CEventList::SPlace>& block = *push->block;
    int end = EndOf(*event);
    if (!block.empty()) {
        // The block moves as one, its first event to where the new one ends, unless its end would
        // pass the last bar; it goes after the entries already under each tick it lands on, in
        // its own order. Its events stay filed until the push is known to fit; their ticks are
        // set by the move.
        const CMusicEvent& first = *block.front().entry->second;
        if (!MovedEventsFit(first, *block.back().entry->second, end))
            return false;
        const int shift = end - first.GetTick();
        bool ordered = true;
        for (size_t k = 0; k < block.size(); ++k) {
            CEventList::SPlace& place = block[k];
            place.key = place.tick = place.tick + shift;
            ordered = ordered && (k == 0 || block[k - 1].key <= place.key);
        }
        end = std::max(end, push->reach + shift);
        if (!ordered)
            std::stable_sort(block.begin(), block.end(),
                             [](const CEventList::SPlace& a, const CEventList::SPlace& b) { return a.key < b.key; });
        // Sorted, the places are no longer in the walk's order.
        list.FileAtPlaces(block, ordered ? &push->walk : nullptr);
    }
    // The event goes in after those under its tick, the block gone from there.
    event->SetTrack(track, true);
    list.Add(event);
    CoverUpTo(&part, end);
    return true;
}

bool CSong::PlaceEvents(const CEventList& events, CPart* part)
{
    for (const auto& entry : events) {
        auto* midi = dynamic_cast<CMidiEvent*>(entry.second);
        if (midi && !PlaceEvent(midi, part))
            return false;
    }
    return true;
}

bool CSong::PlaceEventGroup(const CEventList& events, CMusicTrack* track, int tick, SPushPlan* plan)
{
    if (!dynamic_cast<CMidiTrack*>(track))
        return false;
    CSongLock lock = Lock();
    std::unordered_set<const CMusicEvent*> group;
    for (const auto& entry : events) {
        if (dynamic_cast<CMidiEvent*>(entry.second))
            group.insert(entry.second);
    }
    if (group.empty())
        return true;
    // What a refusal puts back: the track's parts with their ranges (PreparePart may grow one),
    // the entries of the part that takes the events in their order with each event's tick, and
    // the song end. A part PreparePart makes is empty, and the group never pushes itself, so
    // placing into it is never refused.
    std::vector<std::pair<CPart*, std::pair<int, int>>> ranges;
    for (const auto& entry : track->GetParts())
        ranges.push_back({entry.second.get(), {entry.second->GetTick(), entry.second->GetLength()}});
    const int songEnd = GetSongEnd();
    CPart* part = PreparePart(track, tick);
    if (!part)
        return false;
    CEventList& list = part->GetEvents();
    // A refused event puts back what it pushed itself: only a group whose later event is refused
    // after others went in needs the part's order to go back to. One walk over the part then: a
    // group placed into a long part must not pay for three.
    const bool single = group.size() == 1;
    std::vector<CEventList::value_type> order;
    std::vector<int> ticks;
    if (!single) {
        order.reserve(list.size());
        ticks.reserve(list.size());
        for (const auto& entry : list) {
            order.push_back(entry);
            ticks.push_back(entry.second->GetTick());
        }
    }

    std::vector<CMusicEvent*> placed;
    placed.reserve(group.size());
    for (const auto& entry : events) {
        auto* midi = dynamic_cast<CMidiEvent*>(entry.second);
        if (!midi)
            continue;
        if (PlaceInPart(midi, *part, &group, plan)) {
            placed.push_back(midi);
            continue;
        }
        // Group members never move, so each is found under its own tick.
        for (CMusicEvent* event : placed) {
            auto [it, stop] = list.equal_range(event->GetTick());
            while (it != stop && it->second != event)
                ++it;
            if (it != stop)
                list.EraseAt(it);
        }
        if (!single) {
            for (size_t i = 0; i < order.size(); ++i)
                order[i].second->SetTick(ticks[i]);
            list.Reorder(order);
        }
        for (const auto& [held, range] : ranges) {
            held->SetTick(range.first);
            held->SetLength(range.second);
        }
        m_nSongEnd.store(songEnd, std::memory_order_relaxed);
        return false;
    }
    return true;
}

void CSong::UnlinkPartners(const CMidiEvent& note, CPart& part, bool retie)
{
    const CMusicTrack* track = part.GetOwner();
    auto find = [&](int serial) -> CMidiEvent* {
        if (serial < 0)
            return nullptr;
        CMusicEvent* found = track ? track->FindEventBySerial(serial) : part.FindBySerial(serial);
        auto* midi = dynamic_cast<CMidiEvent*>(found);
        return midi != &note ? midi : nullptr;
    };
    CMidiEvent* previous = find(note.GetTieFrom());
    CMidiEvent* next = find(note.GetTieTo());
    auto& self = const_cast<CMidiEvent&>(note);
    UntieNotes(previous, &self);
    UntieNotes(&self, next);
    if (retie)
        TieNotes(previous, next);
}

std::pair<int, int> CSong::FindGap(const CMidiEvent& removed, int tick, const CPart& part) const
{
    int voice = VoiceOf(part, &removed);
    int stop = tick + removed.GetLength();
    int gap = tick;
    const CEventList& list = part.GetEvents();
    for (auto it = list.lower_bound(std::max(tick - kGapLookBack, 0));
         it != list.end() && it->first < stop; ++it) {
        if (IsNoteOrRest(it->second) && VoiceOf(part, it->second) == voice)
            gap = std::max(gap, it->first + it->second->GetLength());
    }
    return {gap, stop - gap};
}

void CSong::RelayAfterRemoval(const CMidiEvent& removed, int tick, CPart& part)
{
    int voice = VoiceOf(part, &removed);
    int measure = MeasureIndexOf(tick);
    int measureStart = CBeatMap::GetGlobal()->MeasureToTick(measure, 0, 0);
    CEventList& list = part.GetEvents();
    CEventList gathered;
    for (auto it = list.lower_bound(tick); it != list.end(); ++it) {
        if (!IsNoteOrRest(it->second) || VoiceOf(part, it->second) != voice)
            continue;
        if (it->first <= tick) {
            if (removed.GetKind() == MEK_NOTE)
                break;
            continue;
        }
        if (MeasureIndexOf(it->first) != measure)
            break;
        gathered.Insert(it->second, it->first);
    }
    if (gathered.empty())
        return;
    int first = gathered.begin()->first;
    int shift = removed.GetLength();
    if (first - shift < 0)
        shift = first;
    else if (first - shift < measureStart)
        shift = first - measureStart;
    for (const auto& entry : gathered) {
        auto [at, end] = list.equal_range(entry.first);
        while (at != end && at->second != entry.second)
            ++at;
        list.EraseAt(at);
    }
    for (const auto& entry : gathered) {
        entry.second->SetTick(entry.first - shift);
        list.Add(entry.second);
    }
}

void CSong::RemoveEvent(CMusicEvent* event, CPart* part, bool shift, bool closeGap,
                        bool unlinkTies)
{
    if (!event || !part)
        return;
    CSongLock lock = Lock();
    CEventList& list = part->GetEvents();
    auto [it, stop] = list.equal_range(event->GetTick());
    while (it != stop && it->second != event)
        ++it;
    if (it == stop) {
        it = list.FindBySerial(event->GetSerial());
        if (it == list.end() || it->second != event)
            return;
    }
    auto* midi = dynamic_cast<CMidiEvent*>(event);
    if (HasTieLinks(midi))
        UnlinkPartners(*midi, *part, unlinkTies);
    const int tick = it->first;
    // Held until its gap is known; the part's reference goes with the entry.
    event->AddRef();
    list.EraseAt(it);
    if (shift && IsNoteOrRest(event)) {
        if (closeGap) {
            auto [from, amount] = FindGap(*midi, tick, *part);
            int voice = VoiceOf(*part, event);
            if (amount > 0)
                ShiftBack(from, amount, part, IsDrumPart(*part) ? &voice : nullptr);
        } else {
            RelayAfterRemoval(*midi, tick, *part);
        }
    }
    event->Release();
}

void CSong::ShiftNotesBack(int from, int amount, CPart* part)
{
    ShiftBack(from, amount, part, nullptr);
}

void CSong::ShiftVoiceNotesBack(int from, int amount, CPart* part, int voice)
{
    ShiftBack(from, amount, part, &voice);
}

void CSong::ShiftBack(int from, int amount, CPart* part, const int* voice)
{
    if (!part || amount <= 0)
        return;
    CSongLock lock = Lock();
    CEventList& list = part->GetEvents();
    CEventList moved;
    for (auto it = list.lower_bound(from); it != list.end();) {
        if (IsNoteOrRest(it->second) && (!voice || VoiceOf(*part, it->second) == *voice)) {
            moved.Insert(it->second, it->first);
            it = list.EraseAt(it);
        } else {
            ++it;
        }
    }
    if (moved.empty())
        return;
    amount = std::min(amount, moved.begin()->first - part->GetTick());
    for (const auto& entry : moved) {
        entry.second->SetTick(entry.first - std::max(amount, 0));
        list.Add(entry.second);
    }
}

void CSong::RelayMeasureNotes(CMidiEvent* event, int amount, CPart* part)
{
    if (!part || !IsNoteOrRest(event) || amount == 0)
        return;
    CSongLock lock = Lock();
    int voice = VoiceOf(*part, event);
    int measure = MeasureIndexOf(event->GetTick());
    CEventList& list = part->GetEvents();
    CEventList gathered;
    for (auto it = list.upper_bound(event->GetTick()); it != list.end();) {
        if (!IsNoteOrRest(it->second) || VoiceOf(*part, it->second) != voice) {
            ++it;
            continue;
        }
        if (MeasureIndexOf(it->first) != measure)
            break;
        gathered.Insert(it->second, it->first);
        it = list.EraseAt(it);
    }
    int end = 0;
    for (const auto& entry : gathered) {
        entry.second->SetTick(std::max(entry.first - amount, 0));
        list.Add(entry.second);
        end = std::max(end, EndOf(*entry.second));
    }
    CoverUpTo(part, end);
}

namespace {
// Every event of the track's parts starting in [from, to] that the filter takes.
template <typename Filter>
void EraseInRange(CSong& song, CMusicTrack* track, int from, int to, Filter filter,
                  void (*unlink)(CSong&, const CMidiEvent&, CPart&))
{
    if (!track || to < from)
        return;
    for (const auto& entry : track->GetParts()) {
        CPart& part = *entry.second;
        CEventList& list = part.GetEvents();
        for (auto it = list.lower_bound(from); it != list.end() && it->first <= to;) {
            if (!filter(it->second)) {
                ++it;
                continue;
            }
            auto* midi = dynamic_cast<CMidiEvent*>(it->second);
            if (HasTieLinks(midi))
                unlink(song, *midi, part);
            it = list.EraseAt(it);
        }
    }
}
}  // namespace

void CSong::ClearNotesInRange(CMusicTrack* track, int from, int to)
{
    CSongLock lock = Lock();
    EraseInRange(*this, track, from, to, IsNoteOrRest,
                 [](CSong& song, const CMidiEvent& note, CPart& part) {
                     song.UnlinkPartners(note, part, false);
                 });
}

void CSong::EraseTrackRange(CMusicTrack* track, int from, int to)
{
    CSongLock lock = Lock();
    EraseInRange(*this, track, from, to, [](const CMusicEvent*) { return true; },
                 [](CSong& song, const CMidiEvent& note, CPart& part) {
                     song.UnlinkPartners(note, part, false);
                 });
}

bool CSong::AddRampEventsOfMarks(CEventList& events)
{
    CSongLock lock = Lock();
    const CMidiEvent* marked = nullptr;
    for (const auto& entry : events) {
        const CMidiEvent* midi = AsMidi(entry.second);
        if (midi && midi->GetTrack() && IsSpannedExpression(midi)) {
            marked = midi;
            break;
        }
    }
    if (!marked)
        return false;
    CEventList spanned(true);
    marked->GetTrack()->CollectEventsIn(spanned, GetAttributeSpan(marked));
    std::unordered_set<const CMusicEvent*> listed;
    for (const auto& entry : events)
        listed.insert(entry.second);
    for (const auto& entry : spanned) {
        const CMidiEvent* midi = AsMidi(entry.second);
        if (midi && midi->GetKind() == MEK_CONTROL_CHANGE && midi->GetA() == kSongExpressionController
            && listed.insert(midi).second)
            events.Insert(entry.second, entry.first);
    }
    return true;
}

void CSong::RemoveEvents(const CEventList& events)
{
    CSongLock lock = Lock();
    for (const auto& entry : events) {
        const CMusicEvent* event = entry.second;
        const int serial = event->GetSerial();
        const int tick = event->GetTick();
        switch (event->GetType()) {
        case EET_REPEAT: {
            CEventList& marks = m_pRepeatTrack->GetMarks();
            auto it = marks.FindBySerial(serial);
            if (it != marks.end())
                marks.EraseAt(it);
            break;
        }
        case EET_TEMPO:
        case EET_BEAT:
        case EET_KEYSIG:
            // The conductor maps make new events for what is put into them, so they come back
            // through whole-song snapshots.
            break;
        default: {
            const auto* midi = AsMidi(event);
            CMusicTrack* track = midi ? midi->GetTrack() : nullptr;
            if (!track)
                track = dynamic_cast<CMusicTrack*>(FindTrack(event->GetOwnerId()));
            CPart* part = track ? track->GetPartAt(tick) : nullptr;
            if (!part)
                break;
            auto it = part->FindIterBySerial(serial);
            if (it == part->GetEvents().end())
                break;
            // The event of the part may be another copy of the listed one: its partners are
            // the ones that name it.
            const CMidiEvent* held = AsMidi(it->second);
            if (HasTieLinks(held))
                UnlinkPartners(*held, *part, false);
            part->GetEvents().EraseAt(it);
            break;
        }
        }
    }
}

bool CSong::RefileEvent(CMusicEvent* event, CMusicTrack* track, int tick)
{
    if (!event || !track)
        return false;
    CSongLock lock = Lock();
    CEventList::const_iterator node;
    CPart* holder = nullptr;
    if (!track->FindEventNodeBySerial(event->GetSerial(), node, holder))
        return false;
    CPart* part = PreparePart(track, tick);
    if (!part)
        return false;
    // Filed anew before the old entry goes, so that the event never drops to no reference.
    event->SetTick(tick);
    part->GetEvents().Insert(event, tick);
    holder->GetEvents().EraseAt(node);
    // The other events already lay inside the part: only this one can reach past it.
    FitPartEnd(*part, EndOf(*event), 0);
    UpdateEnd(false);
    return true;
}

bool CSong::FitPartLength(CPart* part, const CEventList* list, int minimum)
{
    if (!part)
        return false;
    int end = 0;
    for (const auto& entry : list ? *list : part->GetEvents())
        end = std::max(end, EndOf(*entry.second));
    return FitPartEnd(*part, end, minimum);
}

bool CSong::FitPartEnd(CPart& part, int eventsEnd, int minimum)
{
    const int start = part.GetTick();
    int end = SnapUpToMeasure(std::max(eventsEnd, start + part.GetLength()));
    if (minimum < 0) {
        int measure = 0, beat = 0, inBeat = 0;
        const CBeatMap* map = CBeatMap::GetGlobal();
        map->TickToMBT(std::max(start, 0), measure, beat, inBeat);
        minimum = map->MeasureToTick(measure + 1, 0, 0) - start;
    }
    end = std::min(std::max(end, start + minimum), g_nOpenEndTick);
    if (end - start == part.GetLength())
        return false;
    part.SetLength(end - start);
    return true;
}

void CSong::RenumberSerials(CEventList& events)
{
    constexpr int kSlur = 5;
    std::unordered_map<int, int> renewed;
    renewed.reserve(events.size());
    for (const auto& entry : events) {
        // Every event of the MIDI-event family (notes and controllers, master volume, repeat
        // marks): none keeps a serial that came from outside the song.
        if (!dynamic_cast<CMidiEvent*>(entry.second))
            continue;
        int old = entry.second->GetSerial();
        entry.second->RenewSerial();
        renewed[old] = entry.second->GetSerial();
    }
    auto map = [&](int serial) {
        auto found = renewed.find(serial);
        return found == renewed.end() ? -1 : found->second;
    };
    for (const auto& entry : events) {
        auto* midi = dynamic_cast<CMidiEvent*>(entry.second);
        if (!midi)
            continue;
        if (midi->GetKind() == MEK_NOTE) {
            if (midi->GetTieFrom() >= 0)
                midi->SetTieFrom(map(midi->GetTieFrom()));
            if (midi->GetTieTo() >= 0)
                midi->SetTieTo(map(midi->GetTieTo()));
            if (midi->GetTieFrom() < 0 && midi->GetTieTo() < 0)
                midi->SetTied(false);
        }
        const CAttributeList& attributes = midi->GetAttributes();
        if (std::none_of(attributes.begin(), attributes.end(),
                         [](const CAttribute& a) { return a.GetType() == kSlur; }))
            continue;
        std::vector<CAttribute> kept(attributes.begin(), attributes.end());
        CAttributeList& modify = midi->ModifyAttributes();
        modify.RemoveAll();
        for (CAttribute& attribute : kept) {
            if (attribute.GetType() == kSlur) {
                int x = map(attribute.GetX());
                int y = map(attribute.GetY());
                if (x < 0 || y < 0)
                    continue;
                attribute.SetX(x);
                attribute.SetY(y);
            }
            modify.Add(attribute);
        }
    }
    events.ForgetSerialIndex();
}

namespace {
// Adds to a suffix of positions and reads one position's sum (a Fenwick tree of differences).
class SuffixShifts {
public:
    void Reset(size_t count) { m_tree.assign(count + 1, 0); }
    void AddFrom(size_t index, int delta)
    {
        for (size_t i = index + 1; i < m_tree.size(); i += i & (~i + 1))
            m_tree[i] += delta;
    }
    int At(size_t index) const
    {
        int sum = 0;
        for (size_t i = index + 1; i > 0; i -= i & (~i + 1))
            sum += m_tree[i];
        return sum;
    }

private:
    std::vector<int> m_tree;
};

// The notes and rests of one voice of a part during a batch of gap-closing removals, in list
// order, with the moves so far kept as pending suffix shifts instead of being filed one by one.
// Ticks stay in list order (each move shifts a whole suffix, and a move that would break the order
// is not taken here); a removed entry keeps the tick of the entry before it, so that it rides
// along with its neighbours and never breaks the order either.
struct VoiceLine {
    std::vector<CMusicEvent*> events;
    std::vector<CEventList::const_iterator> nodes;
    std::vector<int> keys;          // the list keys when the line was built, ascending
    std::vector<int> baseTicks;
    std::vector<int> lengths;       // read once, so that finding a gap does not visit the events
    std::vector<bool> gone;
    std::vector<int> stampFrom;     // number of the latest move that starts at the entry
    std::vector<int> offsets;       // the moves by where they start, summed once at the end
    SuffixShifts shifts;

    int Tick(size_t i) const { return baseTicks[i] + shifts.At(i); }
    // The index of an event filed under the key, or the line's size.
    size_t Find(const CMusicEvent* event, int key) const
    {
        size_t i = size_t(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
        while (i < keys.size() && keys[i] == key && events[i] != event)
            ++i;
        return i < keys.size() && events[i] == event ? i : keys.size();
    }
};
}  // namespace

void CSong::RemoveEvents(const CEventList& events, CPart* part, bool shift, bool closeGap,
                         bool unlinkTies)
{
    if (!part)
        return;
    CSongLock lock = Lock();
    if (!shift || !closeGap) {
        for (const auto& entry : events)
            RemoveEvent(entry.second, part, shift, closeGap, unlinkTies);
        return;
    }
    CEventList& list = part->GetEvents();
    // Held for the whole batch, so that nothing dies while the lines point at it.
    CEventList held;
    for (const auto& entry : events)
        held.Insert(entry.second, entry.first);

    const bool drums = IsDrumPart(*part);
    std::unordered_map<int, VoiceLine> lines;
    // Where each event to remove stands: its voice and index in the voice's line.
    std::unordered_map<const CMusicEvent*, std::pair<int, size_t>> where;
    int moves = 0;
    auto build = [&]() {
        lines.clear();
        where.clear();
        where.reserve(held.size());
        for (const auto& entry : held)
            where.emplace(entry.second, std::pair<int, size_t>(0, SIZE_MAX));
        // The events to remove are met by walking both lists by tick together.
        auto wanted = held.begin();
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (!IsNoteOrRest(it->second))
                continue;
            int voice = drums ? VoiceOf(*part, it->second) : 0;
            VoiceLine& line = lines[voice];
            if (line.events.empty()) {
                line.events.reserve(list.size());
                line.nodes.reserve(list.size());
                line.keys.reserve(list.size());
                line.baseTicks.reserve(list.size());
                line.lengths.reserve(list.size());
            }
            while (wanted != held.end() && wanted->first < it->first)
                ++wanted;
            for (auto at = wanted; at != held.end() && at->first == it->first; ++at) {
                if (at->second == it->second) {
                    where[it->second] = {voice, line.events.size()};
                    break;
                }
            }
            line.events.push_back(it->second);
            line.nodes.push_back(it);
            line.keys.push_back(it->first);
            line.baseTicks.push_back(it->first);
            line.lengths.push_back(it->second->GetLength());
        }
        // Events listed under another tick than the part's are looked up one by one.
        for (auto& [event, place] : where) {
            if (place.second != SIZE_MAX || !IsNoteOrRest(event))
                continue;
            int voice = drums ? VoiceOf(*part, event) : 0;
            auto line = lines.find(voice);
            if (line == lines.end())
                continue;
            size_t index = line->second.Find(event, event->GetTick());
            if (index < line->second.events.size())
                place = {voice, index};
        }
        for (auto& [voice, line] : lines) {
            line.gone.assign(line.events.size(), false);
            line.stampFrom.assign(line.events.size(), 0);
            line.offsets.assign(line.events.size(), 0);
            line.shifts.Reset(line.events.size());
        }
    };
    // Files the pending moves: each moved entry leaves the list and comes back under its tick
    // after the entries that stayed there, the moved ones in the order of their latest move and
    // then in line order, which is the order the moves one by one would give.
    auto flush = [&]() {
        struct Moved {
            int tick;
            int stamp;
            size_t index;
            CEventList::const_iterator node;
        };
        std::vector<Moved> moved;
        // stampFrom becomes, per entry, the latest move that took it along (0: none).
        for (auto& [voice, line] : lines) {
            int stamp = 0;
            int offset = 0;
            for (size_t i = 0; i < line.events.size(); ++i) {
                line.stampFrom[i] = stamp = std::max(stamp, line.stampFrom[i]);
                offset += line.offsets[i];
                if (stamp != 0 && !line.gone[i])
                    moved.push_back({line.baseTicks[i] + offset, stamp, i, line.nodes[i]});
            }
        }
        if (moved.empty())
            return;
        // One line is in that order already.
        if (lines.size() > 1) {
            std::sort(moved.begin(), moved.end(), [](const Moved& a, const Moved& b) {
                if (a.tick != b.tick)
                    return a.tick < b.tick;
                if (a.stamp != b.stamp)
                    return a.stamp < b.stamp;
                return a.index < b.index;
            });
        }
        // Merged with the entries that stay, which come first at a tick. Between builds the list
        // only lost entries, so each line still meets its entries in list order, and a line's
        // entry is known by its node: the events themselves need not be read.
        std::vector<CEventList::value_type> order;
        order.reserve(list.size());
        struct Cursor {
            const VoiceLine* line;
            size_t at;
        };
        std::vector<Cursor> cursors;
        for (const auto& [voice, line] : lines)
            cursors.push_back({&line, 0});
        auto next = moved.begin();
        for (auto it = list.begin(); it != list.end(); ++it) {
            bool movedHere = false;
            for (Cursor& cursor : cursors) {
                const VoiceLine& line = *cursor.line;
                while (cursor.at < line.events.size() && line.gone[cursor.at])
                    ++cursor.at;
                if (cursor.at < line.events.size() && line.nodes[cursor.at] == it) {
                    movedHere = line.stampFrom[cursor.at++] != 0;
                    break;
                }
            }
            if (movedHere)
                continue;
            for (; next != moved.end() && next->tick < it->first; ++next)
                order.emplace_back(next->tick, next->node->second);
            order.emplace_back(*it);
        }
        for (; next != moved.end(); ++next)
            order.emplace_back(next->tick, next->node->second);
        for (const Moved& m : moved)
            m.node->second->SetTick(m.tick);
        list.Reorder(order);
    };
    // The partner's current tick, when it is a note of this part's lines.
    auto refreshTick = [&](int serial) {
        auto node = serial < 0 ? list.end() : list.FindBySerial(serial);
        if (node == list.end())
            return;
        auto line = lines.find(drums ? VoiceOf(*part, node->second) : 0);
        if (line == lines.end())
            return;
        size_t index = line->second.Find(node->second, node->first);
        if (index < line->second.events.size())
            node->second->SetTick(line->second.Tick(index));
    };
    build();

    for (const auto& entry : held) {
        CMusicEvent* event = entry.second;
        auto found = where.find(event);
        if (found->second.second == SIZE_MAX) {
            RemoveEvent(event, part, true, true, unlinkTies);
            continue;
        }
        VoiceLine& line = lines[found->second.first];
        size_t index = found->second.second;
        if (line.gone[index])
            continue;
        auto* midi = static_cast<CMidiEvent*>(event);
        const int tick = line.Tick(index);
        if (HasTieLinks(midi)) {
            // Whether the partners touch depends on their ticks: give them their current ones.
            refreshTick(midi->GetTieFrom());
            refreshTick(midi->GetTieTo());
            UnlinkPartners(*midi, *part, unlinkTies);
        }
        list.EraseAt(line.nodes[index]);
        line.gone[index] = true;

        // The gap, as FindGap finds it, over the line's current ticks; neighbouring ticks follow
        // from each other through the pending offsets without asking the tree.
        auto tickBefore = [&](size_t i, int tickOfI) {
            return tickOfI - line.baseTicks[i] - line.offsets[i] + line.baseTicks[i - 1];
        };
        auto tickAfter = [&](size_t i, int tickOfI) {
            return tickOfI - line.baseTicks[i] + line.baseTicks[i + 1] + line.offsets[i + 1];
        };
        const int lookFrom = std::max(tick - kGapLookBack, 0);
        const int stopTick = tick + event->GetLength();
        size_t first = index;
        int firstTick = tick;
        while (first > 0 && tickBefore(first, firstTick) >= lookFrom) {
            firstTick = tickBefore(first, firstTick);
            --first;
        }
        int gap = tick;
        for (size_t i = first, n = line.events.size(); i < n;) {
            if (firstTick >= stopTick)
                break;
            if (!line.gone[i])
                gap = std::max(gap, firstTick + line.lengths[i]);
            if (++i < n)
                firstTick = tickAfter(i - 1, firstTick);
        }
        // The removed entry rides along with the one before it from now on.
        line.baseTicks[index] = (index > 0 ? line.Tick(index - 1) : 0) - line.shifts.At(index);
        const int amount = stopTick - gap;
        if (amount <= 0)
            continue;
        // The first entry at or after the gap lies no further on than the entries just looked
        // at, so walking there is as short as the look was.
        const size_t n = line.events.size();
        size_t from = first;
        int fromTick = line.Tick(first);
        int previousTick = first > 0 ? tickBefore(first, fromTick) : 0;
        while (from < n && fromTick < gap) {
            previousTick = fromTick;
            if (++from < n)
                fromTick = tickAfter(from - 1, fromTick);
        }
        if (from == n)
            continue;
        bool keepsOrder = from == 0 || fromTick - amount >= previousTick;
        // A move ShiftBack would cut short at the part's start, too. Only removed entries that
        // ride at the line's start can lie before the first one it would take.
        size_t live = from;
        int liveTick = fromTick;
        while (live < n && line.gone[live]) {
            if (++live < n)
                liveTick = tickAfter(live - 1, liveTick);
        }
        if (live == n)
            continue;
        bool whole = liveTick - amount >= part->GetTick();
        if (!keepsOrder || !whole) {
            // Rare (a zero-length note on the gap's edge): file what is pending, move this once
            // the plain way and go on from the list as it then is.
            flush();
            int voice = found->second.first;
            ShiftBack(gap, amount, part, drums ? &voice : nullptr);
            build();
            continue;
        }
        line.shifts.AddFrom(from, -amount);
        line.offsets[from] -= amount;
        line.stampFrom[from] = ++moves;
    }
    flush();
}
