// The document song's edits of the song as a whole: measures in and out, time signatures under
// the 999-measure limit, event-list snapshots put back, ties and expression ramps.
#include <algorithm>
#include <functional>
#include <unordered_set>
#include <vector>

#include "CBeatMap.h"
#include "CBeatTrack.h"
#include "CDynamicsTrack.h"
#include "CKeySigMap.h"
#include "CKivSong.h"
#include "CMBT.h"
#include "CPart.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CTempoEvent.h"
#include "CTempoMap.h"
#include "CTempoTrack.h"
#include "CVolumeTrack.h"
#include "EventUtils.h"

namespace {
constexpr int kRampStep = 30;  // ticks between two ramp events
constexpr int kExpressionController = 11;
// A ramp's first event carries the mark type itself together with the ramp's start and span; the
// later events carry only the matching member type below.
constexpr int kCrescendo = 3;
constexpr int kDecrescendo = 4;
constexpr int kCrescendoMember = 8;
constexpr int kDecrescendoMember = 9;

CMidiEvent* AsNote(CMusicEvent* event)
{
    // A null event gives null, so the result of a failed lookup can be passed straight in. The
    // type is checked before the cast.
    auto* midi = event && event->GetType() == EET_MIDI ? static_cast<CMidiEvent*>(event) : nullptr;
    return midi && midi->GetKind() == MEK_NOTE ? midi : nullptr;
}

// The first tick after a note (a zero length counts as one tick).
int EndOf(const CMusicEvent& event)
{
    return event.GetTick() + std::max(event.GetLength(), 1);
}

// The index is 0-based, so callers test it with < kMaxMeasures. A negative tick counts as 0.
int MeasureIndexOn(const CBeatMap& map, int tick)
{
    int measure = 0, beat = 0, inBeat = 0;
    map.TickToMBT(std::max(tick, 0), measure, beat, inBeat);
    return measure;
}

// A tie whose partner stays in front of the moved tail (ticks below from) would span the
// inserted or deleted measures: it is undone before the tail moves.
void UntieAcross(CMusicTrack& track, const CPart& part, int from)
{
    const CEventList& list = part.GetEvents();
    for (auto it = list.lower_bound(from); it != list.end(); ++it) {
        CMidiEvent* note = AsNote(it->second);
        if (!note || !note->IsTied())
            continue;
        // Both serials are copied into this list before the loop body runs, so undoing one tie
        // does not disturb the look at the other. A negative serial means no partner on that side.
        for (int serial : {note->GetTieFrom(), note->GetTieTo()}) {
            // The partner is looked up in the whole track, because it may lie in another part than
            // the note.
            CMidiEvent* partner = serial < 0 ? nullptr : AsNote(track.FindEventBySerial(serial));
            if (partner && partner->GetTick() < from) {
                // Untied in both orders, since the partner may be the head or the tail of the tie.
                UntieNotes(partner, note);
                UntieNotes(note, partner);
            }
        }
    }
}

// The first note in the list at the note's end (a zero length counting as one tick) of the
// note's track that the test takes, or null.
template <typename Test>
CMidiEvent* FindFollower(const CEventList& notes, const CMidiEvent& note, Test test)
{
    // The list is keyed by tick, so only events starting exactly at the end are looked at: a note
    // at 480 of length 240 is followed by one at 720, not by one at 719 or 721.
    auto [first, last] = notes.equal_range(EndOf(note));
    for (auto it = first; it != last; ++it) {
        CMidiEvent* other = AsNote(it->second);
        if (other && other != &note && other->GetTrack() == note.GetTrack() && test(*other))
            return other;
    }
    return nullptr;
}
}  // namespace

