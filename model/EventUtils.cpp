/*
 * Decides when MIDI events count as the same and builds the edits on top: finding duplicates,
 * tying and splitting notes, ordering bank selects, enforcing the measure limit and forming the
 * TAB group. Ties are pairs of serials, one held by each note, so a partner is looked up through
 * the track. The overlap and tie tests count a length below 1 as one tick. CanGroupTracks and
 * MakeTrackGroup take their tracks from the same helper, so the check and the change cover the
 * same entries. Nothing is kept here between calls; results live in the events, lists and song
 * passed in.
 */
#include "EventUtils.h"

#include <algorithm>
#include <array>
#include <vector>

#include "CBeatMap.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"

namespace {
bool IsNoteOrRest(int kind)
{
    return kind == MEK_NOTE || kind == MEK_REST;
}

bool IsNote(const CMusicEvent* event)
{
    const CMidiEvent* midi = AsMidiEvent(event);
    return midi && midi->GetKind() == MEK_NOTE;
}

// Tick ranges [tick, tick + max(length, 1) - 1].
int LastTick(const CMusicEvent& event)
{
    // Inclusive end: tick 480 with length 240 gives 719, and a length of 0 gives 480, so the range
    // never ends before it starts.
    return event.GetTick() + std::max(event.GetLength(), 1) - 1;
}

// How far back an overlapping event is looked for: notes are at most a whole note long.
constexpr int kLookBack = 1920;

constexpr int kAttrCrescendo = 3;
constexpr int kAttrDecrescendo = 4;
constexpr int kAttrNoteMark = 7;
constexpr int kExpressionController = 11;
constexpr int kBankMsb = 0;
constexpr int kBankLsb = 32;

// The last tick of measure index 998, the last the song may use.
int LastAllowedTick()
{
    // Measure indexes start at 0, so the first tick of index 999 less one is the last tick
    // allowed. It is asked of the beat map on each call, since it depends on the measure lengths
    // there.
    return CBeatMap::GetGlobal()->MeasureToTick(CSong::kMaxMeasures, 0, 0) - 1;
}

bool IsBankSelect(const CMidiEvent& event)
{
    // The kind is tested first because GetA means something else for other kinds: a note of key 0
    // or 32 is no bank select.
    return event.GetKind() == MEK_CONTROL_CHANGE
        && (event.GetA() == kBankMsb || event.GetA() == kBankLsb);
}

// Slot of a bank-select or program-change event in its group: MSB 0, LSB 1, program 2; -1 others.
int GroupSlot(const CMusicEvent* event)
{
    const CMidiEvent* midi = AsMidiEvent(event);
    if (!midi)
        return -1;
    if (midi->GetKind() == MEK_PROGRAM_CHANGE)
        return 2;
    if (IsBankSelect(*midi))
        return midi->GetA() == kBankMsb ? 0 : 1;
    return -1;
}

// Meta events of one type; lyrics only when they belong to the same verse.
bool SameMeta(const CMidiEvent& a, const CMidiEvent& b)
{
    return a.GetA() == b.GetA() && (a.GetA() != META_LYRIC || a.GetStem() == b.GetStem());
}
}  // namespace

bool IsSameEventKey(const CMusicEvent* event, const CMusicEvent* other, bool noteMatchesRest)
{
    const CMidiEvent* a = AsMidiEvent(event);
    const CMidiEvent* b = AsMidiEvent(other);
    // An event is never its own duplicate, so the same pointer on both sides gives false.
    if (!a || !b || a == b)
        return false;
    // Has to come before the comparison of kinds, which would refuse a note beside a rest. Two
    // notes do not take this way out and still have to agree in key below.
    if (noteMatchesRest && a->GetKind() != b->GetKind() && IsNoteOrRest(a->GetKind())
        && IsNoteOrRest(b->GetKind()))
        return true;
    if (a->GetKind() != b->GetKind())
        return false;
    switch (a->GetKind()) {
    case MEK_NOTE:
    case MEK_NOTE_OFF:
    case MEK_CONTROL_CHANGE:
        return a->GetA() == b->GetA();
    case MEK_SYSEX:
        // The lengths are compared first, so std::equal does not read past the end of the shorter
        // data.
        return a->GetDataLength() == b->GetDataLength()
            && std::equal(a->GetData(), a->GetData() + a->GetDataLength(), b->GetData());
    case MEK_META:
        return SameMeta(*a, *b);
    default:
        return true;
    }
}

