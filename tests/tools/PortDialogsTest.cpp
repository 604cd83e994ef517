// The port dialogs on the in-memory ports: the MIDI port settings read from and written to
// PortSetting.ini and applied to the port table, the duplicate-device rule; the per-track output
// dialog's rows, its channel menu, and the tracks re-addressed before the views hear of it.
#include "CButton.h"
#include "CComboBox.h"
#include "CDlgMidiPort.h"
#include "CDlgPortTrack.h"
#include "CDirectMusicPort.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CStringTable.h"
#include "DocumentFixture.h"
#include "EKivHint.h"
#include "Guid.h"
#include "KivResourceIds.h"
#include "PortSetting.h"
#include "ProgramDirectory.h"
#include "RecordingView.h"
#include "TestPaths.h"
#include "ToneFiles.h"
#include "WindowTestSupport.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace kiv::test;

// The ids are kept as strings because PortSetting.ini stores them so. Despite its name, the
// capture port is an output: the dialog lists it under the outputs and not under the inputs.
const CString kCapture = kiv::GuidToString(kiv::MemoryMidiPorts::kCapturePortId);
const CString kInput = kiv::GuidToString(kiv::MemoryMidiPorts::kInputPortId);
// A well-formed id that belongs to none of the ports in memory, for a stored device that is no
// longer there.
const CString kAbsent = "{0E6D7A31-52C8-4B1F-8D3A-119C602EB799}";

// A view that notes, when the port hint comes, the channel the third track has then.
class PortWatcher : public RecordingView {
public:
    // The channel is read inside the notification itself. Reading it after the dialog has closed
    // could not tell whether the tracks were changed before or after the views were told.
    void OnUpdate(CView* sender, LPARAM hint, CObject* object) override
    {
        RecordingView::OnUpdate(sender, hint, object);
        if (CHintParam(hint).code == KIVHINT_MIDI_PORTS)
            channelSeen = static_cast<CMidiTrack*>(static_cast<CKivDoc*>(GetDocument())->GetTrack(2))->GetChannel();
    }
    // Stays -1 when no port hint arrives, which no channel from 0 to 15 can be mistaken for.
    int channelSeen = -1;
};

