// The guitar of the TAB staff: where a note goes by default, what a string reaches, and the TAB
// note's fret changes, which must keep the fret, the note's key and its stored place together.
#include "CTabNoteItem.h"

#include <gtest/gtest.h>

#include "CBeamNoteItem.h"
#include "CRestItem.h"
#include "CStaffPitchMap.h"
#include "GuitarTuning.h"
#include "RecordingScoreCanvas.h"
#include "ScoreTestSong.h"

namespace {

// The arrow keys' virtual-key codes.
constexpr UINT kFretLeft = 37, kFretUp = 38, kFretDown = 40;

TEST(GuitarTuning, DefaultPlacesAndWhatEachStringReaches)
{
    struct Case {
        int note;
        bool placed;
        int string;
        int fret;
    };
    const Case defaults[] = {
        {64, true, 1, 0},   {63, true, 2, 4},  {84, true, 1, 20}, {85, false, 1, -1}, {127, false, 1, -1},
        {200, false, 1, -1},  // clamped to 127
        {58, true, 3, 3},   {50, true, 4, 0},  {49, true, 5, 4},  {40, true, 6, 0},   {39, false, 6, -1},
        {-5, false, 6, -1},
    };
    for (const Case& c : defaults) {
        STabPosition position;
        EXPECT_EQ(GetDefaultTabPosition(c.note, position), c.placed) << c.note;
        EXPECT_EQ(position.string, c.string) << c.note;
        EXPECT_EQ(position.fret, c.fret) << c.note;
    }
    EXPECT_EQ(TabPositionToNote({5, 6}), 45);
    EXPECT_EQ(TabPositionToNote({0, 1}), 64);
    struct OnString {
        int note;
        int string;
        int fret;
    };
    const OnString reach[] = {{86, 1, 22}, {87, 1, -1}, {63, 1, -1}, {40, 6, 0}, {39, 6, -1}, {62, 6, 22}};
    for (const OnString& c : reach) {
        STabPosition position{7, c.string};
        EXPECT_EQ(GetFretOnString(c.note, position), c.fret >= 0) << c.note << " on " << c.string;
        EXPECT_EQ(position.fret, c.fret) << c.note << " on " << c.string;
    }
    EXPECT_EQ(GetOpenNote(0), 64);
    EXPECT_EQ(GetOpenNote(9), 40);
}

class TabNote : public ScoreFixture {
protected:
    CTabNoteItem* Make(int key)
    {
        m_items.push_back(std::make_unique<CTabNoteItem>(&m_staff));
        CTabNoteItem* item = m_items.back().get();
        item->SetEvent(m_song.Note(0, key, 480));
        return item;
    }
    static int StoredString(const CMidiEvent& event)
    {
        for (const CAttribute& attribute : event.GetAttributes())
            if (attribute.GetType() == CTabNoteItem::kTabAttribute)
                return attribute.GetY();
        return 0;
    }
    static int StoredFret(const CMidiEvent& event)
    {
        int fret = -99, count = 0;
        for (const CAttribute& attribute : event.GetAttributes())
            if (attribute.GetType() == CTabNoteItem::kTabAttribute) {
                fret = attribute.GetX();
                ++count;
            }
        EXPECT_LE(count, 1) << "one TAB attribute a note";
        return fret;
    }

