// CStaveNotationTrack's note entry with the pencil: the floating symbol under the mouse, where it
// may go, and how a click puts its note into the song, where clicked or from the left.
#include "CStaveNotationTrack.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "CAttribute.h"
#include "CBeatMap.h"
#include "CCaret.h"
#include "CDialogService.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CNoteDragFeedback.h"
#include "CPart.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CRestItem.h"
#include "CScoreItemArray.h"
#include "CSingleNoteItem.h"
#include "CStUndoRegister.h"
#include "CStaffInsertTracker.h"
#include "CUpdateHint.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "ScoreTime.h"

namespace {

// Entry is refused from this measure index on; PlaceInputItem and the insert methods test against
// it.
constexpr int kLastMeasure = 999;

// The cast gives null for a null pointer and for an event that isn't a MIDI event, so both simply
// count as no note.
bool IsNote(const CMusicEvent* event)
{
    const auto* midi = dynamic_cast<const CMidiEvent*>(event);
    return midi && midi->GetKind() == MEK_NOTE;
}

bool IsRestEvent(const CMusicEvent* event)
{
    const auto* midi = dynamic_cast<const CMidiEvent*>(event);
    return midi && midi->GetKind() == MEK_REST;
}

// What fills a measure entered from the left: its notes and the rests the user entered.
bool IsMeasureContent(const CMusicEvent* event) { return IsNote(event) || IsRestEvent(event); }

// An expression event marks a dynamic with this attribute.
constexpr int kDynamicsAttribute = 2;

// Holds the one source that the staves share. It is built on first use and stays empty until
// SetScoreItemSource fills it, in which case CreateInputItem makes a plain note.
ScoreItemSource& ItemSource()
{
    static ScoreItemSource source;
    return source;
}

// How a from-the-left entry changes its measure: what it replaces (the note of its key, a rest),
// the chord members that take its length, the notes after it that move and by how much.
struct SFromLeftPlan {
    // These leave the song once the new note is in.
    std::vector<CMidiEvent*> replaced;
    // Chord members that stay but take the new note's length, so that the chord keeps a single
    // length.
    std::vector<CMidiEvent*> relengthened;
    // Kept in tick order, which both the shift and the order of moving depend on.
    std::vector<CMidiEvent*> followers;
    // Signed: positive makes room for the new note, negative closes the gap left by a shorter one.
    int shift = 0;
};

// The notes starting in a measure (tick order) with where they end.
int ContentEnd(const SMeasure& measure, const std::vector<CMidiEvent*>& notes)
{
    // An empty measure ends where it starts, so the first note goes to the measure's beginning.
    int end = measure.start;
    // The largest end is taken rather than the last note's, since an earlier, longer note can
    // outlast a later one.
    for (const CMidiEvent* note : notes)
        end = std::max(end, note->GetTick() + std::max(note->GetLength(), 1));
    return end;
}

// A measure entered from the left stays packed from its start: the new note joins or replaces
// the chord at its tick when the pointer is on it (onChord), or goes in front of the notes from
// its tick on, which move on by its length. A rest takes the place of what stands at its tick,
// and a note that of a rest. Nothing when the measure has no room (every note must still end in
// it) or a chord of another length stands there.
std::optional<SFromLeftPlan> PlanFromLeft(const SMeasure& measure, const std::vector<CMidiEvent*>& notes, int tick,
                                          int length, int key, bool onChord, bool rest)
{
    // Nothing in the song changes while the plan is made, so PlaceInputItem can ask on behalf of
    // the floating symbol and InsertFromLeft can carry out the same answer.
    SFromLeftPlan plan;
    std::vector<CMidiEvent*> chord;
    // Notes before the tick are left out altogether. Notes exactly at it form the chord when the
    // pointer is on them, and otherwise count as followers that move on.
    for (CMidiEvent* note : notes)
        if (note->GetTick() == tick && onChord)
            chord.push_back(note);
        else if (note->GetTick() >= tick)
            plan.followers.push_back(note);
    int newEnd = tick + length;
    if (!chord.empty()) {
        // True when the chord may change its length: a rest replaces the whole chord, and a note
        // that takes the place of its own key brings the others along. Replacing a rest alone does
        // not count.
        bool sameKey = rest;
        std::vector<CMidiEvent*> kept;
        for (CMidiEvent* member : chord) {
            const bool memberRest = member->GetKind() == MEK_REST;
            if (rest || memberRest || member->GetA() == key) {
                plan.replaced.push_back(member);
                sameKey = sameKey || !memberRest;
            } else {
                kept.push_back(member);
            }
        }
        // A new key may join only a chord of its own length. With a chord of 60 and 64 lasting
        // 480, a 67 of 240 is refused, but a 60 of 240 replaces the old 60 and shortens the 64 to
        // 240.
        if (!sameKey)
            for (const CMidiEvent* member : kept)
                if (member->GetLength() != length)
                    return std::nullopt;
        for (CMidiEvent* member : kept)
            if (member->GetLength() != length)
                plan.relengthened.push_back(member);
    }
    // The first follower is to start where the new note ends. A 240 note put in front of one at
    // 480 shifts by 720 - 480 = 240; a 240 note replacing a 480 one at tick 0, with the next at
    // 480, shifts by 240 - 480 = -240.
    if (!plan.followers.empty())
        plan.shift = newEnd - plan.followers.front()->GetTick();
    if (plan.followers.empty() && chord.empty())
        plan.shift = 0;
    // Every note must end in the measure after the change.
    int end = newEnd;
    for (const CMidiEvent* note : plan.followers)
        end = std::max(end, note->GetTick() + plan.shift + std::max(note->GetLength(), 1));
    // Ends are exclusive, so filling the measure exactly is allowed. In a measure from 0 to 1920,
    // a note at 1440 with length 480 fits, but a follower pushed to end at 2160 makes the whole
    // entry fail.
    if (tick < measure.start || end > measure.End())
        return std::nullopt;
    return plan;
}

}  // namespace

