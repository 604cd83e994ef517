/*
 * Puts lists of MIDI events into a song's tracks and takes them out again: copying, pasting,
 * adding, moving, inserting with a shift, deleting and looking for collisions. The placing methods
 * share one path: the list is checked against the bar limit and moved to its tick, a part is found
 * or made for it, what it replaces is removed, and FileEvents hands the events to the part.
 * Outside the bar-unit tool, lyrics go separately through PasteLyrics, which replaces by verse. An
 * edit shares one verse shift, m_nVerseOffset, which must be reset to kNoVerseOffset before the
 * next edit begins. The edits hold the song's lock while they work.
 */
#include "CMidiEventEdit.h"

#include <algorithm>
#include <climits>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CBeatMap.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CLyricsTrack.h"
#include "CMidiEvent.h"
#include "CMidiPart.h"
#include "CMidiTrack.h"
#include "EEditTool.h"
#include "EventUtils.h"
#include "MusicUtils.h"

namespace {
// The verse shift before the first lyric of an edit has set it.
constexpr int kNoVerseOffset = -99;
// Controller 11 is expression in the MIDI standard; RemoveRampCompanions picks out the events to
// remove by this number.
constexpr int kExpressionController = 11;
// MIDI key numbers run from 0 to 127, and a note transposed past either end is dropped, not
// clamped.
constexpr int kLowestKey = 0;
constexpr int kHighestKey = 127;

// The cast is decided by the event's type tag, so a null event or one of another type gives null
// and callers can simply skip it.
CMidiEvent* AsMidi(CMusicEvent* event)
{
    return event && event->GetType() == EET_MIDI ? static_cast<CMidiEvent*>(event) : nullptr;
}

bool IsNote(const CMusicEvent* event)
{
    return event && event->GetType() == EET_MIDI
        && static_cast<const CMidiEvent*>(event)->GetKind() == MEK_NOTE;
}

// The first tick after the bar that holds the tick.
int BarEndAfter(int tick)
{
    // The added 1 makes a tick on a bar line count as part of the bar it starts. With bars of 1920
    // ticks, 1919 gives 1920, while 1920 gives 3840.
    return CBeatMap::GetGlobal()->SnapUp(tick + 1, 0);
}

// The list's own references keep a reference-only list's events alive while they leave the song.
class CHeldEvents {
public:
    explicit CHeldEvents(const CEventList& list)
    {
        // Only a reference-only list needs this. Where it is used, the object must be made before
        // the first removal and live until the last event has been read.
        if (!list.IsReferenceOnly())
            return;
        for (const auto& entry : list)
            m_held.Insert(entry.second, entry.first);
    }

private:
    CEventList m_held;
};
// The start and length of every part of a track, to put back when an edit that made room is
// refused.
class CPartRanges {
public:
    // Keeps plain pointers to the parts, so Restore may only be called while those parts still
    // exist. A part made after this point is not covered.
    explicit CPartRanges(const CMusicTrack& track)
    {
        for (const auto& entry : track.GetParts())
            m_ranges.push_back({entry.second.get(), entry.second->GetTick(), entry.second->GetLength()});
    }
    // Puts back ticks and lengths only; the events inside the parts are not touched, and the
    // caller has to update the song's end itself.
    void Restore() const
    {
        for (const SRange& range : m_ranges) {
            range.part->SetTick(range.tick);
            range.part->SetLength(range.length);
        }
    }

private:
    struct SRange {
        CPart* part;
        int tick;
        int length;
    };
    std::vector<SRange> m_ranges;
};
}  // namespace

// Starts with no verse shift, so that the first lyric list of an edit works one out.
CMidiEventEdit::CMidiEventEdit(CKivDoc* document)
    : CEventEdit(document), m_nVerseOffset(kNoVerseOffset)
{
}

CMidiEventEdit::~CMidiEventEdit() = default;

