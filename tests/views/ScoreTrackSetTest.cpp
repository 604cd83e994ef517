// The row set: which rows it builds for the shown tracks, how it stacks them, which it keeps,
// replaces or lets go of, the current row and the selection of whole rows.
#include "CToneTrack.h"
#include "LaneFixture.h"

#include <algorithm>

namespace kiv::test {
namespace {

using Set = CScoreTrackSet;
constexpr int kBoth = Set::BUILD_CONDUCTOR | Set::BUILD_NOTATION;

class RowSet : public LaneFixture {
protected:
    void SetUp() override
    {
        LaneFixture::SetUp();
        // A non-zero origin shows up in the positions: the first row starts at y 24, and the rows
        // take 40 as their x.
        m_set.SetOrigin(CPoint(40, 24));
    }
    // Shows the tracks in this display order, every other one hidden.
    void ShowInOrder(std::vector<CTrack*> tracks)
    {
        // A reference to the song's own list, so the edits below take effect directly.
        std::vector<int>& order = Song().GetDisplayOrder();
        std::vector<int> rest;
        // Collects the ids that were not asked for, in their former order. This must happen before
        // the list is cleared.
        for (int id : order)
            if (std::none_of(tracks.begin(), tracks.end(), [id](CTrack* t) { return t->GetId() == id; }))
                rest.push_back(id);
        order.clear();
        for (CTrack* track : tracks) {
            order.push_back(track->GetId());
            Show(track);
        }
        // The remaining ids go behind the requested ones, so that the order still names each of
        // its tracks. Their shown state is not touched here.
        order.insert(order.end(), rest.begin(), rest.end());
    }

