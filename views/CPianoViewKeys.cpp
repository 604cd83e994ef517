// CPianoView: the arrow keys that move and transpose the selected notes, and the removal of the
// stored rests a note edit replaces.
//
// A held arrow key repeats its key-down and ends with one key-up; the whole run is one undo step.
// The run's register is opened by the first stroke and stays open until the key-up, the loss of
// the focus, an undo or redo, a new track, the player's start or the window's end: whichever
// comes first records it (or drops it when nothing moved), so no register is ever left open.
#include "CPianoView.h"

#include "CBeatMap.h"
#include "CEditRequest.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CPart.h"
#include "CStUndoRegister.h"
#include "CStringTable.h"
#include "CUpdateHint.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "EventUtils.h"
#include "KivResourceIds.h"

#include <algorithm>
#include <climits>
#include <unordered_set>
#include <utility>

namespace {

bool IsNote(const CMusicEvent* event)
{
    const auto* midi = dynamic_cast<const CMidiEvent*>(event);
    return midi && midi->GetKind() == MEK_NOTE;
}

// The last tick an event covers (a zero length covers its tick).
int LastTickOf(const CMusicEvent* event) { return event->GetTick() + std::max(event->GetLength(), 1) - 1; }

// From the earliest tick to the latest last tick of the list's events; {0, 0} for none.
STickRange CurrentSpan(const CEventList& list)
{
    if (list.empty())
        return {};
    STickRange span{INT_MAX, INT_MIN};
    for (const auto& [key, event] : list) {
        span.from = std::min(span.from, event->GetTick());
        span.to = std::max(span.to, LastTickOf(event));
    }
    return span;
}

void Unite(STickRange& into, STickRange range)
{
    into.from = std::min(into.from, range.from);
    into.to = std::max(into.to, range.to);
}

// Whole bars: from the start of the bar of the first tick to the start of the bar after the last.
STickRange WholeBars(STickRange range)
{
    return {CKivView::BarStartTick(CKivView::BarOfTick(range.from)),
            CKivView::BarStartTick(CKivView::BarOfTick(range.to) + 1)};
}

// A note may lie at the tick when it starts at or after 0 and neither its start nor its last
// tick reaches bar 999 (0-based).
bool FitsSong(int tick, int length)
{
    if (tick < 0 || CKivView::BarOfTick(tick) >= CSong::kMaxMeasures)
        return false;
    return length < 1 || CKivView::BarOfTick(tick + length - 1) < CSong::kMaxMeasures;
}

}  // namespace

// ---- One note's step ----

bool CPianoView::ShiftNoteKey(CMidiEvent* note, int delta)
{
    const int key = std::clamp(note->GetA() + delta, 0, 127);
    if (key == note->GetA())
        return false;
    InvalidateNote(note, false);
    note->SetA(key);
    note->SetEnh(0);  // the old spelling names another pitch
    InvalidateNote(note, false);
    return true;
}

int CPianoView::GetKeyStepTick(const CMidiEvent* note, int direction) const
{
    const int step = std::max(GetGridTicks(true), 1);
    const long long target = (long long)note->GetTick() + (long long)direction * step;
    if (target < 0)
        return -1;
    return CBeatMap::GetGlobal()->SnapNearest(int(std::min<long long>(target, INT_MAX)), step);
}

bool CPianoView::ShiftNoteTime(CMidiEvent* note, int direction)
{
    CKivSong* song = GetSong();
    const int tick = GetKeyStepTick(note, direction);
    if (!song || !m_pTrack || tick == note->GetTick() || !FitsSong(tick, note->GetLength()))
        return false;
    if (!note->GetTrack())
        note->SetTrack(m_pTrack, false);
    InvalidateNote(note, false);
    if (!song->RefileEvent(note, m_pTrack, tick))
        return false;
    InvalidateNote(note, false);
    return true;
}

// ---- Stored rests ----