// With this tool, pastes clear the whole range and file lyrics along with the notes; otherwise
// they replace matching events only and handle lyrics by verse.
bool CMidiEventEdit::IsBarUnit() const
{
    return GetDocument()->GetEditTool() == EDIT_TOOL_BAR_UNIT;
}

CMidiPart* CMidiEventEdit::FindOrCreatePart(CMidiTrack* track, int tick)
{
    // Null when no part could be prepared, and also when the part is not a MIDI part.
    return dynamic_cast<CMidiPart*>(GetSong().PreparePart(track, tick));
}

// Two events collide when they share at least one tick and have the same event key. Both ends of a
// tick range belong to the event, so 0 to 479 and 480 to 959 do not meet, while 0 to 480 and 480
// to 959 do. Null collides with nothing.
bool CMidiEventEdit::IsCollision(const CMusicEvent* a, const CMusicEvent* b)
{
    if (!a || !b)
        return false;
    auto [aFirst, aLast] = a->GetTickRange();
    auto [bFirst, bLast] = b->GetTickRange();
    return aFirst <= bLast && bFirst <= aLast && IsSameEventKey(a, b, true);
}

// Adds the key to the number of each note and leaves other events alone. The list itself changes:
// with a key of 10, a note at 60 becomes 70, while one at 120 would become 130 and is erased.
void CMidiEventEdit::TransposeByKey(CEventList& list, int key)
{
    for (auto it = list.begin(); it != list.end();) {
        CMidiEvent* note = IsNote(it->second) ? static_cast<CMidiEvent*>(it->second) : nullptr;
        if (!note) {
            ++it;
            continue;
        }
        const int moved = note->GetA() + key;
        if (moved < kLowestKey || moved > kHighestKey) {
            // EraseAt returns the entry that follows, so the loop must not step forward as well.
            it = list.EraseAt(it);
            continue;
        }
        note->SetA(moved);
        ++it;
    }
}

// Shifts the lyrics so that their lowest verse lands on the lane's current one, keeping the
// distance between verses. Lyrics on verses 2 and 3 with current verse 0 get a shift of -2 and end
// on 0 and 1. On a track that is not a lyrics track nothing changes.
void CMidiEventEdit::FitLyricVerses(CTrack* track, CEventList& lyrics)
{
    auto* lane = track && track->GetKind() == TK_LYRICS ? dynamic_cast<CLyricsTrack*>(track) : nullptr;
    if (!lane)
        return;
    // The shift is worked out once and kept for later calls in the same edit, so that lyrics
    // arriving in several lists stay in step.
    if (m_nVerseOffset == kNoVerseOffset) {
        int lowest = INT_MAX;
        for (const auto& entry : lyrics) {
            if (IsLyricEvent(entry.second))
                lowest = std::min(lowest, int(static_cast<CMidiEvent*>(entry.second)->GetStem()));
        }
        // Without a lyric in the list the shift stays unset, and a later list can still decide it.
        if (lowest == INT_MAX)
            return;
        m_nVerseOffset = lane->GetCurrentVerse() - lowest;
    }
    const int verses = GetSong().GetVerseCount();
    for (auto it = lyrics.begin(); it != lyrics.end();) {
        if (!IsLyricEvent(it->second)) {
            ++it;
            continue;
        }
        auto* lyric = static_cast<CMidiEvent*>(it->second);
        const int verse = lyric->GetStem() + m_nVerseOffset;
        // A lyric shifted to a verse the song does not have is dropped from the list. This test
        // also keeps the value in range before it is stored as a byte.
        if (verse < 0 || verse >= verses) {
            it = lyrics.EraseAt(it);
            continue;
        }
        lyric->SetStem(BYTE(verse));
        ++it;
    }
}

