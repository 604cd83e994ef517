// A drum note's own behaviour: the arrow keys step it between assigned positions, never onto an
// empty one, and the cymbal positions take cross heads.
#include "CDrumNoteItem.h"

#include <gtest/gtest.h>

#include "CDrumAssign.h"
#include "CDrumPitchMap.h"
#include "RecordingScoreCanvas.h"
#include "ScoreTestSong.h"

namespace {

constexpr UINT kLeft = 37, kUp = 38, kDown = 40;

// The shipped assignment: positions 0-14 hold 35 39 44 41 36 43 45 47 38 48 50 51 42 49 46.
class DrumNote : public ScoreFixture {
protected:
    void SetUp() override
    {
        ScoreFixture::SetUp();
        m_dirs = std::make_unique<ScopedProgramDirectories>(ScopedProgramDirectories::kShippedData);
        m_assign = std::make_unique<CDrumAssign>();
        m_map = std::make_unique<CDrumPitchMap>(*m_assign);
    }
    void TearDown() override
    {
        m_items.clear();
        m_map.reset();
        m_assign->SetDirty(false);
        m_assign.reset();
        m_dirs.reset();
        ScoreFixture::TearDown();
    }
    CDrumNoteItem* Make(int key)
    {
        m_items.push_back(std::make_unique<CDrumNoteItem>(m_map.get()));
        m_items.back()->SetEvent(m_song.Note(0, key, 480));
        return m_items.back().get();
    }

    std::unique_ptr<ScopedProgramDirectories> m_dirs;
    std::unique_ptr<CDrumAssign> m_assign;
    std::unique_ptr<CDrumPitchMap> m_map;
    TestSong m_song{TK_DRUM, CSong::kDrumTrackId};
    kiv::test::RecordingScoreCanvas m_canvas;
    std::vector<std::unique_ptr<CDrumNoteItem>> m_items;
};

TEST_F(DrumNote, ArrowKeysStepBetweenAssignedPositionsOnly)
{
    struct Case {
        std::vector<int> emptied;  // positions left without a drum
        int key;
        UINT vk;
        bool taken;
        int after;
    };
    const Case cases[] = {
        {{}, 46, kUp, false, 46},            // the top position
        {{}, 35, kDown, false, 35},          // the bottom position
        {{}, 43, kDown, true, 36},           // position 5 to 4
        {{}, 36, kUp, true, 43},
        {{4}, 43, kDown, true, 41},          // an empty position is passed over
        {{13, 14}, 42, kUp, false, 42},      // nothing assigned above
        {{0, 1, 2, 3, 4}, 43, kDown, false, 43},
        {{}, 60, kUp, false, 60},            // not assigned: not on the staff
        {{}, 36, kLeft, false, 36},
    };
    for (const Case& c : cases) {
        m_assign->Parse("35:39:44:41:36:43:45:47:38:48:50:51:42:49:46");
        for (int position : c.emptied)
            m_assign->GetNotes()[size_t(position)] = CDrumAssign::kUnassigned;
        CDrumNoteItem* note = Make(c.key);
        EXPECT_EQ(note->OnKeyDown(m_canvas, c.vk, 1, 0), c.taken) << c.key;
        EXPECT_EQ(note->GetEvent()->GetA(), c.after) << c.key;
        EXPECT_EQ(note->GetDisplayNote(), c.after) << c.key;
    }
    // An empty position's step has no note to give either.
    m_assign->GetNotes()[4] = CDrumAssign::kUnassigned;
    EXPECT_EQ(m_map->StepToNote(4 - 3), CStaffPitchMap::kNoStep);
}

TEST_F(DrumNote, ShiftKeyLandsOnlyOnAssignedNotes)
{
    CDrumNoteItem* note = Make(36);
    EXPECT_TRUE(note->ShiftKey(2));    // 38, the snare
    EXPECT_EQ(note->GetEvent()->GetA(), 38);
    EXPECT_FALSE(note->ShiftKey(-1));  // 37 is not assigned
    EXPECT_EQ(note->GetEvent()->GetA(), 38);
    EXPECT_FALSE(note->ShiftKey(0));
}

TEST_F(DrumNote, CymbalPositionsTakeCrossHeads)
{
    struct Case {
        int key;
        int glyph;  // of a quarter note, stem up
    };
    const Case cases[] = {
        {51, CDrumNoteItem::kCrossHead},         // position 11, step 8 (top line)
        {42, CDrumNoteItem::kCircledCrossHead},  // position 12, step 9
        {49, CDrumNoteItem::kCrossHead},         // step 10
        {46, CDrumNoteItem::kCrossHead},         // step 11
        {39, CDrumNoteItem::kCrossHead},         // position 1, step -2
        {38, 'C'},                               // the snare: an ordinary head
        {36, 'C'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Make(c.key)->ChooseGlyph(480, 0, false, false), c.glyph) << c.key;
        EXPECT_EQ(Make(c.key)->ChooseGlyph(240, 0, false, true), c.glyph == 'C' ? 170 : c.glyph) << c.key;
    }
}

}  // namespace
