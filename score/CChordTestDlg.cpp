/*
 * Ties a modal dialog to one playback run. OnInitDialog subscribes the window to the player's
 * notices, seeks and starts the timer; the notices then drive OnPlayerNotify until the dialog
 * ends. The caller must set m_pPlayer and m_range before running it, because OnInitDialog reads
 * both.
 */
#include "CChordTestDlg.h"

#include "CSimplePlayer.h"
#include "CWndNotifyTarget.h"
#include "EPlayerNotify.h"
#include "KivResourceIds.h"
#include "MidiMessages.h"

namespace {

void BuildTestDialog(CDialog& d)
{
    d.AddStatic(CChordTestDlg::IDC_ICON, "", SS_ICON);
    d.AddStatic(CChordTestDlg::IDC_PLAYING, "播放中");
    d.NewRow();
    d.AddStretch();
    d.AddButton(IDOK, "确定", BS_DEFPUSHBUTTON);
}

}  // namespace

CChordTestDlg::CChordTestDlg(CWnd* parent) : CDialog(IDD, parent)
{
    RegisterTemplate(IDD, BuildTestDialog);
    HandleMessage(WM_KIV_PLAYER_NOTIFY, &CChordTestDlg::OnPlayerNotify);
}

CChordTestDlg::~CChordTestDlg() { StopListening(); }

BOOL CChordTestDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_title.IsEmpty() ? "代码判断" : m_title.c_str());
    SetDlgItemIcon(IDC_ICON, IDI_NOTE_EIGHTH);
    if (!m_pPlayer)
        return FALSE;
    // The listener needs m_hWnd, which exists only once the window does, and is added before the
    // timer starts so that no notice of the run is missed.
    m_pListener = std::make_unique<CWndNotifyTarget>(m_hWnd);
    m_pPlayer->AddListener(m_pListener.get());
    m_pPlayer->Locate(m_range.from, true);
    m_pPlayer->StartTimer();
    return TRUE;
}

void CChordTestDlg::StopListening()
{
    // Repeated calls do nothing, as the first one empties m_pListener; the player holds a bare
    // pointer, so removal precedes the reset.
    if (m_pListener && m_pPlayer)
        m_pPlayer->RemoveListener(m_pListener.get());
    m_pListener.reset();
}

LRESULT CChordTestDlg::OnPlayerNotify(WPARAM code, LPARAM value)
{
    // The range's end is exclusive: with m_range.to at 1920, a notice of 1919 plays on and 1920
    // stops.
    if (code == PLAYER_NOTIFY_STOPPED) {
        StopListening();
        EndDialog(IDOK);
    } else if (code == PLAYER_NOTIFY_POSITION && int(value) >= m_range.to && m_pPlayer) {
        // The stopped notice then closes the dialog.
        m_pPlayer->Stop();
    }
    return 1;
}

void CChordTestDlg::OnOK()
{
    if (m_pPlayer)
        m_pPlayer->Stop();
    StopListening();
    CDialog::OnOK();
}

void CChordTestDlg::OnCancel()
{
    if (m_pPlayer)
        m_pPlayer->Stop();
    StopListening();
    CDialog::OnCancel();
}
