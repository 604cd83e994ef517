// The document's selection and its clipboard: which events are selected, and how a list of
// events becomes the clipboard's record and comes back from it.
#include <algorithm>
#include <unordered_set>

#include "CEventEdit.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivClipboard.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiEvent.h"
#include "CMidiEventEdit.h"
#include "CMidiTrack.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "CWaitCursor.h"
#include "Clipboard.h"
#include "EEditorKind.h"
#include "EKivHint.h"
#include "EditHelpers.h"
#include "KeyState.h"
#include "WinUi.h"

using namespace kiv::edit;

namespace {

// Compared with the mode in SelectEvents, where only this value lets a click on an already
// selected event leave the selection as it is.
constexpr int kSelect = 1;
// The piano roll's caret key when it opens.
constexpr int kDefaultCaretKey = 60;

}  // namespace

// Unless keep is set or Ctrl is held, the old selection is dropped first. Deselecting must precede
// SetListSelected, or an event in both lists would end up deselected. With A and B selected and a
// list of B and C, changed receives A, B and C, so the views hear of both sides in one hint.
void CKivDoc::SelectEvents(const CEventList& list, int mode, CView* sender, BOOL keep)
{
    CEventList changed(true);
    std::unordered_set<const CMusicEvent*> listed;
    if (!keep && GetKeyState(VK_CONTROL) >= 0) {
        CEventList selected(true);
        m_pSong->GetSelectedTrackEvents(selected, nullptr, true);
        // A click on an event of the selection keeps the selection, so that it can be dragged.
        if (mode == kSelect && list.size() == 1
            && selected.FindBySerial(list.begin()->second->GetSerial()) != selected.end())
            return;
        for (const auto& entry : selected) {
            entry.second->SetSelected(false);
            changed.Insert(entry.second, entry.first);
            listed.insert(entry.second);
        }
    }
    SetListSelected(list, mode);
    // B from such an overlap is already in listed, so insert reports false and the hint carries it
    // once.
    for (const auto& entry : list)
        if (listed.insert(entry.second).second)
            changed.Insert(entry.second, entry.first);
    CUpdateHintEventList hint(&changed);
    UpdateViews(sender, MakeHint(KIVHINT_SELECTION), &hint);
}

// A null event returns before anything changes, so it does not clear the old selection even when
// keep is FALSE.
void CKivDoc::SelectEvent(CMusicEvent* event, int mode, CView* sender, BOOL keep)
{
    if (!event)
        return;
    CEventList one(true);
    one.Add(event);
    SelectEvents(one, mode, sender, keep);
}

// With notify FALSE the selection still goes, but no view is told; the caller then has to see to
// the redraw.
void CKivDoc::ClearSelection(BOOL notify)
{
    CEventList deselected(true);
    ClearEventSelection(deselected);
    if (!notify)
        return;
    CUpdateHintEventList hint(&deselected);
    UpdateViews(nullptr, MakeHint(KIVHINT_SELECTION), &hint);
}

// The score gathers from the song's selected tracks, every other editor from the active track
// alone, where withRepeatMarks plays no part. The result tells whether the list holds anything,
// including entries the caller had already put in.
BOOL CKivDoc::CollectTrackEvents(CEventList& list, BOOL withRepeatMarks)
{
    CKivSong& song = *m_pSong;
    if (m_frame.GetEditorKind() == EDITOR_SCORE)
        song.GetSelectedTrackEvents(list, nullptr, withRepeatMarks != FALSE);
    else if (const CMidiTrack* active = song.GetActiveTrack())
        active->CollectSelectedIn(list, {0, song.GetSongEnd()});
    return !list.empty();
}

// Writing, reading and CanPaste all ask here, so they agree on the format as long as the editor
// and the edit tool stay the same.
UINT CKivDoc::GetClipboardFormat() const
{
    return CKivClipboard::GetFormat(m_frame.GetEditorKind(), m_nEditTool);
}

BOOL CKivDoc::CanPaste() const
{
    return kiv::IsClipboardFormatAvailable(GetClipboardFormat());
}

BOOL CKivDoc::CopyEvents(CEventList& list, CWnd* owner)
{
    CWaitCursor wait;
    CEventEdit* strategy = FindEventEdit(list);
    return strategy && strategy->Copy(list, owner);
}

BOOL CKivDoc::CopyToClipboard(CWnd* /*owner*/, CEventList& events)
{
    const std::vector<BYTE> record = BuildClipboardData(events);
    return !record.empty() && kiv::SetClipboardData(GetClipboardFormat(), record);
}

