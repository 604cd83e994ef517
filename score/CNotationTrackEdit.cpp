// CNotationTrack's editing: the staff-height drag on the top and bottom staff lines, the tone
// labels (pressed, dragged along the bars, moved by the arrow keys, erased, edited, inserted),
// and the header's double clicks (staff settings, time signature, renaming the track in place).
// Every change of the song goes through the document's own edits, each one undo step.
#include "CNotationTrack.h"

#include <algorithm>
#include <climits>

#include "CBeatMap.h"
#include "CDialogService.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CInPlaceEdit.h"
#include "CKeySigEvent.h"
#include "CKeySigMap.h"
#include "CKeySigTrack.h"
#include "CKivDoc.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "GridItem.h"
#include "ScoreTime.h"
#include "WinUi.h"

namespace {

bool IsToneEvent(const CMusicEvent* event)
{
    const auto* midi = dynamic_cast<const CMidiEvent*>(event);
    return midi && midi->GetKind() == MEK_PROGRAM_CHANGE;
}

// The longest name a track takes.
constexpr int kTrackNameLimit = 63;
// The arrow keys move tones by half a quarter.
constexpr int kToneKeyStep = 240;

}  // namespace

bool CNotationTrack::OnLButtonDown(CScoreCanvas& dc, UINT flags, CPoint point)
{
    m_pPressedToneEvent = nullptr;
    CKivDoc* doc = m_pView->GetKivDoc();
    if (!doc || !m_pSong || !m_pMidiTrack)
        return false;
    const int tool = doc->GetEditTool();
    if (tool == EDIT_TOOL_ERASER) {
        CMidiEvent* tone = m_bShowToneNames ? FindEventAt(dc, point) : nullptr;
        if (!tone)
            return false;
        const int tick = tone->GetTick();
        CEventList list;
        list.Add(tone);
        bool erased = false;
        {
            const auto reg = MakeTrackRegister(*doc, *m_pMidiTrack);
            erased = doc->EraseEvents(list, m_pMidiTrack, FALSE, FALSE, TRUE, FALSE, FALSE) != FALSE;
            if (!erased)
                reg->Cancel();
        }
        if (erased) {
            doc->SetModifiedFlag(TRUE);
            CUpdateHintTickRange hint(m_pMidiTrack->GetId(), {tick, tick});
            doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, m_pMidiTrack->GetId()), &hint);
            m_pView->SetCaretTick(tick);
            doc->LocateTo(tick);
        }
        return true;
    }
    if (tool != EDIT_TOOL_ARROW)
        return false;
    if (CMidiEvent* tone = m_bShowToneNames ? FindEventAt(dc, point) : nullptr) {
        m_pPressedToneEvent = tone;
        doc->SelectEvent(tone, 1, nullptr, FALSE);
        m_pView->SetCaretTick(tone->GetTick());
        doc->LocateTo(tone->GetTick());
        m_toneDragStart = point;
        m_nToneDragX = SnapRowX(&dc, point.x);
        m_bToneDragMoved = false;
        return true;
    }
    if (HitTestLowerEdge(dc, point)) {
        m_bResizing = true;
        m_nResizeLastY = INT_MIN;
        m_nResizeLimit = 6 * m_nStaffHeight;
        return true;
    }
    return false;
}

bool CNotationTrack::OnMouseMove(CScoreCanvas& dc, UINT flags, CPoint point)
{
    if (m_bResizing) {
        ResizeStep(point);
        return true;
    }
    if (m_pPressedToneEvent && (flags & MK_LBUTTON)) {
        const int x = SnapRowX(&dc, point.x);
        if (x != m_nToneDragX) {
            m_nToneDragX = x;
            m_bToneDragMoved = true;
        }
        return true;
    }
    return false;
}

