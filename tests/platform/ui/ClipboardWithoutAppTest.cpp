// A process without a GUI application object (a command-line tool, a fuzz run): the clipboard of
// the process stands in for the platform's, with the same rules.
#include "Clipboard.h"

#include <gtest/gtest.h>

namespace {

TEST(ClipboardWithoutApp, TheProcessKeepsOneFormatsBytesUntilEmptied)
{
    const UINT select = kiv::RegisterClipboardFormat("KivApp:Event:mode_select");
    const UINT track = kiv::RegisterClipboardFormat("KivApp:Event:mode_track");
    EXPECT_FALSE(kiv::IsClipboardFormatAvailable(select));
    ASSERT_TRUE(kiv::SetClipboardData(select, {1, 0, 2}));
    std::vector<BYTE> read;
    ASSERT_TRUE(kiv::GetClipboardData(select, read));
    EXPECT_EQ(read, (std::vector<BYTE>{1, 0, 2}));
    EXPECT_FALSE(kiv::GetClipboardData(track, read));

    ASSERT_TRUE(kiv::SetClipboardData(track, {5}));
    EXPECT_FALSE(kiv::IsClipboardFormatAvailable(select));
    EXPECT_TRUE(kiv::IsClipboardFormatAvailable(track));
    kiv::EmptyClipboard();
    EXPECT_FALSE(kiv::IsClipboardFormatAvailable(track));
}

}  // namespace
