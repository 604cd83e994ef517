// The expression editor's edits of one track: controller events replaced over a stretch and
// notes given new velocities, each one undo step that touches nothing else (the bar-unit tool
// included), records nothing when nothing changes and tells the views what changed.
#include <vector>

#include "CBeatMap.h"
#include "EEditTool.h"
#include "PrimitiveFixture.h"

namespace {

class ExpressionEditsTest : public PrimitiveFixture {
protected:
    void SetUp() override
    {
        PrimitiveFixture::SetUp();
        m_view.updates.clear();
    }
    CMidiEvent* NewControl(int tick, int controller, int value)
    {
        auto* event = new CMidiEvent(0, 0, tick, MEK_CONTROL_CHANGE, controller, value, 0, 0);
        event->SetTrack(&Track(0), true);
        return event;
    }
    // The track's control changes of the controller from bar 1 on as (tick, value): a new
    // song's defaults at tick 0 stay out.
    std::vector<std::pair<int, int>> Controls(int controller)
    {
        std::vector<std::pair<int, int>> out;
        for (const auto& [start, part] : Track(0).GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* midi = dynamic_cast<CMidiEvent*>(event);
                    midi && tick >= kBar && midi->GetKind() == MEK_CONTROL_CHANGE && midi->GetA() == controller)
                    out.emplace_back(tick, midi->GetB());
        return out;
    }
};

TEST_F(ExpressionEditsTest, ReplacedEventsGoAndNewOnesComeWhateverTheToolAndNothingElseMoves)
{
    for (int tool : {EDIT_TOOL_PENCIL, EDIT_TOOL_BAR_UNIT}) {
        NewSong();
        m_doc->SetEditTool(kEditModeFirstCommand + tool);
        AddNote(0, kBar, 60);
        AddNote(0, kBar + 960, 62);
        CMidiEvent* old = Put(Track(0), NewControl(kBar + 100, 11, 90));
        Put(Track(0), NewControl(kBar + 200, 7, 100));
        m_view.updates.clear();
        CEventList removed, added;
        removed.Add(old);
        for (int tick : {kBar, kBar + 30, kBar + 60})
            added.Add(NewControl(tick, 11, tick - kBar));
        EXPECT_TRUE(Recorded(1, [&] { return m_doc->ReplaceTrackEvents(Track(0), removed, added, {kBar, kBar + 60}, &m_view); }));
        EXPECT_EQ(Controls(11), (std::vector<std::pair<int, int>>{{kBar, 0}, {kBar + 30, 30}, {kBar + 60, 60}})) << tool;
        EXPECT_EQ(Controls(7), (std::vector<std::pair<int, int>>{{kBar + 200, 100}})) << tool;
        EXPECT_EQ(NotesOf(0), (Events{{kBar, 60, 480}, {kBar + 960, 62, 480}})) << tool << ": the bar's notes stay";
        EXPECT_TRUE(EditHints().empty()) << "the sender repaints itself";
    }
}

TEST_F(ExpressionEditsTest, TheHintCoversTheStretchAndEveryTrackWhenTheSongEndMoves)
{
    RecordingView other;
    m_doc->AddView(&other);
    CEventList removed, added;
    added.Add(NewControl(100, 10, 64));
    EXPECT_TRUE(m_doc->ReplaceTrackEvents(Track(0), removed, added, {90, 120}, &m_view));
    ASSERT_EQ(other.updates.size(), 1u);
    EXPECT_EQ(other.updates[0].code, KIVHINT_EVENTS);
    EXPECT_EQ(other.updates[0].track, Track(0).GetId());
    EXPECT_EQ(other.updates[0].tracks, std::vector<int>{Track(0).GetId()});
    EXPECT_EQ(other.updates[0].range, (STickRange{90, 120}));
    // Past the song's end: the end moves, every track is told up to the new end.
    const int end = Song().GetSongEnd();
    CEventList late;
    late.Add(NewControl(end + 5 * kBar, 10, 1));
    EXPECT_TRUE(m_doc->ReplaceTrackEvents(Track(0), removed, late, {end + 5 * kBar, end + 5 * kBar}, &m_view));
    ASSERT_EQ(other.updates.size(), 2u);
    EXPECT_GT(other.updates[1].tracks.size(), 1u);
    EXPECT_EQ(other.updates[1].range.from, end);
    EXPECT_EQ(other.updates[1].range.to, Song().GetSongEnd());
    m_doc->RemoveView(&other);
}

TEST_F(ExpressionEditsTest, NothingToChangeOrBeyondBar999RecordsNothing)
{
    CEventList none, also;
    Refused([&] { return m_doc->ReplaceTrackEvents(Track(0), none, also, {0, 0}, nullptr); });
    CEventList late;
    late.Add(NewControl(CBeatMap::GetGlobal()->MeasureToTick(999, 0, 0), 11, 1));
    CModalRunner::Get().Reset();
    Refused([&] { return m_doc->ReplaceTrackEvents(Track(0), none, late, {0, 0}, nullptr); });
    ASSERT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown()[0].text, "小节数超过了 999。无法进行此项操作。");
}

TEST_F(ExpressionEditsTest, VelocitiesKeepNotesAudibleAndAnUnchangedSetRecordsNothing)
{
    CMidiEvent* a = AddNote(0, 0, 60);
    CMidiEvent* b = AddNote(0, 480, 62);
    m_view.updates.clear();
    EXPECT_TRUE(Recorded(1, [&] { return m_doc->SetNoteVelocities(Track(0), {{a, 0}, {b, 100}}); }));
    // Undo and redo loaded the track again: the notes are found anew.
    const auto noteAt = [&](int tick) -> CMidiEvent* {
        for (const auto& [start, part] : Track(0).GetParts())
            for (const auto& [at, event] : part->GetEvents())
                if (at == tick && IsNoteEvent(event))
                    return static_cast<CMidiEvent*>(event);
        return nullptr;
    };
    a = noteAt(0);
    b = noteAt(480);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetB(), 1) << "the bottom gives the softest note, not a silent one";
    EXPECT_EQ(b->GetB(), 100);
    const auto hints = EditHints();
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0].range, (STickRange{0, 479})) << "the changed note alone";
    Refused([&] { return m_doc->SetNoteVelocities(Track(0), {{a, 1}, {b, 100}}); });
    EXPECT_EQ(UndoSteps(), 1);
}

}  // namespace