// Moves everything at or after from so that it starts at to. With to > from this opens a gap of to
// - from ticks; with to < from the ticks to..from - 1 are deleted. The result tells only whether
// the song end moved. The caller holds the song lock and passes measure boundaries.
bool CKivSong::ShiftMeasures(int from, int to)
{
    const bool deleting = to < from;
    const int before = GetSongEnd();
    // The conductor maps first: the parts are fitted to the measures of the new beat map.
    GetTempoTrack()->ShiftTempos(from, to);
    CBeatTrack::ShiftBeats(from, to, nullptr, true);
    for (CTrack* track : GetTrackList()) {
        auto* music = dynamic_cast<CMusicTrack*>(track);
        if (!music || track == GetTempoTrack() || track == GetBeatTrack())
            continue;
        // The deleted range is emptied before the tail is moved onto it; otherwise the events to
        // be dropped would mix with those arriving. The range end is inclusive, hence from - 1.
        if (deleting)
            EraseTrackRange(music, to, from - 1);
        // Parts are placed as the bars go in or out, with events or none, so that deleting the
        // bars just inserted gives every part back as it was: a part behind the bars moves with
        // them, one across their start grows (inserted) or loses what it covered of them
        // (deleted), and one that lay wholly in deleted bars goes with them.
        std::vector<const CPart*> gone;
        for (const auto& entry : music->GetParts()) {
            CPart& part = *entry.second;
            if (!part.GetEvents().empty()) {
                // Ties go first, while the ticks still show which partner stays behind. The lower
                // bound is the edge in front of which nothing moves: from when inserting, to when
                // deleting.
                UntieAcross(*music, part, std::min(from, to));
                part.GetEvents().ShiftTail(from, to);
            }
            // Taken before the part is changed; end is exclusive. The examples below use bars of
            // 1920 ticks, inserting with from 1920 and to 3840, deleting with from 3840 and to
            // 1920.
            const int start = part.GetTick();
            const int end = start + part.GetLength();
            if (start >= from) {
                part.SetTick(start + (to - from));
            } else if (!deleting) {
                // A part at 0 of length 3840 grows to 5760. One that ends exactly at from does not
                // reach across the insertion point and keeps its length.
                if (end > from)
                    part.SetLength(part.GetLength() + (to - from));
            } else if (start < to) {
                // A part at 0 of length 5760 loses min(5760, 3840) - 1920 = 1920 ticks and keeps
                // 3840. One that ends at or before to is left alone.
                if (end > to)
                    part.SetLength(part.GetLength() - (std::min(end, from) - to));
            } else if (end <= from && part.GetEvents().empty()) {
                // Only noted here, because removing the part now would change the list this loop
                // is walking.
                gone.push_back(&part);
                continue;
            } else {
                // From inside the deleted bars on past them: what lay behind them is left.
                part.SetTick(to);
                // A part from 2880 to 4800 starts at 1920 afterwards and keeps 4800 - 3840 = 960
                // ticks. The lower bound of 0 serves a part that ended inside the deleted bars but
                // still holds events; the fit below then sets its length from them.
                part.SetLength(std::max(end - from, 0));
            }
            // Parts without events keep the length worked out above.
            if (!part.GetEvents().empty())
                FitPartLength(&part, nullptr, -1);
        }
        for (const CPart* part : gone)
            music->RemovePart(part);
    }
    // The song end is brought up to date last, once tracks and marks have moved, because the
    // result compares it with the value read at the top.
    GetRepeatTrack()->ShiftMarks(from, to);
    UpdateEnd(false);
    return GetSongEnd() != before;
}

bool CKivSong::InsertMeasures(int count)
{
    if (count < 1 || count >= kMaxMeasures)
        return false;
    CSongLock lock = Lock();
    const CBeatMap& map = *CBeatMap::GetGlobal();
    // The insertion point is the range start snapped down, so whole bars move and none is split. A
    // negative range start counts as 0.
    const int start = map.SnapDown(std::max(GetPosition(POS_RANGE_START), 0), 0);
    // Held in 64 bits so that count * length cannot overflow before it is compared with the open
    // end; after that check the cast to int loses nothing. An empty beat map gives a length of -1,
    // which the next test refuses.
    const long long length = CMBT(this, start).GetMeasureLength();
    const long long to = start + count * length;
    if (length < 1 || to >= g_nOpenEndTick)
        return false;
    // What lies at or after the start moves count measures later; the song end covers it all.
    const int end = GetSongEnd();
    // end is exclusive, so end - 1 is the last tick in use. With a limit of 999, a song whose last
    // tick lies in measure index 990 takes 8 more measures (998) but not 9 (999). When the song
    // ends at or before the start, nothing is pushed later and this limit does not apply.
    if (end > start && MeasureIndexOn(map, end - 1) + count >= kMaxMeasures)
        return false;
    // Inserted, whether or not the song end moved (bars inserted at the song's end).
    ShiftMeasures(start, int(to));
    return true;
}