// Gathers the notes and stored rests that start from the first tick to the last, both included,
// across the track's parts. One that starts earlier and sounds into the range is not included.
void CStaveNotationTrack::CollectMeasureNotes(int from, int to, std::vector<CMidiEvent*>& out) const
{
    out.clear();
    if (!m_pMidiTrack)
        return;
    for (const auto& [start, part] : m_pMidiTrack->GetParts()) {
        const CEventList& events = part->GetEvents();
        for (auto it = events.lower_bound(from); it != events.end() && it->first <= to; ++it)
            if (IsMeasureContent(it->second))
                out.push_back(static_cast<CMidiEvent*>(it->second));
    }
    // Each part is in tick order by itself, but the parts are read one after another. Sorting
    // merges them, and events at the same tick keep the order in which they were read.
    std::stable_sort(out.begin(), out.end(), [](const CMidiEvent* a, const CMidiEvent* b) { return a->GetTick() < b->GetTick(); });
}

// Finds where an entry from the left goes: at a note the pointer is on, before the next note, or
// after the last. With notes at 0 and 480 of length 480, pointer tick 200 gives 480 and 500 gives
// 960. A full measure gives -1.
int CStaveNotationTrack::FromLeftInsertTick(int tick, bool noteLike) const
{
    // Rounds to the nearest multiple of 20, so 29 becomes 20 and 30 becomes 40. The measure is
    // looked up after rounding, so 1915 becomes 1920 and can already belong to the next measure.
    const int t = std::max(tick + 10, 0) / 20 * 20;
    const SMeasure measure = GetMeasureAt(t);
    std::vector<CMidiEvent*> notes;
    CollectMeasureNotes(measure.start, measure.Last(), notes);
    if (noteLike)
        for (const CMidiEvent* note : notes)
            if (note->GetTick() == t)
                return t;
    const int end = ContentEnd(measure, notes);
    for (const CMidiEvent* note : notes)
        if (note->GetTick() > t && note->GetTick() < end)
            return note->GetTick();
    // The end is exclusive, so one past the measure's last tick means there is no room left after
    // its notes.
    return end > measure.Last() ? -1 : end;
}

bool CStaveNotationTrack::HitNotePosition(CScoreCanvas& dc, CPoint point, SNotePosition& out)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    // Input method 0 is entry from the left, where the notes present decide the tick; otherwise
    // the tick snaps to the grid.
    return doc && HitPosition(dc, point, out, doc->GetScoreInputMethod() == 0 ? ESnap::FromLeft : ESnap::Grid);
}

