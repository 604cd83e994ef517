/*
 * Supplies the default behaviour that score rows share: deciding when to lay out again, converting
 * between ticks and x, painting, selecting and running the in-place editor. CheckLayout compares
 * the row with what it saw last and hands changes to Relayout, while Refresh paints through hooks
 * that the row classes fill in. The tick conversions come from the view, and the row versions add
 * only the origin's x. Selection is split: the view draws the mark, the song's range decides which
 * events are taken, and the palette is told last. One editor is shared by all rows through two
 * file-level variables, so opening one first ends whichever is open.
 */
#include "CAbstractScoreTrack.h"

#include "CBeatMap.h"
#include "CEventList.h"
#include "CInPlaceEdit.h"
#include "CKivDoc.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CPart.h"
#include "CStringTable.h"
#include "EEditTool.h"
#include "EventUtils.h"
#include "GridItem.h"
#include "KivResourceIds.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// The one open in-place editor of every row of every view, with its window: the editor deletes
// itself when its window goes, so it counts as open only while the window is still its own.
CInPlaceEdit* g_pEditor = nullptr;
// Kept beside the pointer because the editor may already be deleted: the handle can be looked up
// without touching the object.
HWND g_hEditor = nullptr;

}  // namespace

CInPlaceEdit* CAbstractScoreTrack::GetInPlaceEditor()
{
    // Only the pointer values are compared, so a deleted editor is never dereferenced. On a
    // mismatch both variables are cleared and the next caller starts from none.
    if (g_pEditor && CWnd::FromHandle(g_hEditor) == g_pEditor)
        return g_pEditor;
    g_pEditor = nullptr;
    g_hEditor = nullptr;
    return nullptr;
}

// Until SetEditTarget is called, the edit text is the track's name and the edit data is the track
// itself. A null view or track is accepted here, but the tick mappings use the view without a
// check.
CAbstractScoreTrack::CAbstractScoreTrack(CKivMultiTrView* view, CTrack* track)
    : m_pView(view), m_pSong(view ? view->GetSong() : nullptr), m_pTrack(track), m_nTrackId(track ? track->GetId() : 0),
      m_strEditText(track ? track->GetName() : CString()), m_pEditData(track)
{
}

CAbstractScoreTrack::~CAbstractScoreTrack() = default;

void CAbstractScoreTrack::CheckLayout(CScoreCanvas& dc, CPoint origin)
{
    const bool moved = origin != m_origin;
    // Stays true for a row without a MIDI-kind track, which therefore relays on each call. For the
    // others, an unchanged counter lowers it to the pending flag, and a new clef or octave sign
    // raises it again.
    bool force = true;
    // Only a track that shows notes has a clef and an octave sign to watch.
    auto* midi = dynamic_cast<CMidiTrack*>(m_pTrack);
    if (midi && IsMidiKind(midi->GetKind())) {
        const int counter = m_pView->GetLayoutCounter();
        if (counter == m_nSeenCounter)
            force = m_bRelayoutPending;
        else
            m_nSeenCounter = counter;
        // Clef and octave are tested one after the other, not as alternatives, so both remembered
        // values are current after one pass and a double change costs one relayout.
        if (const int clef = midi->GetClef(0).GetCode(); clef != m_nSeenClef) {
            m_nSeenClef = clef;
            force = true;
        }
        if (const int octave = midi->GetStaffOption(); octave != m_nSeenOctave) {
            m_nSeenOctave = octave;
            force = true;
        }
    }
    // A row that only moved is relaid with force false, which lets an override keep what does not
    // depend on the origin.
    if (moved || force)
        Relayout(dc, origin, force);
}

bool CAbstractScoreTrack::CheckMeasureLimit(int tick)
{
    // A negative tick is judged as tick 0, so it passes and shows no message.
    if (CKivView::BarOfTick(std::max(tick, 0)) < CKivView::kLastBar)
        return true;
    AfxMessageBox(kiv::LoadResString(IDS_BAR_LIMIT), MB_ICONHAND);
    return false;
}

// The selection comes last because it inverts pixels that are already there; events drawn after it
// would not be inverted.
void CAbstractScoreTrack::Refresh(CScoreCanvas& dc)
{
    DrawBackground(dc);
    DrawEvents(dc);
    DrawSelection(dc);
}

