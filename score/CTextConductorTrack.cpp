// CTextConductorTrack's layout, drawing and hooks; the editing is in CTextConductorTrackEdit.cpp.
#include "CTextConductorTrack.h"

#include "CBeatMap.h"
#include "CInPlaceEdit.h"
#include "Cp936.h"
#include "CEventList.h"
#include "CKivDoc.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CMBT.h"
#include "CMidiEvent.h"
#include "CMusicTrack.h"
#include "CPart.h"
#include "CStUndoRegister.h"
#include "CStringTable.h"
#include "CHintParam.h"
#include "CUpdateHint.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "EventUtils.h"
#include "GridItem.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <utility>
#include <vector>

// Lays out a conductor lane of text labels, draws it, and gives the default answers that the
// editing code asks for. Recalc fixes the lane height from the font, and label rectangles, hit
// tests and invalidation all build on GetLabelPos, so they agree with what is drawn. Drawing
// depends on a pair of calls: DrawBackground pushes the row font, the events are drawn, and
// DrawSelection pops it. Points stay in the linear layout until MapEditPoint folds them. A move
// goes through CanMoveToTick to RefileEvent, and CollectCollisions afterwards finds what it landed
// on.
CTextConductorTrack::CTextConductorTrack(CKivMultiTrView* view, CTrack* track) : CAbstractConductorTrack(view, track) {}

CTextConductorTrack::~CTextConductorTrack() { ResetDrag(); }

CKivDoc* CTextConductorTrack::GetDoc() const { return m_pView->GetKivDoc(); }

CMusicTrack* CTextConductorTrack::GetMusicTrack() const { return dynamic_cast<CMusicTrack*>(m_pTrack); }

// ---- Layout ----

void CTextConductorTrack::Recalc(CScoreCanvas& dc)
{
    {
        CScoreFontScope font(dc, GetRowFont());
        m_nTextHeight = dc.GetFontHeight();
    }
    // Asks the virtual GetTextHeight instead of the member just set, so a derived lane can answer
    // with another height. A 14 pixel font gives 18: the inset of 2 above the text and 2 below.
    m_nLaneHeight = GetTextHeight() + 4;
}

CSize CTextConductorTrack::GetExtent() const { return CSize(m_pView->GetBarX(CKivView::kBars), m_nLaneHeight); }

CPoint CTextConductorTrack::GetLabelPos(CScoreCanvas&, int tick)
{
    return CPoint(GetOrigin().x + TickToX(tick) + kLabelInset, GetOrigin().y + kLabelInset);
}

CPoint CTextConductorTrack::GetEventLabelPos(CScoreCanvas& dc, CMusicEvent* event) { return GetLabelPos(dc, event->GetTick()); }

CRect CTextConductorTrack::MeasureLabel(CScoreCanvas& dc, const CString& text)
{
    CScoreFontScope font(dc, GetRowFont());
    const SIZE size = dc.GetTextExtent(text);
    return CRect(0, 0, size.cx, size.cy);
}

CPoint CTextConductorTrack::MapEditPoint(CPoint point) { return m_pView->LinearToFolded(point); }

CRect CTextConductorTrack::GetLabelRect(CScoreCanvas& dc, CMusicEvent* event)
{
    CRect rect = MeasureLabel(dc, FormatEventText(event));
    rect.OffsetRect(GetLabelPos(dc, event->GetTick()));
    return rect;
}

CString CTextConductorTrack::FormatEventText(CMusicEvent*) { return CString(); }

void CTextConductorTrack::GetLaneMetrics(CScoreCanvas&, CRect& rect)
{
    // An empty m_dragRect means that no drag is on, and the caller's rectangle stays as it is.
    // During a drag this cancels the pointer's vertical travel, so OnMouseMove slides the outlines
    // sideways only.
    if (m_dragRect.IsRectEmpty())
        return;
    rect.top = m_dragRect.top;
    rect.bottom = m_dragRect.bottom;
}

