// Where the score window lays itself out: where the song, the zoom, the window's size or its
// scroll position changes (the staves interpret what the window shows, lay its symbols out and
// widen the bars that need it), never in a paint, which draws what that layout says. And however
// the bars were estimated before they were laid out, the horizontal bar reaches the song's last
// bar.
#include "CAbstractScoreItem.h"
#include "CAttributeList.h"
#include "CCodeNameTrack.h"
#include "CDCScoreCanvas.h"
#include "CHintParam.h"
#include "CKivSong.h"
#include "CLyricsTrack.h"
#include "CMemoTrack.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "COwnerScrollBar.h"
#include "CPart.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CScoreItemArray.h"
#include "CScoreTrackSet.h"
#include "CStaffInterpretee.h"
#include "CStaveNotationTrack.h"
#include "CUpdateHint.h"
#include "EKivHint.h"
#include "GlyphInkCanvas.h"
#include "KivResourceIds.h"
#include "MusicUtils.h"
#include "NotationCanvas.h"
#include "NotationGlyphs.h"
#include "ScoreWindowFixture.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace kiv::test {
namespace {

// What a layout writes, as the window holds it: the bars' widths, the scroll range and position,
// the rows' places, the ticks each row shows and the tick it starts from (what a hit test or a
// symbol's layout reads of them), and every symbol the staves hold with where and by which pass
// it was laid out.
struct SLayoutState {
    std::vector<int> widths;
    CSize total;
    CPoint scroll;
    std::vector<CRect> rows;
    std::vector<std::tuple<int, int, int>> rowTicks;  // from, to, first tick
    std::vector<std::tuple<int, int, int, int>> symbols;  // tick, layout stamp, x, y
    bool operator==(const SLayoutState&) const = default;
};

class ScoreLayout : public ScoreWindowFixture {
protected:
    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        m_font.emplace();
        // The window sees the font.
        CloseWindow();
        OpenWindow();
    }
    // The staves (the rows after the conductor lanes, a lyric lane's left out) and their tracks.
    CStaveNotationTrack* Staff(int index)
    {
        for (CAbstractScoreTrack* row : m_score->GetRowSet()->GetNotationRows())
            if (auto* staff = dynamic_cast<CStaveNotationTrack*>(row); staff && index-- == 0)
                return staff;
        ADD_FAILURE() << "no staff " << index;
        return nullptr;
    }
    CMidiTrack* TrackOf(int index) { return dynamic_cast<CMidiTrack*>(Staff(index)->GetTrack()); }
    // Notes in every bar up to the last, with sharps in runs of sixteenths: bars that need more
    // room than time gives them, all the song through.
    void FillSong(int bars)
    {
        CSongLock lock = Song().Lock();
        for (int row : {0, 1})
            for (int bar = 0; bar < bars; ++bar)
                for (int i = 0; i < 16; ++i)
                    Song().InsertTrackEvent(TrackOf(row), new CMidiEvent(0, TrackOf(row)->GetChannel(), CKivView::BarStartTick(bar) + 120 * i,
                                                                         MEK_NOTE, 61 + (i * 5 + bar) % 12 - 12 * row, 100, 0, 120));
        Song().UpdateEnd(false);
    }
    void Show()
    {
        m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
        Repaint();
    }
    SLayoutState State()
    {
        SLayoutState state;
        for (int bar = 0; bar < CKivView::kBars; ++bar)
            state.widths.push_back(m_score->GetBarWidth(bar));
        state.total = m_score->GetTotalSize();
        state.scroll = m_score->GetScrollPosition();
        for (CAbstractScoreTrack* row : m_score->GetRowSet()->GetDisplayedRows()) {
            state.rows.push_back(row->GetRect());
            state.rowTicks.emplace_back(row->GetTickRange().from, row->GetTickRange().to, row->GetUserValue2());
            if (auto* staff = dynamic_cast<CStaveNotationTrack*>(row); staff && staff->GetItemArray())
                for (const auto& [tick, item] : *staff->GetItemArray())
                    state.symbols.emplace_back(tick, item->GetLayoutStamp(), item->GetX(), item->GetY());
        }
        return state;
    }
    // The window's horizontal bar dragged to a position, as the mouse drags its thumb.
    void DragThumb(int position)
    {
        auto* bar = qobject_cast<QScrollBar*>(m_splitForm->GetScrollBar()->GetWidget());
        ASSERT_NE(bar, nullptr);
        bar->setSliderDown(true);
        bar->setSliderPosition(position);
        bar->setSliderDown(false);
        QCoreApplication::processEvents();
    }
    // The ticks the window shows (of its visible systems, folded), within the song.
    STickRange ShownTicks()
    {
        STickRange ticks = m_score->GetVisibleTickRange();
        if (m_score->GetLayoutMode() == CKivView::LAYOUT_FOLDED) {
            int first = 0, last = 0;
            m_score->GetVisibleSystems(first, last);
            ticks = {m_score->GetSystemTicks(first).from, m_score->GetSystemTicks(last).to};
        }
        ticks.to = std::min(ticks.to, Song().GetSongEnd() - 1);
        return ticks;
    }
    // What the window shows is laid out whole: no pass waits, every measure shown is interpreted,
    // no bar waits for its room to be taken, and every symbol of those measures was laid out
    // since its staff's layout last went stale.
    void ExpectShownLaidOut()
    {
        EXPECT_FALSE(m_score->IsLayoutPending());
        const STickRange shown = ShownTicks();
        for (int index : {0, 1}) {
            SCOPED_TRACE(index);
            CStaveNotationTrack* staff = Staff(index);
            EXPECT_TRUE(staff->GetInterpretee()->GetInterpretedRanges().Covers(shown.from, shown.to));
            EXPECT_FALSE(staff->HasRebuiltBars());
            const CScoreItemArray* items = staff->GetItemArray();
            int unlaid = 0;
            for (auto it = items->lower_bound(shown.from), end = items->upper_bound(shown.to); it != end; ++it)
                unlaid += items->IsLaidOut(it->second) ? 0 : 1;
            EXPECT_EQ(unlaid, 0);
        }
    }
    int ThumbEnd() { return qobject_cast<QScrollBar*>(m_splitForm->GetScrollBar()->GetWidget())->maximum(); }
    void HScroll(UINT code) { m_splitForm->SendMessage(WM_HSCROLL, code, LPARAM(m_splitForm->GetScrollBar()->m_hWnd)); }
    void VScroll(UINT code) { m_form->SendMessage(WM_VSCROLL, code, LPARAM(m_form->GetScrollBar()->m_hWnd)); }
};

