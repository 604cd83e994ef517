/*
 * Turns a lyric's verse and stack line into a label position, and mouse positions back into a
 * verse and a tick, on top of the text lane it derives from. Recalc sets the line height that this
 * vertical arithmetic rests on. Moves and drops change verses through the lyrics track and then
 * have the stacked lines counted again. An edit runs from BeginLyricEdit to EndInPlaceEdit, which
 * stores the text and remembers the tick; on Tab it starts the row timer, and OnRowTimer opens the
 * next editor through EditLyricAt.
 */
#include "CLyricConductorTrack.h"

#include "CBeatMap.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CInPlaceEdit.h"
#include "CKivDoc.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CLyricsTrack.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "EventUtils.h"
#include "GridItem.h"
#include "MusicUtils.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kMaxVerses = 4;
constexpr BYTE kLyricMetaType = 5;
// A new lyric's editor is as wide as ten full-width characters.
constexpr const char* kProbeText = "\xe5\xad\x97\xe5\xad\x97\xe5\xad\x97\xe5\xad\x97\xe5\xad\x97"
                                   "\xe5\xad\x97\xe5\xad\x97\xe5\xad\x97\xe5\xad\x97\xe5\xad\x97";

}  // namespace

CLyricConductorTrack::CLyricConductorTrack(CKivMultiTrView* view, CTrack* track) : CTextConductorTrack(view, track) {}

CLyricConductorTrack::~CLyricConductorTrack() = default;

CLyricsTrack* CLyricConductorTrack::GetLyricsTrack() const { return dynamic_cast<CLyricsTrack*>(m_pTrack); }

// Never below 1, even without a song, so GetVerseCount() - 1 is a valid verse for the clamps
// elsewhere.
int CLyricConductorTrack::GetVerseCount() const
{
    return m_pSong ? std::clamp(m_pSong->GetVerseCount(), 1, kMaxVerses) : 1;
}

// A null event, or one that is no CMidiEvent, counts as verse 0.
int CLyricConductorTrack::VerseOf(const CMusicEvent* event) const
{
    const auto* midi = dynamic_cast<const CMidiEvent*>(event);
    return midi ? midi->GetStem() : 0;
}

// ---- Layout ----

int CLyricConductorTrack::VerseLineAt(int y) const
{
    const int line = GetLaneHeight() > 0 ? (y - GetOrigin().y) / GetLaneHeight() : 0;
    return std::clamp(line, 0, kMaxVerses - 1);
}

// Runs after each layout pass, since the verse count may have dropped: with verse 3 current and
// two verses left, verse 1 becomes current.
void CLyricConductorTrack::KeepVerse()
{
    m_nCurrentVerse = std::clamp(m_nCurrentVerse, 0, GetVerseCount() - 1);
    if (CLyricsTrack* track = GetLyricsTrack())
        track->SetCurrentVerse(m_nCurrentVerse);
}

void CLyricConductorTrack::CheckLayout(CScoreCanvas& dc, CPoint origin)
{
    CTextConductorTrack::CheckLayout(dc, origin);
    KeepVerse();
}

void CLyricConductorTrack::Relayout(CScoreCanvas& dc, CPoint origin, bool force)
{
    CTextConductorTrack::Relayout(dc, origin, force);
    KeepVerse();
}

int CLyricConductorTrack::StackOf(const CMusicEvent* event) const
{
    const int verse = VerseOf(event);
    return verse < GetVerseCount() ? verse : -1;
}

// The base pass comes first because the heights set here must replace its own. Two lyrics stacked
// at one tick with a text height of 12 make a line of 2 * 12 + 4 = 28, and three verses a lane of
// 84. KeepVerse comes last.
void CLyricConductorTrack::Recalc(CScoreCanvas& dc)
{
    CTextConductorTrack::Recalc(dc);
    // Lyrics of a verse no longer shown no longer stack, nor those of one shown again.
    if (std::exchange(m_nStackedVerses, GetVerseCount()) != GetVerseCount())
        ForgetStackLines();
    // Each verse's line as high as the most lyrics one verse has at one tick.
    m_nLaneHeight = LayOutStackLines() * GetTextHeight() + 4;
    m_nHeight = GetLaneHeight() * GetVerseCount();
    KeepVerse();
}

