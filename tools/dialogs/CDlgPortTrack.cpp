/*
 * Edits which output and channel each of 16 tracks plays on. The constructor fills the rows from
 * the stored binding, and LoadFromTracks adds only the names of the song's tracks. While the
 * dialog is open the choices live in the controls; OnOK gathers them into the rows, writes the
 * binding, hands the rows to the tracks through SaveToTracks and then tells the document's views.
 * The row number equals the track id throughout.
 */
#include "CDlgPortTrack.h"

#include "CButton.h"
#include "CComboBox.h"
#include "CDirectMusic.h"
#include "CDirectMusicPort.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMenu.h"
#include "CMusicTrack.h"
#include "CStringTable.h"
#include "EKivHint.h"
#include "Guid.h"
#include "KivResourceIds.h"
#include "MusicUtils.h"
#include "ShellUtils.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr const char* kNotSet = "未设置";
constexpr int kNameWidth = 150, kChannelWidth = 40, kOutputWidth = 190;

UINT ChannelId(int row) { return CDlgPortTrack::IDC_CHANNEL_FIRST + UINT(row); }
// The ids of outputs and names interleave in steps of three: row 2 has its output list at 2296 and
// its name at 2298, so the two series do not meet.
UINT OutputId(int row) { return CDlgPortTrack::IDC_OUTPUT_FIRST + 3 * UINT(row); }
UINT NameId(int row) { return CDlgPortTrack::IDC_NAME_FIRST + 3 * UINT(row); }

void BuildDlgPortTrackTemplate(CDialog& d)
{
    d.SetWindowText("每根音轨的 MIDI 输出");
    // Two columns of eight rows, tracks 1 to 8 on the left.
    for (int half = 0; half < 2; ++half) {
        d.BeginColumn();
        d.AddStatic(0xFFFF, "音轨", 0, kNameWidth);
        d.AddStatic(0xFFFF, "通道", 0, kChannelWidth);
        d.AddStatic(0xFFFF, "输出", 0, kOutputWidth);
        for (int row = half * 8; row < half * 8 + 8; ++row) {
            d.NewRow();
            d.AddStatic(NameId(row), "", 0, kNameWidth);
            // The disabled button keeps the drum row's channel menu from opening. OnOK still reads
            // its caption, which gives back the channel it was filled with.
            d.AddButton(ChannelId(row), "", row == CDlgPortTrack::kDrumRow ? DWORD(WS_DISABLED) : 0, kChannelWidth);
            d.AddCombo(OutputId(row), CBS_DROPDOWNLIST, kOutputWidth);
        }
        d.EndColumn();
    }
    d.AddOkCancel();
}

// The name of the port of OUTPUT 1 or OUTPUT 2 in the settings, "未设置" when there is none.
CString OutputName(const CString& portId)
{
    // An empty id or one that does not parse skips the port search, so id is read only after it
    // has been set.
    GUID id;
    CDirectMusicPort* port = !portId.IsEmpty() && kiv::GuidFromString(portId.c_str(), id) ? CDirectMusic::FindPort(id) : nullptr;
    return port ? port->GetPortInfo().strDescription : CString(kNotSet);
}

// The ordinary, drum and TAB string tracks with the ids of the rows.
template <class Fn>
void ForEachRowTrack(CTrackList& tracks, Fn fn)
{
    // The id is used by the callers as an index into the 16 rows, so tracks with other ids are
    // passed over here.
    for (CTrack* track : tracks)
        if (auto* music = dynamic_cast<CMusicTrack*>(track); music && IsMidiKind(track->GetKind()) &&
                                                             track->GetId() >= 0 && track->GetId() < CDlgPortTrack::kRows)
            fn(*music, track->GetId());
}

}  // namespace

CDlgPortTrack::CDlgPortTrack(CKivDoc* document, CWnd* parent) : CDialog(IDD, parent), m_pDocument(document)
{
    RegisterTemplate(IDD, BuildDlgPortTrackTemplate);
    HandleControlRange(BN_CLICKED, IDC_CHANNEL_FIRST, IDC_CHANNEL_FIRST + kRows - 1, &CDlgPortTrack::OnChannelButton);
    HandleCommandRange(ID_TRACK_OUT_1, ID_TRACK_OUT_1 + kRows - 1, &CDlgPortTrack::OnChannelChosen);
    TrackBinding binding;
    ReadTrackBinding(binding);
    // The binding holds the ports first and the channels after them: row 2 has its port at index 2
    // and its channel at 16 + 2 = 18. OnOK writes the same layout.
    for (int row = 0; row < kRows; ++row) {
        m_rows[std::size_t(row)].port = binding[std::size_t(row)];
        m_rows[std::size_t(row)].channel = binding[std::size_t(kRows + row)];
    }
}