// Whatever changed what the window shows, its layout pass has run once the change is done: the
// paint finds the measures it shows interpreted, their rooms taken and their symbols laid out,
// changes neither them, nor a bar's width, nor a row's place or the ticks it shows, nor the
// scroll range, and measures no font.
TEST_F(ScoreLayout, APaintLaysNothingOut)
{
    FillSong(300);
    Show();
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a bar to the right", [&] { HScroll(SB_LINERIGHT); }},
        {"four bars to the right", [&] { HScroll(SB_PAGERIGHT); }},
        {"the thumb dragged far on", [&] { DragThumb(m_score->GetBarScrollX(150)); }},
        {"a scroll from elsewhere", [&] { m_score->ScrollToPosition(CPoint(m_score->GetBarScrollX(40), 0)); }},
        {"the rows scrolled down", [&] { VScroll(SB_PAGEDOWN); }},
        {"a wider window", [&] { m_frame->MoveWindow(0, 0, kWidth + 600, kHeight); }},
        {"zoomed in", [&] { Zoom(ID_ZOOM_HORZ_IN); }},
        {"zoomed taller", [&] { Zoom(ID_ZOOM_VERT_IN); }},
        {"a note in view moved", [&] {
             const int tick = m_score->GetVisibleTickRange().from + 1920;
             CMidiEvent* note = nullptr;
             for (const auto& [start, part] : TrackOf(0)->GetParts())
                 if (auto it = part->GetEvents().lower_bound(tick); it != part->GetEvents().end())
                     note = dynamic_cast<CMidiEvent*>(it->second);
             ASSERT_NE(note, nullptr);
             note->SetA(note->GetA() + 13);
             CUpdateHintTickRange hint(TrackOf(0)->GetId(), {note->GetTick(), note->GetTick()});
             m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, TrackOf(0)->GetId()), &hint);
         }},
        {"folded", [&] { m_score->SetLayoutMode(CKivView::LAYOUT_FOLDED); }},
        {"a system down", [&] { VScroll(SB_PAGEDOWN); }},
        {"a narrower window, folded", [&] { m_frame->MoveWindow(0, 0, kWidth - 200, kHeight); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Nothing paints until the change is made: what the change did not lay out, a paint
        // would.
        ASSERT_TRUE(m_frame->LockWindowUpdate());
        c.change();
        m_frame->UnlockWindowUpdate();
        ExpectShownLaidOut();
        const SLayoutState laidOut = State();
        EXPECT_EQ(MeasuresOfAPaint(), 0);
        EXPECT_TRUE(State() == laidOut);
    }
}