CSize CLyricConductorTrack::GetExtent() const { return CSize(CTextConductorTrack::GetExtent().cx, m_nHeight); }

CSize CLyricConductorTrack::GetLabelExtent() const
{
    const int top = GetOrigin().y + m_nCurrentVerse * GetLaneHeight();
    return CSize(top, top + GetLaneHeight());
}

int CLyricConductorTrack::GetItemY(int, int y) const
{
    // At least 1, so that a call before the heights are known does not divide by zero.
    const int height = std::max(GetLaneHeight(), 1);
    const int line = (y - GetOrigin().y) / height;
    const CRect row = GetRect();
    return std::clamp(GetOrigin().y + line * height, row.top, row.bottom);
}

void CLyricConductorTrack::RectToTickRange(CScoreCanvas& dc, CRect& rect, bool wholeMeasures)
{
    if (wholeMeasures) {
        rect.left = SnapXToMeasureEdge(&dc, rect.left);
        rect.right = SnapXToMeasureEdge(&dc, rect.right);
    } else {
        rect.left = SnapRowX(&dc, rect.left);
        rect.right = SnapRowX(&dc, rect.right);
    }
    rect.top = GetItemY(0, rect.top);
    rect.bottom = GetItemY(0, rect.bottom);
}

CPoint CLyricConductorTrack::VerseLabelPos(CScoreCanvas& dc, int tick, int verse)
{
    return GetLabelPos(dc, tick) + CPoint(0, verse * GetLaneHeight() - kLabelInset);
}

CPoint CLyricConductorTrack::GetEventLabelPos(CScoreCanvas& dc, CMusicEvent* event)
{
    return VerseLabelPos(dc, event->GetTick(), VerseOf(event)) + CPoint(0, StackLineOf(event) * GetTextHeight());
}

CRect CLyricConductorTrack::GetLabelRect(CScoreCanvas& dc, CMusicEvent* event)
{
    CRect rect = MeasureLabel(dc, FormatEventText(event));
    rect.OffsetRect(GetEventLabelPos(dc, event));
    return rect;
}

CString CLyricConductorTrack::FormatEventText(CMusicEvent* event) { return TextOfEvent(dynamic_cast<CMidiEvent*>(event)); }

// ---- Drawing ----

void CLyricConductorTrack::DrawVerseLines(CScoreCanvas& dc, int left, int right)
{
    int y = GetOrigin().y;
    if (m_pSong) {
        // A rule above the lane when the track shown just before it is a staff.
        const std::vector<int>& order = m_pSong->GetDisplayOrder();
        const auto it = std::find(order.begin(), order.end(), m_nTrackId);
        // The first track has none before it, and a track not in the order has no neighbour;
        // std::prev needs the first case ruled out.
        if (it != order.begin() && it != order.end()) {
            const CTrack* before = m_pSong->FindTrack(*std::prev(it));
            if (before && IsMidiKind(before->GetKind()))
                dc.DrawLine(CPoint(left, y), CPoint(right, y), RGB(0, 0, 0));
        }
    }
    // The step down comes before the drawing, so each rule lies under its verse, the last one
    // along the lane's bottom.
    for (int verse = 1; verse <= GetVerseCount(); ++verse) {
        y += GetLaneHeight();
        dc.DrawLine(CPoint(left, y), CPoint(right, y), RGB(0, 0, 0));
    }
}

void CLyricConductorTrack::DrawBackground(CScoreCanvas& dc)
{
    CTextConductorTrack::DrawBackground(dc);
    if (m_pView->IsPrinting())
        return;
    int left = 0, right = 0;
    m_pView->GetLaneLineSpan(dc, left, right);
    DrawVerseLines(dc, left, right);
}

void CLyricConductorTrack::DrawEvent(CScoreCanvas& dc, CMidiEvent* event)
{
    // Lyrics of verses beyond the count stay in the track but are not drawn; EventAtPoint passes
    // over them as well, so they can't be clicked.
    if (VerseOf(event) < GetVerseCount())
        DrawLabelOf(dc, event);
}

