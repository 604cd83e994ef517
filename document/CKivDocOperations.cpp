// Whole edit operations the editors and the Edit menu reach: quantizing, transposing the
// selection, the tone dialog on a program change (through the command set), the editors'
// right-click menu, and the routing of the commands that run dialogs to the command set.
#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "CBeatMap.h"
#include "CCmdUI.h"
#include "CDialogService.h"
#include "CEditRequest.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivCmdStack.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMenu.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CQuantizer.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "CView.h"
#include "CWaitCursor.h"
#include "EEditTool.h"
#include "EEditorKind.h"
#include "EKivHint.h"
#include "EditHelpers.h"
#include "EventUtils.h"
#include "KivResourceIds.h"

using namespace kiv::edit;

namespace {

// QuantizeSelection and TransposeSelection test this mask before they touch the song; while it is
// busy they return at once, and nothing is queued for later.
constexpr int kBusy = CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST;

bool IsNote(const CMusicEvent* event)
{
    return event->GetType() == EET_MIDI && static_cast<const CMidiEvent*>(event)->GetKind() == MEK_NOTE;
}

}  // namespace

// ---- Quantize ----

void CKivDoc::QuantizeSelection(int unit)
{
    if (IsBusy(kBusy))
        return;
    CKivSong& song = *m_pSong;
    std::vector<int> tracks;
    // The edit tool picks the tracks and how much the undo step stores. A register left null means
    // there is nothing to quantize, and the test after the switch then returns with the song
    // unchanged.
    std::unique_ptr<CStUndoRegister> reg;
    switch (m_nEditTool) {
    case EDIT_TOOL_BAR_UNIT:
        song.GetTrackIds(tracks, true);
        if (!tracks.empty())
            reg = SongRegister(*this);
        break;
    case EDIT_TOOL_TRACK_UNIT:
        if (CMidiTrack* active = song.GetActiveTrack(); active && IsMidiKind(active->GetKind())) {
            tracks.push_back(active->GetId());
            reg = TrackRegister(*this, *active);
        }
        break;
    default: {
        CEventList selected;
        CollectTrackEvents(selected, m_frame.GetEditorKind() == EDITOR_SCORE);
        tracks = TrackIdsOf(selected);
        // Events on tracks 3 and 5 take a register of the whole song; events on track 3 alone take
        // a register of that track, and only when it is of a MIDI kind. An empty selection takes
        // neither.
        CTrack* one = tracks.size() == 1 ? song.FindTrack(tracks.front()) : nullptr;
        if (tracks.size() > 1)
            reg = SongRegister(*this);
        else if (one && IsMidiKind(one->GetKind()))
            reg = TrackRegister(*this, *one);
        break;
    }
    }
    if (!reg)
        return;
    CWaitCursor wait;
    // Read before quantizing, since UpdateEnd may move the song's end: SendEditHint is given the
    // old end together with the range.
    const int rangeStart = song.GetPosition(CSong::POS_RANGE_START);
    const int rangeEnd = song.GetPosition(CSong::POS_RANGE_END);
    const int oldEnd = song.GetSongEnd();
    CQuantizer(song).QuantizeTracks(tracks, unit);
    song.UpdateEnd(false);
    // In whole bars before the step is recorded, so that a redo gives back what was seen.
    song.FitTrackPartsToMeasures(tracks);
    reg->Commit();
    SendEditHint(*this, KIVHINT_EVENTS, {KIVHINT_ALL_TRACKS, tracks, {rangeStart, rangeEnd}}, oldEnd);
}

// ---- Transpose ----