bool CStaveNotationTrack::HitGridPosition(CScoreCanvas& dc, CPoint point, SNotePosition& out)
{
    return HitPosition(dc, point, out, ESnap::Grid);
}

bool CStaveNotationTrack::HitNotePositionSnapped(CScoreCanvas& dc, CPoint point, SNotePosition& out)
{
    return HitPosition(dc, point, out, ESnap::Beat);
}

namespace {

// The start or the end of the beat that holds the tick, whichever is nearer (the start on a tie).
int NearerBeatEdge(int tick)
{
    const CBeatMap& beats = *CBeatMap::GetGlobal();
    int measure = 0, beat = 0, inBeat = 0, numerator = 4, denominator = 4;
    beats.TickToMBT(tick, measure, beat, inBeat);
    beats.GetBeatAt(tick, numerator, denominator);
    const int length = CBeatMap::GetTicksPerBeat(denominator);
    const int start = tick - inBeat;
    // Comparing twice the offset avoids halving an odd length. In a beat of 480 ticks, an offset
    // of 240 stays at the start and 241 goes to the end.
    return 2 * inBeat > length ? start + length : start;
}

}  // namespace

// Turns a point into staff, written note, sounding key and tick. The tick is settled first,
// because the room for notes and the key signature are both looked up at it. On false, out is left
// unwritten.
bool CStaveNotationTrack::HitPosition(CScoreCanvas& dc, CPoint point, SNotePosition& out, ESnap snap)
{
    const int staff = HitStaff(point, true);
    if (!m_pSong || staff == 0 || m_nStepHeight <= 0)
        return false;
    // A point left of the song's start counts as tick 0.
    const int raw = std::max(ViewXToTick(point.x - GetOrigin().x), 0);
    int tick = 0;
    if (snap == ESnap::FromLeft) {
        tick = FromLeftInsertTick(raw, true);
        // A full measure has no insert tick, so the position falls back to the start of the
        // measure under the pointer. Whether a note can go there is still for PlanFromLeft to
        // decide.
        if (tick < 0)
            tick = GetMeasureAt(raw).start;
    } else if (snap == ESnap::Beat) {
        tick = NearerBeatEdge(raw);
    } else {
        tick = CBeatMap::GetGlobal()->SnapDown(raw, m_pView->GetGridTicks(true));
    }
    // The upper staff limits the height to the room for notes before reading it. The other staff
    // reads its clef from the second byte of the pair: 0x0403 gives 4.
    const int note = staff == 1 ? PointToNote(CPoint(point.x, ClampToNoteRoom(dc, tick, point.y)))
                                : StaffPointToNote(m_staffOrigin[1].y + GetStaffHeight(), (GetClefPair() >> 8) & 0xFF, point.y);
    out.staff = staff;
    out.note = note;
    out.key = ApplyKeySignature(note, tick, nullptr);
    out.tick = tick;
    return true;
}

// Answers whether the floating symbol may be dropped where it stands, without changing the song.
// Marks need only lie inside; notes and rests must also hold an event of the matching kind and,
// from the left, fit the measure.
bool CStaveNotationTrack::PlaceInputItem(CScoreCanvas& dc, CAbstractScoreItem* item)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    if (!item || !doc)
        return false;
    const SMeasure measure = GetMeasureAt(std::max(item->GetTick(), 0));
    if (measure.index >= kLastMeasure)
        return false;
    const bool inside = item->IsInside(dc);
    const int kind = item->GetKind();
    if (kind == SIK_REPEAT || kind == SIK_DYNAMICS || kind == SIK_ACCENT)
        return inside;
    CMidiEvent* event = item->GetEvent();
    const bool rest = kind == SIK_REST && IsRestEvent(event);
    if (!inside || !((item->IsNoteKind() && IsNote(event)) || rest))
        return false;
    // Where clicked, a rest would go in vain: the rests there are the gaps between notes.
    if (doc->GetScoreInputMethod() != 0)
        return !rest;
    std::vector<CMidiEvent*> notes;
    CollectMeasureNotes(measure.start, measure.Last(), notes);
    // Uses the same plan and pointer test as InsertFromLeft, so what the floating symbol shows
    // agrees with what a click then does.
    return PlanFromLeft(measure, notes, item->GetTick(), std::max(event->GetLength(), 1), event->GetA(),
                        IsPointerOnChord(item->GetTick()), rest)
        .has_value();
}