// Keeps the address of the list for OnOK, so the list has to outlive the dialog. Without this call
// OnOK writes the settings but touches no track.
void CDlgPortTrack::LoadFromTracks(CTrackList& tracks)
{
    // The rows keep the binding of the settings, which the start checks and warns of: a track
    // set to no output is found here whatever song is open, and OK gives the song's tracks what
    // the rows show.
    m_pTracks = &tracks;
    ForEachRowTrack(tracks, [this](CMusicTrack& track, int id) { m_rows[std::size_t(id)].name = track.GetName(); });
}

bool CDlgPortTrack::SaveToTracks(CTrackList& tracks)
{
    bool changed = false;
    CKivSong* song = m_pDocument ? m_pDocument->GetSong() : nullptr;
    // The lock lasts until the function returns and so covers all the track changes. Without a
    // song an empty lock takes its place and the loop runs just the same.
    CSongLock lock = song ? song->Lock() : CSongLock();
    ForEachRowTrack(tracks, [this, &changed](CMusicTrack& track, int id) {
        const SRow& row = m_rows[std::size_t(id)];
        // Comparing first keeps an OK without any difference from marking the document modified.
        if (track.GetPort() != row.port) {
            track.SetPort(row.port);
            changed = true;
        }
        if (track.GetChannel() != row.channel) {
            track.SetChannel(row.channel);
            changed = true;
        }
    });
    // The song file keeps each track's port and channel.
    if (changed && m_pDocument)
        m_pDocument->SetModifiedFlag(TRUE);
    return changed;
}

BOOL CDlgPortTrack::OnInitDialog()
{
    CDialog::OnInitDialog();
    std::vector<CString> ports, modules, resets;
    ReadPortSetting(ports, modules, resets);
    const CString outputs[2] = {OutputName(ports[0]), OutputName(ports[1])};
    for (int row = 0; row < kRows; ++row) {
        const SRow& data = m_rows[std::size_t(row)];
        auto* output = static_cast<CComboBox*>(GetDlgItem(int(OutputId(row))));
        for (const CString& name : outputs)
            output->AddString(name);
        // The position in the list is the port number, 0 for output 1. Names could not serve, as
        // both outputs may read "未设置". Any other port selects nothing, and OnOK then leaves it as
        // it was.
        output->SetCurSel(data.port == 0 || data.port == 1 ? data.port : -1);
        const CString name = data.name.IsEmpty() ? FormatTrackCaption(row + 1, TK_MIDI, CString()) : data.name;
        SetDlgItemText(int(NameId(row)), name);
        // Channels are stored from 0 and shown from 1: a stored 9 reads "10".
        SetDlgItemText(int(ChannelId(row)), FormatString("%d", data.channel + 1));
    }
    return TRUE;
}

void CDlgPortTrack::OnChannelButton(UINT id)
{
    // The chosen command tells the channel but not the row, so the row is kept here for
    // OnChannelChosen. Counting from 1 leaves 0 to mean that no menu has been opened.
    m_nMenuRow = int(id - IDC_CHANNEL_FIRST) + 1;
    CMenu menu;
    if (!menu.LoadMenu(IDR_TRACK_OUT) || !menu.GetSubMenu(0))
        return;
    POINT cursor;
    GetCursorPos(&cursor);
    menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
}

void CDlgPortTrack::OnChannelChosen(UINT command)
{
    if (m_nMenuRow < 1 || m_nMenuRow > kRows)
        return;
    // Only the caption changes; it holds the choice until OnOK parses it, so Cancel drops it. The
    // command ID_TRACK_OUT_1 + 4 shows "5".
    SetDlgItemText(int(ChannelId(m_nMenuRow - 1)), FormatString("%d", int(command - ID_TRACK_OUT_1) + 1));
}

void CDlgPortTrack::OnOK()
{
    TrackBinding binding;
    for (int row = 0; row < kRows; ++row) {
        SRow& data = m_rows[std::size_t(row)];
        const int port = static_cast<CComboBox*>(GetDlgItem(int(OutputId(row))))->GetCurSel();
        if (port != CB_ERR)
            data.port = port;
        // A caption that is not a number reads as 0 and becomes channel 1.
        data.channel = std::clamp(std::atoi(GetDlgItemText(int(ChannelId(row))).c_str()), 1, 16) - 1;
        binding[std::size_t(row)] = data.port;
        binding[std::size_t(kRows + row)] = data.channel;
    }
    // The warning below does not hold the dialog back: the binding is already written, and the
    // tracks still get their ports.
    WriteTrackBinding(binding);
    if (!IsTrackBindingValid())
        MessageBoxById(IDS_NO_MIDI_OUTPUT);
    // The tracks first, so that the views refresh from their new ports.
    if (m_pTracks)
        SaveToTracks(*m_pTracks);
    if (m_pDocument)
        m_pDocument->UpdateViews(nullptr, MakeHint(KIVHINT_MIDI_PORTS));
    EndDialog(IDOK);
}