// Looser than IsSameEventKey: the key of a note is ignored, rests and notes always stand for each
// other, and an event matches itself. A pattern note of key 60 therefore takes a note of key 64 or
// a rest.
bool MatchesEventKind(const CMusicEvent* candidate, const CMusicEvent* pattern)
{
    const CMidiEvent* c = AsMidiEvent(candidate);
    const CMidiEvent* p = AsMidiEvent(pattern);
    if (!c || !p)
        return false;
    if (IsNoteOrRest(p->GetKind()))
        return IsNoteOrRest(c->GetKind());
    if (c->GetKind() != p->GetKind())
        return false;
    if (p->GetKind() == MEK_CONTROL_CHANGE)
        return c->GetA() == p->GetA();
    if (p->GetKind() == MEK_META)
        return SameMeta(*c, *p);
    return true;
}

bool FindOverlappingEvent(CMidiEvent* event, CEventList& out, bool* found,
                          std::unordered_set<int>* known)
{
    if (found)
        *found = false;
    CMidiTrack* track = event ? event->GetTrack() : nullptr;
    CPart* part = track ? track->GetPartAt(event->GetTick()) : nullptr;
    if (!part)
        return false;
    const int s = event->GetTick();
    const int e = LastTick(*event);
    const CEventList& list = part->GetEvents();
    // Starting early catches notes that began before E and still sound. The distance is enough
    // only while no event is longer than kLookBack, the length at which SplitLongNote cuts notes.
    for (auto it = list.lower_bound(std::max(s - kLookBack, 0)); it != list.end(); ++it) {
        CMidiEvent* other = AsMidiEvent(it->second);
        if (!other || other == event)
            continue;
        // With known, only that set decides what is skipped, so one set can serve several calls
        // even when out is a different list each time.
        if (known ? known->count(other->GetSerial()) != 0
                  : out.FindBySerial(other->GetSerial()) != out.end())
            continue;
        const int d = other->GetTick();
        const int l = LastTick(*other);
        // With E at 480 and length 240, s is 480 and e is 719. An event at 0 with length 481 ends
        // on 480 and overlaps; with length 480 it ends on 479 and does not. When either event
        // covers a single tick, s < e or d < l fails, and only an equal start counts.
        bool overlaps = d == s
            || (s < e && d < l && ((s <= d && d <= e) || (s <= l && l <= e) || (d <= s && s <= l)));
        if (!overlaps) {
            // The list runs in tick order, so nothing after a start beyond e can overlap. An event
            // that ended before s is merely passed over, as a later one may still reach E.
            if (d > e)
                break;
            continue;
        }
        bool duplicate = (other->GetKind() == MEK_NOTE && event->GetKind() == MEK_NOTE
                          && other->GetA() == event->GetA())
            || (other->GetKind() == MEK_META && event->GetKind() == MEK_META
                && other->GetA() == META_LYRIC && event->GetA() == META_LYRIC
                && other->GetStem() == event->GetStem())
            || (other->GetKind() == event->GetKind() && IsSameEventKey(event, other, false));
        if (!duplicate)
            continue;
        if (!other->GetTrack())
            other->SetTrack(track, false);
        other->SetState(1);
        out.Add(other);
        if (known)
            known->insert(other->GetSerial());
        if (found)
            *found = true;
    }
    // Entries that out held before the call count here too, so the result can be true while found
    // is false.
    return !out.empty();
}

