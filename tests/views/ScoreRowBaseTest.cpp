// The row base: grid snapping, the bar limit of edits, when a row lays itself out again, the
// events it draws, its edit target, and the layout size of a stacked-lane view.
#include "CBeatMap.h"
#include "CModalRunner.h"
#include "CStringTable.h"
#include "KivResourceIds.h"
#include "LaneFixture.h"

namespace kiv::test {
namespace {

class RowBase : public LaneFixture {
protected:
    // The row is 50 high, which the rectangles and heights expected further down rely on.
    TestRow MakeRow(CTrack* track, CAbstractScoreTrack::ERowClass rowClass = CAbstractScoreTrack::ERowClass::Staff)
    {
        return TestRow(&m_view, track, rowClass, 50);
    }
};

TEST_F(RowBase, SnapTickGoesToTheNearestSixtieth)
{
    TestRow row = MakeRow(Midi(0));
    // The pairs sit on both sides of the halfway points: 29 falls back to 0 and 30 already goes up
    // to 60, just as 89 gives 60 and 90 gives 120.
    const std::pair<int, int> cases[] = {{0, 0}, {29, 0}, {30, 60}, {89, 60}, {90, 120}, {1919, 1920}};
    for (auto [tick, snapped] : cases)
        EXPECT_EQ(row.SnapTick(tick), snapped) << tick;
}

TEST_F(RowBase, EditsStopAtTheLastTickOfBar999)
{
    TestRow row = MakeRow(Midi(0));
    // The answer has to be queued before the refused edit brings up its message box. The two
    // accepted ticks before it must not use it up, which the empty list of shown boxes confirms.
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    const int bar999 = CKivView::BarStartTick(CKivView::kLastBar);  // the first tick of bar 1000, 1-based
    // A tick before the start of the song passes, since this check concerns the upper limit alone.
    EXPECT_TRUE(row.CheckMeasureLimit(-5));
    EXPECT_TRUE(row.CheckMeasureLimit(bar999 - 1));
    EXPECT_TRUE(CModalRunner::Get().MessageBoxesShown().empty());

    EXPECT_FALSE(row.CheckMeasureLimit(bar999));
    // Stops the test here if no box was shown, because the next lines index the first entry.
    ASSERT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown()[0].text, kiv::LoadResString(IDS_BAR_LIMIT));
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown()[0].type & MB_ICONMASK, UINT(MB_ICONHAND));
}

TEST_F(RowBase, EditsStopAtBar1000UnderChangingSignatures)
{
    TestRow row = MakeRow(Midi(0));
    InsertSignature(CKivView::BarStartTick(3), 3, 4);
    InsertSignature(CKivView::BarStartTick(500), 6, 8);
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    // Has to be read after both signatures are in, as they move the start of each later bar.
    const int limit = CKivView::BarStartTick(CKivView::kLastBar);
    // Bars 0 to 2 have 1920 ticks, bars 3 to 499 are 3/4 with 3 * 480 = 1440, and bars 500 to 998
    // are 6/8 with 6 * 240 = 1440. That gives 5760 + 715680 + 718560 = 1440000 as the first
    // refused tick.
    EXPECT_EQ(limit, 3 * 1920 + 497 * 1440 + 499 * 1440);
    EXPECT_TRUE(row.CheckMeasureLimit(limit - 1));
    EXPECT_FALSE(row.CheckMeasureLimit(limit));
}

// Layout is cached: a staff is laid out again only when it moved, the view's layout counter (the
// score font) changed, its first clef or octave sign changed, or a relayout is pending; a lane of
// a track without notes is laid out every time.
TEST_F(RowBase, CheckLayoutRelaysWhatChanged)
{
    // One change made between two layouts at the same origin, and whether it must cause a new
    // layout.
    struct Case {
        const char* name;
        std::function<void(TestRow&, CMidiTrack&)> change;
        bool relaid;
    };
    const Case cases[] = {
        {"nothing", [](TestRow&, CMidiTrack&) {}, false},
        {"pending", [](TestRow& r, CMidiTrack&) { r.SetStateB(true); }, true},
        {"clef", [](TestRow&, CMidiTrack& t) { t.ModifyClef(0).SetCode(3); }, true},
        {"octave", [](TestRow&, CMidiTrack& t) { t.SetStaffOption(-1); }, true},
        {"score font", [this](TestRow&, CMidiTrack&) { m_view.SetZoom(CSize(30, 120)); }, true},
    };
    for (const Case& c : cases) {
        // The track and the view are shared by the cases, so clef, octave and zoom go back to
        // their starting values before the new row first sees them. Otherwise a case could set a
        // value that is already there and change nothing.
        Midi(0)->ModifyClef(0).SetCode(0);
        Midi(0)->SetStaffOption(0);
        m_view.SetZoom(CSize(30, 80));
        TestRow row = MakeRow(Midi(0));
        row.CheckLayout(m_canvas, CPoint(108, 24));
        row.CheckLayout(m_canvas, CPoint(108, 24));
        // Counted after two layouts at one origin, so the difference below comes from the change
        // alone.
        const int before = row.relayouts;
        c.change(row, *Midi(0));
        row.CheckLayout(m_canvas, CPoint(108, 24));
        EXPECT_EQ(row.relayouts - before, c.relaid ? 1 : 0) << c.name;
        // A move by 6 pixels must reach the row in each case, including the one where nothing else
        // changed.
        row.CheckLayout(m_canvas, CPoint(108, 30));
        EXPECT_EQ(row.GetOrigin(), CPoint(108, 30)) << c.name;
    }

    TestRow lane = MakeRow(Song().FindTrack(STI_TEMPO), CAbstractScoreTrack::ERowClass::Lane);
    lane.CheckLayout(m_canvas, CPoint(0, 0));
    lane.CheckLayout(m_canvas, CPoint(0, 0));
    EXPECT_EQ(lane.relayouts, 2);
}

