// CStaveNotationTrack's note entry with the pencil: the floating symbol under the mouse, where it
// may go, and how a click puts its note into the song, where clicked or from the left.
#include "CStaveNotationTrack.h"

#include <algorithm>
#include <optional>

#include "CBeatMap.h"
#include "CCaret.h"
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
#include "CScoreItemArray.h"
#include "CSingleNoteItem.h"
#include "CStUndoRegister.h"
#include "CStaffInsertTracker.h"
#include "CUpdateHint.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "ScoreTime.h"

namespace {

constexpr int kLastMeasure = 999;

int FloorDivide(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

bool IsNote(const CMusicEvent* event)
{
    const auto* midi = dynamic_cast<const CMidiEvent*>(event);
    return midi && midi->GetKind() == MEK_NOTE;
}

// How a from-the-left entry changes its measure: the note of the same key it replaces, the
// chord members that take its length, the notes after it that move and by how much.
struct SFromLeftPlan {
    CMidiEvent* replaced = nullptr;
    std::vector<CMidiEvent*> relengthened;
    std::vector<CMidiEvent*> followers;
    int shift = 0;
};

// The notes starting in a measure (tick order) with where they end.
int ContentEnd(const SMeasure& measure, const std::vector<CMidiEvent*>& notes)
{
    int end = measure.start;
    for (const CMidiEvent* note : notes)
        end = std::max(end, note->GetTick() + std::max(note->GetLength(), 1));
    return end;
}

// A measure entered from the left stays packed from its start: the new note joins or replaces
// the chord at its tick when the pointer is on it (onChord), or goes in front of the notes from
// its tick on, which move on by its length. Nothing when the measure has no room (every note
// must still end in it) or a chord of another length stands there.
std::optional<SFromLeftPlan> PlanFromLeft(const SMeasure& measure, const std::vector<CMidiEvent*>& notes, int tick,
                                          int length, int key, bool onChord)
{
    SFromLeftPlan plan;
    std::vector<CMidiEvent*> chord;
    for (CMidiEvent* note : notes)
        if (note->GetTick() == tick && onChord)
            chord.push_back(note);
        else if (note->GetTick() >= tick)
            plan.followers.push_back(note);
    int newEnd = tick + length;
    if (!chord.empty()) {
        for (CMidiEvent* member : chord)
            if (member->GetA() == key)
                plan.replaced = member;
        if (!plan.replaced)
            for (const CMidiEvent* member : chord)
                if (member->GetLength() != length)
                    return std::nullopt;
        for (CMidiEvent* member : chord)
            if (member != plan.replaced && member->GetLength() != length)
                plan.relengthened.push_back(member);
    }
    if (!plan.followers.empty())
        plan.shift = newEnd - plan.followers.front()->GetTick();
    if (plan.followers.empty() && chord.empty())
        plan.shift = 0;
    // Every note must end in the measure after the change.
    int end = newEnd;
    for (const CMidiEvent* note : plan.followers)
        end = std::max(end, note->GetTick() + plan.shift + std::max(note->GetLength(), 1));
    if (tick < measure.start || end > measure.End())
        return std::nullopt;
    return plan;
}

}  // namespace

void CStaveNotationTrack::CollectMeasureNotes(int from, int to, std::vector<CMidiEvent*>& out) const
{
    out.clear();
    if (!m_pMidiTrack)
        return;
    for (const auto& [start, part] : m_pMidiTrack->GetParts()) {
        const CEventList& events = part->GetEvents();
        for (auto it = events.lower_bound(from); it != events.end() && it->first <= to; ++it)
            if (IsNote(it->second))
                out.push_back(static_cast<CMidiEvent*>(it->second));
    }
    std::stable_sort(out.begin(), out.end(), [](const CMidiEvent* a, const CMidiEvent* b) { return a->GetTick() < b->GetTick(); });
}

int CStaveNotationTrack::FromLeftInsertTick(int tick, bool noteLike) const
{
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
    return end > measure.Last() ? -1 : end;
}

bool CStaveNotationTrack::HitNotePosition(CScoreCanvas& dc, CPoint point, SNotePosition& out)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    const int staff = HitStaff(point, true);
    if (!doc || !m_pSong || staff == 0 || m_nStepHeight <= 0)
        return false;
    const int raw = std::max(ViewXToTick(point.x - GetOrigin().x), 0);
    int tick = 0;
    if (doc->GetScoreInputMethod() == 0) {
        tick = FromLeftInsertTick(raw, true);
        if (tick < 0)
            tick = GetMeasureAt(raw).start;
    } else {
        tick = CBeatMap::GetGlobal()->SnapDown(raw, m_pView->GetGridTicks(true));
    }
    int note = 0;
    if (staff == 1) {
        note = PointToNote(point);
    } else {
        const int step = FloorDivide(GetStaffHeight() + m_staffOrigin[1].y - point.y, m_nStepHeight);
        note = StepToNote(step - 2 * ClefOffset((GetClefPair() >> 8) & 0xFF));
    }
    out.staff = staff;
    out.note = note;
    out.key = ApplyKeySignature(note, tick, nullptr);
    out.tick = tick;
    return true;
}

bool CStaveNotationTrack::PlaceInputItem(CScoreCanvas& dc, CAbstractScoreItem* item)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    if (!item || !doc)
        return false;
    const SMeasure measure = GetMeasureAt(std::max(item->GetTick(), 0));
    if (measure.index >= kLastMeasure)
        return false;
    const bool inside = item->IsInside(dc);
    if (item->GetKind() == SIK_REPEAT || item->GetKind() == SIK_DYNAMICS)
        return inside;
    CMidiEvent* event = item->GetEvent();
    // Only notes are entered here yet: rests need the stored rests of the from-the-left method.
    if (!inside || !item->IsNoteKind() || !IsNote(event))
        return false;
    if (doc->GetScoreInputMethod() != 0)
        return true;
    std::vector<CMidiEvent*> notes;
    CollectMeasureNotes(measure.start, measure.Last(), notes);
    return PlanFromLeft(measure, notes, item->GetTick(), std::max(event->GetLength(), 1), event->GetA(),
                        IsPointerOnChord(item->GetTick()))
        .has_value();
}

