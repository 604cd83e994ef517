// CPianoView: the arrow keys that move and transpose the selected notes.
//
// A held arrow key repeats its key-down and ends with one key-up; the whole run is one undo step,
// the document's note move. It is opened by the first stroke and stays open until the key-up, the
// loss of the focus, an undo or redo, a new track, the player's start or the window's end:
// whichever comes first records it (or drops it when nothing moved), so no run is left open.
#include "CPianoView.h"

#include "CBeatMap.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CNoteKeyMove.h"
#include "CModalRunner.h"
#include "CPart.h"
#include "CStringTable.h"
#include "CUpdateHint.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "EventUtils.h"
#include "KivResourceIds.h"

#include <algorithm>
#include <utility>

namespace {

bool IsNote(const CMusicEvent* event)
{
    const auto* midi = dynamic_cast<const CMidiEvent*>(event);
    return midi && midi->GetKind() == MEK_NOTE;
}

}  // namespace

// ---- One note's step ----

bool CPianoView::ShiftNoteKey(CMidiEvent* note, int delta)
{
    const int key = std::clamp(note->GetA() + delta, 0, 127);
    if (!m_pKeyMove || key == note->GetA())
        return false;
    InvalidateNote(note, false);
    m_pKeyMove->SetNoteKey(*note, key);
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
    const int tick = GetKeyStepTick(note, direction);
    if (!m_pKeyMove || tick == note->GetTick() || !CNoteKeyMove::FitsSong(tick, note->GetLength()))
        return false;
    InvalidateNote(note, false);
    if (!m_pKeyMove->SetNoteTick(*note, tick))
        return false;
    InvalidateNote(note, false);
    return true;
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
    m_pKeyMove = doc->BeginNoteKeyMove(*m_pTrack, std::move(list));
    if (!m_pKeyMove)
        return false;
    ClearSelection();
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
    if (!m_pKeyMove && !BeginKeyMove()) {
        Default();
        return;
    }
    const CEventList& notes = m_pKeyMove->GetNotes();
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
            fits = fits && CNoteKeyMove::FitsSong(tick, note->GetLength());
        }
        if (beforeStart) {
            Default();
            return;
        }
        if (!fits) {
            // Nothing of this view is touched after the box: the box may take the focus, and
            // losing it ends the sequence.
            CKivDoc::ReportBarLimit();
            return;
        }
        CSongLock lock = song->Lock();
        for (const auto& [key, event] : notes)
            moved = ShiftNoteTime(static_cast<CMidiEvent*>(event), direction) || moved;
    }
    if (moved)
        UpdateWindow();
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
    std::unique_ptr<CNoteKeyMove> move = std::move(m_pKeyMove);
    if (!move)
        return;
    // The view is gone from the document's list while its window closes: the move still ends.
    if (move->End(animate, this) == CKivDoc::EEditOutcome::Done && m_hWnd)
        Invalidate(FALSE);
}