COLORREF GetNoteColor(const CMusicEvent* event, bool dimmed)
{
    // State 1 is what FindOverlappingEvent sets on duplicates; it is tested first so that they
    // show even when dimmed or selected.
    if (event->GetState() == 1)
        return RGB(0, 255, 255);
    if (dimmed)
        return RGB(128, 128, 128);
    if (event->IsSelected())
        return RGB(255, 0, 0);
    return RGB(0, 0, 0);
}

CMidiEvent* FindSameNoteAhead(const CMidiEvent* note, const CEventList& list)
{
    if (!note || note->GetKind() != MEK_NOTE)
        return nullptr;
    // Several events can share the tick, so the note's own entry is found by pointer. Of two equal
    // notes on one tick the first finds the second, but the second does not find the first.
    auto [it, stop] = list.equal_range(note->GetTick());
    while (it != stop && it->second != note)
        ++it;
    if (it == stop)
        return nullptr;
    // The end is the tick after the note and is included below: a note at 480 with length 240 also
    // finds one that starts at 720, but not one at 721.
    const int end = note->GetTick() + note->GetLength();
    for (++it; it != list.end() && it->first <= end; ++it) {
        CMidiEvent* other = AsMidiEvent(it->second);
        if (other && other->GetKind() == MEK_NOTE && other->GetA() == note->GetA())
            return other;
    }
    return nullptr;
}

bool TieNotes(CMidiEvent* first, CMidiEvent* second)
{
    // A first note at 0 with length 480 needs a second at exactly 480; a gap or an overlap of one
    // tick is refused.
    if (!first || !second || first == second || !IsNote(first) || !IsNote(second)
        || first->GetTrack() != second->GetTrack() || first->GetA() != second->GetA()
        || first->GetTick() + std::max(first->GetLength(), 1) != second->GetTick())
        return false;
    // A partner either note had on that side loses its link: a note names one note on each side,
    // and a link that only one side holds would leave a tied note without its partner.
    if (CMidiTrack* track = first->GetTrack()) {
        // Old partners are released before the new links are written, because UntieNotes clears a
        // link only while it still names the other note. A link that already names the right note
        // is left alone, so tying a pair twice changes nothing.
        if (first->GetTieTo() >= 0 && first->GetTieTo() != second->GetSerial())
            UntieNotes(first, AsMidiEvent(track->FindEventBySerial(first->GetTieTo())));
        if (second->GetTieFrom() >= 0 && second->GetTieFrom() != first->GetSerial())
            UntieNotes(AsMidiEvent(track->FindEventBySerial(second->GetTieFrom())), second);
    }
    first->SetTieTo(second->GetSerial());
    second->SetTieFrom(first->GetSerial());
    // Set last, since UntieNotes may just have cleared the flag on either note.
    first->SetTied(true);
    second->SetTied(true);
    return true;
}

void UntieNotes(CMidiEvent* first, CMidiEvent* second)
{
    if (!first || !second)
        return;
    // Each side is checked by itself, so a link that only one note holds is cleared as well. The
    // tied flag falls only when the note's other link is empty too: the middle note of a chain of
    // three stays tied after losing one neighbour.
    if (second->GetTieFrom() == first->GetSerial()) {
        second->SetTieFrom(-1);
        if (second->GetTieTo() == -1)
            second->SetTied(false);
    }
    if (first->GetTieTo() == second->GetSerial()) {
        first->SetTieTo(-1);
        if (first->GetTieFrom() == -1)
            first->SetTied(false);
    }
}

// Follows the same end rule as TieNotes but demands different keys, so no pair passes both.
bool AreNotesAdjacent(const CMusicEvent* first, const CMusicEvent* second)
{
    if (!IsNote(first) || !IsNote(second) || first->GetTick() == second->GetTick())
        return false;
    const CMidiEvent* a = AsMidiEvent(first);
    const CMidiEvent* b = AsMidiEvent(second);
    return a->GetA() != b->GetA() && a->GetTick() + std::max(a->GetLength(), 1) == b->GetTick();
}