void CAbstractScoreTrack::DrawAtLeft(CScoreCanvas& dc)
{
    // DrawLabel takes its place from the origin, so x is set to 0 for the call and then put back.
    // The y is kept so that the label lines up with its row.
    const CPoint saved = GetOrigin();
    SetOrigin(CPoint(0, saved.y));
    DrawLabel(dc);
    SetOrigin(saved);
}

CRect CAbstractScoreTrack::GetRect() const
{
    const CPoint origin = GetOrigin();
    const CSize extent = GetExtent();
    return CRect(0, origin.y, extent.cx, origin.y + extent.cy);
}

CPoint CAbstractScoreTrack::GetBarAreaOrigin() const
{
    int left = 0, right = 0;
    m_pView->GetBarMargins(nullptr, 0, left, right);
    return CPoint(GetOrigin().x + left, GetOrigin().y);
}

void CAbstractScoreTrack::GetViewBarMargins(int bar, CScoreCanvas* dc, int& left, int& right) const
{
    m_pView->GetBarMargins(dc ? dc->GetDC() : nullptr, bar, left, right);
}

// Halves round up: 29 gives 0, 30 gives 60, 89 gives 60 and 90 gives 120.
int CAbstractScoreTrack::SnapTick(int tick) const { return (tick + 30) / 60 * 60; }

int CAbstractScoreTrack::TickToX(int tick) const { return m_pView->TickToX(tick); }

int CAbstractScoreTrack::TickToSnappedX(int tick) const { return m_pView->TickToSnappedX(tick); }

int CAbstractScoreTrack::ViewXToTick(int x) const { return m_pView->XToTick(x); }

int CAbstractScoreTrack::ViewXToSnappedTick(int x) const { return m_pView->XToSnappedTick(x); }

int CAbstractScoreTrack::SnapTickToGrid(CScoreCanvas*, int tick) const
{
    return CBeatMap::GetGlobal()->SnapNearest(tick, m_pView->GetGridTicks(true));
}

int CAbstractScoreTrack::TickToRowX(CScoreCanvas*, int tick) const { return TickToX(tick) + GetOrigin().x; }

int CAbstractScoreTrack::RowXToTick(CScoreCanvas*, int x) const { return ViewXToTick(x - GetOrigin().x); }

int CAbstractScoreTrack::RowXToTick2(CScoreCanvas*, int x) const { return ViewXToSnappedTick(x - GetOrigin().x); }

// Goes from x to a snapped tick and back through the virtual mappings, so a row that overrides
// either one also changes this result.
int CAbstractScoreTrack::SnapRowX(CScoreCanvas* dc, int x) const { return TickToRowX(dc, RowXToTick2(dc, x)); }

int CAbstractScoreTrack::SnapXToMeasureEdge(CScoreCanvas* dc, int x) const
{
    const int tick = RowXToTick(dc, x);
    const int bar = CKivView::BarOfTick(tick);
    const int first = CKivView::BarStartTick(bar);
    // The bar's last tick, not the next bar's first, so the result stays in the bar. In a bar of
    // ticks 0 to 1919, tick 959 goes to 0 and tick 960 to 1919.
    const int last = CKivView::BarStartTick(bar + 1) - 1;
    return TickToRowX(dc, std::abs(tick - first) < std::abs(last - tick) ? first : last);
}

bool CAbstractScoreTrack::IntersectsRect(CScoreCanvas*, const CRect& rect) const
{
    // The border pixel is taken off so that a rectangle that only touches the row's edge, such as
    // one drawn in the neighbouring row, does not count. Normalising admits rectangles dragged up
    // or to the left.
    CRect inner = GetRect();
    inner.DeflateRect(1, 1);
    CRect other = rect;
    other.NormalizeRect();
    CRect meet;
    return meet.IntersectRect(inner, other);
}

CRect CAbstractScoreTrack::ClipRect(CScoreCanvas*, const CRect& rect) const
{
    CRect other = rect;
    other.NormalizeRect();
    CRect meet;
    if (!meet.IntersectRect(other, GetRect()))
        return CRect(0, 0, 0, 0);
    return meet;
}

bool CAbstractScoreTrack::HitTest(CScoreCanvas*, CPoint point) const { return GetRect().PtInRect(point); }

void CAbstractScoreTrack::SetEditTarget(const CRect& rect, const CString& text, void* data)
{
    m_editRect = rect;
    m_editRect.right = m_editRect.left + 200;
    m_strEditText = text;
    m_pEditData = data;
}