CRect CTextConductorTrack::ToClient(const CRect& linear)
{
    // Only the corner is folded and the size is carried over, so the result stays one rectangle
    // even where folding would part its two corners.
    const CPoint topLeft = MapEditPoint(linear.TopLeft());
    return m_pView->LayoutRectToClient(CRect(topLeft, linear.Size()));
}

void CTextConductorTrack::InvalidateLinear(const CRect& linear, int margin)
{
    // An empty rectangle has to be dropped before the inflation, which would make a patch of it: 0
    // by 0 with a margin of 2 becomes 4 by 4.
    if (!m_pView->m_hWnd || linear.IsRectEmpty())
        return;
    CRect rect = ToClient(linear);
    rect.InflateRect(margin, margin);
    m_pView->InvalidateRect(&rect, TRUE);
}

void CTextConductorTrack::InvalidateLabel(CScoreCanvas& dc, CMusicEvent* event)
{
    // Measures at the event's present tick, which is why OnKeyDown calls this both before a move,
    // for the place left, and after it.
    if (event)
        InvalidateLinear(GetLabelRect(dc, event), kLabelMargin);
}

int CTextConductorTrack::StackLines()
{
    auto* track = dynamic_cast<CMusicTrack*>(m_pTrack);
    if (!m_stackWatch.Changed(track))
        return m_nStackLines;
    m_nStackLines = 1;
    if (!track)
        return m_nStackLines;
    // The texts of each stack at the tick walked: few stacks a tick, so a short list.
    std::vector<std::pair<int, int>> counts;
    for (const auto& [start, part] : track->GetParts()) {
        // Starts over for each part, so texts of two parts are not added together. INT_MIN stands
        // for no tick yet and makes the first event clear the counts.
        int tick = INT_MIN;
        for (const auto& [at, event] : part->GetEvents()) {
            if (at != tick) {
                counts.clear();
                tick = at;
            }
            const int stack = StackOf(event);
            if (stack < 0)
                continue;
            auto it = std::find_if(counts.begin(), counts.end(), [stack](const auto& count) { return count.first == stack; });
            if (it == counts.end())
                it = counts.insert(counts.end(), {stack, 0});
            // Texts of stacks 0, 0 and 1 at one tick count 2 and 1, so the lane needs 2 lines.
            m_nStackLines = std::max(m_nStackLines, ++it->second);
        }
    }
    return m_nStackLines;
}

bool CTextConductorTrack::StackLinesChanged() { return m_nLaidOutLines != 0 && StackLines() != m_nLaidOutLines; }

int CTextConductorTrack::StackLineOf(const CMusicEvent* event)
{
    // Most tracks hold one text a tick: every label stands on the first line. A lane laid out
    // for one line keeps its labels within it until it is laid out again.
    if (m_nLaidOutLines <= 1)
        return 0;
    auto* track = dynamic_cast<CMusicTrack*>(m_pTrack);
    CPart* part = track ? track->GetPartAt(event->GetTick()) : nullptr;
    if (!part)
        return 0;
    const int stack = StackOf(event);
    int line = 0;
    // Walks the tick's events in list order. For events of stacks 0, 1 and 0 the lines are 0, 0
    // and 1, as the middle one does not count for the third.
    for (auto [it, last] = part->GetEvents().equal_range(event->GetTick()); it != last; ++it) {
        if (it->second == event)
            return line;
        if (StackOf(it->second) == stack)
            ++line;
    }
    return 0;
}

// ---- Drawing ----

void CTextConductorTrack::DrawAtLeft(CScoreCanvas& dc)
{
    // The drawing hooks read the row's origin, so it is moved to x 0 for the name and put back
    // afterwards; otherwise whatever is drawn next would be shifted.
    const CPoint saved = GetOrigin();
    SetOrigin(CPoint(0, saved.y));
    {
        CScoreFontScope font(dc, GetRowFont());
        DrawLabel(dc);
    }
    SetOrigin(saved);
}