int GetTieState(const CMusicTrack* track, const CMidiEvent* note)
{
    if (!track || !note || !note->IsTied())
        return 3;
    // Overlapping partners count as touching, which is looser than the exact match TieNotes asks
    // for: a note may have been lengthened since it was tied.
    auto touches = [](const CMusicEvent* earlier, const CMusicEvent* later) {
        return earlier->GetTick() + std::max(earlier->GetLength(), 1) >= later->GetTick();
    };
    const CMusicEvent* previous =
        note->GetTieFrom() < 0 ? nullptr : track->FindEventBySerial(note->GetTieFrom());
    const CMusicEvent* next =
        note->GetTieTo() < 0 ? nullptr : track->FindEventBySerial(note->GetTieTo());
    bool fromCounts = previous && touches(previous, note);
    bool toCounts = next && touches(note, next);
    // With both links set, one touching partner is enough for state 1. States 0 and 2 therefore
    // remain for notes with a single link.
    if (note->GetTieFrom() >= 0 && note->GetTieTo() >= 0 && (fromCounts || toCounts))
        return 1;
    if (toCounts)
        return 0;
    if (fromCounts)
        return 2;
    return 3;
}

bool HasNoteAttribute7(const CMusicEvent* event)
{
    if (!IsNote(event))
        return false;
    const CAttributeList& attributes = static_cast<const CMidiEvent*>(event)->GetAttributes();
    return std::any_of(attributes.begin(), attributes.end(),
                       [](const CAttribute& a) { return a.GetType() == kAttrNoteMark; });
}

void AddNoteAttribute7(CMidiEvent* event)
{
    if (!event || HasNoteAttribute7(event))
        return;
    event->ModifyAttributes().Add(CAttribute(kAttrNoteMark));
}

void RemoveNoteAttribute7(CMidiEvent* event)
{
    if (!HasNoteAttribute7(event))
        return;
    // The test above guarantees that find_if meets a mark, so Erase is not handed the end
    // position; it also keeps an unmarked note from being opened for change.
    CAttributeList& attributes = event->ModifyAttributes();
    auto isMark = [](const CAttribute& a) { return a.GetType() == kAttrNoteMark; };
    attributes.Erase(std::find_if(attributes.begin(), attributes.end(), isMark));
}

std::pair<int, int> GetAttributeSpan(const CMusicEvent* event)
{
    const CMidiEvent* midi = AsMidiEvent(event);
    std::pair<int, int> span{0, 0};
    if (!midi)
        return span;
    for (const CAttribute& a : midi->GetAttributes()) {
        // Later matches overwrite earlier ones, so the last one decides: x 10 and y 5 give {10,
        // 14}.
        if (a.GetType() == kAttrCrescendo || a.GetType() == kAttrDecrescendo)
            span = {a.GetX(), a.GetX() + a.GetY() - 1};
    }
    return span;
}

bool IsSpannedExpression(const CMusicEvent* event)
{
    const CMidiEvent* midi = AsMidiEvent(event);
    if (!midi || midi->GetKind() != MEK_CONTROL_CHANGE || midi->GetA() != kExpressionController)
        return false;
    const CAttributeList& attributes = midi->GetAttributes();
    return std::any_of(attributes.begin(), attributes.end(), [](const CAttribute& a) {
        return a.GetType() == kAttrCrescendo || a.GetType() == kAttrDecrescendo;
    });
}

bool CheckMeasureLimit(int tick)
{
    // Counted as ticks, not as the measure that holds the tick: past the tick limit a measure
    // count goes on where no measure starts.
    return tick <= LastAllowedTick();
}

bool CheckRangeMeasureLimit(int start, int length)
{
    // The end is inclusive: start 1900 with length 20 is checked as tick 1919.
    return CheckMeasureLimit(length < 1 ? start : start + length - 1);
}

bool MoveEventsIfFits(CEventList& list, int tick)
{
    if (list.empty())
        return true;
    auto [first, last] = list.GetTickRange();
    // The last tick is worked out before anything moves, so a refusal leaves the list as it was: a
    // range from 480 to 960 moved to 1920 would end at 2400.
    if (last + tick - first > LastAllowedTick())
        return false;
    list.MoveStartTo(tick);
    return true;
}

