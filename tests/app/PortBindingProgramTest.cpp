// 设置 → 详细设置 → 每音轨的 MIDI 输出 in the program: the output chosen for a track is kept in
// the port settings, the dialog shows what they hold whatever song is open, and a start whose
// settings leave a track without an output says which track it is and where it is set.
#include "CComboBox.h"
#include "CDlgPortTrack.h"
#include "CKivSong.h"
#include "CMusicTrack.h"
#include "CStringTable.h"
#include "KivResourceIds.h"
#include "PortSetting.h"
#include "ProgramFixture.h"

#include <QCoreApplication>

namespace kiv::test {
namespace {

using PortBindingProgram = ProgramFixture;

CComboBox* OutputList(CDialog& d, int row)
{
    return static_cast<CComboBox*>(d.GetDlgItem(int(CDlgPortTrack::IDC_OUTPUT_FIRST + 3 * UINT(row))));
}

CString ShownOutput(CDialog& d, int row)
{
    CComboBox* list = OutputList(d, row);
    return list->GetCurSel() == CB_ERR ? CString("(none)") : list->GetLBText(list->GetCurSel());
}

const std::vector<CModalRunner::ShownBox>& Boxes() { return CModalRunner::Get().MessageBoxesShown(); }

TEST_F(PortBindingProgram, ATrackSetToNoOutputIsShownForEverySongAndNamedAtTheNextStart)
{
    ASSERT_TRUE(Boxes().empty()) << "the shipped settings start without a word";
    CModalRunner::Get().QueueDialog([](CDialog& d) {
        EXPECT_EQ(ShownOutput(d, 2), ShownOutput(d, 0));
        OutputList(d, 2)->SetCurSel(OutputList(d, 2)->FindStringExact(-1, "未设置"));
        d.SendMessage(WM_COMMAND, IDOK);
        return INT_PTR(IDOK);
    });
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    Frame()->SendMessage(WM_COMMAND, ID_PORT_PER_TRACK);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, kiv::LoadResString(IDS_NO_MIDI_OUTPUT)) << "OK says at once that the track has no output";
    TrackBinding binding;
    ReadTrackBinding(binding);
    EXPECT_EQ(binding[2], 1) << "the settings keep the third track on output 2, which has no device";

    // The song is not kept: the next start opens a new one, whose tracks are all on output 1.
    CModalRunner::Get().QueueMessageBoxAnswer(IDNO);
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    Restart();
    ASSERT_EQ(Boxes().size(), 3u) << "the save offer, then the start's warning";
    const CString warning = Boxes()[2].text;
    EXPECT_NE(warning.Find("音轨 3"), -1) << warning;
    EXPECT_NE(warning.Find("设置/详细设置/每音轨的 MIDI 输出"), -1) << warning;
    for (const char* other : {"音轨 1", "音轨 2", "音轨 4"})
        EXPECT_EQ(warning.Find(other), -1) << other << " has its output";
    EXPECT_EQ(Boxes()[2].type & MB_ICONEXCLAMATION, UINT(MB_ICONEXCLAMATION));
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(static_cast<CMusicTrack*>(Doc()->GetSong()->FindTrack(2))->GetPort(), 0);

    // Where the warning sends the user, the track is found without an output.
    bool shown = false;
    CModalRunner::Get().QueueDialog([&shown](CDialog& d) {
        shown = true;
        EXPECT_EQ(ShownOutput(d, 2), "未设置");
        EXPECT_NE(ShownOutput(d, 0), "未设置");
        EXPECT_EQ(ShownOutput(d, 3), ShownOutput(d, 0));
        EXPECT_EQ(d.GetDlgItemText(int(CDlgPortTrack::IDC_NAME_FIRST + 3 * 2)), "音轨 3");
        d.SendMessage(WM_COMMAND, IDCANCEL);
        return INT_PTR(IDCANCEL);
    });
    Frame()->SendMessage(WM_COMMAND, ID_PORT_PER_TRACK);
    EXPECT_TRUE(shown);
    EXPECT_EQ(Boxes().size(), 3u);
}

}  // namespace
}  // namespace kiv::test