// Removes the expression controller events that start within the span of a spanned expression
// mark, both ends included. The whole track is searched, since the span may run over several
// parts. For other events, or without a part, it does nothing.
void CMidiEventEdit::RemoveRampCompanions(CMusicEvent* event, CPart* part)
{
    if (!part || !IsSpannedExpression(event))
        return;
    const CMusicTrack* track = part->GetOwner();
    if (!track)
        return;
    CKivSong& song = GetSong();
    // The pasting and deleting methods hold this lock already when they get here, so it has to be
    // one that the same thread can take again.
    CSongLock lock = song.Lock();
    const std::pair<int, int> span = GetAttributeSpan(event);
    // Gathered first (held by this list), then taken out of the part that holds each.
    CEventList companions;
    // Removing an event changes the list being walked, so each one is noted with its own part and
    // removed after the search.
    std::vector<std::pair<CMusicEvent*, CPart*>> holders;
    for (const auto& entry : track->GetParts()) {
        CPart* holder = entry.second.get();
        const CEventList& events = holder->GetEvents();
        for (auto it = events.lower_bound(span.first), stop = events.upper_bound(span.second);
             it != stop; ++it) {
            const CMidiEvent* midi = AsMidi(it->second);
            if (it->second == event || !midi || midi->GetKind() != MEK_CONTROL_CHANGE
                || midi->GetA() != kExpressionController)
                continue;
            companions.Insert(it->second, it->first);
            holders.push_back({it->second, holder});
        }
    }
    for (const auto& [companion, holder] : holders)
        song.RemoveEvent(companion, holder, false, false, true);
}

// The mark is still read after it has left its part, to find its span. The caller must therefore
// hold a reference to it, as the lists of replaced events and CHeldEvents do.
void CMidiEventEdit::RemoveWithRamp(CMusicEvent* event, CPart* part)
{
    GetSong().RemoveEvent(event, part, false, false, true);
    RemoveRampCompanions(event, part);
}

// Collects what the track has between the two ticks first and removes it afterwards, so the search
// does not run over a list that is changing.
void CMidiEventEdit::ClearRange(CMidiTrack& track, CPart* part, int from, int to)
{
    CEventList found;
    if (!GetSong().CollectTrackRange(&track, from, to, found))
        return;
    for (const auto& entry : found)
        GetSong().RemoveEvent(entry.second, part, false, false, true);
}

void CMidiEventEdit::PasteLyrics(CMidiTrack& track, CPart* part, CEventList& lyrics,
                                 STickRange range)
{
    // The verses must be fitted before the search for matches, because they decide which existing
    // lyrics are replaced. Lyrics dropped here neither replace anything nor get filed.
    FitLyricVerses(&track, lyrics);
    if (lyrics.empty())
        return;
    CKivSong& song = GetSong();
    CEventList replaced;
    track.FindMatchingEvents(replaced, lyrics, {range.from, range.to});
    for (const auto& entry : replaced)
        song.RemoveEvent(entry.second, part, false, false, true);
    for (const auto& entry : lyrics)
        song.AddEventToPart(entry.second, part);
}

// Moves the list to tick but looks for the part at partTick; the two differ when a pasted range
// begins with empty space. Null means the edit is refused.
CMidiPart* CMidiEventEdit::PrepareTarget(CEventList& list, CTrack* track, int tick, int partTick)
{
    // Checked before a part is looked for, so a list that does not fit leaves no new or stretched
    // part behind.
    if (!MoveWithinBarLimit(list, tick))
        return nullptr;
    auto* midiTrack = dynamic_cast<CMidiTrack*>(track);
    if (!midiTrack)
        return nullptr;
    CMidiPart* part = FindOrCreatePart(midiTrack, partTick);
    if (!part)
        ShowBarLimitBox();
    return part;
}