void CLyricConductorTrack::DrawLabel(CScoreCanvas& dc)
{
    CTextConductorTrack::DrawLabel(dc);
    if (!m_pView->IsPrinting())
        DrawVerseLines(dc, GetOrigin().x, GetOrigin().x + m_pView->GetHeaderWidth());
}

// ---- Hit tests and moves ----

CMusicEvent* CLyricConductorTrack::EventAtPoint(CScoreCanvas& dc, CPoint point)
{
    auto* track = dynamic_cast<CMusicTrack*>(m_pTrack);
    if (!track || !m_pSong)
        return nullptr;
    // A label may start in the bar before the point's.
    const int bar = CKivView::BarOfTick(std::max(RowXToTick(&dc, point.x), 0));
    const int from = CKivView::BarStartTick(std::max(bar - 1, 0));
    const int to = CKivView::BarStartTick(bar + 1) - 1;
    CEventList found(true);
    m_pSong->CollectTrackEvents(track, found, {from, to});
    // Where labels overlap, the first one in list order is taken.
    for (const auto& [tick, event] : found)
        if (VerseOf(event) < GetVerseCount() && GetLabelRect(dc, event).PtInRect(point))
            return event;
    return nullptr;
}

// Moves the rectangle without resizing it: sideways to the label position of its tick when a grid
// is in use, then down or up to the top of its verse line.
void CLyricConductorTrack::GetLaneMetrics(CScoreCanvas& dc, CRect& rect)
{
    CKivDoc* doc = GetDoc();
    // A step of one tick snaps nothing: the pixel's first tick may lie a pixel to the left.
    if (doc && doc->GetGrid(FALSE) != 0 && m_pView->GetGridTicks(true) > 1)
        rect.OffsetRect(TickToLabelX(dc, RowXToTick2(&dc, rect.left - kLabelInset)) - rect.left, 0);
    // VerseLineAt may answer 3 with fewer verses shown, so the line is held to the last verse.
    const int line = std::min(VerseLineAt(rect.top), GetVerseCount() - 1);
    rect.OffsetRect(0, GetOrigin().y + line * GetLaneHeight() - rect.top);
}

// Up and Down leave the tick as it is and report through changed whether a verse lies that way;
// Left and Right answer with a new tick and leave changed false.
int CLyricConductorTrack::MoveTargetTick(CScoreCanvas&, UINT key, CMusicEvent* event, bool& changed)
{
    changed = false;
    switch (key) {
    case VK_LEFT: return event->GetTick() - 1;
    case VK_RIGHT: return event->GetTick() + 1;
    case VK_UP: changed = VerseOf(event) - 1 >= 0; return event->GetTick();
    case VK_DOWN: changed = VerseOf(event) + 1 < GetVerseCount(); return event->GetTick();
    default: return event->GetTick();
    }
}

// Follows m_nMoveKey: with no key or a sideways one only the tick counts, and an unchanged tick
// returns false; Up and Down ignore the tick and shift the verse by one.
bool CLyricConductorTrack::MoveEvent(CMusicTrack* track, CMusicEvent* event, int tick)
{
    auto* lyric = dynamic_cast<CMidiEvent*>(event);
    switch (m_nMoveKey) {
    case 0:
    case VK_LEFT:
    case VK_RIGHT: return tick != event->GetTick() && CTextConductorTrack::MoveEvent(track, event, tick);
    case VK_UP:
    case VK_DOWN: {
        CLyricsTrack* lyrics = GetLyricsTrack();
        return Restack(lyric && lyrics && lyrics->ShiftVerse(lyric, m_nMoveKey == VK_UP ? -1 : 1));
    }
    default: return false;
    }
}

int CLyricConductorTrack::DragVerseDelta() const
{
    if (!m_pPressed)
        return 0;
    const int line = VerseLineAt(m_dragRect.CenterPoint().y);
    return line - VerseOf(m_pPressed);
}