void CAbstractScoreTrack::BeginInPlaceEdit(CScoreCanvas& dc, CKivMultiTrView* view) { OpenInPlaceEditor(dc, view, nullptr); }

CInPlaceEdit* CAbstractScoreTrack::OpenInPlaceEditor(CScoreCanvas& dc, CKivMultiTrView* view, std::unique_ptr<CInPlaceEditData> data)
{
    // EndInPlaceEdit is virtual and runs on this row, even if another row opened the editor. The
    // check is repeated below, and nothing opens if an editor is still registered.
    if (GetInPlaceEditor())
        EndInPlaceEdit(dc, nullptr);
    if (!view)
        view = m_pView;
    if (GetInPlaceEditor() || !view || !view->m_hWnd)
        return nullptr;
    CRect rect = view->LayoutRectToClient(m_editRect);
    rect.InflateRect(1, 1);
    CFont* font = CallGetRowFont() == CScoreCanvas::EFont::Score ? view->GetScoreFont() : view->GetTextFont();
    // Opened as by a click: the arrow keys move the caret inside the text; the whole text is
    // selected so that typing replaces it.
    auto* editor = new CInPlaceEdit(view, rect, ES_LEFT, kInPlaceEditId, 0, 0, m_strEditText, VK_LBUTTON, font);
    // The editor deletes itself when its window goes; without a window that moment never comes, so
    // it is deleted here.
    if (!editor->m_hWnd) {
        delete editor;
        return nullptr;
    }
    editor->SetMargins(kInPlaceEditMargin, kInPlaceEditMargin);
    editor->SetUserData(m_pEditData);
    editor->SetOwnData(std::move(data));
    editor->SetSel(0, -1);
    // Registered only once the window exists, because GetInPlaceEditor recognises the editor by
    // its handle. The view is then told which row gets the end notice.
    g_pEditor = editor;
    g_hEditor = editor->m_hWnd;
    view->SetEditingLane(this);
    return editor;
}

void CAbstractScoreTrack::EndOpenEditor()
{
    CInPlaceEdit* editor = GetInPlaceEditor();
    if (!editor)
        return;
    // The editor may be gone when this returns, so only the variables are touched afterwards.
    editor->EndEdit();
    g_pEditor = nullptr;
    g_hEditor = nullptr;
}

void CAbstractScoreTrack::EndInPlaceEdit(CScoreCanvas&, const SGridDispInfo* notice)
{
    CInPlaceEdit* editor = GetInPlaceEditor();
    if (!editor)
        return;
    // EndEdit can lead back into this method with a notice. That inner call skips this branch and
    // clears the variables; clearing them again afterwards does no harm.
    if (!notice) {
        // The notice goes out first and reaches the row that opened the editor; the editor then
        // closes and deletes itself.
        editor->EndEdit();
    }
    // With a notice the editor is inside its end: it closes itself once the notice is handled.
    g_pEditor = nullptr;
    g_hEditor = nullptr;
}

int CAbstractScoreTrack::LimitTick()
{
    // The section in force before the first one that starts at bar 1000 or later.
    const CBeatMap* map = CBeatMap::GetGlobal();
    const CBeatEvent* before = nullptr;
    // The loop relies on the sections coming in bar order, so the last one kept is the one that
    // governs the limit.
    for (const auto& [end, event] : *map) {
        if (event->GetMeasureIndex() >= CKivView::kBars)
            break;
        before = event;
    }
    if (!before)
        return 0;
    // Computed in long long so that the product cannot overflow before the final cast. With 480
    // ticks to a beat, a 3/4 section from bar index 10 at tick 19200 gives 19200 + (kLastBar - 10)
    // * 1440.
    const long long length = (long long)before->GetNumerator() * CBeatMap::GetTicksPerBeat(before->GetDenominator());
    return int(before->GetTick() + (CKivView::kLastBar - before->GetMeasureIndex()) * length);
}

CRect CAbstractScoreTrack::SelectWholeRow(CScoreCanvas& dc, bool selectEvents)
{
    const CPoint topLeft = GetBarAreaOrigin();
    CRect rect(topLeft.x, topLeft.y, topLeft.x + m_pView->GetBarX(CKivView::kLastBar),
               topLeft.y + m_pView->GetNotationUnit(dc.GetDC()));
    // The right edge is the last tick before the limit, so it follows the time signatures in
    // force.
    rect.right = TickToRowX(&dc, LimitTick() - 1);
    DrawSelectionMark(dc, rect);
    if (selectEvents)
        SelectEventsInRange(dc, rect);
    if (CKivDoc* doc = m_pView->GetKivDoc())
        doc->GetFrame().PaletteSelectionChanged(m_pSong);
    return rect;
}