// Every kind of thing the score draws, on the staves and in the lanes above and below them: the
// layout measured what each shows, so that a paint of the window, linear or folded, measures no
// font (a text measured as it is drawn is one the layout did not place).
class ScorePaint : public ScoreLayout {
protected:
    // The marks of an expression event: a dynamic, a crescendo over its span.
    static constexpr int kDynamicsAttribute = 2;
    static constexpr int kCrescendoAttribute = 3;
    void ChooseTracks() override
    {
        ScoreLayout::ChooseTracks();
        for (int id : {STI_MEMO, STI_CODE_NAME, STI_VOLUME, STI_TEMPO, STI_LYRICS})
            Song().FindTrack(id)->SetSelected(true);
        Song().SetVerseCount(3);
    }
    void AddText(CMusicTrack* track, int tick, const char* text, int verse = 0)
    {
        CEventList made;
        CMidiEvent* event = AddMetaTextEvent(made, track, tick, text);
        event->SetStem(verse);
        ASSERT_TRUE(Song().InsertTrackEvent(track, event));
    }
    void AddRepeat(int type, int tick, int number)
    {
        auto* mark = new CRepeatEvent(type);
        mark->SetTick(tick);
        mark->SetLength(1);
        mark->SetNumber(number);
        Song().GetRepeatTrack()->AddEvent(mark);
    }
};

TEST_F(ScorePaint, APaintMeasuresNothing)
{
    {
        CSongLock lock = Song().Lock();
        CMidiTrack* upper = TrackOf(0);
        CMidiTrack* lower = TrackOf(1);
        lower->SetStaffMode(1);
        lower->SetStaffOption(-1);
        for (int bar = 0; bar < 12; ++bar) {
            const int start = CKivView::BarStartTick(bar);
            // Sharps in sixteenths, a triplet of eighths and a dotted quarter.
            for (int i = 0; i < 8; ++i)
                Song().InsertTrackEvent(upper, new CMidiEvent(0, upper->GetChannel(), start + 120 * i, MEK_NOTE, 61 + (i * 5) % 12, 100, 0, 120));
            for (int i = 0; i < 3; ++i)
                Song().InsertTrackEvent(upper, new CMidiEvent(0, upper->GetChannel(), start + 960 + 160 * i, MEK_NOTE, 66 + i, 100, 0, 160));
            Song().InsertTrackEvent(upper, new CMidiEvent(0, upper->GetChannel(), start + 1440, MEK_NOTE, 72, 100, 0, 480));
            Song().InsertTrackEvent(lower, new CMidiEvent(0, lower->GetChannel(), start, MEK_NOTE, 40 + bar, 100, 0, 1440));
            Song().InsertTrackEvent(upper, new CMidiEvent(0, upper->GetChannel(), start + 480, MEK_PROGRAM_CHANGE, bar * 7 % 128, 0, 0, 0));
            // A dynamic mark under the lower staff, a crescendo over the bar of the upper.
            auto* mark = new CMidiEvent(0, lower->GetChannel(), start, MEK_CONTROL_CHANGE, 11, 80, 0, 0);
            mark->ModifyAttributes().Add(CAttribute(kDynamicsAttribute, 0, 0, CString()));
            Song().InsertTrackEvent(lower, mark);
            auto* swell = new CMidiEvent(0, upper->GetChannel(), start, MEK_CONTROL_CHANGE, 11, 100, 0, 0);
            swell->ModifyAttributes().Add(CAttribute(kCrescendoAttribute, start, 1920, CString()));
            Song().InsertTrackEvent(upper, swell);
            AddText(Song().GetMemoTrack(), start, "memo text");
            AddText(Song().GetCodeNameTrack(), start, "Am7");
            for (int verse = 0; verse < 3; ++verse)
                AddText(Song().GetLyricsTrack(), start + 480 * verse, "la la", verse);
        }
        AddRepeat(RMT_REPEAT_START, CKivView::BarStartTick(1), 1);
        AddRepeat(RMT_REPEAT_END, CKivView::BarStartTick(3) - 1, 3);
        AddRepeat(RMT_FIRST_ENDING, CKivView::BarStartTick(3), 1);
        AddRepeat(RMT_FIRST_ENDING + 1, CKivView::BarStartTick(3), 1);
        AddRepeat(RMT_SEGNO, CKivView::BarStartTick(4), 1);
        AddRepeat(RMT_DAL_SEGNO, CKivView::BarStartTick(6) - 1, 2);
        AddRepeat(RMT_DAL_SEGNO, CKivView::BarStartTick(6) - 1, 3);
        Song().UpdateEnd(false);
    }
    Show();
    ExpectShownLaidOut();
    EXPECT_EQ(MeasuresOfAPaint(), 0);
    m_score->SetLayoutMode(CKivView::LAYOUT_FOLDED);
    ExpectShownLaidOut();
    EXPECT_EQ(MeasuresOfAPaint(), 0);
}