TEST_F(RowBase, DrawsTheEventsFromTheFirstTickOfItsRangeToTheLastIncluded)
{
    CMidiTrack* track = Midi(0);
    {
        // Held for the inserts alone: the lock ends with this block, before the row draws.
        CSongLock lock = Song().Lock();
        // 959 and 1921 lie one tick outside the range on either side; 960 and 1920 are its ends
        // and must both be drawn.
        for (int tick : {959, 960, 1500, 1920, 1921})
            ASSERT_TRUE(Song().InsertTrackEvent(track, new CMidiEvent(0, 0, tick, MEK_NOTE, 60, 100, 0, 10)));
    }
    TestRow row = MakeRow(track);
    row.SetTickRange({960, 1920});
    row.DrawEvents(m_canvas);
    EXPECT_EQ(row.drawn, (std::vector<int>{960, 1500, 1920}));
}

TEST_F(RowBase, AnEditTargetIsAlways200Wide)
{
    TestRow row = MakeRow(Midi(0));
    // Until a target is set, the row offers its track's name for editing and the track itself as
    // the data.
    EXPECT_EQ(row.GetEditText(), Midi(0)->GetName());
    EXPECT_EQ(row.GetEditData(), Midi(0));
    int data = 0;
    // Widths of 5, 600 and 0 all become 200, measured from the left edge: (300,0,900,18) turns
    // into (300,0,500,18). Top and bottom stay as given.
    for (CRect r : {CRect(10, 20, 15, 40), CRect(300, 0, 900, 18), CRect(50, 50, 50, 50)}) {
        row.SetEditTarget(r, "Tr", &data);
        EXPECT_EQ(row.GetEditRect(), CRect(r.left, r.top, r.left + 200, r.bottom));
        EXPECT_EQ(row.GetEditText(), "Tr");
        EXPECT_EQ(row.GetEditData(), &data);
    }
}

TEST_F(RowBase, ARowIsAFullWidthBandWhateverItsOriginX)
{
    TestRow row = MakeRow(Midi(0));
    row.SetOrigin(CPoint(90, 100));
    EXPECT_EQ(row.GetRect(), CRect(0, 100, 5000, 150));
    EXPECT_TRUE(row.HitTest(nullptr, CPoint(0, 100)));
    // The bottom edge is exclusive: the band covers y 100 to 149.
    EXPECT_FALSE(row.HitTest(nullptr, CPoint(0, 150)));
    EXPECT_FALSE(row.IntersectsRect(nullptr, CRect(0, 149, 10, 160)));
    // Left and right as well as top and bottom are swapped here, as when a band is dragged up and
    // to the left; the row has to put them in order before comparing.
    EXPECT_TRUE(row.IntersectsRect(nullptr, CRect(10, 160, 0, 148)));
    EXPECT_EQ(row.ClipRect(nullptr, CRect(10, 160, 0, 90)), CRect(0, 100, 10, 150));
}

// The view's layout width past bar 999 is rounded up to whole client widths.
class LayoutSizeView : public LaneTestView {
public:
    // Reports a fixed width of 1010 whatever its track holds, which gives the layout width a known
    // widest row.
    struct WideRow : TestRow {
        using TestRow::TestRow;
        CSize GetExtent() const override { return CSize(1010, 50); }
    };
    std::unique_ptr<CAbstractScoreTrack> CreateRow(CTrack& track) override
    {
        return std::make_unique<WideRow>(this, &track, CAbstractScoreTrack::ERowClass::Staff, 50);
    }
    void BuildRows(CScoreCanvas& dc, int clientWidth)
    {
        // The client width is set by hand before the rows are built, because the layout width is
        // rounded up to multiples of it.
        m_clientRect = CRect(0, 0, clientWidth, 300);
        EnsureRowSet().Rebuild(dc, CScoreTrackSet::BUILD_NOTATION);
    }
};

TEST_F(RowBase, TheLayoutWidthPastBar999IsRoundedUpToWholeClientWidths)
{
    LayoutSizeView view;
    view.SetMetrics(&m_metrics);
    m_doc->AddView(&view);
    EXPECT_EQ(view.GetLayoutSize(), CSize(0, 0));  // no rows yet

    // Bar 999 starts at x 950; the widest row is 1010.
    for (int bar = 0; bar < CKivView::kBars; ++bar)
        view.GetBarLayout().Width(bar) = bar < 950 ? 1 : 0;
    // The widths were written straight into the layout, so the starts must be summed anew before
    // GetBarX can answer. 950 bars of width 1 put the start of bar 999 at 950.
    view.GetBarLayout().RebuildStarts();
    ASSERT_EQ(view.GetBarX(CKivView::kLastBar), 950);
    Show(Midi(0));
    view.BuildRows(m_canvas, 100);
    const int height = view.GetOrigin().y + CScoreTrackSet::kGapBeforeStaves + 50;
    // 1010 needs 11 client widths of 100, and 950 holds 9 whole ones. The two widths between them
    // are added to the start of bar 999, giving 1150.
    EXPECT_EQ(view.GetLayoutSize(), CSize(950 + 100 * (11 - 9), height));
    view.BuildRows(m_canvas, 0);
    // A client width of 0 cannot be divided by, so the widest row's own 1010 is the answer.
    EXPECT_EQ(view.GetLayoutSize(), CSize(1010, height));
    // The view is a local object that ends with this test, so the document must drop its pointer
    // first.
    m_doc->RemoveView(&view);
}

}  // namespace
}  // namespace kiv::test