CEventList::const_iterator InsertEventOrdered(CEventList& list, CMidiEvent* event)
{
    const int tick = event->GetTick();
    auto pos = list.Insert(event, tick);
    if (GroupSlot(event) < 0)
        return pos;
    // Groups of {MSB, LSB, program}; an event whose slot is taken in the open group opens the
    // next one, so every event stays and each complete group keeps its order.
    std::vector<std::array<CMusicEvent*, 3>> groups;
    std::vector<CMusicEvent*> others;
    auto [it, stop] = list.equal_range(tick);
    for (; it != stop; ++it) {
        int slot = GroupSlot(it->second);
        if (slot < 0) {
            others.push_back(it->second);
            continue;
        }
        // With a program change P already filed and an MSB M added after it, P opens a group at
        // slot 2 and M fills its empty slot 0, so they are filed again as M, P. A second MSB finds
        // slot 0 taken and starts a new group.
        if (groups.empty() || groups.back()[slot])
            groups.push_back({nullptr, nullptr, nullptr});
        groups.back()[slot] = it->second;
    }
    // Held here while they are out of the list.
    CEventList keep;
    for (auto [at, end] = list.equal_range(tick); at != end; ++at)
        keep.Insert(at->second, tick);
    auto [from, to] = list.equal_range(tick);
    list.Erase(from, to);
    for (const auto& group : groups) {
        for (CMusicEvent* member : group) {
            if (!member)
                continue;
            // The position from the first Insert belongs to an entry that has been erased, so the
            // event's new one has to be taken here.
            auto filed = list.Insert(member, tick);
            if (member == event)
                pos = filed;
        }
    }
    // The event itself is never among these, since it has a slot, so the position to return is
    // already settled.
    for (CMusicEvent* other : others)
        list.Insert(other, tick);
    return pos;
}

namespace {
// Kinds that may become strings of the TAB: ordinary and drum tracks, and strings already.
bool IsGroupable(const CTrack* track, bool stringsToo)
{
    // The drum track is kept out by its id, because the kind test below lets TK_DRUM through.
    if (!track || track->GetId() == CSong::kDrumTrackId)
        return false;
    int kind = track->GetKind();
    return kind == TK_MIDI || kind == TK_DRUM || (stringsToo && kind == TK_TAB_STRING);
}

// The entries a group starting at the track would take: its own display entry and those after
// it, the lyrics lane not counted, six at most (fewer when the order ends first); null for an id
// without a track. Empty for a track not in the display order.
std::vector<CTrack*> GroupEntries(CKivSong& song, const CMidiTrack* track)
{
    std::vector<CTrack*> entries;
    const int index = track ? song.GetDisplayIndex(track->GetId()) : -1;
    if (index < 0)
        return entries;
    const std::vector<int>& order = song.GetDisplayOrder();
    for (size_t i = size_t(index); i < order.size() && entries.size() < size_t(CKivSong::kMaxTabStrings); ++i)
        if (order[i] != STI_LYRICS)
            entries.push_back(song.FindTrack(order[i]));
    return entries;
}
}  // namespace

bool CanGroupTracks(CKivSong& song, const CMidiTrack* track)
{
    // The count matters as much as the kinds: near the end of the display order fewer than six
    // entries come back. An id without a track gives a null entry, which IsGroupable refuses.
    const std::vector<CTrack*> entries = GroupEntries(song, track);
    return entries.size() == size_t(CKivSong::kMaxTabStrings)
        && std::all_of(entries.begin(), entries.end(), [](const CTrack* t) { return IsGroupable(t, false); });
}