// A song of 999 bars whose bars all need more room than time gives them: dragged to its end, or
// sent there, the horizontal bar shows the song's last bar, at every zoom.
TEST_F(ScoreLayout, TheHorizontalBarReachesTheLastBarOfA999BarSong)
{
    FillSong(999);
    Show();
    for (int zoom = 0; zoom < 6; ++zoom) {
        SCOPED_TRACE(m_score->GetZoom().cx);
        for (int drag = 0; drag < 2; ++drag) {
            HScroll(SB_LEFT);
            if (drag)
                DragThumb(ThumbEnd());
            else
                HScroll(SB_RIGHT);
            Repaint();
            int first = 0, last = 0;
            m_score->GetVisibleBarRange(first, last);
            EXPECT_LE(first, 998) << (drag ? "dragged" : "sent");
            EXPECT_GE(last, 998) << (drag ? "dragged" : "sent");
        }
        Zoom(ID_ZOOM_HORZ_IN);
    }
}

// The staff's outermost notes with their signs and flags (a C sharp and a C four ledger lines
// above the staff, an F sharp and a G three below it, eighths with their stems away from the
// staff's middle), drawn in the notation font at every height of the vertical zoom: every head,
// sign and flag lies inside the staff's row, whose height the row knows before any of its bars
// is laid out.
TEST_F(ScoreLayout, EveryHeadSignAndFlagLiesInsideItsRow)
{
    {
        CSongLock lock = Song().Lock();
        const int keys[] = {97, 96, 54, 55};
        for (int i = 0; i < 4; ++i)
            Song().InsertTrackEvent(TrackOf(0), new CMidiEvent(0, TrackOf(0)->GetChannel(), CKivView::BarStartTick(1) + 480 * i,
                                                               MEK_NOTE, keys[i], 100, 0, 240));
        Song().UpdateEnd(false);
    }
    Show();
    AtEveryVerticalZoom([&] {
        CStaveNotationTrack* staff = Staff(0);
        const CRect row = staff->GetRect();
        constexpr int kAround = 120;
        const int left = staff->TickToRowX(nullptr, CKivView::BarStartTick(1)) - 60;
        const int width = staff->TickToRowX(nullptr, CKivView::BarStartTick(2)) - left;
        NotationCanvas picture(width, row.Height() + 2 * kAround);
        {
            CDCScoreCanvas canvas(&picture.Dc(), m_score->GetScoreFont(), m_score->GetTextFont());
            canvas.SetDrawOffset(CPoint(-left, kAround - row.top));
            GlyphInkCanvas ink(canvas);
            CScoreFontScope font(ink, CScoreCanvas::EFont::Score);
            for (auto it = staff->GetItemArray()->lower_bound(CKivView::BarStartTick(1)),
                      end = staff->GetItemArray()->lower_bound(CKivView::BarStartTick(2));
                 it != end; ++it)
                it->second->Draw(ink);
        }
        const CRect box = picture.InkBox();
        ASSERT_FALSE(box.IsRectEmpty());
        EXPECT_GE(box.top, kAround) << "past the row's top by " << kAround - box.top;
        EXPECT_LE(box.bottom, kAround + row.Height()) << "past the row's bottom by " << box.bottom - kAround - row.Height();
    });
}