std::unique_ptr<CAbstractScoreItem> CStaveNotationTrack::CreateInputItem(CScoreCanvas& dc, int tick)
{
    if (!m_pMidiTrack)
        return nullptr;
    CMidiEvent* event = MakeNoteInputItem();
    if (!event)
        return nullptr;
    event->SetTick(tick);
    event->SetTrack(m_pMidiTrack, true);
    event->SetSelected(true);
    auto item = std::make_unique<CSingleNoteItem>(this);
    item->SetEvent(event);
    item->SetTick(tick);
    item->SetLength(event->GetLength());
    return item;
}

bool CStaveNotationTrack::StartInputItem(CScoreCanvas& dc, CPoint point)
{
    m_pTracker->Detach();
    std::unique_ptr<CAbstractScoreItem> item = CreateInputItem(dc, 0);
    if (!item)
        return false;
    m_pTracker->Attach(std::move(item));
    m_pTracker->Begin(dc, point, true);
    return true;
}

bool CStaveNotationTrack::TrackerButton(CScoreCanvas& dc, bool show, CPoint point)
{
    if (show && !m_pTracker->IsShown())
        StartInputItem(dc, point);
    else if (!show && m_pTracker->IsShown())
        OnCancelMode(dc, point);
    return m_pTracker->IsShown();
}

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
    const int before = item && item->GetEvent() ? item->GetEvent()->GetA() : -1;
    m_pTracker->Track(dc, point);
    if ((flags & MK_LBUTTON) && item && item->GetEvent() && item->GetEvent()->GetA() != before) {
        StopStaffAudition();
        StartStaffAudition(item->GetEvent()->GetA());
    }
    return true;
}

bool CStaveNotationTrack::OnPencilUp(CScoreCanvas& dc, UINT flags, CPoint point)
{
    if (m_pTracker->IsShown() && !DropNote(dc)) {
        m_pTracker->End(dc);
        m_pTracker->Detach();
    }
    // The next symbol is ready under the mouse.
    if (HitTest(&dc, point) && !m_pTracker->IsShown())
        StartInputItem(dc, point);
    return true;
}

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

bool CStaveNotationTrack::InsertNote(CScoreCanvas& dc, CAbstractScoreItem* item)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    CMidiEvent* event = item ? item->GetEvent() : nullptr;
    if (!doc || !m_pSong || !m_pMidiTrack || !item->IsNoteKind() || !IsNote(event))
        return false;
    const int tick = item->GetTick();
    if (tick < 0 || GetMeasureAt(tick).index >= kLastMeasure)
        return false;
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

bool CStaveNotationTrack::IsPointerOnChord(int tick) const
{
    const CPoint point = m_pTracker->GetLastPoint();
    return std::max(ViewXToTick(point.x - GetOrigin().x), 0) >= tick;
}

bool CStaveNotationTrack::InsertFromLeft(CMidiEvent* note, int tick, bool onChord)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    const SMeasure measure = GetMeasureAt(tick);
    if (measure.index >= kLastMeasure)
        return false;
    std::vector<CMidiEvent*> notes;
    CollectMeasureNotes(measure.start, measure.Last(), notes);
    const int length = std::max(note->GetLength(), 1);
    // Where everything goes is settled before anything changes.
    const std::optional<SFromLeftPlan> plan = PlanFromLeft(measure, notes, tick, length, note->GetA(), onChord);
    if (!plan)
        return false;
    const int oldEnd = m_pSong->GetSongEnd();
    {
        std::unique_ptr<CStUndoRegister> reg = MakeTrackRegister(*doc, *m_pMidiTrack);
        if (!m_pSong->InsertTrackEvent(m_pMidiTrack, note)) {
            reg->Cancel();
            return false;
        }
        if (plan->replaced) {
            CEventList gone(true);
            gone.Add(plan->replaced);
            m_pSong->RemoveEvents(gone);
        }
        for (CMidiEvent* member : plan->relengthened)
            member->SetLength(length);
        // Moving right, the last note goes first, so that none passes over another.
        std::vector<CMidiEvent*> followers = plan->followers;
        if (plan->shift > 0)
            std::reverse(followers.begin(), followers.end());
        if (plan->shift != 0)
            for (CMidiEvent* follower : followers)
                m_pSong->RefileEvent(follower, m_pMidiTrack, follower->GetTick() + plan->shift);
        doc->RemoveStoredRests(*m_pMidiTrack, measure.start, measure.Last());
        m_pSong->UpdateEnd(false);
    }
    doc->SetModifiedFlag(TRUE);
    STickRange range{measure.start, measure.Last()};
    int hinted = m_pMidiTrack->GetId();
    const int newEnd = m_pSong->GetSongEnd();
    if (newEnd != oldEnd) {
        range.from = std::min({range.from, oldEnd, newEnd});
        range.to = std::max({range.to, oldEnd, newEnd});
        hinted = KIVHINT_ALL_TRACKS;
    }
    std::vector<int> ids;
    if (hinted == KIVHINT_ALL_TRACKS)
        m_pSong->GetTrackIds(ids, false);
    else
        ids.push_back(hinted);
    CUpdateHintTickRange hint(ids, range);
    doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, hinted), &hint);
    return true;
}