void SetScoreItemSource(ScoreItemSource source) { ItemSource() = std::move(source); }

std::unique_ptr<CSingleNoteItem> CStaveNotationTrack::NewInputNoteItem() { return std::make_unique<CSingleNoteItem>(this); }

// Makes the symbol that will float under the mouse and gives the caller ownership. It comes from
// the installed source if there is one, otherwise it is a note. Null means there is no track or
// nothing could be made.
std::unique_ptr<CAbstractScoreItem> CStaveNotationTrack::CreateInputItem(CScoreCanvas& dc, int tick)
{
    if (!m_pMidiTrack)
        return nullptr;
    std::unique_ptr<CAbstractScoreItem> item;
    if (ItemSource()) {
        item = ItemSource()(this);
    } else if (CMidiEvent* note = MakeNoteInputItem()) {
        item = NewInputNoteItem();
        item->SetEvent(note);
    }
    if (!item)
        return nullptr;
    if (CMidiEvent* event = item->GetEvent()) {
        event->SetTick(tick);
        // A repeat mark belongs to the song's repeat-mark lane, not to the staff's track.
        if (item->GetKind() != SIK_REPEAT)
            event->SetTrack(m_pMidiTrack, true);
        // The event counts as selected while it floats; DropNote takes that off before the event
        // enters the song.
        event->SetSelected(true);
        item->SetLength(event->GetLength());
    }
    item->SetTick(tick);
    return item;
}

void CStaveNotationTrack::RenewInputSymbol(CScoreCanvas& dc)
{
    if (!m_pTracker->IsShown())
        return;
    StopStaffAudition();
    // Read before EndInputItem, so that the new symbol appears at the place of the old one.
    const CPoint point = m_pTracker->GetLastPoint();
    EndInputItem(dc);
    StartInputItem(dc, point);
}

// The chord's light goes out first, while the tracker still has its symbol, because LightNotesAt
// compares the notes with that symbol.
void CStaveNotationTrack::EndInputItem(CScoreCanvas& dc)
{
    HighlightChord(dc, false);
    m_pTracker->End(dc);
    m_pTracker->Detach();
}

void CStaveNotationTrack::SetInputMethod(CScoreCanvas& dc, int method)
{
    if (m_pTracker->IsShown())
        EndInputItem(dc);
    // Only method 0 works with stored rests, so switching to another method removes them from the
    // track and switching to 0 changes nothing.
    SetRestsStored(dc, method == 0);
}

// Returns true only when rests were really removed. Asking for them to be stored does nothing, and
// a track without any is left alone, so no needless edit is made.
bool CStaveNotationTrack::SetRestsStored(CScoreCanvas& dc, bool stored)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    if (stored || !doc || !m_pSong || !m_pMidiTrack)
        return false;
    bool any = false;
    for (const auto& [start, part] : m_pMidiTrack->GetParts())
        for (const auto& entry : part->GetEvents())
            any = any || IsRestEvent(entry.second);
    if (!any)
        return false;
    // The rest symbols hold their events until the view rebuilds the staff.
    doc->RemoveStoredRests(*m_pMidiTrack, 0, INT_MAX);
    m_pSong->UpdateEnd(false);
    return true;
}

// Replaces whatever symbol the tracker holds with a new one, which the tracker then owns. The
// symbol is made at tick 0 and handed over with the pointer's point. On false the tracker is left
// without a symbol.
bool CStaveNotationTrack::StartInputItem(CScoreCanvas& dc, CPoint point)
{
    HighlightChord(dc, false);
    m_pTracker->Detach();
    std::unique_ptr<CAbstractScoreItem> item = CreateInputItem(dc, 0);
    if (!item)
        return false;
    m_pTracker->Attach(std::move(item));
    m_pTracker->Begin(dc, point, true);
    return true;
}

// Hiding goes through OnCancelMode, so it also ends a drag or an eraser mark still under way. The
// result is the state reached, not whether it changed.
bool CStaveNotationTrack::TrackerButton(CScoreCanvas& dc, bool show, CPoint point)
{
    if (show && !m_pTracker->IsShown())
        StartInputItem(dc, point);
    else if (!show && m_pTracker->IsShown())
        OnCancelMode(dc, point);
    return m_pTracker->IsShown();
}