class PortDialogs : public DocumentFixture {
protected:
    // The order matters: the base makes the directory and document used here, and the data
    // directory must be known before the tone files load. The modified flag is cleared after the
    // new song, so that it later tells only of the test's own changes. The view joins last and
    // does not record the set-up.
    void SetUp() override
    {
        DocumentFixture::SetUp();
        std::filesystem::create_directories(m_dir + "/config");
        kiv::SetConfigDirectory(m_dir + "/config");
        kiv::SetDataDirectory(kiv::test::DataPath());
        LoadToneFiles();
        NewSong();
        m_doc->SetModifiedFlag(FALSE);
        m_doc->AddView(&m_view);
    }
    // The view is a member of the fixture and is taken off the document before the base ends it.
    // The directories are settings of the whole process and are put back for the next test. The
    // count fails any test in which a dialog or box came up that it had not prepared for.
    void TearDown() override
    {
        m_doc->RemoveView(&m_view);
        FreeInstruments();
        kiv::SetConfigDirectory("");
        kiv::SetDataDirectory("");
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
        DocumentFixture::TearDown();
    }
    // Binary mode keeps the line ends as written, so IniBytes can compare the file byte for byte.
    // The temporary stream closes the file at the end of the statement, before a dialog reads it.
    void WriteIni(const std::string& text) { std::ofstream(m_dir + "/config/PortSetting.ini", std::ios::binary) << text; }
    std::string IniBytes()
    {
        std::ifstream in(m_dir + "/config/PortSetting.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static CComboBox* Combo(CDialog& d, UINT id) { return static_cast<CComboBox*>(d.GetDlgItem(int(id))); }
    // A list without a selection gives "(none)", which keeps it apart from the entry 未设置, a real
    // choice of no device.
    static CString Selected(CDialog& d, UINT id)
    {
        CComboBox* combo = Combo(d, id);
        return combo->GetCurSel() == CB_ERR ? CString("(none)") : combo->GetLBText(combo->GetCurSel());
    }
    // The index of the port's entry in a device list, -1 when it is not there.
    static int EntryOf(CComboBox* combo, const GUID& id)
    {
        // The item data holds the port's pointer. It can be null for an entry without a device, so
        // it is tested before the id is compared.
        for (int i = 0; i < combo->GetCount(); ++i)
            if (auto* port = reinterpret_cast<CDirectMusicPort*>(combo->GetItemData(i)); port && port->GetPortInfo().guidPort == id)
                return i;
        return -1;
    }
    std::vector<int> PortHints() const
    {
        std::vector<int> hints;
        for (int code : m_view.Codes())
            if (code == KIVHINT_MIDI_PORTS)
                hints.push_back(code);
        return hints;
    }

    PortWatcher m_view;
};

TEST_F(PortDialogs, StoredChoicesAreShownAndOkWritesAndAppliesTheNewOnes)
{
    // Output 1 has values that can be matched, with the module and reset names in another case
    // than the lists have. Output 2 has a device, a module and a reset name that all match
    // nothing, so each of its fields shows how a stale setting is treated.
    WriteIni("[PORT SETTING]\nOUTPUT 1=" + std::string(kCapture) + "\nOUTPUT 2=" + std::string(kAbsent) + "\nINPUT=" +
             std::string(kInput) + "\nOUTPUT 1 INSTRUMENT=gm\nOUTPUT 2 INSTRUMENT=nothing\n" +
             "OUTPUT 1 INITIALIZE=gs 重置\nOUTPUT 2 INITIALIZE=zz\n");
    // The function is queued before DoModal, which runs it on the open dialog in place of a user.
    // The checks before the first SetCurSel therefore see what the dialog loaded from the file.
    CModalRunner::Get().QueueDialog([](CDialog& d) {
        EXPECT_EQ(Selected(d, CDlgMidiPort::IDC_OUTPUT1), "测试用输出端口");
        EXPECT_EQ(Selected(d, CDlgMidiPort::IDC_OUTPUT2), "未设置") << "a stored port no machine port has";
        EXPECT_EQ(Selected(d, CDlgMidiPort::IDC_INPUT), "测试用输入端口");
        EXPECT_EQ(Selected(d, CDlgMidiPort::IDC_MODULE1), "GM") << "the stored name matches whatever its case";
        EXPECT_EQ(Selected(d, CDlgMidiPort::IDC_MODULE2), "(none)");
        EXPECT_EQ(Selected(d, CDlgMidiPort::IDC_RESET1), "GS 重置");
        EXPECT_EQ(Selected(d, CDlgMidiPort::IDC_RESET2), "(none)");
        for (UINT id : {CDlgMidiPort::IDC_OUTPUT1, CDlgMidiPort::IDC_OUTPUT2}) {
            EXPECT_EQ(Combo(d, id)->GetLBText(0), "未设置");
            EXPECT_EQ(EntryOf(Combo(d, id), kiv::MemoryMidiPorts::kInputPortId), -1) << "outputs only";
        }
        EXPECT_EQ(EntryOf(Combo(d, CDlgMidiPort::IDC_INPUT), kiv::MemoryMidiPorts::kCapturePortId), -1) << "inputs only";
        EXPECT_EQ(Combo(d, CDlgMidiPort::IDC_RESET2)->GetCount(), 4);

        Combo(d, CDlgMidiPort::IDC_RESET1)->SetCurSel(3);  // XG 系统开
        Combo(d, CDlgMidiPort::IDC_MODULE2)->SetCurSel(0);
        d.SendMessage(WM_COMMAND, IDOK);
        return INT_PTR(IDOK);
    });
    CDlgMidiPort dialog(m_doc.get());
    EXPECT_EQ(dialog.DoModal(), IDOK);

    std::vector<CString> ports, modules, resets;
    ReadPortSetting(ports, modules, resets);
    // The slots are output 1, output 2, input and one more that stays empty. The absent device of
    // output 2 was shown as not set, so OK replaces its stored id with an empty one.
    EXPECT_EQ(ports, (std::vector<CString>{kCapture, "", kInput, ""}));
    EXPECT_EQ(modules, (std::vector<CString>{"GM", "GM", "", ""}));
    // The unknown name zz is not carried over: the second reset is written empty.
    EXPECT_EQ(resets, (std::vector<CString>{"XG 系统开", "", "", ""})) << "a list left without a choice writes nothing";
    // From here on the port table is checked, since OK must also put the settings to use and not
    // just store them.
    ASSERT_NE(GetPortEntry(0)->GetDevice(), nullptr);
    EXPECT_EQ(GetPortEntry(0)->GetResetKind(), RESET_XG);
    EXPECT_EQ(GetPortEntry(1)->GetDevice(), nullptr);
    EXPECT_NE(GetPortEntry(2)->GetDevice(), nullptr);
    // The key is looked up with count first, because operator[] on a map would create a missing
    // entry.
    ASSERT_TRUE(g_portInstruments.count(1));
    EXPECT_EQ(g_portInstruments[1]->GetName(), "GM");
    EXPECT_EQ(PortHints().size(), 1u);
    EXPECT_TRUE(BoxTexts().empty());
}

// Three choices for the two outputs: the same device twice is refused and keeps the dialog open,
// no device at all is accepted with a warning, and one device is accepted silently.
TEST_F(PortDialogs, OneRealDeviceCannotServeBothOutputs)
{
    struct Case {
        const char* name;
        bool output1Capture, output2Capture;
        std::vector<CString> boxes;
        // Whether OK closes the dialog. When it does not, the settings file must stay as it was.
        bool ends;
    } cases[] = {
        {"the same device twice", true, true, {"设备重复"}, false},
        {"no device at all", false, false, {kiv::LoadResString(IDS_NO_MIDI_OUTPUT)}, true},
        {"one device", true, false, {}, true},
    };
    for (const Case& c : cases) {
        CModalRunner::Get().Reset();
        WriteIni("[PORT SETTING]\nOUTPUT 1=\n");
        // The bytes are compared and not the parsed settings, so even a rewrite with equal values
        // would be noticed.
        const std::string before = IniBytes();
        bool ended = false;
        CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
        CModalRunner::Get().QueueDialog([&](CDialog& d) {
            // Entry 0 of each list is 未设置, so an output that is not to have the capture port is
            // set to no device.
            for (auto [id, capture] : {std::pair{CDlgMidiPort::IDC_OUTPUT1, c.output1Capture}, std::pair{CDlgMidiPort::IDC_OUTPUT2, c.output2Capture}})
                Combo(d, id)->SetCurSel(capture ? EntryOf(Combo(d, id), kiv::MemoryMidiPorts::kCapturePortId) : 0);
            d.SendMessage(WM_COMMAND, IDOK);
            // The modal result tells whether OK was accepted. After a refusal the dialog is still
            // open, and Cancel has to end it so that DoModal can return.
            ended = d.GetModalResult() == IDOK;
            if (!ended)
                d.SendMessage(WM_COMMAND, IDCANCEL);
            return INT_PTR(IDCANCEL);
        });
        CDlgMidiPort dialog(m_doc.get());
        dialog.DoModal();
        EXPECT_EQ(ended, c.ends) << c.name;
        EXPECT_EQ(BoxTexts(), c.boxes) << c.name;
        std::vector<CString> ports, modules, resets;
        ReadPortSetting(ports, modules, resets);
        if (c.ends) {
            EXPECT_EQ(ports[0], c.output1Capture ? kCapture : CString()) << c.name;
        } else {
            EXPECT_EQ(IniBytes(), before) << c.name << ": nothing written";
        }
        CModalRunner::Get().Reset();  // the box of the case that needed none is left queued
    }
}

// The rows show the binding of the settings, which the start warns of, whatever the song's tracks
// hold; the tracks give their names. OK then gives the tracks what the rows showed.
TEST_F(PortDialogs, TrackRowsShowTheBindingOfTheSettingsWithTheTracksNames)
{
    // Channels are stored from 0 and shown from 1, so Channel=3 of Tr:10 appears as 4 in row 9.
    // Tr:1 stores a port without a channel, and its row then falls back to its own number, 1.
    WriteIni("[PORT SETTING]\nOUTPUT 1=" + std::string(kCapture) + "\n[TRACK BINDING]\nTr:10 Port=1\nTr:10 Channel=3\n"
             "Tr:12 Port=1\nTr:12 Channel=4\nTr:1 Port=1\n");
    // The song's first track plays on channel 6 of output 1, its third on output 2.
    auto* first = static_cast<CMidiTrack*>(m_doc->GetTrack(0));
    auto* third = static_cast<CMidiTrack*>(m_doc->GetTrack(2));
    {
        // The braces end the lock before a dialog opens, so it is not held while OK works on the
        // same tracks.
        const auto lock = Song().Lock();  // the MIDI thread reads the tracks' outputs
        // Neither value is in the settings file. If the rows took them from the tracks, row 0
        // would show channel 6 and row 2 the second output.
        first->SetChannel(5);
        third->SetPort(1);
    }
    // The song's tracks but those with the ids 9 and 11.
    CTrackList tracks;
    // Ids count from 0, so rows 9 and 11 get no track to name them. They show a name with the
    // prefix Tr10: or Tr12: instead, which the rows with a track do not have.
    for (CTrack* track : Song().GetTrackList())
        if (track->GetId() != 9 && track->GetId() != 11)
            tracks.push_back(track);
    // Cancel goes first, because OK changes the tracks. The hints and boxes are counted over both
    // passes, so a single one of each means that Cancel caused none.
    for (const INT_PTR ending : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(ending == IDOK ? "OK" : "Cancel");
        CDlgPortTrack dialog(m_doc.get());
        dialog.LoadFromTracks(tracks);
        CModalRunner::Get().QueueDialog([ending](CDialog& d) {
            struct Row {
                int row;
                CString name, channel;
                int output;
            } rows[] = {
                {0, "音轨 1", "1", 1},
                {2, "音轨 3", "3", 0},
                {9, "Tr10:音轨 10", "4", 1},
                {11, "Tr12:音轨 12", "5", 1},
                {15, "音轨 16", "16", 0},
            };
            for (const Row& r : rows) {
                // The name and output controls of a row lie three ids apart from those of the next
                // row, while the channel fields have consecutive ids.
                EXPECT_EQ(d.GetDlgItemText(CDlgPortTrack::IDC_NAME_FIRST + 3 * r.row), r.name) << r.row;
                EXPECT_EQ(d.GetDlgItemText(CDlgPortTrack::IDC_CHANNEL_FIRST + r.row), r.channel) << r.row;
                EXPECT_EQ(Combo(d, CDlgPortTrack::IDC_OUTPUT_FIRST + 3 * r.row)->GetCurSel(), r.output) << r.row;
            }
            // The list offers the one output that has a device by name and the second, which has
            // none, as 未设置. Index 1 in the rows above therefore means output 2.
            CComboBox* outputs = Combo(d, CDlgPortTrack::IDC_OUTPUT_FIRST);
            EXPECT_EQ(outputs->GetCount(), 2);
            EXPECT_EQ(outputs->GetLBText(0), "测试用输出端口");
            EXPECT_EQ(outputs->GetLBText(1), "未设置");
            EXPECT_FALSE(d.GetDlgItem(CDlgPortTrack::IDC_CHANNEL_FIRST + 9)->IsWindowEnabled()) << "the drum row keeps its channel";
            EXPECT_TRUE(d.GetDlgItem(CDlgPortTrack::IDC_CHANNEL_FIRST + 8)->IsWindowEnabled());
            d.SendMessage(WM_COMMAND, WPARAM(ending));
            return ending;
        });
        if (ending == IDOK)
            CModalRunner::Get().QueueMessageBoxAnswer(IDOK);  // track 1 is on output 2, which has no device
        EXPECT_EQ(dialog.DoModal(), ending);
    }
    EXPECT_EQ(PortHints().size(), 1u) << "OK alone tells the views";
    EXPECT_EQ(BoxTexts(), (std::vector<CString>{kiv::LoadResString(IDS_NO_MIDI_OUTPUT)}));
    // The first track had channel index 5 on output 1 and now has what row 0 showed: output 2 and
    // channel index 0. The third went back from output 2 to output 1 in the same way.
    EXPECT_EQ(first->GetPort(), 1);
    EXPECT_EQ(first->GetChannel(), 0);
    EXPECT_EQ(third->GetPort(), 0);
    EXPECT_EQ(static_cast<CMidiTrack*>(m_doc->GetTrack(9))->GetChannel(), 9) << "no row was loaded for it";
    EXPECT_TRUE(m_doc->IsModified());
}

TEST_F(PortDialogs, OkBindsTheRowsAndReaddressesTheTracksBeforeTheViewsHear)
{
    WriteIni("[PORT SETTING]\nOUTPUT 1=" + std::string(kCapture) + "\n");
    CDlgPortTrack dialog(m_doc.get());
    dialog.LoadFromTracks(Song().GetTrackList());
    // The menu's entries start at channel 1, so an offset of 11 picks channel 12. The choice is
    // queued ahead because the click on the channel field opens the menu while the dialog is
    // running.
    CModalRunner::Get().QueueMenuChoice(ID_TRACK_OUT_1 + 11);
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    CModalRunner::Get().QueueDialog([](CDialog& d) {
        Click(d.GetDlgItem(CDlgPortTrack::IDC_CHANNEL_FIRST + 2), QPoint(4, 4));
        EXPECT_EQ(d.GetDlgItemText(CDlgPortTrack::IDC_CHANNEL_FIRST + 2), "12");
        // Bad text is not refused but brought into the range 1 to 16 when OK reads the rows; the
        // stored values 0 and 15 below show the result.
        d.SetDlgItemText(CDlgPortTrack::IDC_CHANNEL_FIRST + 4, "x");  // not a number: channel 1
        d.SetDlgItemText(CDlgPortTrack::IDC_CHANNEL_FIRST + 6, "40");  // past 16: channel 16
        Combo(d, CDlgPortTrack::IDC_OUTPUT_FIRST + 3 * 5)->SetCurSel(1);  // output 2 has no device
        d.SendMessage(WM_COMMAND, IDOK);
        return INT_PTR(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(CModalRunner::Get().MenusShown().size(), 1u);
    EXPECT_EQ(BoxTexts(), (std::vector<CString>{kiv::LoadResString(IDS_NO_MIDI_OUTPUT)}));

    TrackBinding binding;
    ReadTrackBinding(binding);
    // The binding keeps a row's port under the row's number and its channel under that number plus
    // 16. Row 2 was set to 12, so key 18 holds 11, and key 5 holds the second output as 1.
    EXPECT_EQ(binding[2 + 16], 11);
    EXPECT_EQ(binding[4 + 16], 0);
    EXPECT_EQ(binding[6 + 16], 15);
    EXPECT_EQ(binding[5], 1);
    auto* third = static_cast<CMidiTrack*>(m_doc->GetTrack(2));
    EXPECT_EQ(third->GetChannel(), 11);
    // Each event carries a channel of its own besides the track's, so changing the track alone
    // would leave its notes on the old channel.
    for (const auto& [tick, part] : third->GetParts())
        for (const auto& [at, event] : part->GetEvents())
            EXPECT_EQ(event->GetChannel(), 11) << "the track's events follow it";
    EXPECT_EQ(static_cast<CMidiTrack*>(m_doc->GetTrack(5))->GetPort(), 1);
    EXPECT_EQ(m_view.channelSeen, 11) << "the views hear of the ports once the tracks have them";
    EXPECT_TRUE(m_doc->IsModified()) << "the song file keeps each track's port and channel";

    // The opener's own write after OK finds nothing left to change.
    m_doc->SetModifiedFlag(FALSE);
    // SaveToTracks returns whether it changed a track. The flag was cleared just before, so a
    // needless second write would show in both checks.
    EXPECT_FALSE(dialog.SaveToTracks(Song().GetTrackList()));
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(PortDialogs, AnUnchangedBindingLeavesTheDocumentAsItWas)
{
    // Without a [TRACK BINDING] section the rows show their defaults, which the tracks of a new
    // song already have, so OK finds nothing to change.
    WriteIni("[PORT SETTING]\nOUTPUT 1=" + std::string(kCapture) + "\n");
    CDlgPortTrack dialog(m_doc.get());
    dialog.LoadFromTracks(Song().GetTrackList());
    CModalRunner::Get().QueueDialog([](CDialog& d) {
        d.SendMessage(WM_COMMAND, IDOK);
        return INT_PTR(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(m_doc->IsModified());
    // The views are told after OK even when no track changed, so the hint alone does not mean that
    // the song was modified.
    EXPECT_EQ(PortHints().size(), 1u);
    // Output 1 has a device and every row uses it, so the warning about a missing output does not
    // come up.
    EXPECT_TRUE(BoxTexts().empty());
}

}  // namespace