void CTextConductorTrack::DrawBackground(CScoreCanvas& dc) { dc.PushFont(GetRowFont()); }

void CTextConductorTrack::DrawSelection(CScoreCanvas& dc)
{
    if (m_pTrack->GetKind() != TK_LYRICS)
        DrawBottomLine(dc);
    // Pops before calling the base, which then draws with the font from before DrawBackground. An
    // override that leaves out the pop leaves the font stack unbalanced.
    dc.PopFont();
    CAbstractConductorTrack::DrawSelection(dc);
}

void CTextConductorTrack::DrawBottomLine(CScoreCanvas& dc)
{
    if (m_pView->IsPrinting())
        return;
    int left = 0, right = 0;
    m_pView->GetLaneLineSpan(dc, left, right);
    const int y = GetOrigin().y + GetLaneHeight() - 1;
    dc.DrawLine(CPoint(left, y), CPoint(right, y), RGB(0, 0, 0));
}

void CTextConductorTrack::DrawEvent(CScoreCanvas& dc, CMidiEvent* event) { DrawLabelOf(dc, event); }

void CTextConductorTrack::DrawLabelOf(CScoreCanvas& dc, CMusicEvent* event)
{
    CKivDoc* doc = GetDoc();
    // The state alone does not decide: it stays set until OnSettingsChanged clears it, which need
    // not be when the request ends. Once the document is no longer busy with the request, the
    // label shows again.
    if (event->GetState() == kStateInserting && doc && doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST))
        return;
    const CPoint at = GetEventLabelPos(dc, event);
    const COLORREF colour = m_pView->IsPrinting() ? RGB(0, 0, 0) : GetNoteColor(event, false);
    dc.DrawText(at.x, at.y, FormatEventText(event), colour);
}

void CTextConductorTrack::DrawLabel(CScoreCanvas& dc)
{
    if (m_pTrack->GetKind() != TK_LYRICS)
        DrawBottomLine(dc);
    dc.DrawText(GetOrigin().x + 2, GetOrigin().y + 2, m_pTrack->GetName(), RGB(0, 0, 0));
}

// ---- Hooks ----

int CTextConductorTrack::MoveTargetTick(CScoreCanvas&, UINT key, CMusicEvent* event, bool& changed)
{
    changed = false;
    if (key != VK_LEFT && key != VK_RIGHT)
        return event->GetTick();
    // The measure is stepped first and its start taken afterwards, so Left from the middle of bar
    // 5 goes to the start of bar 4, not of bar 5.
    CMBT position(nullptr, event->GetTick());
    position.Add(CMBT::FIELD_MEASURE, key == VK_LEFT ? -1 : 1);
    return position.GetMeasureStartTick();
}

bool CTextConductorTrack::MoveEvent(CMusicTrack* track, CMusicEvent* event, int tick)
{
    // A move to the event's own tick is refused here, so callers do not count it as a change.
    // Parts file their events by tick, hence the refiling below instead of a plain change of the
    // tick.
    if (!m_pSong || !CanMoveToTick(event, tick))
        return false;
    return m_pSong->RefileEvent(event, track, tick);
}

bool CTextConductorTrack::MoveEventInTrack(CScoreCanvas&, CMusicEvent* event, int tick, const CRect&)
{
    return MoveEvent(GetMusicTrack(), event, tick);
}

bool CTextConductorTrack::CanMoveEvent(CScoreCanvas&, CMusicEvent* event, CPoint, int) { return event != nullptr; }

int CTextConductorTrack::PointToLabelTick(CScoreCanvas&, CPoint point)
{
    return m_pView->PointToTick(m_pView->LinearToFolded(point));
}

bool CTextConductorTrack::IsOffBarLine(CScoreCanvas&, CPoint point, int)
{
    return m_pView->HitBarLine(m_pView->LinearToFolded(point)) < 0;
}