bool CLyricConductorTrack::CanMoveEvent(CScoreCanvas& dc, CMusicEvent* event, CPoint point, int target)
{
    if (!CTextConductorTrack::CanMoveEvent(dc, event, point, target))
        return false;
    // A given target tick needs no look at the verses; the line checks below are for -1.
    if (target != -1)
        return true;
    // A drag: the line under the label's top must be a verse, and every held lyric must land on one.
    const int line = VerseLineAt(point.y - m_grabOffset.y + GetLaneHeight() / 2);
    if (line >= GetVerseCount())
        return false;
    // The pressed lyric sets the delta for all held ones. With three verses, lyrics held in verses
    // 0 and 1 and the first dragged to verse 2, the delta is 2; the other would land on verse 3,
    // so the whole move is refused.
    const int delta = line - VerseOf(m_pPressed ? m_pPressed : event);
    if (m_pHeld)
        for (const auto& [tick, held] : *m_pHeld) {
            const int verse = VerseOf(held) + delta;
            if (verse < 0 || verse >= GetVerseCount())
                return false;
        }
    return true;
}

bool CLyricConductorTrack::FindCollisions(CMusicEvent* event, CMusicTrack*, CEventList& out)
{
    auto* lyric = dynamic_cast<CMidiEvent*>(event);
    if (!lyric)
        return false;
    // The duplicates found are marked to blink; the caller decides whether they go.
    return FindOverlappingEvent(lyric, out);
}

// A drag that ends on the same verse line has a delta of 0 and reports no change here.
bool CLyricConductorTrack::DropLabel(CScoreCanvas&, CMusicEvent* event)
{
    CLyricsTrack* lyrics = GetLyricsTrack();
    auto* lyric = dynamic_cast<CMidiEvent*>(event);
    const int delta = DragVerseDelta();
    return Restack(lyrics && lyric && delta != 0 && lyrics->ShiftVerse(lyric, delta));
}

bool CLyricConductorTrack::DropLabels(CScoreCanvas&, CEventList& list)
{
    CLyricsTrack* lyrics = GetLyricsTrack();
    const int delta = DragVerseDelta();
    return Restack(lyrics && delta != 0 && lyrics->ShiftVerses(list, delta));
}

// Hands its argument back, so that callers can wrap the shift in their return statement; the stack
// lines are forgotten only when a verse really changed.
bool CLyricConductorTrack::Restack(bool verseShifted)
{
    if (verseShifted)
        ForgetStackLines();
    return verseShifted;
}

void CLyricConductorTrack::SelectEventsInRange(CScoreCanvas& dc, const CRect& rect)
{
    CKivDoc* doc = GetDoc();
    auto* track = dynamic_cast<CMusicTrack*>(m_pTrack);
    if (!doc || !track || !m_pSong)
        return;
    const int start = m_pSong->GetPosition(CSong::POS_RANGE_START);
    const int end = m_pSong->GetPosition(CSong::POS_RANGE_END);
    if (end <= start)
        return;
    // A rectangle dragged up or to the left has its edges swapped, and the intersection test needs
    // them in order.
    CRect area = rect;
    area.NormalizeRect();
    CEventList found(true);
    m_pSong->CollectTrackEvents(track, found, {start, end});
    CEventList chosen(true);
    // The song's marked range only narrows the candidates; a lyric is chosen when its label meets
    // the rectangle, which is what tells the verses apart.
    for (const auto& [tick, event] : found) {
        CRect label = GetLabelRect(dc, event);
        if (IsLyricEvent(event) && label.IntersectRect(label, area))
            chosen.Insert(event, tick);
    }
    // With nothing hit, the present selection is left alone.
    if (!chosen.empty())
        doc->SelectEvents(chosen, 1, nullptr, FALSE);
}

// ---- Mouse ----

bool CLyricConductorTrack::OnLButtonDown(CScoreCanvas& dc, UINT flags, CPoint point)
{
    m_nCurrentVerse = VerseLineAt(point.y);
    if (CLyricsTrack* track = GetLyricsTrack())
        track->SetCurrentVerse(m_nCurrentVerse);
    return CTextConductorTrack::OnLButtonDown(dc, flags, point);
}

// Handled only with the arrow tool. The -1 has BeginLyricEdit work out the tick from the point
// when no lyric lies under it. The result is true even if no editor opened.
bool CLyricConductorTrack::OnLButtonDblClk(CScoreCanvas& dc, UINT, CPoint point)
{
    CKivDoc* doc = GetDoc();
    if (!doc || doc->GetEditTool() != EDIT_TOOL_ARROW)
        return false;
    BeginLyricEdit(dc, dynamic_cast<CMidiEvent*>(EventAtPoint(dc, point)), point, -1);
    return true;
}