// Tells three outcomes apart. After PLACING_COLLIDED callers return TRUE without filing anything,
// after PLACING_REFUSED they return FALSE, and only PLACING_READY sets a usable part and lets them
// go on.
CMidiEventEdit::EPlacing CMidiEventEdit::StartPlacing(CEventList& list, CTrack* track, int tick,
                                                       int partTick, CMidiPart*& part)
{
    // Comes first, while the list still has its own ticks and keys and the song is unchanged.
    if (FindCollisions(list, tick))
        return PLACING_COLLIDED;
    part = PrepareTarget(list, track, tick, partTick);
    if (!part)
        return PLACING_REFUSED;
    if (HasTargetKey())
        TransposeByKey(list, GetTargetKey());
    m_nVerseOffset = kNoVerseOffset;
    return PLACING_READY;
}

// Gives each MIDI event its new track and files it in the part, or puts lyrics into the separate
// list when asked. Returns the tick just after the last note or rest in list order, or the given
// tick when there is none: a last note at 480 with length 240 gives 720.
int CMidiEventEdit::FileEvents(CEventList& list, CPart* part, bool setLyricsAside,
                               CEventList& lyrics, int tick)
{
    auto* track = static_cast<CMidiTrack*>(part->GetOwner());
    int notesEnd = tick;
    for (const auto& entry : list) {
        CMidiEvent* midi = AsMidi(entry.second);
        if (!midi)
            continue;
        midi->SetTrack(track, true);
        if (setLyricsAside && IsLyricEvent(midi)) {
            lyrics.Add(midi);
            continue;
        }
        GetSong().AddEventToPart(midi, part);
        if (midi->GetKind() == MEK_NOTE || midi->GetKind() == MEK_REST)
            notesEnd = midi->GetTick() + midi->GetLength();
    }
    return notesEnd;
}

void CMidiEventEdit::LengthenPart(CPart* part, const CEventList& list)
{
    if (list.empty())
        return;
    // Parts end on bar lines: a part that the events reach into is taken to the end of that bar.
    const int barEnd = BarEndAfter(list.GetTickRange().second) - 1;
    if (part->GetEndTick() >= barEnd)
        return;
    // Both end ticks are inclusive, hence the 1. With bars of 1920 ticks, a part starting at 1920
    // and events reaching 4000, barEnd is 5759 and the length becomes 3840. A part that already
    // reaches barEnd is not shortened.
    part->SetLength(barEnd - part->GetTick() + 1);
    GetSong().UpdateEnd(false);
}

BOOL CMidiEventEdit::Copy(CEventList& list, CWnd* owner)
{
    // The ramp events of the marks must join the list before the base class copies it, or the
    // marks would be copied without them.
    GetSong().AddRampEventsOfMarks(list);
    return CEventEdit::Copy(list, owner);
}

BOOL CMidiEventEdit::Paste(CEventList& list, CTrack* track, int tick)
{
    CSongLock lock = GetSong().Lock();
    CMidiPart* part = PrepareTarget(list, track, tick, tick);
    if (!part)
        return FALSE;
    auto& midiTrack = static_cast<CMidiTrack&>(*part->GetOwner());
    m_nVerseOffset = kNoVerseOffset;
    const bool barUnit = IsBarUnit();
    // Read after PrepareTarget has moved the list, so this is a tick in the song.
    const int last = list.GetTickRange().second;
    if (barUnit) {
        const int barStart = CBeatMap::GetGlobal()->SnapDown(tick, 0);
        // Clears from the start to the last tick of the bar holding tick, even if the list covers
        // only some of it. Lyrics then have nothing left to replace there and are filed with the
        // rest.
        ClearRange(midiTrack, part, barStart, BarEndAfter(tick) - 1);
    } else if (!part->GetEvents().empty() && !list.empty()) {
        CEventList replaced;
        midiTrack.FindMatchingEvents(replaced, list, {tick, last});
        for (const auto& entry : replaced) {
            // Lyrics stay here because PasteLyrics replaces them by verse once the new ones are
            // fitted.
            if (!IsLyricEvent(entry.second))
                RemoveWithRamp(entry.second, part);
        }
    }
    CEventList lyrics;
    const int notesEnd = FileEvents(list, part, !barUnit, lyrics, tick);
    // Lyrics of their own replace those of their verses up to the last of them, not only up to
    // the end of the notes they come with.
    PasteLyrics(midiTrack, part, lyrics, {tick, std::max(notesEnd, last)});
    LengthenPart(part, list);
    m_nVerseOffset = kNoVerseOffset;
    return TRUE;
}