bool CTextConductorTrack::GetStepPlaceTip(CScoreCanvas& dc, CPoint point, int step, UINT stringId, CString& text)
{
    text.Empty();
    const int tick = CBeatMap::GetGlobal()->SnapNearest(RowXToTick(&dc, point.x), step);
    if (CKivView::BarOfTick(std::max(tick, 0)) >= CKivView::kLastBar || !IsOffBarLine(dc, point, tick))
        return false;
    text.Format(kiv::LoadResString(stringId).c_str(), CMBT(m_pSong, std::max(tick, 0)).Format().c_str());
    return true;
}

void CTextConductorTrack::SnapLaneEdgesToSteps(CScoreCanvas& dc, CRect& rect, int step)
{
    const CBeatMap* beats = CBeatMap::GetGlobal();
    // The conversions take the label inset off and add it again, so an edge at a label's start
    // reads as that label's tick. With a step of 240, an edge at tick 350 goes to 240. Two edges
    // that round to the same step leave no width.
    rect.left = TickToLabelX(dc, beats->SnapNearest(LabelXToTick(dc, rect.left), step));
    rect.right = TickToLabelX(dc, beats->SnapNearest(LabelXToTick(dc, rect.right), step));
}

bool CTextConductorTrack::CanEditAt(CScoreCanvas& dc, CPoint point, int tick)
{
    CKivDoc* doc = GetDoc();
    if (!doc || doc->GetEditTool() != EDIT_TOOL_ARROW)
        return false;
    if (tick == -1)
        tick = RowXToTick(&dc, point.x);
    return IsOffBarLine(dc, point, tick);
}

bool CTextConductorTrack::CanMoveToTick(CMusicEvent* event, int tick)
{
    return event && tick != event->GetTick();
}

bool CTextConductorTrack::FindCollisions(CMusicEvent* event, CMusicTrack* track, CEventList& out)
{
    return track && track->CollectEventsIn(out, {event->GetTick(), event->GetTick()});
}

bool CTextConductorTrack::CollectCollisions(CMusicTrack* track, CEventList& held, CEventList& moved, CEventList& colliding)
{
    for (const auto& [key, event] : held) {
        CEventList found(true);
        FindCollisions(event, track, found);
        bool any = false;
        for (const auto& [tick, other] : found) {
            // FindCollisions looks at the event's own tick and so can return the event itself. It
            // is passed over, as are the other held events: labels that moved together do not push
            // each other out.
            if (other == event || held.FindBySerial(other->GetSerial()) != held.end())
                continue;
            // Two held events can land on the same other one. It is then listed once in colliding,
            // while both of them go into moved.
            if (colliding.FindBySerial(other->GetSerial()) == colliding.end())
                colliding.Insert(other, tick);
            any = true;
        }
        if (any)
            moved.Insert(event, event->GetTick());
    }
    return !colliding.empty();
}

void CTextConductorTrack::RemoveStartEvent(CEventList& list)
{
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->second->GetTick() == 0) {
            // Deselected while the iterator is still good. The loop has to end after the erase, so
            // one event at tick 0 is removed per call.
            it->second->SetSelected(false);
            list.EraseAt(it);
            return;
        }
}

void CTextConductorTrack::NotifyChange(CKivDoc* doc, int trackId, STickRange range)
{
    CUpdateHintTickRange hint(trackId, range);
    doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, trackId), &hint);
}

void CTextConductorTrack::AnnounceMove(CKivDoc* doc, STickRange range, int oldEnd, int newEnd)
{
    // Only the lane's own events moved: the staves keep their notation, but where the song's
    // end moved they gain or lose the measures between the two ends.
    NotifyChange(doc, m_nTrackId, range);
    if (oldEnd != newEnd) {
        CUpdateHintTickRange hint(KIVHINT_ALL_TRACKS, {std::min(oldEnd, newEnd), std::max(oldEnd, newEnd)});
        doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), &hint);
    }
}

// ---- In-place editing ----