// ---- Editing in place ----

CMidiEvent* CLyricConductorTrack::FindNoteAfter(int tick) const
{
    CMidiTrack* target = m_pSong ? m_pSong->GetLyricsTargetTrack() : nullptr;
    CPart* part = target ? target->GetPartAt(std::max(tick, 0)) : nullptr;
    if (!part)
        return nullptr;
    const CEventList& events = part->GetEvents();
    for (auto it = events.upper_bound(tick); it != events.end(); ++it) {
        auto* note = dynamic_cast<CMidiEvent*>(it->second);
        if (note && note->GetKind() == MEK_NOTE && note->GetTick() > tick)
            return note;
    }
    return nullptr;
}

CMidiEvent* CLyricConductorTrack::FindLyricAt(int tick, int verse) const
{
    auto* track = dynamic_cast<CMusicTrack*>(m_pTrack);
    CPart* part = track ? track->GetPartAt(std::max(tick, 0)) : nullptr;
    if (!part)
        return nullptr;
    const CEventList& events = part->GetEvents();
    // Several lyrics may share a tick, one per verse or more, so all entries at the tick are gone
    // through until the verse matches.
    for (auto it = events.lower_bound(tick); it != events.end() && it->first == tick; ++it)
        if (auto* lyric = dynamic_cast<CMidiEvent*>(it->second); lyric && IsLyricEvent(lyric) && lyric->GetStem() == verse)
            return lyric;
    return nullptr;
}

bool CLyricConductorTrack::BeginLyricEdit(CScoreCanvas& dc, CMidiEvent* lyric, CPoint point, int tick)
{
    // A given lyric brings its own verse; otherwise the point's line is used, held to the last
    // verse.
    const int verse = lyric ? VerseOf(lyric) : std::min(VerseLineAt(point.y), GetVerseCount() - 1);
    if (!lyric) {
        if (tick == -1) {
            tick = std::max(PointToLabelTick(dc, point), 0);
            CKivDoc* doc = GetDoc();
            // Only a tick taken from the mouse is snapped; one handed in, such as a note's, is
            // kept exactly.
            if (doc && doc->GetGrid(FALSE) != 0)
                tick = CBeatMap::GetGlobal()->SnapNearest(tick, m_pView->GetGridTicks(true));
        }
        // A verse holds one lyric at a tick: the editor shows the one a new text would replace.
        lyric = FindLyricAt(tick, verse);
    }
    CString text;
    CRect rect;
    if (lyric) {
        text = FormatEventText(lyric);
        rect = GetLabelRect(dc, lyric);
        // Replaces a tick of -1 passed along with a lyric, since the limit check and the editor's
        // target need the real one.
        tick = lyric->GetTick();
    } else {
        // The probe text only gives the editor its size; the editor itself opens with the empty
        // text.
        rect = MeasureLabel(dc, CString(kProbeText));
        rect.OffsetRect(VerseLabelPos(dc, tick, verse));
    }
    if (!CheckMeasureLimit(tick))
        return false;
    CInPlaceEdit* editor = OpenEditor(dc, MapEditRect(rect), text, {lyric, tick, verse});
    if (!editor)
        return false;
    editor->LimitText(kMaxChars);
    // With no note after this tick there is nowhere for Tab to go, so the editor ignores it.
    editor->SetIgnoreTab(FindNoteAfter(tick) ? FALSE : TRUE);
    return true;
}

void CLyricConductorTrack::EditLyricAt(CScoreCanvas& dc, int tick, const CRect& rect)
{
    // Ending the open editor may add or erase a lyric, so it comes before anything is looked up.
    EndOpenEditor();
    CMidiEvent* note = FindNoteAfter(tick);
    if (!note)
        return;
    const int noteTick = note->GetTick();
    CKivDoc* doc = GetDoc();
    if (doc && !m_pView->IsTickVisible(noteTick))
        doc->LocateTo(noteTick);
    // Worked out after LocateTo, because the view may have moved. The x only places the point; the
    // tick is passed on its own, and the y picks the verse line.
    const CPoint point(TickToRowX(&dc, noteTick), rect.top);
    BeginLyricEdit(dc, nullptr, point, noteTick);
}