// The rectangle's left and right are ticks, its top and bottom are distances down from the target
// key. The key band is left in members for PasteRange to read.
BOOL CMidiEventEdit::PasteAt(CEventList& list, CTrack* track, const CRect* area)
{
    if (!area)
        return FALSE;
    const int key = GetTargetKey();
    // Taking the smaller and the larger value makes the order of top and bottom irrelevant. With a
    // target key of 60, a top of -2 and a bottom of 3 give the band 57 to 62.
    m_nKeyLow = std::min(key - area->top, key - area->bottom);
    m_nKeyHigh = std::max(key - area->top, key - area->bottom);
    const BOOL result = PasteRange(list, track, area->left, area->right);
    m_nKeyLow = m_nKeyHigh = -1;
    return result;
}

BOOL CMidiEventEdit::PasteRange(CEventList& list, CTrack* track, int from, int to)
{
    CSongLock lock = GetSong().Lock();
    // The list's first tick counts as an offset into the range, so leading space survives: from
    // 1920 and a first tick of 240 place the list at 2160, while the part is still looked up at
    // 1920.
    const int at = from + (list.empty() ? 0 : list.GetTickRange().first);
    CMidiPart* part = nullptr;
    if (const EPlacing placing = StartPlacing(list, track, at, from, part); placing != PLACING_READY)
        return placing == PLACING_COLLIDED;
    auto& midiTrack = static_cast<CMidiTrack&>(*part->GetOwner());
    const bool barUnit = IsBarUnit();
    if (barUnit) {
        ClearRange(midiTrack, part, from, to);
    } else if (!part->GetEvents().empty() && !list.empty()) {
        CEventList replaced;
        part->GetMatchingIn(replaced, list, {from, to});
        // Without a target key, or with the band's ends reversed, each matching event other than a
        // lyric is replaced. Otherwise only notes inside the band go, and matching events of other
        // kinds stay.
        const bool anyKey = !HasTargetKey() || m_nKeyHigh < m_nKeyLow;
        for (const auto& entry : replaced) {
            CMusicEvent* event = entry.second;
            if (IsLyricEvent(event))
                continue;
            const bool inKeys = IsNote(event)
                && static_cast<CMidiEvent*>(event)->GetA() >= m_nKeyLow
                && static_cast<CMidiEvent*>(event)->GetA() <= m_nKeyHigh;
            if (anyKey || inKeys)
                RemoveWithRamp(event, part);
        }
    }
    CEventList lyrics;
    FileEvents(list, part, !barUnit, lyrics, from);
    PasteLyrics(midiTrack, part, lyrics, {from, to});
    LengthenPart(part, list);
    m_nVerseOffset = kNoVerseOffset;
    return TRUE;
}

// Replaces only events that start on the same tick as an added one and collide with it. A note
// that started earlier and still sounds is left as it is. An empty list succeeds without doing
// anything.
BOOL CMidiEventEdit::Add(CEventList& list, CTrack* track, int tick, BOOL /*force*/)
{
    if (list.empty())
        return TRUE;
    CSongLock lock = GetSong().Lock();
    CMidiPart* part = nullptr;
    if (const EPlacing placing = StartPlacing(list, track, tick, tick, part); placing != PLACING_READY)
        return placing == PLACING_COLLIDED;
    auto& midiTrack = static_cast<CMidiTrack&>(*part->GetOwner());
    const CEventList& events = part->GetEvents();
    if (!events.empty()) {
        CEventList replaced;
        std::unordered_set<const CMusicEvent*> seen;
        for (const auto& entry : list) {
            const CMidiEvent* added = AsMidi(entry.second);
            if (!added)
                continue;
            auto [it, stop] = events.equal_range(added->GetTick());
            for (; it != stop; ++it) {
                // An existing event can collide with several of the added ones; the set lets it
                // into the list once, so it is removed once.
                if (!IsLyricEvent(it->second) && IsCollision(it->second, added)
                    && seen.insert(it->second).second)
                    replaced.Insert(it->second, it->first);
            }
        }
        for (const auto& entry : replaced)
            RemoveWithRamp(entry.second, part);
    }
    CEventList lyrics;
    FileEvents(list, part, true, lyrics, tick);
    PasteLyrics(midiTrack, part, lyrics, {tick, list.GetTickRange().second});
    LengthenPart(part, list);
    m_nVerseOffset = kNoVerseOffset;
    return TRUE;
}