bool MakeTrackGroup(CKivSong& song, CMidiTrack* track, bool select)
{
    // Clearing comes first so that strings of an earlier group outside the new six do not stay
    // strings. It also switches the TAB off, which is why SetTabEnabled(true) has to follow.
    ClearTrackGroup(song, nullptr, select);
    for (CTrack* entry : GroupEntries(song, track))
        if (auto* midi = dynamic_cast<CMidiTrack*>(entry); midi && IsGroupable(midi, true))
            midi->SetKind(TK_TAB_STRING);
    CMidiTrack* tab = song.GetTabTrack();
    tab->SetTabValue(song.GetTabPosition());
    tab->ModifyClef(0).SetCode(0);
    tab->ModifyClef(1).SetCode(13);
    tab->SetStaffMode(1);
    tab->SetStaffOption(1);
    song.SetTabEnabled(true);
    return true;
}

bool ClearTrackGroup(CKivSong& song, CMidiTrack* track, bool select)
{
    std::vector<CMidiTrack*> strings;
    const std::vector<int>& order = song.GetDisplayOrder();
    size_t from = 0;
    if (track) {
        int index = song.GetDisplayIndex(track->GetId());
        if (index < 0)
            return false;
        from = size_t(index);
    }
    for (size_t i = from; i < order.size(); ++i) {
        auto* midi = dynamic_cast<CMidiTrack*>(song.FindTrack(order[i]));
        // The given track is taken whatever its kind; those after it only when they are strings.
        // Strings ahead of it are left as they are.
        if (midi && (midi->GetKind() == TK_TAB_STRING || (track && midi == track)))
            strings.push_back(midi);
    }
    if (!track) {
        // String tracks missing from the display order count too.
        for (CTrack* t : song.GetTracks()) {
            auto* midi = dynamic_cast<CMidiTrack*>(t);
            if (midi && midi->GetKind() == TK_TAB_STRING
                && std::find(strings.begin(), strings.end(), midi) == strings.end())
                strings.push_back(midi);
        }
    }
    // Worked out before the loop, because selecting the first string there would otherwise keep
    // the rest from being selected.
    bool anySelected = std::any_of(strings.begin(), strings.end(),
                                   [](const CMidiTrack* t) { return t->IsSelected(); });
    for (CMidiTrack* string : strings) {
        string->SetKind(TK_MIDI);
        string->SetRecord(false);
        if (select && !anySelected)
            string->SetSelected(true);
    }
    song.SetTabEnabled(false);
    return true;
}

bool IsStaffSettingValid(const CMidiTrack& track)
{
    int upper = track.GetClef(0).GetCode();
    int lower = track.GetClef(1).GetCode();
    return upper >= 0 && upper <= 2 && lower >= 3 && lower <= 8;
}

void SplitLongNote(CEventList& list, CMidiEvent* note)
{
    // Exactly 1920 ticks still stays one note.
    if (!note || note->GetKind() != MEK_NOTE || note->GetLength() <= kLookBack)
        return;
    const int length = note->GetLength();
    // The full length is read before SetLength cuts it, and is kept on the note because the pieces
    // no longer show it.
    note->SetThirdLink(length);
    note->SetLength(kLookBack);
    // The loop sets links but no tied flag on the pieces, so the flag must be on the note before
    // the first Clone.
    note->SetTied(true);
    note->SetTieFrom(-1);
    note->SetTieTo(-1);
    CMidiEvent* prior = note;
    // A length of 5000 leaves 1920 on the note and adds pieces of 1920 at offset 1920 and 1160 at
    // offset 3840. A length of 3840 adds just one piece, as the loop stops before one of length 0.
    for (int offset = kLookBack; offset < length; offset += kLookBack) {
        CMidiEvent* piece = note->Clone();
        piece->SetTick(note->GetTick() + offset);
        piece->SetLength(std::min(length - offset, kLookBack));
        piece->SetTieFrom(prior->GetSerial());
        piece->SetTieTo(-1);
        // Both directions are linked at each step, and the last piece keeps -1 as its forward
        // link, which ends the chain.
        prior->SetTieTo(piece->GetSerial());
        list.Add(piece);
        prior = piece;
    }
}