void CLyricConductorTrack::OnRowTimer(CScoreCanvas& dc)
{
    // Negative until an edit has ended, so there is no tick to go on from.
    if (m_nLastEditTick < 0)
        return;
    // Two pixels below the line's top, so that VerseLineAt finds the current verse and not its
    // edge. EditLyricAt reads only the rectangle's top.
    const int top = GetOrigin().y + m_nCurrentVerse * GetLaneHeight() + 2;
    EditLyricAt(dc, m_nLastEditTick, CRect(0, top, 0, top + GetLaneHeight()));
}

void CLyricConductorTrack::EndInPlaceEdit(CScoreCanvas& dc, const SGridDispInfo* notice)
{
    SEditEnd end;
    // TakeEditorEnd runs whatever the notice holds; without a notice or a target nothing is
    // stored.
    if (!TakeEditorEnd(dc, notice, end) || !notice || !end.target)
        return;
    CKivDoc* doc = GetDoc();
    auto* track = dynamic_cast<CMidiTrack*>(m_pTrack);
    if (!doc || !track || !m_pSong)
        return;
    const SEditTarget& target = *end.target;
    CMidiEvent* lyric = HeldAt(target.event, target.tick);
    const bool tab = end.key == VK_TAB;
    // Remembered even when the text is unchanged, so that Tab can walk over lyrics without editing
    // them.
    m_nLastEditTick = target.tick;
    CRect editorArea = end.window;
    m_pView->ScreenToClient(&editorArea);
    editorArea.InflateRect(kLabelMargin, kLabelMargin);
    // An unchanged text touches neither the document nor the other views.
    if (end.text != end.initial) {
        STickRange range{0, 0};
        const std::string bytes = StoredText(end.text);
        if (lyric) {
            // Done while the event still holds the old text, as the label's size follows from it.
            InvalidateLabel(dc, lyric);
            if (!end.text.IsEmpty()) {
                // Made before the data changes and committed after, so that the change lies
                // between the two.
                const auto reg = MakeTrackRegister(*doc, *track);
                lyric->SetData(reinterpret_cast<const BYTE*>(bytes.data()), int(bytes.size()));
                const CRect label = GetLabelRect(dc, lyric);
                // The label is measured with its new text, and the range reaches to the tick under
                // its right edge, but never ends before the lyric's own tick.
                range = {lyric->GetTick(), std::max(lyric->GetTick(), RowXToTick(&dc, label.right))};
                reg->Commit();
            } else {
                CEventList list;
                list.Add(lyric);
                doc->EraseEvents(list, track, TRUE, FALSE, FALSE, TRUE, FALSE);
                // The erased event must not be used again; null also keeps the Tab selection below
                // from touching it.
                lyric = nullptr;
            }
        } else if (!end.text.IsEmpty()) {
            auto* event = new CMidiEvent(track->GetPort(), track->GetChannel(), target.tick, MEK_META, int(bytes.size()),
                                         reinterpret_cast<const BYTE*>(bytes.data()));
            event->SetA(kLyricMetaType);
            event->SetTrack(track, true);
            // The verse count may have shrunk while the editor was open, so the verse is limited
            // again.
            event->SetStem(BYTE(std::min(target.verse, GetVerseCount() - 1)));
            CEventList list;
            list.Add(event);
            doc->AddEvents(list, track, target.tick, TRUE, TRUE, FALSE);
            m_nCurrentVerse = target.verse;
            // Looked up in the part again, so that Tab selects the lyric the track now holds.
            lyric = FindLyricAt(target.tick, target.verse);
        }
        if (m_pView->m_hWnd)
            m_pView->InvalidateRect(&editorArea, TRUE);
        CUpdateHintTickRange hint(m_nTrackId, range);
        doc->UpdateViews(m_pView, MakeHint(KIVHINT_EVENTS, m_nTrackId), &hint);
        if (tab && lyric)
            doc->SelectEvent(lyric, 2, nullptr, FALSE);
    }
    // Outside the block for changed texts, so Tab moves on either way; a row timer already set is
    // left to run.
    if (tab && !m_pView->GetTimerRow())
        m_pView->StartRowTimer(this, kNextEditDelay);
}