// The events moved are all the list's MIDI events, lyrics fitted to the current verse: the
// Insert command with the track-unit tool moves a whole track's material this way, and the event
// list files a new event, and both expect every event at its new tick in the part, chords and
// overlapping notes of the material kept as they were, and the track's own events moved out of
// their way rather than replaced.
BOOL CMidiEventEdit::MoveTo(CEventList& list, CTrack* track, int tick, SPushPlan* plan)
{
    if (list.empty())
        return TRUE;
    CKivSong& song = GetSong();
    CSongLock lock = song.Lock();
    if (!MoveWithinBarLimit(list, tick))
        return FALSE;
    auto* midiTrack = dynamic_cast<CMidiTrack*>(track);
    if (!midiTrack)
        return FALSE;
    if (HasTargetKey())
        TransposeByKey(list, GetTargetKey());
    m_nVerseOffset = kNoVerseOffset;
    CEventList lyrics;
    CEventList moved;
    for (const auto& entry : list) {
        CMidiEvent* midi = AsMidi(entry.second);
        if (!midi)
            continue;
        if (IsLyricEvent(midi))
            lyrics.Add(midi);
        else
            moved.Insert(midi, entry.first);
    }
    // Fitted before they join the others, so a lyric without a valid verse is left out of the
    // move.
    FitLyricVerses(midiTrack, lyrics);
    for (const auto& entry : lyrics)
        moved.Add(entry.second);
    const bool placed = song.PlaceEventGroup(moved, midiTrack, tick, plan);
    if (!placed)
        ShowBarLimitBox();
    m_nVerseOffset = kNoVerseOffset;
    return placed;
}

// Tests without changing anything whether both the inserted list and the events pushed right stay
// within the song's last bar. A track that is not a MIDI track passes, because InsertShift refuses
// it by itself.
bool CMidiEventEdit::InsertShiftFits(const CEventList& list, CTrack* track, int from, int to,
                                     const CBeatMap& bars) const
{
    const auto* midiTrack = dynamic_cast<const CMidiTrack*>(track);
    if (!midiTrack)
        return true;
    // Counted in ticks, as CheckMeasureLimit counts them, on the bars given.
    const int lastAllowed = bars.MeasureToTick(CSong::kMaxMeasures, 0, 0) - 1;
    const std::pair<int, int> listRange = list.GetTickRange();
    if (!list.empty() && from + listRange.second > lastAllowed)
        return false;
    // The events of the part InsertShift files into, at or after from, move right by the range's
    // length: where no part holds from, that is a later part stretched back to it, all of whose
    // events move.
    const CPart* part = CSong::PartTakingTick(*midiTrack, from);
    if (!part || part->GetEvents().empty())
        return true;
    const CMusicEvent* lastEvent = part->GetEvents().rbegin()->second;
    // A length of 0 counts as one tick, so such an event at 100 ends at 100 and not at 99.
    const int lastTick = lastEvent->GetTick() + std::max(lastEvent->GetLength(), 1) - 1;
    // If even the last event starts before from, nothing moves. Otherwise its end plus the shift
    // must fit: an end at 5000 with a shift of 960 needs tick 5960 to be allowed.
    return lastEvent->GetTick() < from || lastTick + ShiftLength(list, from, to) <= lastAllowed;
}