void CNotationTrack::ResizeStep(CPoint point)
{
    // The first move after the press only takes its place.
    if (m_nResizeLastY == INT_MIN) {
        m_nResizeLastY = point.y;
        return;
    }
    CRect client = m_pView->GetClientRectCached();
    const CPoint inClient = m_pView->LayoutToClient(point);
    const int y = m_pView->ClientToLayout(CPoint(inClient.x, std::clamp(inClient.y, int(client.top), int(client.bottom) - 1))).y;
    if (y == m_nResizeLastY)
        return;
    m_pView->RaiseScoreMargins(m_nLineSpacing);
    const int top = m_pView->GetScoreTopMargin(), bottom = m_pView->GetScoreBottomMargin();
    int d = y - m_nResizeLastY;
    const int height = top + bottom + m_nStaffHeight;
    bool change = d != 0;
    if (height + d > m_nResizeLimit) {
        d = m_nResizeLimit - height;
        if (y > m_nResizeLastY && d < 0)
            change = false;
    } else if (height + d <= 0) {
        change = false;
    }
    m_nResizeLastY = y;
    if (!change || d == 0)
        return;
    int newTop = top + d, newBottom = bottom + d;
    if (2 * d + top < 0) {
        newTop = 0;
        newBottom = bottom + 2 * d;
    }
    if (CKivDoc* doc = m_pView->GetKivDoc()) {
        CUpdateHintResizeScoreHeight hint(newTop, std::max(newBottom, 0));
        doc->UpdateViews(nullptr, MakeHint(KIVHINT_SCORE_HEIGHTS), &hint);
    }
}

bool CNotationTrack::OnLButtonUp(CScoreCanvas& dc, UINT flags, CPoint point)
{
    if (m_bResizing) {
        m_bResizing = false;
        m_nResizeLastY = INT_MIN;
        m_nResizeLimit = 0;
        return true;
    }
    CMidiEvent* tone = std::exchange(m_pPressedToneEvent, nullptr);
    if (!tone)
        return false;
    CKivDoc* doc = m_pView->GetKivDoc();
    if (m_bToneDragMoved && doc && m_pMidiTrack) {
        // The label's new left edge, on the grid, decides the tone's tick.
        const CRect label = GetToneLabelRect(dc, tone, GetToneLabelText(tone));
        const int shift = m_nToneDragX - SnapRowX(&dc, m_toneDragStart.x);
        const int left = std::max(label.left + shift, TickToRowX(&dc, 0));
        const int tick = CBeatMap::GetGlobal()->SnapNearest(RowXToTick(&dc, left), m_pView->GetGridTicks(true));
        if (tick != tone->GetTick() && CheckMeasureLimit(tick))
            doc->MoveTone(*m_pMidiTrack, *tone, std::max(tick, 0), nullptr);
    }
    m_bToneDragMoved = false;
    return true;
}

bool CNotationTrack::OnCancelMode(CScoreCanvas& dc, CPoint point)
{
    const bool resizing = std::exchange(m_bResizing, false);
    m_nResizeLastY = INT_MIN;
    m_pPressedToneEvent = nullptr;
    return resizing;
}

bool CNotationTrack::OnKeyDown(CScoreCanvas& dc, UINT ch, UINT repeat, UINT flags)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    if ((ch != VK_LEFT && ch != VK_RIGHT) || !doc || !m_pSong || !m_pMidiTrack || doc->GetEditTool() != EDIT_TOOL_ARROW)
        return false;
    CEventList selected(true);
    if (!m_pSong->GetSelectedTrackEvents(selected, nullptr, true))
        return false;
    CEventList tones(true);
    for (const auto& [tick, event] : selected)
        if (const auto* tone = dynamic_cast<const CMidiEvent*>(event);
            IsToneEvent(tone) && (!tone->GetTrack() || tone->GetTrack() == m_pMidiTrack))
            tones.Add(event);
    if (tones.empty() || (ch == VK_LEFT && tones.begin()->first <= 0))
        return false;
    doc->MoveTonesBySteps(*m_pMidiTrack, tones, ch == VK_LEFT ? -1 : 1, kToneKeyStep);
    return true;
}