bool CKivSong::DeleteMeasures()
{
    const int rangeStart = GetPosition(POS_RANGE_START);
    const int rangeEnd = GetPosition(POS_RANGE_END);
    if (rangeEnd < rangeStart)
        return false;
    CSongLock lock = Lock();
    const CBeatMap& map = *CBeatMap::GetGlobal();
    const int first = map.SnapDown(std::max(rangeStart, 0), 0);
    // The range end is inclusive: one tick is added before snapping up, so a range whose start and
    // end are the same tick still takes the bar it stands in.
    const int stop = map.SnapUp(std::max(rangeEnd, 0) + 1, 0);
    if (stop <= first)
        return false;
    // The arguments run backwards on purpose: the tail at stop moves down to first, which
    // ShiftMeasures takes as a deletion. Unlike InsertMeasures, this passes on whether the song
    // end moved.
    return ShiftMeasures(stop, first);
}

bool CKivSong::FitPartsToMeasures(std::vector<int>* touched)
{
    return FitPartsOf([](int) { return true; }, touched);
}

bool CKivSong::FitTrackPartsToMeasures(const std::vector<int>& ids, std::vector<int>* touched)
{
    // A set makes the test per track cheap and lets ids repeat; an id without a MIDI track is
    // ignored.
    const std::unordered_set<int> fitted(ids.begin(), ids.end());
    return FitPartsOf([&fitted](int id) { return fitted.count(id) != 0; }, touched);
}

// Fits the parts of each MIDI track whose id passes the test. Ids of changed tracks are appended
// to touched, once per track, without clearing it first. The result is true when at least one part
// changed.
bool CKivSong::FitPartsOf(const std::function<bool(int)>& fits, std::vector<int>* touched)
{
    CSongLock lock = Lock();
    bool any = false;
    for (CTrack* track : GetTrackList()) {
        auto* midi = dynamic_cast<CMidiTrack*>(track);
        if (!midi || !fits(midi->GetId()))
            continue;
        // In the loop below the fit call stands to the left of the ||, so each part is fitted. The
        // other way round, the first change would short-circuit the rest.
        bool changed = false;
        for (const auto& entry : midi->GetParts())
            changed = FitPartLength(entry.second.get(), nullptr, 0) || changed;
        if (changed) {
            any = true;
            if (touched)
                touched->push_back(midi->GetId());
        }
    }
    UpdateEnd(true);
    return any;
}

// Asks whether the song would stay within the measure limit under the given map, which need not be
// the one in force. That lets a trial map be judged before the real one is touched.
bool CKivSong::AllPartsFit(const CBeatMap& map)
{
    auto fits = [&map](int tick) { return MeasureIndexOn(map, tick) < kMaxMeasures; };
    auto partsFit = [&fits](const CMusicTrack& track) {
        return std::all_of(track.GetParts().begin(), track.GetParts().end(),
                           [&fits](const auto& entry) { return fits(entry.second->GetEndTick()); });
    };
    for (CTrack* track : GetTrackList()) {
        auto* music = dynamic_cast<CMusicTrack*>(track);
        if (music && !partsFit(*music))
            return false;
    }
    // The lanes that keep their ticks when the measures change length must stay inside too.
    if (!partsFit(*GetDynamicsTrack()))
        return false;
    // The map is ordered by tick, so its last entry is the furthest and checking it alone is
    // enough. The same holds for the key signatures below.
    if (!g_tempoMap.empty() && !fits(g_tempoMap.rbegin()->second->GetTick()))
        return false;
    return g_keySigMap.empty() || fits(g_keySigMap.rbegin()->second->GetTick());
}

bool CKivSong::AddTimeSignature(int tick, const CBeatEvent& beat)
{
    // A batch of one, so that it gets the same checks and refitting as larger edits. The batch
    // only borrows the address of beat for the length of the call.
    return EditTimeSignatures({{TSE_INSERT, tick, &beat}});
}

bool CKivSong::ChangeTimeSignature(int tick, const CBeatEvent& beat)
{
    return EditTimeSignatures({{TSE_CHANGE, tick, &beat}});
}