int CMidiEventEdit::ShiftLength(const CEventList& list, int from, int to)
{
    // Both ends count: from 960 to 1919 is a shift of 960 ticks, as long as the list's last tick
    // is not above 1919.
    return std::max(to, list.GetTickRange().second) - from + 1;
}

BOOL CMidiEventEdit::InsertShift(CEventList& list, CTrack* track, int from, int to,
                                 STickRange* out)
{
    CKivSong& song = GetSong();
    CSongLock lock = song.Lock();
    auto* midiTrack = dynamic_cast<CMidiTrack*>(track);
    if (!midiTrack)
        return FALSE;
    const std::pair<int, int> listRange = list.GetTickRange();
    const int shift = ShiftLength(list, from, to);
    const int at = from + (list.empty() ? 0 : listRange.first);
    // Everything is checked before anything moves: the inserted list, then the shifted events.
    if (!InsertShiftFits(list, midiTrack, from, to, *CBeatMap::GetGlobal())) {
        ShowBarLimitBox();
        return FALSE;
    }
    // Must be taken before PreparePart, which may stretch a later part back to from.
    const CPartRanges before(*midiTrack);
    CPart* part = song.PreparePart(midiTrack, from);
    if (!part) {
        ShowBarLimitBox();
        return FALSE;
    }
    CEventList& events = part->GetEvents();
    if (!events.empty()) {
        // A negative shift first drops what the earlier events now land on.
        events.ShiftTail(from, from + shift);
        // The tail has moved, so the part's length and the song's end are brought up to date
        // before Add looks for its part.
        CSong::FitPartLength(part, nullptr, 0);
        song.UpdateEnd(false);
        // Reports the span of all the part's events after the shift and before the new ones are
        // added. With an empty part the caller's range is left untouched.
        if (out) {
            const std::pair<int, int> span = events.GetTickRange();
            *out = {span.first, span.second};
        }
    }
    const BOOL result = Add(list, midiTrack, at, TRUE);
    if (!result) {
        before.Restore();
        song.UpdateEnd(false);
    }
    return result;
}

// A given track decides alone, so one that is not a MIDI track gives null. Without a track, the
// event's own is used, or else the one found by its owner id. The part is the one at the event's
// present tick.
CPart* CMidiEventEdit::PartHolding(const CMidiEvent& event, CTrack* track) const
{
    CMidiTrack* owner = dynamic_cast<CMidiTrack*>(track);
    if (!track) {
        owner = event.GetTrack() ? event.GetTrack()
                                 : dynamic_cast<CMidiTrack*>(GetSong().FindTrack(event.GetOwnerId()));
    }
    return owner ? owner->GetPartAt(event.GetTick()) : nullptr;
}

// Removes each event together with its ramp companions and leaves the later events where they are.
// Events that are not MIDI or lie in no part are skipped, and the result is TRUE even then.
BOOL CMidiEventEdit::Delete(CEventList& list, CTrack* track, BOOL /*flag*/)
{
    CSongLock lock = GetSong().Lock();
    CHeldEvents held(list);
    for (const auto& entry : list) {
        auto* midi = dynamic_cast<CMidiEvent*>(entry.second);
        if (!midi)
            continue;
        CPart* part = PartHolding(*midi, track);
        if (part)
            RemoveWithRamp(midi, part);
    }
    return TRUE;
}