void CPianoView::RemoveRestsInRange(int from, int to)
{
    CKivSong* song = GetSong();
    if (!song || !m_pTrack || to < from)
        return;
    CSongLock lock = song->Lock();
    for (const auto& [start, part] : m_pTrack->GetParts()) {
        CEventList rests(true);
        const CEventList& events = part->GetEvents();
        const auto last = events.upper_bound(to);
        for (auto it = events.lower_bound(from); it != last; ++it)
            if (const auto* midi = dynamic_cast<const CMidiEvent*>(it->second); midi && midi->GetKind() == MEK_REST)
                rests.Add(it->second);
        if (!rests.empty())
            song->RemoveEvents(rests, part.get(), false, false, false);
    }
}

// ---- The key sequence ----

bool CPianoView::BeginKeyMove()
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = GetSong();
    CEventList selected(true);
    m_pTrack->CollectSelectedIn(selected, {0, song->GetSongEnd()});
    auto list = std::make_unique<CEventList>();
    for (const auto& [tick, event] : selected)
        if (IsNote(event) && event->GetOwnerId() == m_pTrack->GetId())
            list->Insert(event, tick);
    if (list->empty())
        return false;
    auto reg = std::make_unique<CStUndoRegisterTrack>(doc, kUndoScope, SNAPSHOT_TRACK, KIVHINT_EVENTS, m_pTrack->GetId(), 0,
                                                      m_pTrack);
    // A move that could not be taken back is not made (the failed snapshot has been reported).
    if (!reg->IsPending())
        return false;
    // The players go on reading the song between the strokes; each stroke takes the lock.
    reg->ReleaseSongLock();
    ClearSelection();
    m_keyMoveStart = CurrentSpan(*list);
    m_nKeyMoveSongEnd = song->GetSongEnd();
    m_pKeyMoveList = std::move(list);
    m_pKeyMoveRegister = std::move(reg);
    m_bKeysMoved = false;
    return true;
}

void CPianoView::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = GetSong();
    if (vk < VK_LEFT || vk > VK_DOWN || !doc || !song || !m_pTrack) {
        Default();
        return;
    }
    if (doc->IsBusy(CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST))
        return;
    const bool vertical = vk == VK_UP || vk == VK_DOWN;
    if (vertical && doc->GetEditTool() == EDIT_TOOL_BAR_UNIT) {
        // Every selected note of the song, one undo step of its own: a run of time steps
        // before it is recorded first.
        EndKeyMove(false);
        doc->TransposeSelection(vk == VK_UP ? 1 : -1);
        return;
    }
    if (!m_pKeyMoveList && !BeginKeyMove()) {
        Default();
        return;
    }
    const CEventList& notes = *m_pKeyMoveList;
    bool moved = false;
    if (vertical) {
        CSongLock lock = song->Lock();
        for (const auto& [key, event] : notes)
            moved = ShiftNoteKey(static_cast<CMidiEvent*>(event), vk == VK_UP ? 1 : -1) || moved;
    } else {
        const int direction = vk == VK_RIGHT ? 1 : -1;
        // The whole stroke or nothing: a step that would take any note before tick 0 or into
        // bar 999 moves none of them, so the chord keeps its shape.
        bool fits = true, beforeStart = false;
        for (const auto& [key, event] : notes) {
            const auto* note = static_cast<const CMidiEvent*>(event);
            const int tick = GetKeyStepTick(note, direction);
            beforeStart = beforeStart || tick < 0;
            fits = fits && FitsSong(tick, note->GetLength());
        }
        if (beforeStart) {
            Default();
            return;
        }
        if (!fits) {
            // Nothing of this view is touched after the box: the box may take the focus, and
            // losing it ends the sequence.
            AfxMessageBox(kiv::LoadResString(IDS_BAR_LIMIT), MB_ICONHAND);
            return;
        }
        CSongLock lock = song->Lock();
        for (const auto& [key, event] : notes)
            moved = ShiftNoteTime(static_cast<CMidiEvent*>(event), direction) || moved;
    }
    if (moved) {
        m_bKeysMoved = true;
        UpdateWindow();
    }
}