// Places the symbol and sounds its note; the song changes only in OnPencilUp. The press counts as
// handled even when no symbol could be made.
bool CStaveNotationTrack::OnPencilDown(CScoreCanvas& dc, UINT flags, CPoint point)
{
    if (!m_pTracker->IsShown() && !StartInputItem(dc, point))
        return true;
    // The press decides where the note goes, whatever moves came before.
    m_pTracker->Track(dc, point);
    CAbstractScoreItem* item = m_pTracker->GetSymbol();
    if (item && item->IsNoteKind() && IsNote(item->GetEvent())) {
        StopStaffAudition();
        StartStaffAudition(item->GetEvent()->GetA());
    }
    return true;
}

bool CStaveNotationTrack::OnPencilMove(CScoreCanvas& dc, UINT flags, CPoint point)
{
    if (!m_pTracker->IsShown()) {
        StartInputItem(dc, point);
        return true;
    }
    CAbstractScoreItem* item = m_pTracker->GetSymbol();
    // Without an event the value is -1, which is no valid key.
    const int before = item && item->GetEvent() ? item->GetEvent()->GetA() : -1;
    // The light goes out before the symbol moves, since the chord it would join may be another one
    // afterwards.
    HighlightChord(dc, false);
    m_pTracker->Track(dc, point);
    // While the button is held, a new sound starts only when the key changes, so sideways moves on
    // one pitch don't retrigger it.
    if ((flags & MK_LBUTTON) && item && item->GetEvent() && item->GetEvent()->GetA() != before) {
        StopStaffAudition();
        StartStaffAudition(item->GetEvent()->GetA());
    }
    if (HitMeasureSignatureArea(dc, point, nullptr) < 0)
        HighlightChord(dc, true);
    return true;
}

// Puts out the notes lit last and, if on is set, lights those the floating note would join. It
// returns whether a note's light changed.
bool CStaveNotationTrack::HighlightChord(CScoreCanvas& dc, bool on)
{
    // What is lit goes out, whatever the floating symbol has become since (a rest, or none).
    bool changed = m_nLitStaff != 0 && LightNotesAt(dc, m_nLitStaff, m_nLitTick, false);
    // Staff 0 stands for nothing lit, so a second call to switch off does no work.
    m_nLitStaff = 0;
    CAbstractScoreItem* symbol = m_pTracker->GetSymbol();
    if (!on || !m_pTracker->IsShown() || !symbol || !symbol->IsNoteKind())
        return changed;
    const CPoint point = m_pTracker->GetLastPoint();
    const int tick = symbol->GetTick();
    // The symbol's tick can lie in another measure than the pointer. Nothing is lit then, as the
    // user isn't pointing at those notes.
    if (GetMeasureAt(std::max(ViewXToTick(point.x - GetOrigin().x), 0)).index != GetMeasureAt(std::max(tick, 0)).index)
        return changed;
    const int staff = HitStaff(point, true);
    // A note that may not go there joins nothing; from the left, one pointed in front of the
    // notes at its tick goes before them.
    CKivDoc* doc = m_pView->GetKivDoc();
    const bool joins = m_pTracker->IsEnabled() && (!doc || doc->GetScoreInputMethod() != 0 || IsPointerOnChord(tick));
    if (!staff || !joins)
        return changed;
    // Staff and tick are remembered because the symbol moves on, and the next call has to put out
    // these notes and not those at its new tick.
    m_nLitStaff = staff;
    m_nLitTick = tick;
    // The call stands first so that it runs even when changed is already true.
    return LightNotesAt(dc, staff, tick, true) || changed;
}

bool CStaveNotationTrack::LightNotesAt(CScoreCanvas& dc, int staff, int tick, bool lit)
{
    CScoreItemArray* items = GetStaffItems(staff);
    if (!items)
        return false;
    bool changed = false;
    const auto [first, last] = items->equal_range(tick);
    for (auto it = first; it != last; ++it) {
        CAbstractScoreItem* note = it->second;
        // The floating symbol isn't part of the chord it would join. Notes already in the wanted
        // state are skipped too, which saves redraws and keeps the result honest.
        if (note == m_pTracker->GetSymbol() || !note->IsNoteKind() || note->GetFlag17() == lit)
            continue;
        note->SetFlag17(lit);
        RedrawItem(dc, note);
        changed = true;
    }
    return changed;
}