namespace {
// One edit of a batch, on the map given.
void ApplyTimeSignatureEdit(const STimeSignatureEdit& edit, CBeatMap& map)
{
    // Looked up anew for each edit, because an earlier edit of the same batch may have added or
    // removed a signature at this tick.
    const bool startsThere = map.FindByStartTick(edit.tick) != map.end();
    switch (edit.how) {
    case TSE_REPLACE:
        if (startsThere)
            map.RemoveBeat(edit.tick, false, false);
        map.InsertBeat(edit.tick, edit.beat->GetNumerator(), edit.beat->GetDenominator());
        break;
    case TSE_CHANGE_OR_INSERT:
        if (startsThere) {
            map.ChangeBeat(edit.tick, edit.beat->GetNumerator(), edit.beat->GetDenominator());
            break;
        }
        map.InsertBeat(edit.tick, edit.beat->GetNumerator(), edit.beat->GetDenominator());
        break;
    case TSE_CHANGE:
        map.ChangeBeat(edit.tick, edit.beat->GetNumerator(), edit.beat->GetDenominator());
        break;
    case TSE_INSERT:
        map.InsertBeat(edit.tick, edit.beat->GetNumerator(), edit.beat->GetDenominator());
        break;
    case TSE_REMOVE:
        // The signature at tick 0 stays, and removing where none starts does nothing.
        if (startsThere && edit.tick > 0)
            map.RemoveBeat(edit.tick, false, false);
        break;
    }
}

// Every edit a positive signature at a tick inside the map.
bool SignatureEditsValid(const std::vector<STimeSignatureEdit>& edits)
{
    return std::all_of(edits.begin(), edits.end(), [](const STimeSignatureEdit& edit) {
        // The kind of edit is not looked at, so a removal must carry a positive signature too,
        // although its values are not used.
        return edit.beat && edit.beat->GetNumerator() >= 1 && edit.beat->GetDenominator() >= 1 && edit.tick >= 0
               && edit.tick < g_nOpenEndTick;
    });
}
}  // namespace

bool CKivSong::EditTimeSignatures(const std::vector<STimeSignatureEdit>& edits)
{
    if (!SignatureEditsValid(edits))
        return false;
    if (edits.empty())
        return true;
    // Held across check and change, so the song cannot alter between them. BeatMapWith and
    // FitPartsOf take the lock again inside, so it has to be re-entrant.
    CSongLock lock = Lock();
    // The whole batch is tried on a copy first; a refusal therefore leaves the program's map and
    // the parts as they were.
    if (!AllPartsFit(*BeatMapWith(edits)))
        return false;
    // Done again on the program's map rather than copied over, so its events keep their serials.
    for (const STimeSignatureEdit& edit : edits)
        ApplyTimeSignatureEdit(edit, *CBeatMap::GetGlobal());
    // The bars now have other lengths, so the parts are fitted again, after the map has its final
    // form.
    FitPartsToMeasures(nullptr);
    return true;
}

// A dry run of EditTimeSignatures: the song stays unchanged. lastTick is a further tick that must
// also lie inside the limit under the new signatures.
bool CKivSong::SignaturesFit(const std::vector<STimeSignatureEdit>& edits, int lastTick,
                             std::unique_ptr<CBeatMap>* bars)
{
    if (!SignatureEditsValid(edits))
        return false;
    CSongLock lock = Lock();
    std::unique_ptr<CBeatMap> trial = BeatMapWith(edits);
    if (!AllPartsFit(*trial) || MeasureIndexOn(*trial, lastTick) >= kMaxMeasures)
        return false;
    // Handed over on success only; on a refusal the caller's pointer keeps what it held.
    if (bars)
        *bars = std::move(trial);
    return true;
}

std::unique_ptr<CBeatMap> CKivSong::BeatMapWith(const std::vector<STimeSignatureEdit>& edits)
{
    CSongLock lock = Lock();
    auto trial = std::make_unique<CBeatMap>(*CBeatMap::GetGlobal());
    for (const STimeSignatureEdit& edit : edits)
        ApplyTimeSignatureEdit(edit, *trial);
    return trial;
}

// Both ends are inclusive, so from equal to to deletes the events at that one tick.
void CKivSong::DeleteEventsInRange(CTrack* track, int from, int to)
{
    auto* music = dynamic_cast<CMusicTrack*>(track);
    if (!music || to < from)
        return;
    CSongLock lock = Lock();
    if (IsMidiKind(music->GetKind())) {
        EraseTrackRange(music, from, to);
        return;
    }
    // Collected into a list of its own, so the loops below do not walk the list they are removing
    // from.
    CEventList found;
    if (!CollectTrackRange(music, from, to, found))
        return;
    if (music == GetTempoTrack()) {
        // The change at tick 0 cannot go: the map always starts with one.
        for (const auto& entry : found)
            RemoveSongTempo(entry.second->GetTick());
    } else if (music == GetVolumeTrack()) {
        for (const auto& entry : found)
            GetVolumeTrack()->RemoveEventAt(entry.second->GetTick(), false);
    } else {
        EraseTrackRange(music, from, to);
    }
}