void CPianoView::OnKeyUp(UINT vk, UINT repeat, UINT flags)
{
    if (vk < VK_LEFT || vk > VK_DOWN) {
        Default();
        return;
    }
    // Whatever the tool now: a sequence begun is always ended.
    EndKeyMove(true);
}

void CPianoView::OnKillFocus(CWnd* next)
{
    // The key-up goes to the window that has the focus by then.
    EndKeyMove(true);
    CKivView::OnKillFocus(next);
}

void CPianoView::EndKeyMove(bool animate)
{
    if (!m_pKeyMoveRegister && !m_pKeyMoveList)
        return;
    std::unique_ptr<CStUndoRegisterTrack> reg = std::move(m_pKeyMoveRegister);
    std::unique_ptr<CEventList> notes = std::move(m_pKeyMoveList);
    const bool moved = std::exchange(m_bKeysMoved, false);
    CKivDoc* doc = GetKivDoc();
    CKivSong* song = GetSong();
    if (!reg)
        return;
    if (!moved || !notes || !doc || !song || !m_pTrack) {
        reg->Cancel();
        return;
    }
    CSongLock lock = song->Lock();
    STickRange range = CurrentSpan(*notes);
    // Each moved note takes out the notes of its key it now lies on. A note that did is never
    // taken out by a later one, so two moved notes that meet keep the earlier.
    auto doomed = std::make_unique<CEventList>();
    auto landed = std::make_unique<CEventList>();
    std::unordered_set<int> known;
    for (const auto& [key, event] : *notes) {
        auto* note = static_cast<CMidiEvent*>(event);
        if (known.count(note->GetSerial()))
            continue;
        if (!note->GetTrack())
            note->SetTrack(m_pTrack, false);
        bool found = false;
        FindOverlappingEvent(note, *doomed, &found, &known);
        known.insert(note->GetSerial());
        if (found)
            landed->Add(note);
    }
    notes.reset();
    if (!doomed->empty())
        Unite(range, CurrentSpan(*doomed));
    STickRange touched = range;
    Unite(touched, m_keyMoveStart);
    touched = WholeBars(touched);
    // Inside the register: undoing the move brings the rests back. The whole bars end where the
    // next one starts; its rests stay.
    RemoveRestsInRange(touched.from, std::max(touched.from, touched.to - 1));
    if (!doomed->empty() && animate && !doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST)) {
        const int first = landed->empty() ? range.from : landed->begin()->first;
        auto request = std::make_unique<CEditRequest>(doc);
        request->SetInsert(std::move(landed), first, FALSE);
        request->SetDelete(std::move(doomed), &range, TRUE);
        request->SetRegister(std::move(reg));
        lock.unlock();
        doc->SubmitEditRequest(std::move(request));
        return;
    }
    if (!doomed->empty()) {
        // No blinking now (an undo, a closing window): the notes go at once, in the same step.
        doc->DeleteEvents(*doomed, FALSE, FALSE, TRUE);
        doomed.reset();
    }
    reg->Commit();
    reg.reset();
    lock.unlock();
    doc->SetModifiedFlag(TRUE);
    int track = m_pTrack->GetId();
    const int end = song->GetSongEnd();
    if (end != m_nKeyMoveSongEnd) {
        Unite(touched, {std::min(end, m_nKeyMoveSongEnd), std::max(end, m_nKeyMoveSongEnd)});
        track = KIVHINT_ALL_TRACKS;
    }
    if (m_hWnd)
        Invalidate(FALSE);
    CUpdateHintTickRange hint(track, touched);
    doc->UpdateViews(this, MakeHint(KIVHINT_EVENTS, track), &hint);
}