BOOL CMidiEventEdit::DeleteClosingGaps(CEventList& list, CTrack* track, BOOL flag)
{
    CKivSong& song = GetSong();
    CSongLock lock = song.Lock();
    CHeldEvents held(list);
    // Each part's events go in one batch: the later notes move once, however many go.
    std::map<CPart*, CEventList> byPart;
    // Keeps the parts in the order the list first reaches them; the map alone would order them by
    // address.
    std::vector<CPart*> parts;
    for (const auto& entry : list) {
        auto* midi = dynamic_cast<CMidiEvent*>(entry.second);
        if (!midi)
            continue;
        CPart* part = PartHolding(*midi, track);
        if (!part)
            continue;
        auto [slot, added] = byPart.try_emplace(part, true);
        if (added)
            parts.push_back(part);
        slot->second.Insert(midi, entry.first);
    }
    for (CPart* part : parts) {
        const CEventList& events = byPart.at(part);
        song.RemoveEvents(events, part, true, flag != FALSE, true);
        // Companions go after the batch. The events are still read here although they have left
        // the part, which relies on the references held above.
        for (const auto& entry : events)
            RemoveRampCompanions(entry.second, part);
    }
    return TRUE;
}

// Adds to out what the events would overlap if their first one stood at tick. Ticks, keys and
// verses are changed for the test and put back, but a track filled in for an event without one
// stays.
void CMidiEventEdit::CollectCollisions(const CEventList& events, int tick, CEventList& out,
                                       STickRange* range)
{
    if (events.empty())
        return;
    CKivSong& song = GetSong();
    CSongLock lock = song.Lock();
    m_nVerseOffset = kNoVerseOffset;
    const int key = GetTargetKey();
    const int first = events.GetTickRange().first;
    // Starts with the serials already in out, so that events collected by earlier calls are
    // recognised.
    std::unordered_set<int> reported;
    for (const auto& entry : out)
        reported.insert(entry.second->GetSerial());
    CEventList lyrics;
    CMidiTrack* lyricsTrack = nullptr;
    for (const auto& entry : events) {
        CMidiEvent* midi = AsMidi(entry.second);
        if (!midi)
            continue;
        if (!midi->GetTrack())
            midi->SetTrack(dynamic_cast<CMidiTrack*>(song.FindTrack(midi->GetOwnerId())), false);
        if (IsLyricEvent(midi)) {
            lyrics.Add(midi);
            lyricsTrack = midi->GetTrack();
            continue;
        }
        // Placed for the check and put back afterwards.
        const int oldTick = midi->GetTick();
        const int oldKey = midi->GetA();
        // Keeps the distance to the first event: with tick 1920 and first 480, an event at 600 is
        // tested at 2040.
        midi->SetTick(tick + oldTick - first);
        if (key != -1 && midi->GetKind() == MEK_NOTE)
            midi->SetA(oldKey + key);
        // Read before the search, which may add to out, so that Widen learns whether out was empty
        // before this hit.
        const bool empty = out.empty();
        bool found = false;
        FindOverlappingEvent(midi, out, &found, &reported);
        if (found) {
            const std::pair<int, int> span = midi->GetTickRange();
            Widen(range, empty, span.first, span.second);
        }
        midi->SetTick(oldTick);
        midi->SetA(oldKey);
    }
    if (!lyrics.empty()) {
        // The verses are saved outside the lyrics list because FitLyricVerses both changes them
        // and erases lyrics from the list. The erased ones get their verse back from here too.
        std::vector<std::pair<CMidiEvent*, BYTE>> verses;
        for (const auto& entry : lyrics) {
            auto* lyric = static_cast<CMidiEvent*>(entry.second);
            verses.push_back({lyric, lyric->GetStem()});
        }
        FitLyricVerses(lyricsTrack, lyrics);
        for (const auto& entry : lyrics) {
            auto* lyric = static_cast<CMidiEvent*>(entry.second);
            if (out.FindBySerial(lyric->GetSerial()) != out.end())
                continue;
            const int oldTick = lyric->GetTick();
            lyric->SetTick(tick + oldTick - first);
            FindOverlappingEvent(lyric, out);
            lyric->SetTick(oldTick);
        }
        for (const auto& [lyric, verse] : verses)
            lyric->SetStem(verse);
    }
    // Clears the shift worked out for this test, so that the edit that follows finds its own.
    m_nVerseOffset = kNoVerseOffset;
}