CString CTextConductorTrack::TextOfEvent(const CMidiEvent* event)
{
    if (!event || event->GetDataLength() <= 0 || !event->GetData())
        return CString();
    const auto* bytes = reinterpret_cast<const char*>(event->GetData());
    // The event's data length bounds the text, so the bytes need no terminating zero.
    return CString(kiv::Cp936ToUtf8(std::string_view(bytes, size_t(event->GetDataLength()))));
}

// A Chinese character that takes 3 bytes in UTF-8 takes 2 in CP936, so a limit on stored bytes has
// to be counted on this result, not on the text shown.
std::string CTextConductorTrack::StoredText(const CString& text) { return kiv::Utf8ToCp936Lossy(text.view()); }

CRect CTextConductorTrack::MapEditRect(const CRect& linear) { return CRect(MapEditPoint(linear.TopLeft()), linear.Size()); }

struct CTextConductorTrack::SEditorData : CInPlaceEditData {
    SEditorData(const CTextConductorTrack* owner, const SEditTarget& what) : lane(owner), target(what) {}
    const CTextConductorTrack* lane;
    SEditTarget target;
};

CInPlaceEdit* CTextConductorTrack::OpenEditor(CScoreCanvas& dc, const CRect& rect, const CString& text, const SEditTarget& target)
{
    SetEditTarget(rect, text, nullptr);
    return OpenInPlaceEditor(dc, nullptr, std::make_unique<SEditorData>(this, target));
}

bool CTextConductorTrack::TakeEditorEnd(CScoreCanvas& dc, const SGridDispInfo* notice, SEditEnd& end)
{
    CInPlaceEdit* editor = GetInPlaceEditor();
    if (!editor)
        return false;
    end.text = notice ? notice->item.text : editor->GetWindowText();
    end.initial = editor->GetInitialText();
    // Copied out: the editor and its data go once it is closed.
    if (const auto* own = dynamic_cast<const SEditorData*>(editor->GetOwnData()); own && own->lane == this)
        end.target = own->target;
    end.key = notice ? UINT(notice->item.param) : 0;
    editor->GetWindowRect(&end.window);
    // Comes last, since closing takes away the editor that everything above was read from. The
    // qualified name runs the row base's version, so a lane's own override can call TakeEditorEnd
    // without calling itself.
    CAbstractScoreTrack::EndInPlaceEdit(dc, notice);
    return true;
}

CMusicEvent* CTextConductorTrack::LabelAtPoint(CScoreCanvas& dc, CMusicTrack* track, CPoint point)
{
    const int tick = RowXToTick(&dc, point.x);
    CPart* part = track ? track->GetPartAt(std::max(tick, 0)) : nullptr;
    if (!part)
        return nullptr;
    const CEventList& events = part->GetEvents();
    // Finds the first event at or after the point's tick; the step back then goes to the first
    // text of the tick before. With events at 0, 480, 480 and 960 and the point at tick 600, this
    // finds 960, the walk starts at the first 480 and stops at 960. Labels of still earlier ticks
    // are not tried, however long their text is.
    auto it = events.lower_bound(tick);
    // Every text of the last tick before the point's: they stand one under another.
    if (it != events.begin())
        it = events.lower_bound(std::prev(it)->first);
    // A label starts right of its tick: none after the point's tick holds it.
    for (; it != events.end() && it->second->GetTick() <= tick; ++it)
        if (GetLabelRect(dc, it->second).PtInRect(point))
            return it->second;
    return nullptr;
}

CMidiEvent* CTextConductorTrack::HeldAt(CMidiEvent* event, int tick) const
{
    auto* track = dynamic_cast<CMusicTrack*>(m_pTrack);
    CPart* part = event && track ? track->GetPartAt(tick) : nullptr;
    if (!part)
        return nullptr;
    // The event may be gone by now, so its address is only compared with those in the list and
    // nothing is read through it.
    for (auto [it, last] = part->GetEvents().equal_range(tick); it != last; ++it)
        if (it->second == event)
            return event;
    return nullptr;
}