void CKivSong::InsertEvents(const CEventList& events, std::vector<int>* touched)
{
    if (touched)
        touched->clear();
    // Keeps each id once, in the order in which the tracks are first touched.
    auto touch = [touched](int id) {
        if (touched && std::find(touched->begin(), touched->end(), id) == touched->end())
            touched->push_back(id);
    };
    CSongLock lock = Lock();
    for (const auto& entry : events) {
        CMusicEvent* event = entry.second;
        const int tick = event->GetTick();
        switch (event->GetType()) {
        case EET_MIDI:
        case EET_VOLUME: {
            auto* midi = static_cast<CMidiEvent*>(event);
            CMidiTrack* track = midi->GetTrack();
            // An event without a track pointer is traced by its owner id. If no track or no part
            // can be had for it, the event is skipped and its track is not reported.
            if (!track)
                track = dynamic_cast<CMidiTrack*>(FindTrack(midi->GetOwnerId()));
            CPart* part = track ? PreparePart(track, tick) : nullptr;
            if (!part)
                break;
            midi->SetTrack(track, false);
            CEventList::const_iterator old;
            CPart* holder = nullptr;
            bool held = track->FindEventNodeBySerial(midi->GetSerial(), old, holder);
            // When the very same event object is already filed, nothing is moved, but the track
            // still counts as touched.
            if (!held || old->second != midi) {
                // The stored copy takes the place of the event of its serial, wherever that
                // lies in the track, so that no serial is filed twice; at the same tick it keeps
                // that event's place among the others there (a chord keeps its order).
                if (held && holder == part && old->first == tick)
                    part->GetEvents().InsertBefore(old, midi, tick);
                else
                    part->GetEvents().Insert(midi, tick);
                // Erased only after the insertion, because the old entry marks the place for
                // InsertBefore.
                if (held)
                    holder->GetEvents().EraseAt(old);
                // The part must reach to the end of the event: one at 1900 with length 200 needs
                // cover up to 2100.
                CoverUpTo(part, EndOf(*midi));
            }
            touch(track->GetId());
            break;
        }
        case EET_TEMPO: {
            // Only the tempo value is put back, through the song's own tempo calls; the stored
            // event itself is not filed. Time signatures below are handled the same way.
            int tempo = static_cast<const CTempoEvent*>(event)->GetTempo();
            if (FindSongTempoEvent(tick))
                ReplaceSongTempo(tick, tempo);
            else
                SetSongTempo(tick, tempo);
            touch(GetTempoTrack()->GetId());
            break;
        }
        case EET_BEAT: {
            const auto& beat = static_cast<const CBeatEvent&>(*event);
            if (CBeatTrack::GetBeatEventAt(tick))
                CBeatTrack::ChangeBeat(tick, beat);
            else
                CBeatTrack::InsertBeat(tick, beat);
            touch(GetBeatTrack()->GetId());
            break;
        }
        case EET_REPEAT: {
            auto* mark = dynamic_cast<CRepeatEvent*>(event);
            if (!mark)
                break;
            CEventList& marks = GetRepeatTrack()->GetMarks();
            auto old = marks.FindBySerial(mark->GetSerial());
            // As with notes, the stored mark is added first and the old one of its serial erased
            // afterwards, so the serial is not left filed twice.
            if (old == marks.end() || old->second != mark) {
                GetRepeatTrack()->AddEvent(mark);
                if (old != marks.end())
                    marks.EraseAt(old);
                CRepeatTrack::UpdateMeasure(*mark);
            }
            touch(GetRepeatTrack()->GetId());
            break;
        }
        case EET_KEYSIG:
            // Key signatures come back through whole-song snapshots only.
            break;
        }
    }
}

void CKivSong::CollectSelectedNotes(CEventList& out, bool allSelectedTracks)
{
    // Without an active track, and with only that track asked for, the list stays as it was.
    if (allSelectedTracks)
        GetSelectedTrackEvents(out, nullptr, false);
    else if (m_pActiveTrack)
        m_pActiveTrack->CollectSelectedIn(out, {0, GetSongEnd()});
}

bool CKivSong::HasFollower(bool allSelectedTracks, bool samePitch)
{
    // A reference-only list: it points at the song's events without holding them.
    CEventList notes(true);
    CollectSelectedNotes(notes, allSelectedTracks);
    if (notes.size() < 2)
        return false;
    for (const auto& entry : notes) {
        const CMidiEvent* note = AsNote(entry.second);
        // The follower is sought among the selected notes only, so a fitting neighbour outside the
        // selection does not count.
        if (note && FindFollower(notes, *note, [&](const CMidiEvent& other) {
                return samePitch ? other.GetA() == note->GetA() : AreNotesAdjacent(note, &other);
            }))
            return true;
    }
    return false;
}