    TestSong m_song{TK_TAB_STRING, 3};
    CStaffPitchMap m_staff;
    kiv::test::RecordingScoreCanvas m_canvas;
    std::vector<std::unique_ptr<CTabNoteItem>> m_items;
};

TEST_F(TabNote, AFretChangeMovesTheKeyAndStoresThePlaceWithinTheNeck)
{
    CTabNoteItem* note = Make(62);  // D4: string 2, fret 3
    EXPECT_EQ(note->GetString(), 2);
    EXPECT_EQ(note->GetFret(), 3);
    ASSERT_TRUE(note->ChangeFret(2));
    EXPECT_EQ(note->GetFret(), 5);
    EXPECT_EQ(note->GetEvent()->GetA(), 64);
    EXPECT_EQ(StoredFret(*note->GetEvent()), 5);
    EXPECT_EQ(StoredString(*note->GetEvent()), 2);
    // The stored place wins over the default one when the note is shown again: E4 stays on
    // string 2.
    CTabNoteItem again(&m_staff);
    again.SetEvent(note->GetEvent());
    EXPECT_EQ(again.GetString(), 2);
    EXPECT_EQ(again.GetFret(), 5);
    // Clamped at the neck's ends; a change that stays changes nothing.
    EXPECT_TRUE(note->ChangeFret(30));
    EXPECT_EQ(note->GetFret(), 22);
    EXPECT_EQ(note->GetEvent()->GetA(), 59 + 22);
    EXPECT_FALSE(note->ChangeFret(1));
    EXPECT_TRUE(note->ChangeFret(-40));
    EXPECT_EQ(note->GetFret(), 0);
    EXPECT_FALSE(note->ChangeFret(-1));
    EXPECT_EQ(note->GetEvent()->GetA(), 59);
    EXPECT_EQ(StoredFret(*note->GetEvent()), 0);
}

TEST_F(TabNote, TheArrowKeysStopAtTheEndsOfTheNeckAndANoteWithoutAFretTakesNone)
{
    struct Case {
        int key;
        UINT vk;
        bool taken;
        int fret;
        int note;
    };
    const Case cases[] = {
        {86, kFretUp, true, 22, 86},    // fret 22 on string 1: taken, stays
        {64, kFretDown, true, 0, 64},   // fret 0: taken, stays
        {64, kFretUp, true, 1, 65},
        {70, kFretDown, true, 5, 69},
        {85, kFretUp, false, -1, 85},   // no fret: not taken
        {64, kFretLeft, false, 0, 64},
    };
    for (const Case& c : cases) {
        CTabNoteItem* note = Make(c.key);
        if (c.key == 86)
            note->SetString(1, true);
        EXPECT_EQ(note->OnKeyDown(m_canvas, c.vk, 1, 0), c.taken) << c.key;
        EXPECT_EQ(note->GetFret(), c.fret) << c.key;
        EXPECT_EQ(note->GetEvent()->GetA(), c.note) << c.key;
    }
}

TEST_F(TabNote, StepsMapToStringsAndStemsFollowTheString)
{
    CTabNoteItem* note = Make(45);  // A2: string 5, open
    struct Case {
        int step;
        int string;
        int fret;
    };
    // A2 cannot be played on the upper strings: no fret there.
    const Case cases[] = {{0, 6, 5}, {2, 5, 0}, {3, 5, 0}, {4, 4, -1}, {10, 1, -1}, {14, 1, -1}, {-3, 6, 5}};
    for (const Case& c : cases) {
        note->SetStep(c.step);
        EXPECT_EQ(note->GetString(), c.string) << c.step;
        EXPECT_EQ(note->GetChosenString(), c.string) << c.step;
        EXPECT_EQ(note->GetFret(), c.fret) << c.step;
        EXPECT_EQ(note->GetStep(), (6 - c.string) * 2) << c.step;
    }
    for (int string = 1; string <= 6; ++string) {
        note->SetString(string, false);
        EXPECT_EQ(note->GetEventStem(), string <= 3 ? 1 : 0) << string;
    }
}

// The TAB row asks every symbol it makes whether it is a TAB note; the answer must be a cast's,
// for the beam group's and chord group's classes over a TAB note too.
TEST_F(TabNote, OnlyTabNotesOfEveryGroupClassAnswerAsTabNotes)
{
    struct Case {
        const char* name;
        std::unique_ptr<CAbstractScoreItem> item;
    };
    Case cases[] = {
        {"tab", std::make_unique<CTabNoteItem>(&m_staff)},
        {"beamed tab", std::make_unique<CBeamNoteItem<CTabNoteItem>>(&m_staff)},
        {"chord tab", std::make_unique<CMultiNoteItem<CTabNoteItem>>(&m_staff)},
        {"note", std::make_unique<CSingleNoteItem>(&m_staff)},
        {"beamed note", std::make_unique<CBeamNoteItem<CSingleNoteItem>>(&m_staff)},
        {"rest", std::make_unique<CRestItem>(&m_staff)},
    };
    for (Case& c : cases) {
        const CAbstractScoreItem* constItem = c.item.get();
        EXPECT_EQ(AsTabNoteItem(c.item.get()), dynamic_cast<CTabNoteItem*>(c.item.get())) << c.name;
        EXPECT_EQ(AsTabNoteItem(constItem), dynamic_cast<const CTabNoteItem*>(constItem)) << c.name;
    }
    EXPECT_EQ(AsTabNoteItem(static_cast<CAbstractScoreItem*>(nullptr)), nullptr);
}

}  // namespace