// Changes the caller's list: repeat marks are erased from it. The span is the marked range widened
// to cover the events: a range of 0 to 1920 with events from 480 to 2400 gives 0 to 2400.
std::vector<BYTE> CKivDoc::BuildClipboardData(CEventList& list)
{
    if (list.empty())
        return {};
    CKivSong& song = *m_pSong;
    const STickRange events = RangeOf(list);
    const int from = std::min(song.GetPosition(CSong::POS_RANGE_START), events.from);
    const int to = std::max(song.GetPosition(CSong::POS_RANGE_END), events.to);

    int high = 0;
    int low = 0;
    if (CKivClipboard::HasRelativeKeys(m_frame.GetEditorKind(), m_nEditTool)) {
        // A marked key range widens only upwards: a lower note keeps its distance below it.
        const bool marked = song.GetNoteRangeHigh() >= 0;
        // Tells whether high and low hold real keys yet. Without it the starting 0 would win the
        // first min and low would stay 0 for unmarked material.
        bool any = marked;
        if (marked) {
            high = song.GetNoteRangeHigh();
            low = song.GetNoteRangeLow();
        }
        for (const auto& entry : list) {
            const auto* midi = dynamic_cast<const CMidiEvent*>(entry.second);
            if (!midi || entry.second->GetType() != EET_MIDI || midi->GetKind() != MEK_NOTE)
                continue;
            // With keys 60 to 72 marked and notes 55 and 76, high becomes 76 and low stays 60, a
            // height of 16; unmarked, low would be 55 and the height 21.
            high = any ? std::max(high, midi->GetA()) : midi->GetA();
            if (!marked)
                low = any ? std::min(low, midi->GetA()) : midi->GetA();
            any = true;
        }
    }

    for (auto it = list.begin(); it != list.end();)
        it = it->second->GetType() == EET_REPEAT ? list.EraseAt(it) : std::next(it);
    // A list of nothing but repeat marks ends here, so CopyToClipboard returns FALSE and leaves
    // the clipboard alone.
    if (list.empty())
        return {};
    CEventList copied;
    list.CopyTo(from, 0, high, 0, copied);
    return CKivClipboard::Write(to - from, high - low, copied);
}

CKivDoc::EClipboardRead CKivDoc::ReadClipboardRecord(CEventList& list, CRect& area) const
{
    list.RemoveAll();
    area = CRect(0, 0, 0, 0);
    std::vector<BYTE> bytes;
    if (!kiv::GetClipboardData(GetClipboardFormat(), bytes))
        return CLIPBOARD_EMPTY;
    const bool relative = CKivClipboard::HasRelativeKeys(m_frame.GetEditorKind(), m_nEditTool);
    return CKivClipboard::Read(bytes.data(), bytes.size(), relative, list, area) ? CLIPBOARD_READ
                                                                               : CLIPBOARD_REFUSED;
}

// Drops the outcome, so a caller that must tell an empty clipboard from a refused record calls
// ReadClipboardRecord instead.
CRect CKivDoc::ReadClipboard(CWnd* /*owner*/, CEventList& list)
{
    CRect area;
    ReadClipboardRecord(list, area);
    return area;
}

// Keys stay relative when the paste has a target track and the piano roll has a caret. Otherwise
// they are transposed here, by the caret's key or, when it is negative, by the default.
void CKivDoc::ResolveRelativeKeys(CEventList& list, bool aimedByPrimitive) const
{
    if (!CKivClipboard::HasRelativeKeys(m_frame.GetEditorKind(), m_nEditTool))
        return;
    const int caret = m_frame.GetPianoCaretKey();
    if (aimedByPrimitive && caret >= 0)
        return;
    CMidiEventEdit::TransposeByKey(list, caret >= 0 ? caret : kDefaultCaretKey);
}

// With a track, its strategy copies and deletes in one call, and withUndo decides whether a
// register is opened here. Without one, withUndo has no effect: the caller holds the register, as
// OnEditCut does, and the list is copied whole before any track loses events.
BOOL CKivDoc::CutEvents(CEventList& list, CTrack* track, CWnd* owner, BOOL withUndo)
{
    CEventEdit* strategy = FindEventEdit(list);
    if (!strategy)
        return FALSE;
    CWaitCursor wait;
    CKivSong& song = *m_pSong;
    const int oldEnd = song.GetSongEnd();
    // The ramp goes with its mark, both to the clipboard and out of the song.
    song.AddRampEventsOfMarks(list);
    // Taken after the ramps join the list, so that the hint covers them, and before the events are
    // deleted.
    const STickRange range = RangeOf(list);
    std::vector<int> ids;
    std::unique_ptr<CStUndoRegister> reg;
    BOOL cut = FALSE;
    if (track) {
        if (withUndo)
            reg = EraseRegister(*this, list, track, false);
        cut = strategy->Cut(list, track, owner);
        ids = {track->GetId()};
    } else if (CopyToClipboard(owner, list)) {
        ids = TrackIdsOf(list);
        for (int id : ids) {
            CEventList group(true);
            for (const auto& entry : list)
                if (TrackOf(entry.second) == id)
                    group.Insert(entry.second, entry.first);
            CEventEdit* own = FindEventEdit(group);
            // Delete stands left of the || on purpose: with cut first, the remaining tracks would
            // be skipped after the first success.
            cut = (own && own->Delete(group, song.FindTrack(id), FALSE)) || cut;
        }
    }
    if (!cut) {
        if (reg)
            reg->Cancel();
        return FALSE;
    }
    SEditHint hint{ids.size() == 1 ? ids.front() : KIVHINT_ALL_TRACKS, ids, range};
    if (Contains(ids, STI_REPEAT))
        CoverEnds(hint, oldEnd, song.GetSongEnd());
    // A cut time signature moves bar lines, so the views get the bars hint instead of the events
    // one.
    SendEditHint(*this, Contains(ids, STI_BEAT) ? KIVHINT_BARS : KIVHINT_EVENTS, std::move(hint), oldEnd);
    return TRUE;
}