bool CNotationTrack::OnLButtonDblClk(CScoreCanvas& dc, UINT flags, CPoint point)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    if (!doc || !m_pSong || !m_pMidiTrack || doc->GetEditTool() != EDIT_TOOL_ARROW)
        return false;
    const int context = GetUserValue();
    if ((context & 0xFFFF) == 1) {
        if (!m_bShowToneNames)
            return false;
        if (CMidiEvent* tone = FindEventAt(dc, point)) {
            doc->EditToneEvent(tone, nullptr, nullptr);
            return true;
        }
        bool keySide = false;
        const int measure = HitMeasureSignatureArea(dc, point, &keySide);
        if (measure >= 0 && HitStaff(point, false) != 0)
            return EditMeasureSignature(measure, keySide);
        return InsertToneAt(dc, point);
    }
    const int measure = m_pView->GetLayoutMode() == CKivView::LAYOUT_FOLDED ? (context >> 16) & 0xFFFF : GetRowStartMeasure(&dc);
    const int tick = GetMeasure(measure).start;
    CMusicEvent* event = nullptr;
    int at = tick;
    // The caption first: the clef's box reaches up over it.
    if (HitTestName(dc, point)) {
        // The caption is hit in header coordinates; the editor opens where the view shows it.
        CRect rect = GetTrackNameRect(dc);
        rect.OffsetRect(2 + m_pView->GetScrollPosition().x, 2);
        if (m_pView->GetLayoutMode() == CKivView::LAYOUT_FOLDED) {
            const int x = TickToRowX(&dc, tick);
            rect.OffsetRect(0, m_pView->LinearToFolded(CPoint(x, rect.top)).y - rect.top);
        }
        SetEditTarget(rect, m_pMidiTrack->GetName(), nullptr);
        BeginInPlaceEdit(dc, nullptr);
        if (CInPlaceEdit* editor = GetInPlaceEditor()) {
            editor->LimitText(kTrackNameLimit);
            m_pView->SetEditingLane(this);
        }
        return true;
    }
    if (HitTestClef(dc, point)) {
        m_pView->SetCaretTick(tick);
        doc->LocateTo(tick);
        m_pView->EditLaneStaff(point);
        return true;
    }
    if (HitTestKeySignature(dc, point, &event, &at)) {
        m_pView->SetCaretTick(tick);
        doc->LocateTo(tick);
        if (auto* keySig = dynamic_cast<CKeySigEvent*>(event))
            m_pView->InsertKeySignature(m_pMidiTrack, keySig->GetTick(), keySig->GetKey());
        else
            m_pView->InsertKeySignature(m_pMidiTrack, tick, GetKeySigMap().GetKeyAt(tick));
        return true;
    }
    if (HitTestTimeSignature(dc, point, &event, &at)) {
        m_pView->SetCaretTick(tick);
        doc->LocateTo(tick);
        int numerator = 4, denominator = 4;
        CBeatMap::GetGlobal()->GetBeatAt(event ? event->GetTick() : tick, numerator, denominator);
        m_pView->InsertTimeSignature(event ? event->GetTick() : tick, numerator, denominator);
        return true;
    }
    return false;
}

bool CNotationTrack::EditMeasureSignature(int measure, bool keySide)
{
    const int tick = GetMeasure(measure).start;
    if (GetMeasureAt(tick).index >= 1000)
        return false;
    if (keySide) {
        if (!m_pSong->GetKeySigTrack())
            return false;
        m_pView->InsertKeySignature(m_pMidiTrack, tick, GetKeySigMap().GetKeyAt(tick));
        return true;
    }
    int numerator = 4, denominator = 4;
    CBeatMap::GetGlobal()->GetBeatAt(tick, numerator, denominator);
    m_pView->InsertTimeSignature(tick, numerator, denominator);
    return true;
}

bool CNotationTrack::InsertToneAt(CScoreCanvas& dc, CPoint point)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    const int height = dc.GetTextExtent("XXXX").cy;
    const int bottom = m_staffOrigin[0].y - m_pView->GetScoreTopMargin();
    if (!doc || point.y < bottom - height || point.y > bottom)
        return false;
    const int tick = CBeatMap::GetGlobal()->SnapNearest(std::max(RowXToTick(&dc, point.x), 0), kToneKeyStep);
    doc->AddTone(*m_pMidiTrack, tick, nullptr);
    return true;
}

void CNotationTrack::EndInPlaceEdit(CScoreCanvas& dc, const SGridDispInfo* notice)
{
    CInPlaceEdit* editor = GetInPlaceEditor();
    if (!editor)
        return;
    const CString text = notice ? CString(notice->item.text) : editor->GetWindowText();
    const CString initial = editor->GetInitialText();
    const UINT key = notice ? UINT(notice->item.param) : 0;
    CAbstractScoreTrack::EndInPlaceEdit(dc, notice);
    CKivDoc* doc = m_pView->GetKivDoc();
    // The same name records nothing.
    if (!notice || key == VK_ESCAPE || text == initial || !doc || !m_pMidiTrack)
        return;
    {
        const auto reg = MakeTrackRegister(*doc, *m_pMidiTrack, KIVHINT_TRACK_NAME);
        m_pMidiTrack->SetName(text);
    }
    doc->SetModifiedFlag(TRUE);
    doc->UpdateViews(nullptr, MakeHint(KIVHINT_TRACK_NAME, m_pMidiTrack->GetId()), nullptr);
    m_pView->InvalidateLane(this);
}