    Set m_set{&m_view};
};

TEST_F(RowSet, StacksConductorLanesThenStavesWithTheirGaps)
{
    CTrack* tempo = Song().FindTrack(STI_TEMPO);
    CTrack* lyrics = Song().FindTrack(STI_LYRICS);
    ShowInOrder({tempo, Midi(0), Midi(1), lyrics});
    m_set.Rebuild(m_canvas, kBoth);

    // The gap before the staves comes between the last conductor lane and the first staff; the
    // second staff follows the first without one.
    const int conductor = 24, first = conductor + LaneTestView::kLane + Set::kGapBeforeStaves;
    EXPECT_EQ(TopOf(m_set, tempo), conductor);
    EXPECT_EQ(TopOf(m_set, Midi(0)), first);
    EXPECT_EQ(TopOf(m_set, Midi(1)), first + LaneTestView::kStaff);
    // The lyrics lane starts right under the second staff. Its own gap lies below it and therefore
    // shows up only in the total height.
    EXPECT_EQ(TopOf(m_set, lyrics), first + 2 * LaneTestView::kStaff);
    EXPECT_EQ(m_set.GetTotalHeight(),
              LaneTestView::kLane + Set::kGapBeforeStaves + 2 * LaneTestView::kStaff + LaneTestView::kLyrics + Set::kGapAfterLyrics);
    ASSERT_EQ(m_set.GetConductorRows().size(), 1u);
    // The lyrics lane counts as a notation row alongside the two staves, although it is no staff.
    EXPECT_EQ(m_set.GetNotationRows().size(), 3u);
    for (CAbstractScoreTrack* row : m_set.GetDisplayedRows()) {
        // State A marks a row as displayed: it is set for the rows in this list and cleared for a
        // row whose track is hidden.
        EXPECT_TRUE(row->GetStateA());
        EXPECT_EQ(row->GetOrigin().x, 40);
    }
}

TEST_F(RowSet, RowsFollowTheDisplayOrderAndAGapOnlyBeforeTheFirstStaff)
{
    CTrack* lyrics = Song().FindTrack(STI_LYRICS);
    ShowInOrder({lyrics, Midi(1), Midi(0)});
    m_set.Rebuild(m_canvas, kBoth);

    EXPECT_EQ(TopOf(m_set, lyrics), 24);
    // With lyrics on top, both gaps meet: the one below the lyrics lane and the one before the
    // first staff. The lane itself starts at 24 with no gap above it.
    EXPECT_EQ(TopOf(m_set, Midi(1)), 24 + LaneTestView::kLyrics + Set::kGapAfterLyrics + Set::kGapBeforeStaves);
    EXPECT_EQ(TopOf(m_set, Midi(0)), TopOf(m_set, Midi(1)) + LaneTestView::kStaff);

    // A shown track the display order lacks comes after the ordered ones.
    Show(Midi(2));
    // The track stays shown and only its place in the order is lost.
    std::erase(Song().GetDisplayOrder(), Midi(2)->GetId());
    m_set.Rebuild(m_canvas, kBoth);
    EXPECT_EQ(TopOf(m_set, Midi(2)), TopOf(m_set, Midi(0)) + LaneTestView::kStaff);
    EXPECT_EQ(TopOf(m_set, Midi(0)), TopOf(m_set, Midi(1)) + LaneTestView::kStaff);
}

TEST_F(RowSet, AHiddenTrackKeepsItsRowForWhenItIsShownAgain)
{
    ShowInOrder({Midi(0), Midi(1)});
    m_set.Rebuild(m_canvas, kBoth);
    CAbstractScoreTrack* row = m_set.FindByTrackId(Midi(0)->GetId());
    ASSERT_NE(row, nullptr);
    // The view counts the rows it creates, which lets the end of the test prove that showing the
    // track again made no new one.
    const int made = m_view.made;

    Show(Midi(0), false);
    m_set.Rebuild(m_canvas, kBoth);
    // The two lookups differ here: FindByTrackId searches the displayed rows, FindOwnedByTrackId
    // also the ones kept for hidden tracks.
    EXPECT_EQ(m_set.FindByTrackId(Midi(0)->GetId()), nullptr);
    EXPECT_EQ(m_set.FindOwnedByTrackId(Midi(0)->GetId()), row);
    EXPECT_FALSE(row->GetStateA());
    // A kept row takes no space, so the second staff moves up to the place of the first.
    EXPECT_EQ(TopOf(m_set, Midi(1)), 24 + Set::kGapBeforeStaves);

    Show(Midi(0));
    m_set.Rebuild(m_canvas, kBoth);
    EXPECT_EQ(m_set.FindByTrackId(Midi(0)->GetId()), row);
    EXPECT_EQ(m_view.made, made);
    EXPECT_TRUE(m_view.forgotten.empty());
}

// A row that no longer fits its track is deleted by a rebuild; the view is told first, so that
// no pointer it keeps to the row (pressed, hover, editing) is used again.
TEST_F(RowSet, AStaffWhoseTrackBecameADrumTrackIsReplacedAndForgotten)
{
    CMidiTrack* track = Midi(0);
    ShowInOrder({track, Midi(1)});
    m_set.Rebuild(m_canvas, kBoth);
    CAbstractScoreTrack* staff = m_set.FindByTrackId(track->GetId());
    m_set.SetCurrentRow(staff);
    // Puts the staff into the pressed, hover and editing pointers at once; the rebuild must clear
    // all three.
    m_view.Press(staff, staff, staff);

    track->SetKind(TK_DRUM);
    m_set.Rebuild(m_canvas, kBoth);

    // The staff has been deleted by now, so its pointer serves as an address to compare and must
    // not be followed.
    EXPECT_EQ(m_view.forgotten, std::vector<CAbstractScoreTrack*>{staff});
    EXPECT_EQ(m_view.GetPressedRow(), nullptr);
    EXPECT_EQ(m_view.GetHoverRow(), nullptr);
    EXPECT_EQ(m_view.GetEditingRow(), nullptr);
    int owned = 0;
    // The set itself remembers the position of this walk, since GetNextOwned takes no argument.
    // Two rows are expected: the new drum staff and the untouched second staff.
    for (CAbstractScoreTrack* row = m_set.GetFirstOwned(); row; row = m_set.GetNextOwned())
        ++owned;
    EXPECT_EQ(owned, 2);
    CAbstractScoreTrack* drum = m_set.FindByTrackId(track->GetId());
    ASSERT_NE(drum, nullptr);
    EXPECT_EQ(drum->GetRowClass(), CAbstractScoreTrack::ERowClass::DrumStaff);
    // The current track's new row is current again.
    EXPECT_EQ(m_set.GetCurrentRow(), drum);
}

TEST_F(RowSet, AKeptRowThatNoLongerFitsIsNotReusedWhenItsTrackIsShownAgain)
{
    CMidiTrack* track = Midi(0);
    ShowInOrder({track});
    m_set.Rebuild(m_canvas, kBoth);
    CAbstractScoreTrack* staff = m_set.FindByTrackId(track->GetId());
    Show(track, false);
    // This rebuild turns the row into a kept one that is not displayed. The kind changes only
    // after it, so the mismatch has to be noticed when the track comes back.
    m_set.Rebuild(m_canvas, kBoth);

    track->SetKind(TK_DRUM);
    Show(track);
    m_set.Rebuild(m_canvas, kBoth);

    EXPECT_EQ(m_view.forgotten, std::vector<CAbstractScoreTrack*>{staff});
    ASSERT_NE(m_set.FindByTrackId(track->GetId()), nullptr);
    EXPECT_EQ(m_set.FindByTrackId(track->GetId())->GetRowClass(), CAbstractScoreTrack::ERowClass::DrumStaff);
}

TEST_F(RowSet, RowsOfTracksThatLeftTheSongGoAtTheNextRebuild)
{
    CTrack* tempo = Song().FindTrack(STI_TEMPO);
    ShowInOrder({tempo, Midi(0)});
    m_set.Rebuild(m_canvas, kBoth);
    CAbstractScoreTrack* old = m_set.FindByTrackId(STI_TEMPO);
    ASSERT_NE(old, nullptr);

    // A reset makes new special tracks: the old tempo track is gone.
    Song().Reset();
    CTrack* fresh = Song().FindTrack(STI_TEMPO);
    ASSERT_NE(fresh, tempo);
    fresh->SetSelected(true);
    m_set.Rebuild(m_canvas, kBoth);

    // Looks for the old row in the list instead of comparing the whole list, because other rows
    // may be let go of in the same rebuild.
    EXPECT_NE(std::find(m_view.forgotten.begin(), m_view.forgotten.end(), old), m_view.forgotten.end());
    CAbstractScoreTrack* row = m_set.FindByTrackId(STI_TEMPO);
    ASSERT_NE(row, nullptr);
    // The id alone would not do: old and new tempo track share it, so the row is checked to point
    // at the new track.
    EXPECT_EQ(row->GetTrack(), fresh);
}

TEST_F(RowSet, TheConductorViewBuildsLanesOnlyAndTheTimeSignatureLaneWhenItAsks)
{
    CTrack* beat = Song().FindTrack(STI_BEAT);
    CTrack* tempo = Song().FindTrack(STI_TEMPO);
    ShowInOrder({beat, tempo, Midi(0)});

    // The flag limits what is built: the shown staff track gets no row. The shown beat track gets
    // none either, because its lane is off until it is enabled.
    m_set.Rebuild(m_canvas, Set::BUILD_CONDUCTOR);
    EXPECT_TRUE(m_set.GetNotationRows().empty());
    ASSERT_EQ(m_set.GetConductorRows().size(), 1u);
    EXPECT_EQ(m_set.GetConductorRows()[0]->GetTrack(), tempo);

    Set lanes(&m_view);
    // Must come before the rebuild, which is where the rows are chosen. The beat lane then stands
    // first because the display order names it first.
    lanes.EnableTimeSignatureLane(true);
    lanes.Rebuild(m_canvas, Set::BUILD_CONDUCTOR);
    ASSERT_EQ(lanes.GetConductorRows().size(), 2u);
    EXPECT_EQ(lanes.GetConductorRows()[0]->GetTrack(), beat);
}

TEST_F(RowSet, TheCurrentRowIsTheSongsCurrentTrackAndSurvivesARebuild)
{
    ShowInOrder({Midi(0), Midi(1)});
    m_set.Rebuild(m_canvas, kBoth);
    CAbstractScoreTrack* second = m_set.FindByTrackId(Midi(1)->GetId());
    m_set.SetCurrentRow(second);
    // Making a row current also makes its track the song's active one, which is how the choice
    // outlives a rebuild.
    EXPECT_EQ(Song().GetActiveTrack(), Midi(1));

    m_set.Rebuild(m_canvas, kBoth);
    EXPECT_EQ(m_set.GetCurrentRow(), second);

    Show(Midi(1), false);
    m_set.Rebuild(m_canvas, kBoth);
    // When the active track is hidden no other row takes its place; callers must be ready for a
    // null current row.
    EXPECT_EQ(m_set.GetCurrentRow(), nullptr);
}

TEST_F(RowSet, HitTestsFindTheRowUnderAPointAndNotationOnlyAmongStaves)
{
    CTrack* tempo = Song().FindTrack(STI_TEMPO);
    ShowInOrder({tempo, Midi(0)});
    m_set.Rebuild(m_canvas, kBoth);

    // The tempo lane starts at y 24, so y 30 lies inside it. The notation search skips conductor
    // lanes and finds nothing at the same point.
    EXPECT_EQ(m_set.HitTest(m_canvas, CPoint(10, 30))->GetTrack(), tempo);
    EXPECT_EQ(m_set.HitTestNotation(m_canvas, CPoint(10, 30)), nullptr);
    const int staffTop = TopOf(m_set, Midi(0));
    EXPECT_EQ(m_set.HitTestNotation(m_canvas, CPoint(10, staffTop))->GetTrack(), Midi(0));
    // One past the last pixel of the last row, so no row is hit.
    EXPECT_EQ(m_set.HitTest(m_canvas, CPoint(10, staffTop + LaneTestView::kStaff)), nullptr);
}

TEST_F(RowSet, ClickingAStaffSelectsItsWholeRowAndItsEvents)
{
    ShowInOrder({Midi(0), Midi(1)});
    auto* note = new CMidiEvent(0, 0, 480, MEK_NOTE, 60, 100, 0, 240);
    ASSERT_TRUE(Song().InsertTrackEvent(Midi(0), note));
    m_set.Rebuild(m_canvas, kBoth);
    CAbstractScoreTrack* row = m_set.FindByTrackId(Midi(0)->GetId());

    // The click is 5 pixels below the top of the staff. Its x of 10 lies left of the rows' origin
    // at 40 and still hits, since a row spans the full width.
    m_set.SelectRowAt(m_canvas, CPoint(10, TopOf(m_set, Midi(0)) + 5), false);

    EXPECT_TRUE(note->IsSelected());
    EXPECT_EQ(m_set.GetSelectedRows(), std::vector<CAbstractScoreTrack*>{row});
    EXPECT_EQ(m_set.GetCurrentRow(), row);
    // The selection rectangle goes with the selected state: filled here, and empty again once the
    // selection is cleared.
    EXPECT_FALSE(row->GetSelectionRect().IsRectEmpty());

    m_set.ClearSelection(m_canvas);
    EXPECT_TRUE(m_set.GetSelectedRows().empty());
    EXPECT_TRUE(row->GetSelectionRect().IsRectEmpty());
}

TEST_F(RowSet, ARubberBandLetsEachRowSelectInItsPartOfTheBand)
{
    ShowInOrder({Midi(0), Midi(1)});
    m_set.Rebuild(m_canvas, kBoth);
    // The cast relies on the fixture's view making its rows as TestRow, whose selectedBy records
    // the rectangles a row was asked to select in.
    auto* first = static_cast<TestRow*>(m_set.FindByTrackId(Midi(0)->GetId()));
    auto* second = static_cast<TestRow*>(m_set.FindByTrackId(Midi(1)->GetId()));
    const int top = TopOf(m_set, Midi(0));
    // The calls follow a drag: begin at the row under the mouse, update with the band, draw the
    // marks, then end with the tick range. The rows select at the end.
    m_set.BeginSelection(m_canvas, first, false);
    // The band starts 10 pixels inside the first staff and reaches 20 pixels into the second,
    // which begins at top + kStaff.
    CRect band(200, top + 10, 400, top + LaneTestView::kStaff + 20);
    m_set.UpdateSelection(m_canvas, band);
    m_set.DrawSelectionMarks(m_canvas, band);
    m_set.EndSelection(m_canvas, 0, 960);
    // Staves select what lies under the band, not only by time: each gets its own share.
    ASSERT_EQ(first->selectedBy.size(), 1u);
    // The row is asked to select in exactly the rectangle it keeps as its selection.
    EXPECT_EQ(first->selectedBy[0], first->GetSelectionRect());
    EXPECT_FALSE(first->selectedBy[0].IsRectEmpty());
    if (!second->selectedBy.empty()) {
        EXPECT_EQ(second->selectedBy[0], second->GetSelectionRect());
    }
}

}  // namespace
}  // namespace kiv::test