// Drops the floating note and, if the pointer is still over this track, brings up a new symbol. A
// refused drop removes the old symbol first, so the next one starts fresh either way.
bool CStaveNotationTrack::OnPencilUp(CScoreCanvas& dc, UINT flags, CPoint point)
{
    HighlightChord(dc, false);
    if (m_pTracker->IsShown() && !DropNote(dc))
        EndInputItem(dc);
    // The next symbol is ready under the mouse.
    if (HitTest(&dc, point) && !m_pTracker->IsShown())
        StartInputItem(dc, point);
    return true;
}

// End stops the floating display but leaves the symbol attached, so its event can still be read
// and inserted. Only a successful insert detaches it here; after false, OnPencilUp clears it away.
bool CStaveNotationTrack::DropNote(CScoreCanvas& dc)
{
    m_pTracker->End(dc);
    CAbstractScoreItem* item = m_pTracker->GetSymbol();
    if (!item || !m_pTracker->IsEnabled())
        return false;
    if (CMidiEvent* event = item->GetEvent()) {
        event->SetSelected(false);
        event->SetState(0);
    }
    if (!InsertNote(dc, item))
        return false;
    m_pTracker->Detach();
    if (CKivDoc* doc = m_pView->GetKivDoc())
        doc->GetFrame().PaletteSelectionChanged(m_pSong);
    return true;
}

// Sends each kind of symbol to its own insert method and handles notes itself. The caret and the
// song position move to a note only after it has gone in.
bool CStaveNotationTrack::InsertNote(CScoreCanvas& dc, CAbstractScoreItem* item)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    if (!doc || !m_pSong || !m_pMidiTrack || !item)
        return false;
    const int tick = item->GetTick();
    if (tick < 0 || GetMeasureAt(tick).index >= kLastMeasure)
        return false;
    switch (item->GetKind()) {
    case SIK_REST: return InsertRest(dc, item);
    case SIK_ACCENT: return InsertAccent(dc, item);
    case SIK_REPEAT: return InsertRepeat(dc, item);
    case SIK_DYNAMICS: return InsertDynamics(dc, item);
    default: break;
    }
    CMidiEvent* event = item->GetEvent();
    if (!item->IsNoteKind() || !IsNote(event))
        return false;
    // The symbol's position is the one that counts, so the event takes its tick before it is filed
    // by tick.
    event->SetTick(tick);
    bool done = false;
    if (doc->GetScoreInputMethod() == 0) {
        done = InsertFromLeft(event, tick, IsPointerOnChord(tick));
    } else {
        // The list keeps the note alive once the symbol lets it go.
        CEventList list;
        list.Add(event);
        done = doc->AddNotes(list, *m_pMidiTrack) != FALSE;
    }
    if (done) {
        m_pView->SetCaretTick(tick);
        doc->LocateTo(tick);
    }
    return done;
}

bool CStaveNotationTrack::InsertRest(CScoreCanvas& dc, CAbstractScoreItem* item)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    CMidiEvent* event = item ? item->GetEvent() : nullptr;
    // Stored rests exist only with input method 0; with the others this refuses, in line with
    // PlaceInputItem.
    if (!doc || !m_pMidiTrack || doc->GetScoreInputMethod() != 0 || !IsRestEvent(event))
        return false;
    const int tick = item->GetTick();
    if (tick < 0)
        return false;
    event->SetTick(tick);
    const auto* rest = dynamic_cast<const CRestItem*>(item);
    // A rest has no stem, so this value carries its placement: 1 for the lower one, 0 otherwise.
    event->SetStem(rest && rest->GetPlacement() == CRestItem::kPlacementLower ? 1 : 0);
    if (!InsertFromLeft(event, tick, IsPointerOnChord(tick)))
        return false;
    m_pView->SetCaretTick(tick);
    doc->LocateTo(tick);
    return true;
}