bool CKivSong::HasTieableNotes(bool allSelectedTracks)
{
    return HasFollower(allSelectedTracks, true);
}

bool CKivSong::HasAdjacentNotePair(bool allSelectedTracks)
{
    return HasFollower(allSelectedTracks, false);
}

void CKivSong::TieNotes(CEventList& out)
{
    CSongLock lock = Lock();
    CEventList notes(true);
    CollectSelectedNotes(notes, true);
    // The pairs are all gathered before a tie is changed. Three selected notes of equal pitch in a
    // row give two pairs, first with second and second with third.
    std::vector<std::pair<CMidiEvent*, CMidiEvent*>> pairs;
    for (const auto& entry : notes) {
        CMidiEvent* note = AsNote(entry.second);
        if (!note)
            continue;
        CMidiEvent* next = FindFollower(
            notes, *note, [note](const CMidiEvent& other) { return other.GetA() == note->GetA(); });
        if (next)
            pairs.emplace_back(note, next);
    }
    // Seeded with what out already holds, so a note shared by two pairs, or listed by the caller
    // before, is not added again.
    std::unordered_set<const CMusicEvent*> listed;
    for (const auto& entry : out)
        listed.insert(entry.second);
    for (auto [first, second] : pairs) {
        // Works as a toggle for each pair: one already tied is untied, another is tied. A pair
        // that cannot be tied is left out of the list of changed notes.
        if (first->GetTieTo() == second->GetSerial())
            UntieNotes(first, second);
        else if (!::TieNotes(first, second))
            continue;
        for (CMidiEvent* note : {first, second}) {
            if (listed.insert(note).second)
                out.Add(note);
        }
    }
}

bool CKivSong::CreateExpressionRamp(int markType, std::pair<int, int> ticks,
                                    std::pair<int, int> values, CEventList& out,
                                    CMidiTrack* track)
{
    if (!track)
        track = m_pActiveTrack;
    // A reference-only list is refused because the new events have no other holder; out has to
    // keep them.
    if (!track || !IsMidiKind(track->GetKind()) || out.IsReferenceOnly())
        return false;
    if (markType != kCrescendo && markType != kDecrescendo)
        return false;
    const int start = ticks.first;
    const int last = ticks.second;
    if (start < 0 || last < start || last >= g_nOpenEndTick)
        return false;
    // last belongs to the ramp, so 0..479 spans 480 ticks and gives 16 steps.
    const int span = last - start + 1;
    const int steps = span / kRampStep;
    // Refusing spans under 30 ticks also ensures that last lies behind start, so the loop below
    // runs and the opening mark lands on start.
    if (steps < 1)
        return false;
    const int from = std::clamp(values.first, 0, 127);
    const int target = std::clamp(values.second, 0, 127);
    const int member = markType == kCrescendo ? kCrescendoMember : kDecrescendoMember;

    bool first = true;
    auto emit = [&](int tick, int value) {
        auto* event = new CMidiEvent(track->GetPort(), track->GetChannel(), tick,
                                     MEK_CONTROL_CHANGE, kExpressionController, value, 0, 0);
        event->ModifyAttributes().Add(first ? CAttribute(markType, start, span, CString())
                                            : CAttribute(member));
        first = false;
        event->SetTrack(track, true);
        out.Add(event);
    };
    // The extra 1 spreads a rising ramp evenly over its whole values: 40 to 103 in 16 steps gives
    // 64 / 16 = 4, so 40, 44 and so on up to 100 at tick 450, then 103 at tick 479.
    const float step = float(target - from + 1) / float(steps);
    float value = float(from);
    int emitted = -1;
    for (int tick = start; tick < last; tick += kRampStep) {
        int whole = int(value);
        // A value that has not changed as a whole number sends no event. From 60 to 63 in 16 steps
        // the step is 0.25, so events fall at ticks 0, 120, 240 and 360.
        if (whole != emitted) {
            emit(tick, whole);
            emitted = whole;
        }
        value += step;
        // The step may overshoot the target, so the value is held there, from above or below
        // depending on the ramp's direction.
        if (target >= from ? value > float(target) : value < float(target))
            value = float(target);
    }
    // Sent even if the target was already reached, so the ramp closes with an event on its last
    // tick.
    emit(last, target);
    return true;
}