// The rows' heights and the room a crowded bar keeps for its signs come from the glyph table that
// the font gives: a font whose sharp reaches further above its line and further left gives the
// staff of a high C sharp a taller row and the bar of sharps in sixteenths more width.
TEST_F(ScoreLayout, RowsAndBarsFollowTheFontsGlyphTable)
{
    {
        CSongLock lock = Song().Lock();
        for (int i = 0; i < 16; ++i)
            Song().InsertTrackEvent(TrackOf(0), new CMidiEvent(0, TrackOf(0)->GetChannel(), CKivView::BarStartTick(1) + 120 * i, MEK_NOTE,
                                                               i == 0 ? 97 : 61 + (i % 2) * 5, 100, 0, 120));
        Song().UpdateEnd(false);
    }
    auto measure = [this] {
        CloseWindow();
        OpenWindow();
        Show();
        return std::pair(Staff(0)->GetRect().Height(), m_score->GetBarWidth(1));
    };
    const auto [height, width] = measure();
    SNotationGlyphs reaching = NotationGlyphs();
    reaching.sharp.top += 40;
    reaching.sharp.left -= 30;
    SetNotationGlyphs(reaching);
    const auto [tallerHeight, widerWidth] = measure();
    EXPECT_GT(tallerHeight, height);
    EXPECT_GT(widerWidth, width);
}

// A rest's box, which the window repaints and hits, holds the ink its glyph draws in the notation
// font (the rests of an empty bar and of the gaps between eighths), at every height of the
// vertical zoom.
TEST_F(ScoreLayout, ARestsBoxHoldsItsInk)
{
    {
        // An eighth on the first beat and one on the fourth leave the rests between them.
        CSongLock lock = Song().Lock();
        for (int tick : {CKivView::BarStartTick(2), CKivView::BarStartTick(2) + 1680, CKivView::BarStartTick(3) + 1680})
            Song().InsertTrackEvent(TrackOf(0), new CMidiEvent(0, TrackOf(0)->GetChannel(), tick, MEK_NOTE, 72, 100, 0, 240));
        Song().UpdateEnd(false);
    }
    Show();
    AtEveryVerticalZoom([&] {
        CStaveNotationTrack* staff = Staff(0);
        const CRect row = staff->GetRect();
        int rests = 0;
        for (auto it = staff->GetItemArray()->lower_bound(CKivView::BarStartTick(1)),
                  end = staff->GetItemArray()->lower_bound(CKivView::BarStartTick(4));
             it != end; ++it) {
            CAbstractScoreItem* rest = it->second;
            if (rest->GetKind() != SIK_REST)
                continue;
            SCOPED_TRACE(it->first);
            ++rests;
            constexpr int kAround = 60;
            NotationCanvas picture(400, row.Height() + 2 * kAround);
            CDCScoreCanvas canvas(&picture.Dc(), m_score->GetScoreFont(), m_score->GetTextFont());
            CRect box;
            {
                CScoreFontScope font(canvas, CScoreCanvas::EFont::Score);
                box = rest->GetBounds(canvas);
            }
            const CPoint offset(kAround - box.left, kAround - row.top);
            canvas.SetDrawOffset(offset);
            {
                GlyphInkCanvas ink(canvas);
                CScoreFontScope font(ink, CScoreCanvas::EFont::Score);
                rest->Draw(ink);
            }
            box.OffsetRect(offset);
            const CRect drawn = picture.InkBox();
            ASSERT_FALSE(drawn.IsRectEmpty());
            EXPECT_GE(drawn.left, box.left);
            EXPECT_GE(drawn.top, box.top);
            EXPECT_LE(drawn.right, box.right);
            EXPECT_LE(drawn.bottom, box.bottom);
        }
        EXPECT_GE(rests, 4);
    });
}

}  // namespace
}  // namespace kiv::test
