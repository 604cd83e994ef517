// The interpretee's creating operations: the order of binding, ticks and lengths, and a staff
// whose factories make nothing.
#include "CNotationInterpretee.h"

#include <gtest/gtest.h>

#include "CAbstractScoreItem.h"
#include "CMidiEvent.h"
#include "CRestItem.h"
#include "CScoreItemArray.h"
#include "CSingleNoteItem.h"
#include "CStaffInterpretee.h"
#include "ScoreTestSong.h"

namespace {

// Calls the staff's item-making methods one by one with a small song and a score array, and checks
// the item handed back and what the array holds afterwards. The first test uses an ordinary staff
// and sets values passed by the caller against those of the event. The second swaps in a staff
// whose factory overrides return null, tries the creating methods on it and then runs the whole
// interpretation, which has to finish with an empty item list.
class InterpreteeTest : public ScoreFixture {};

// A staff that cannot make any symbol.
class CBarrenStaff : public CStaffInterpretee {
public:
    using CStaffInterpretee::CStaffInterpretee;
    std::unique_ptr<CSingleNoteItem> NewNoteItem() override { return nullptr; }
    std::unique_ptr<CRestItem> NewRestItem() override { return nullptr; }
    std::unique_ptr<CSingleNoteItem> NewBeamedNoteItem() override { return nullptr; }
    std::unique_ptr<CAbstractScoreItem> NewRepeatItem() override { return nullptr; }
    std::unique_ptr<CAbstractScoreItem> NewDynamicsItem() override { return nullptr; }
    std::unique_ptr<CAbstractScoreItem> NewAccentItem() override { return nullptr; }
};

TEST_F(InterpreteeTest, ExplicitTicksAndLengthsWinOverTheEvents)
{
    TestSong song;
    CMidiEvent* note = song.Note(480, 64, 960);
    song.Cover(1);
    CStaffInterpretee staff(song.Song(), song.Track());
    CScoreItemArray array;
    CSingleNoteItem* item = staff.AddNoteItem(960, 240, note, array);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetTick(), 960);
    EXPECT_EQ(item->GetLength(), 240);
    EXPECT_EQ(item->GetEvent(), note);
    EXPECT_EQ(array.begin()->first, 960);
    // Here the values come from the event, so a second item for the same note starts at 480 with
    // length 960.
    CSingleNoteItem* whole = staff.AddNoteItemForEvent(note, array);
    EXPECT_EQ(whole->GetTick(), 480);
    EXPECT_EQ(whole->GetLength(), 960);

    // With null on either side the copy must do nothing, so the length is still the 240 given
    // above.
    staff.CopyItemData(nullptr, item);
    staff.CopyItemData(item, nullptr);
    EXPECT_EQ(item->GetLength(), 240);
    staff.CopyItemData(whole, item);
    EXPECT_EQ(item->GetTick(), 480);
    EXPECT_EQ(item->GetLength(), 960);
}

TEST_F(InterpreteeTest, AStaffWithoutSymbolsMakesNothingAndShowsNothing)
{
    TestSong song;
    // 2400 ticks run past the first measure's 1920, so on an ordinary staff a full pass would make
    // tied pieces here.
    CMidiEvent* note = song.Note(0, 60, 2400);
    CMidiEvent* rest = song.Rest(1920, 480);
    CMidiEvent* mark = song.Expression(0, 105, {CAttribute(2, 0, 0, CString()), CAttribute(3, 0, 480, CString())});
    song.Cover(2);
    CBarrenStaff staff(song.Song(), song.Track());
    CScoreItemArray array;
    EXPECT_EQ(staff.AddNoteItem(0, 480, note, array), nullptr);
    EXPECT_EQ(staff.AddNoteItemForEvent(note, array), nullptr);
    EXPECT_EQ(staff.AddRestItem(0, 480, array), nullptr);
    EXPECT_EQ(staff.AddStoredRestItem(rest, array), nullptr);
    EXPECT_EQ(staff.AddBeamedNoteItem(array), nullptr);
    EXPECT_EQ(staff.AddDynamicsItem(mark, array), nullptr);
    EXPECT_EQ(staff.AddAccentItem(mark, array), nullptr);
    EXPECT_TRUE(array.empty());
    staff.InterpretAll();
    EXPECT_TRUE(staff.GetItems().empty());
}

}  // namespace