BOOL CKivDoc::TransposeSelection(int semitones)
{
    if (IsBusy(kBusy))
        return FALSE;
    CKivSong& song = *m_pSong;
    CEventList selected;
    song.GetSelectedTrackEvents(selected, nullptr, true);
    // Nothing selected counts as done, while a selection in which no key changes returns FALSE.
    if (selected.empty())
        return TRUE;
    // Taken before the first key changes. From here the register has three ways out: Cancel when
    // nothing changed, a move into the edit request, or Commit.
    std::unique_ptr<CStUndoRegister> reg = SongRegister(*this);
    bool changed = false;
    for (const auto& entry : selected) {
        if (!IsNote(entry.second))
            continue;
        auto* note = static_cast<CMidiEvent*>(entry.second);
        // Keys stop at the ends of the MIDI range: 120 raised by 12 gives 127, not 132, and a note
        // already at 127 stays there and counts as unchanged.
        const int key = std::clamp(note->GetA() + semitones, 0, 127);
        if (key == note->GetA())
            continue;
        note->SetA(key);
        note->SetEnh(0);  // the old spelling names another pitch
        changed = true;
    }
    if (!changed) {
        reg->Cancel();
        return FALSE;
    }
    STickRange range = SpanOf(selected);
    // The end is inclusive from here on: a span ending at 480 is kept as 479, and the hint below
    // adds the 1 back before snapping.
    range.to -= 1;
    auto overlapped = std::make_unique<CEventList>();
    std::unordered_set<int> known;
    // A second pass, after all the keys have moved, so that overlaps are looked for among the
    // final pitches.
    for (const auto& entry : selected) {
        if (IsNote(entry.second))
            FindOverlappingEvent(static_cast<CMidiEvent*>(entry.second), *overlapped, nullptr, &known);
    }
    if (!overlapped->empty()) {
        // The span is taken before SetDelete moves the list away. The request takes the register
        // too, so this path returns without a Commit here.
        const STickRange theirs = SpanOf(*overlapped);
        Merge(range, {theirs.from, theirs.to - 1});
        auto request = std::make_unique<CEditRequest>(this);
        request->SetInsert(nullptr, 0, TRUE);
        request->SetDelete(std::move(overlapped), &range, TRUE);
        request->SetRegister(std::move(reg));
        // No other request runs (the busy test above), so it is taken.
        SubmitEditRequest(std::move(request));
        return TRUE;
    }
    reg->Commit();
    SetModifiedFlag(TRUE);
    const CBeatMap& beats = *CBeatMap::GetGlobal();
    CUpdateHintTickRange hint(KIVHINT_ALL_TRACKS, {beats.SnapDown(range.from, 0), beats.SnapUp(range.to + 1, 0)});
    UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), &hint);
    return TRUE;
}

// ---- The tone dialog and the other commands that run dialogs ----

BOOL CKivDoc::EditToneEvent(CMidiEvent* program, CMidiEvent* bankMsb, CMidiEvent* bankLsb)
{
    return m_pDialogs && m_pDialogs->EditToneEvent(program, bankMsb, bankLsb);
}

void CKivDoc::SetDialogService(std::unique_ptr<CDialogService> dialogs)
{
    m_pDialogs = std::move(dialogs);
}

BOOL CKivDoc::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // CDocument's handling comes first; the dialog service sees only the commands it left
    // unhandled.
    if (CDocument::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDialogs && m_pDialogs->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- The right-click menu ----

BOOL CKivDoc::ShowEditContextMenu(CView* view, int x, int y)
{
    if (m_nEditTool == EDIT_TOOL_PENCIL || m_nEditTool == EDIT_TOOL_ERASER) {
        m_frame.PostCommand(ID_EDIT_ARROW);
        return FALSE;
    }
    CMenu menu;
    CMenu* popup = menu.LoadMenu(IDR_EDIT_CONTEXT_MENU) ? menu.GetSubMenu(0) : nullptr;
    if (!popup)
        return FALSE;
    const bool eventList = EditorKindOf(view) == EDITOR_EVENT_LIST;
    for (int pos = 0; pos < popup->GetMenuItemCount(); ++pos) {
        const UINT id = popup->GetMenuItemID(pos);
        // GetMenuItemID gives 0 for a separator and -1 for an item that opens a submenu; neither
        // has a command to update.
        if (id == 0 || id == UINT(-1))
            continue;
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_nIndex = UINT(pos);
        ui.m_pMenu = popup;
        // Starts out disabled, so an item whose handler does not call Enable is shown grayed.
        ui.m_bEnabled = FALSE;
        if (eventList && view)
            view->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        else if (id == ID_EDIT_UNDO)
            OnUpdateEditUndo(&ui);
        else if (id == ID_EDIT_REDO)
            OnUpdateEditRedo(&ui);
        else
            OnUpdateEditMenu(&ui);
        popup->EnableMenuItem(id, MF_BYCOMMAND | (ui.m_bEnabled ? MF_ENABLED : MF_GRAYED));
    }
    // The view owns the menu, so the chosen command is sent to it. TRUE also covers a menu closed
    // without a choice.
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, view);
    return TRUE;
}