// The common path for hairpins and dynamics: ties the event to this track at the symbol's tick and
// hands it to the document. The caret moves only on success.
bool CStaveNotationTrack::AddItemEvent(CScoreCanvas& dc, CAbstractScoreItem* item)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    CMidiEvent* event = item ? item->GetEvent() : nullptr;
    if (!doc || !m_pMidiTrack || !event)
        return false;
    const int tick = item->GetTick();
    if (tick < 0 || GetMeasureAt(tick).index >= kLastMeasure)
        return false;
    event->SetTick(tick);
    event->SetTrack(m_pMidiTrack, true);
    // The list keeps the event alive once the symbol lets it go.
    CEventList list;
    list.Add(event);
    if (!doc->AddEvents(list, m_pMidiTrack, tick, TRUE, TRUE, FALSE))
        return false;
    m_pView->SetCaretTick(tick);
    doc->LocateTo(tick);
    return true;
}

bool CStaveNotationTrack::InsertAccent(CScoreCanvas& dc, CAbstractScoreItem* item)
{
    return item && item->GetEvent() && AddItemEvent(dc, item);
}

bool CStaveNotationTrack::InsertDynamics(CScoreCanvas& dc, CAbstractScoreItem* item)
{
    CMidiEvent* event = item ? item->GetEvent() : nullptr;
    if (!event)
        return false;
    // Added before the event goes to the document, so that it enters the song already marked as a
    // dynamic.
    event->ModifyAttributes().Add(CAttribute(kDynamicsAttribute, 0, 0, CString()));
    if (AddItemEvent(dc, item))
        return true;
    // The mark may be dropped again elsewhere: it carries one mark of the dynamic, not two.
    CAttributeList& marks = event->ModifyAttributes();
    for (auto it = marks.begin(); it != marks.end(); ++it)
        if (it->GetType() == kDynamicsAttribute) {
            marks.Erase(it);
            // Stopping here takes off one attribute and keeps the loop from stepping on with the
            // erased iterator.
            break;
        }
    return false;
}

bool CStaveNotationTrack::InsertRepeat(CScoreCanvas& dc, CAbstractScoreItem* item)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    auto* mark = item ? dynamic_cast<CRepeatEvent*>(item->GetEvent()) : nullptr;
    CRepeatTrack* marks = m_pSong ? m_pSong->GetRepeatTrack() : nullptr;
    if (!doc || !mark || !marks)
        return false;
    const SMeasure measure = GetMeasureAt(std::max(item->GetTick(), 0));
    if (measure.index >= kLastMeasure)
        return false;
    const int type = mark->GetMarkType();
    // Type 1 moves to the measure's first tick and type 2 to its last: in a measure from 1920 to
    // 3839 they land on 1920 and 3839. Types 3 to 7 keep their tick and take a free number; other
    // types keep both.
    int tick = std::max(item->GetTick(), 0);
    if (type == 1)
        tick = measure.start;
    else if (type == 2)
        tick = measure.Last();
    else if (type >= 3 && type <= 7)
        mark->SetNumber(marks->GetFreeNumber(type));
    if (marks->IsTypeFull(type))
        return false;
    if (type == 2) {
        // A repeat end says how often: the dialog runs before anything changes.
        CDialogService* dialogs = doc->GetDialogService();
        int count = mark->GetNumber();
        // With the mouse still captured by the view, the dialog would not get its mouse input, so
        // the capture is given up first.
        CWnd::ReleaseCapture();
        // Without an answer nothing has been added to the repeat track, so no undo step is needed.
        if (!dialogs || !dialogs->AskRepeatCount(m_pView, count))
            return false;
        mark->SetNumber(count);
    }
    mark->SetTick(tick);
    mark->SetLength(1);
    mark->SetOwnerId(STI_REPEAT);
    // The measure is stored with the mark, and PickRepeatToErase finds marks of the same measure
    // through it.
    mark->SetMeasure(measure.index);
    mark->SetSelected(false);
    mark->SetState(0);
    {
        // Adding the mark, updating the song's end and snapping the marks happen under one
        // register, so they are undone together.
        const auto reg = MakeTrackRegister(*doc, *marks);
        marks->AddEvent(mark);
        m_pSong->UpdateEnd(false);
        m_pSong->SnapRepeatMarks();
    }
    doc->SetModifiedFlag(TRUE);
    std::vector<int> ids;
    // Repeat marks concern the whole song, so the measure is redrawn for its tracks and not just
    // for this one.
    m_pSong->GetTrackIds(ids, false);
    CUpdateHintTickRange hint(ids, STickRange{measure.start, measure.Last()});
    doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), &hint);
    return true;
}

