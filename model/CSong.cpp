#include "CSong.h"

#include <algorithm>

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
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"

namespace {
// The collect window reaches this far around [from, to] so that events whose start offset lies
// in -128..127 ticks are found.
constexpr int kLookBefore = 127;
constexpr int kLookAfter = 128;
// How far back a sounding event is looked for (a whole note).
constexpr int kSoundingLookBack = 1920;
// A track's smallest stored record: the music-track record with empty texts and no parts (29),
// the staves and settings (56) and three flags.
constexpr ULONGLONG kMinMidiTrackBytes = 29 + 56 + 3;

bool Inside(int t, int from, int to)
{
    return from <= t && t <= to;
}

bool IsPlayedKind(int kind)
{
    return kind == TK_MIDI || kind == TK_DRUM || kind == TK_TAB_STRING;
}

const CMidiEvent* AsMidi(const CMusicEvent* event)
{
    return dynamic_cast<const CMidiEvent*>(event);
}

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
// partner reached through the next links, each starting no later than the chain so far ends.
int ChainLength(const CEventList& list, CEventList::const_iterator pos, const CMidiEvent& head)
{
    int length = head.GetLength();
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
        length += partner->GetLength();
        current = partner;
        chainEnd = partner->GetTick() + partner->GetLength();
    }
    return length;
}

// The first measure boundary at or after the tick.
int SnapUpToMeasure(int tick)
{
    const CBeatMap* map = CBeatMap::GetGlobal();
    int measure = 0, beat = 0, inBeat = 0;
    map->TickToMBT(tick, measure, beat, inBeat);
    if (beat == 0 && inBeat == 0)
        return tick;
    return map->MeasureToTick(measure + 1, 0, 0);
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
            const CBeatEvent* beat = std::prev(it)->second;
            end = (1 - beat->GetMeasureIndex()) * beat->GetNumerator()
                    * CBeatMap::GetTicksPerBeat(beat->GetDenominator())
                + beat->GetTick();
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
    m_nSongEnd.store(SnapUpToMeasure(end), std::memory_order_relaxed);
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
        if (!midi || !IsPlayedKind(midi->GetKind()))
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
    if (to < from || !midi || !IsPlayedKind(midi->GetKind()))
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

void CSong::SnapRepeatMarks()
{
    CSongLock lock = Lock();
    const CBeatMap* map = CBeatMap::GetGlobal();
    CEventList& marks = m_pRepeatTrack->GetMarks();
    // The moved marks, each held by this list while it is out of the track's list.
    CEventList moved;
    for (auto it = marks.begin(); it != marks.end();) {
        auto* mark = dynamic_cast<CRepeatEvent*>(it->second);
        int measure = 0, beat = 0, inBeat = 0;
        if (mark && mark->GetMeasure() >= 0)
            map->TickToMBT(std::max(mark->GetTick(), 0), measure, beat, inBeat);
        if (!mark || mark->GetMeasure() < 0 || measure == mark->GetMeasure()) {
            ++it;
            continue;
        }
        int tick = mark->IsBarEndType()
            ? map->MeasureToTick(mark->GetMeasure() + 1, 0, 0) - 1
            : map->MeasureToTick(mark->GetMeasure(), 0, 0);
        mark->SetTick(tick);
        moved.Add(mark);
        it = marks.EraseAt(it);
    }
    for (const auto& entry : moved)
        marks.Add(entry.second);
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
        // The part with the latest start at or before the tick, else the first part: it grows
        // to take the tick's measure in.
        CPart* before = nullptr;
        CPart* first = nullptr;
        for (const auto& entry : track->GetParts()) {
            CPart* candidate = entry.second.get();
            if (!first || candidate->GetTick() < first->GetTick())
                first = candidate;
            bool follows = !before || candidate->GetTick() >= before->GetTick();
            if (candidate->GetTick() <= tick && follows)
                before = candidate;
        }
        part = before ? before : first;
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
    return true;
}

bool CSong::PasteEvents(CMusicTrack* track, const CEventList& events, bool replaceAll)
{
    auto* midi = dynamic_cast<CMidiTrack*>(track);
    if (!midi || events.empty())
        return false;
    // Refused up front, so that a paste that cannot be kept changes nothing.
    int lastMeasure = 0, beat = 0, inBeat = 0;
    CBeatMap::GetGlobal()->TickToMBT(events.rbegin()->first, lastMeasure, beat, inBeat);
    if (events.begin()->first < 0 || lastMeasure >= kMaxMeasures)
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
                if (IsSameEventKey(it->second, event, false))
                    it = target.EraseAt(it);
                else
                    ++it;
            }
        }
        event->SetTrack(midi, true);
        target.Insert(event, entry.first);
    }

    // From the first event to the end of the last, the span's length + 1 rounded up to a beat.
    auto [first, last] = target.GetTickRange();
    const CBeatMap* map = CBeatMap::GetGlobal();
    int extent = last - first + 2;
    int measure = 0;
    map->TickToMBT(extent, measure, beat, inBeat);
    if (inBeat != 0)
        extent = map->MeasureToTick(measure, beat + 1, 0);
    part->SetTick(first);
    part->SetLength(extent - 1);
    UpdateEnd(false);
    return true;
}

void CSong::Store(CArchive& ar) const
{
    ar << m_strTitle << m_strAuthor << m_strThirdText << m_bOptionFlags[0] << IsLoop()
       << m_bOptionFlags[1] << m_bOptionFlags[2] << IsRecording() << IsSoloActive()
       << IsMetronome() << m_bOptionFlags[3] << std::int32_t(m_nResetKind)
       << std::int32_t(m_nOptionValues[0]) << std::int32_t(m_nOptionValues[1])
       << std::int32_t(m_nOptionValues[2]) << std::int32_t(GetSongEnd()) << m_strFourthText;
    m_pBeatTrack->Store(ar);
    m_pTempoTrack->Store(ar);
    g_keySigMap.Store(ar);
    ar << std::int32_t(m_tracks.size());
    for (const CTrack* track : m_tracks)
        track->Store(ar);
    m_pRepeatTrack->Store(ar);
    m_pDynamicsTrack->Store(ar);
    m_pVolumeTrack->Store(ar);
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