void CAbstractScoreTrack::ClearRowSelection(CScoreCanvas& dc, bool deselect)
{
    DrawSelectionMark(dc, CRect(0, 0, 0, 0));
    // The empty rectangle matters only to rows that select by place; the base version goes by the
    // song's range and does nothing when that is empty.
    if (deselect)
        SelectEventsInRange(dc, CRect(0, 0, 0, 0));
    if (CKivDoc* doc = m_pView->GetKivDoc())
        doc->GetFrame().PaletteSelectionChanged(m_pSong);
}

void CAbstractScoreTrack::DrawSelectionMark(CScoreCanvas& dc, const CRect& rect)
{
    m_pView->DrawLaneFocus(dc.GetDC(), this, rect);
}

void CAbstractScoreTrack::SelectEventsInRange(CScoreCanvas&, const CRect&)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    auto* track = dynamic_cast<CMusicTrack*>(m_pTrack);
    if (!doc || !m_pSong || !track)
        return;
    const int start = m_pSong->GetPosition(CSong::POS_RANGE_START);
    const int end = m_pSong->GetPosition(CSong::POS_RANGE_END);
    if (start >= end)
        return;
    // Both calls fill the same list, and the document gets it in one selection. An empty list is
    // not passed on, so the document's selection then stays as it is.
    CEventList events(true);
    m_pSong->GetSelectedTrackEvents(events, nullptr, true);
    m_pSong->CollectTrackRange(track, start, end, events);
    if (!events.empty())
        doc->SelectEvents(events, 1, nullptr, FALSE);
}

void CAbstractScoreTrack::Relayout(CScoreCanvas& dc, CPoint origin, bool)
{
    // The origin is set first because OnRelayout places the inner layout from it.
    SetOrigin(origin);
    OnRelayout(dc);
}

STickRange CAbstractScoreTrack::GetDrawnTicks(const CScoreCanvas& dc) const
{
    if (const auto& part = dc.GetDrawnPart())
        return {part->from, part->to};
    return m_range;
}

void CAbstractScoreTrack::DrawEvents(CScoreCanvas& dc)
{
    auto* midi = dynamic_cast<CMidiTrack*>(m_pTrack);
    if (!midi)
        return;
    const STickRange range = GetDrawnTicks(dc);
    for (const auto& [start, part] : midi->GetParts()) {
        CEventList& events = part->GetEvents();
        // Both ends are included: with a range of 0 to 1919, an event at 1919 is drawn and one at
        // 1920 is not. An event that starts before the range is skipped, however long it lasts.
        const auto last = events.upper_bound(range.to);
        for (auto it = events.lower_bound(range.from); it != last; ++it)
            if (auto* event = dynamic_cast<CMidiEvent*>(it->second))
                DrawEvent(dc, event);
    }
}

void CAbstractScoreTrack::DrawSelection(CScoreCanvas& dc)
{
    CKivDoc* doc = m_pView->GetKivDoc();
    // With the track-unit tool the song's range is not consulted. With other tools the mark is
    // left out only if the range misses the drawn ticks and the row's rectangle is empty too.
    if (!doc || doc->GetEditTool() != EDIT_TOOL_TRACK_UNIT) {
        const int start = m_pSong ? m_pSong->GetPosition(CSong::POS_RANGE_START) : 0;
        const int end = m_pSong ? m_pSong->GetPosition(CSong::POS_RANGE_END) : 0;
        const STickRange range = GetDrawnTicks(dc);
        // Touching ends count as overlap: a selection of 0 to 1920 meets drawn ticks that begin at
        // 1920. An empty range never overlaps.
        const bool overlaps = start < end && start <= range.to && range.from <= end;
        if (!overlaps && m_selection.IsRectEmpty())
            return;
    }
    if (CDC* target = dc.GetDC())
        m_pView->InvertClipRect(target, m_selection);
}

COLORREF CAbstractScoreTrack::GetEventColor(const CMidiEvent* event) const
{
    if (m_pView->IsPrinting())
        return RGB(0, 0, 0);
    return GetNoteColor(event, false);
}
