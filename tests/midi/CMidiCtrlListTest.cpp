// Controller definitions: kind names and the names of 14-bit controllers.
#include <gtest/gtest.h>

#include "CMidiCtrlList.h"

namespace {

TEST(CMidiCtrlListTest, KindNamesByIndex)
{
    const char* const names[] = {"Control7", "Control14", "RPN", "NRPN", "XG-SysEx", "SysEx"};
    for (int index = 0; index < 6; ++index)
        EXPECT_STREQ(CMidiCtrlList::GetKindName(index), names[index]);
    // An index on either side of the six kinds gives an empty string, not null, so the result can
    // be used unchecked.
    EXPECT_STREQ(CMidiCtrlList::GetKindName(-1), "");
    EXPECT_STREQ(CMidiCtrlList::GetKindName(6), "");
}

TEST(CMidiCtrlListTest, OnlyA14BitDefinitionWithBothNumbersNamesAPair)
{
    EXPECT_EQ(GetMidiCtrlList().FindName(7, 39), "???");
    CMidiCtrlList list;
    // The 7-bit definition has the same numbers and comes first, yet is passed over. Of the two
    // 14-bit ones the first added wins, and swapped numbers do not match.
    list.Add(std::make_unique<CMidiCtrl>(MIDI_CTRL_CONTROL7, "Volume", 7, 39));
    list.Add(std::make_unique<CMidiCtrl>(MIDI_CTRL_CONTROL14, "Volume14", 7, 39));
    list.Add(std::make_unique<CMidiCtrl>(MIDI_CTRL_CONTROL14, "Second", 7, 39));
    EXPECT_EQ(list.FindName(7, 39), "Volume14");
    EXPECT_EQ(list.FindName(39, 7), "???");
    EXPECT_EQ(list.FindName(7, 0), "???");
}

}  // namespace