// Compares horizontally, with the tracker's last point. For a chord at 480, a pointer at 470 is
// rounded to the same insert tick but lies in front, so the note goes before the chord; from 480
// on it joins or replaces.
bool CStaveNotationTrack::IsPointerOnChord(int tick) const
{
    const CPoint point = m_pTracker->GetLastPoint();
    return std::max(ViewXToTick(point.x - GetOrigin().x), 0) >= tick;
}

// Carries out a from-the-left entry as a single undo step: insert, remove what is replaced, adjust
// the chord, then move the followers. It returns false with the measure as it was if the plan or
// the insert fails.
bool CStaveNotationTrack::InsertFromLeft(CMidiEvent* note, int tick, bool onChord)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    const SMeasure measure = GetMeasureAt(tick);
    if (measure.index >= kLastMeasure)
        return false;
    std::vector<CMidiEvent*> notes;
    // Collected before the insert, so the new note can't appear among the notes to replace or
    // move.
    CollectMeasureNotes(measure.start, measure.Last(), notes);
    const int length = std::max(note->GetLength(), 1);
    // Where everything goes is settled before anything changes.
    const std::optional<SFromLeftPlan> plan =
        PlanFromLeft(measure, notes, tick, length, note->GetA(), onChord, note->GetKind() == MEK_REST);
    if (!plan)
        return false;
    const int oldEnd = m_pSong->GetSongEnd();
    {
        std::unique_ptr<CStUndoRegister> reg = MakeTrackRegister(*doc, *m_pMidiTrack);
        // The new note goes in before the old ones come out. If the insert fails, nothing has been
        // removed yet and cancelling the register is enough.
        if (!m_pSong->InsertTrackEvent(m_pMidiTrack, note)) {
            reg->Cancel();
            return false;
        }
        if (!plan->replaced.empty()) {
            CEventList gone(true);
            for (CMidiEvent* replaced : plan->replaced)
                gone.Add(replaced);
            m_pSong->RemoveEvents(gone);
        }
        for (CMidiEvent* member : plan->relengthened)
            member->SetLength(length);
        // Moving right, the last note goes first, so that none passes over another.
        std::vector<CMidiEvent*> followers = plan->followers;
        // Moving left, the tick order already is the right one: the first note steps into the free
        // space before the next one follows.
        if (plan->shift > 0)
            std::reverse(followers.begin(), followers.end());
        // Events are filed by tick, so a follower is refiled at its new tick instead of just being
        // given another one.
        if (plan->shift != 0)
            for (CMidiEvent* follower : followers)
                m_pSong->RefileEvent(follower, m_pMidiTrack, follower->GetTick() + plan->shift);
        m_pSong->UpdateEnd(false);
    }
    doc->SetModifiedFlag(TRUE);
    AnnounceEdit(*doc, m_pMidiTrack->GetId(), {measure.start, measure.Last()}, oldEnd);
    return true;
}

// Tells the views what to redraw after an edit. It must be called once the song's end is up to
// date, with the end from before the edit for comparison.
void CStaveNotationTrack::AnnounceEdit(CKivDoc& doc, int hinted, STickRange range, int oldSongEnd)
{
    // A song end that moved changes what every row draws past its last symbol.
    const int newEnd = m_pSong->GetSongEnd();
    // If an edit in 1920..3839 moves the end from 3840 to 5760, the range grows to 1920..5760 and
    // covers all tracks. A song that gets shorter is covered too, since both ends are included.
    if (newEnd != oldSongEnd) {
        range.from = std::min({range.from, oldSongEnd, newEnd});
        range.to = std::max({range.to, oldSongEnd, newEnd});
        hinted = KIVHINT_ALL_TRACKS;
    }
    std::vector<int> ids;
    // The hint carries real track ids, so the value for all tracks is spelled out as a list here.
    if (hinted == KIVHINT_ALL_TRACKS)
        m_pSong->GetTrackIds(ids, false);
    else
        ids.push_back(hinted);
    CUpdateHintTickRange hint(ids, range);
    doc.UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, hinted), &hint);
}
