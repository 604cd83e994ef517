// The document as the user's handle on its player: the transport keys the application hands it
// (Space, S, Esc), the Play menu and the player toolbar, locating from the editors, the record
// target, and the edit lock of a modal edit tool.
#include <algorithm>

#include "CBeatMap.h"
#include "CCmdUI.h"
#include "CEventList.h"
#include "CFrameWnd.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMenu.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CRecordablePlayer.h"
#include "CStringTable.h"
#include "CUpdateHint.h"
#include "CWinApp.h"
#include "EKivHint.h"
#include "KivResourceIds.h"
#include "WinUi.h"

namespace {

// The Play menu's place among the main menu's titles.
constexpr UINT kPlayMenuPosition = 4;

const CBeatMap& Beats() { return *CBeatMap::GetGlobal(); }

int MeasureOf(int tick)
{
    int measure = 0, beat = 0, inBeat = 0;
    Beats().TickToMBT(tick, measure, beat, inBeat);
    return measure;
}

int MeasureStart(int measure) { return Beats().MeasureToTick(measure, 0, 0); }

bool IsRecordableTrack(const CTrack* track)
{
    return track && track->GetId() >= 0 && IsMidiKind(track->GetKind());
}

}  // namespace

bool CKivDoc::IsPlayerBusy() const { return m_pPlayer->IsPlaying(); }

void CKivDoc::StartPlaying()
{
    if (m_nPlayStartTick == -1)
        m_nPlayStartTick = m_pSong->GetPosition(CSong::POS_CURRENT);
    if (m_nEditLock == 0 && m_nAcceptKeys != 0)
        m_pPlayer->StartTimer();
}

void CKivDoc::TogglePlay()
{
    if (m_pPlayer->IsPlaying()) {
        m_pPlayer->Stop();
        return;
    }
    // The blinking events are about to go: the song must not play before they have.
    if (IsBusy(BUSY_EDIT_REQUEST))
        return;
    StartPlaying();
}

void CKivDoc::PlaySoloTrack()
{
    if (m_frame.IsToolWindowActive() || m_pPlayer->IsPlaying() || m_nEditLock != 0 || IsBusy(BUSY_EDIT_REQUEST))
        return;
    const CMidiTrack* track = m_pSong->GetActiveTrack();
    if (!track || !IsMidiKind(track->GetKind()))
        return;
    if (m_nPlayStartTick == -1)
        m_nPlayStartTick = m_pSong->GetPosition(CSong::POS_CURRENT);
    m_pSong->SetSingleTrackId(track->GetId());
    StartPlaying();
}

void CKivDoc::StopAndReturn()
{
    if (!m_pPlayer->IsPlaying())
        return;
    const int now = m_pSong->GetPosition(CSong::POS_CURRENT);
    // Without a remembered start (the player was started from elsewhere) it stays where it is.
    const int start = m_nPlayStartTick >= 0 ? m_nPlayStartTick : now;
    m_frame.SetPlayedRange(start, now);
    m_pPlayer->Stop();
    m_pPlayer->AllNotesOff();
    m_pPlayer->Locate(start, true);
    m_nPlayStartTick = -1;
}

void CKivDoc::LocateTo(int tick)
{
    if (m_pPlayer->IsPlaying())
        return;
    m_frame.NotifyActiveViewLocate(tick);
    m_pPlayer->Locate(tick, true);
}

CMidiTrack* CKivDoc::FindRecordTarget() const
{
    for (CTrack* track : m_pSong->GetTrackList()) {
        auto* midi = dynamic_cast<CMidiTrack*>(track);
        if (IsRecordableTrack(midi) && midi->IsRecord())
            return midi;
    }
    return nullptr;
}

void CKivDoc::SetTrackRecordFlag(int trackId, BOOL value)
{
    // An id that names no such track takes the flag from none.
    if (!IsRecordableTrack(dynamic_cast<CMidiTrack*>(m_pSong->FindTrack(trackId))))
        return;
    CSongLock lock = m_pSong->Lock();  // the MIDI thread picks the record track under it
    for (CTrack* track : m_pSong->GetTrackList()) {
        auto* midi = dynamic_cast<CMidiTrack*>(track);
        if (!IsRecordableTrack(midi))
            continue;
        if (midi->GetId() == trackId)
            midi->SetRecord(value != FALSE);
        else if (value)
            midi->SetRecord(false);
    }
}

void CKivDoc::ResetMarksAndSelection()
{
    const int now = m_pSong->GetPosition(CSong::POS_CURRENT);
    m_pSong->SetPosition(CSong::POS_RANGE_START, now);
    m_pSong->SetPosition(CSong::POS_RANGE_END, now);
    m_frame.ClearEditorSelections();
    CEventList deselected;
    ClearEventSelection(deselected);
    if (deselected.empty())
        return;
    CUpdateHintEventList hint(&deselected);
    UpdateViews(nullptr, MakeHint(KIVHINT_SELECTION), &hint);
}

void CKivDoc::LocateCommand(int tick)
{
    // The player does not move while it plays; nothing else may then either.
    if (m_pPlayer->IsPlaying())
        return;
    m_pPlayer->Locate(tick, true);
    m_nPlayStartTick = -1;
    ResetMarksAndSelection();
}

void CKivDoc::OnPlayerCommand(UINT id)
{
    const bool playing = m_pPlayer->IsPlaying();
    const int now = m_pSong->GetPosition(CSong::POS_CURRENT);
    switch (id) {
    case ID_PLAY_TOGGLE:
        TogglePlay();
        break;
    case ID_PLAY_START:
        if (!playing && !IsBusy(BUSY_EDIT_REQUEST))
            StartPlaying();
        break;
    case ID_PLAY_TRACK:
        // The menu's "play this track" (S) plays the active track alone.
        if (playing)
            m_pPlayer->Stop();
        else
            PlaySoloTrack();
        break;
    case ID_PLAY_STOP:
    case ID_PLAY_STOP_RETURN:
        StopAndReturn();
        break;
    case ID_PLAY_LOOP:
        m_pSong->SetLoop(!m_pSong->IsLoop());
        break;
    case ID_PLAY_SOUND_OFF:
        m_pPlayer->AllNotesOff();
        break;
    case ID_PLAY_PREV_BAR:
        LocateCommand(MeasureStart(std::max(MeasureOf(now) - 1, 0)));
        break;
    case ID_PLAY_NEXT_BAR:
        LocateCommand(std::min(MeasureStart(MeasureOf(now) + 1), m_pSong->GetSongEnd()));
        break;
    case ID_PLAY_TO_HEAD:
        LocateCommand(0);
        break;
    case ID_PLAY_TO_END:
        LocateCommand(MeasureStart(MeasureOf(std::max(m_pSong->GetSongEnd() - 1, 0))));
        break;
    case ID_PLAY_RECORD:
        if (!FindRecordTarget()) {
            AfxMessageBox("未设置录音用音轨", MB_ICONHAND);
            break;
        }
        // Armed with nothing to play into it (no input port, neither note tool open), the take
        // would start and stay empty: the user hears why instead. Disarming needs no input.
        if (!m_pSong->IsRecording() && !HasMidiInput() && !m_frame.IsKeyboardToolOpen() && !m_frame.IsGuitarToolOpen()) {
            AfxMessageBox(kiv::LoadResString(IDS_RECORD_NO_INPUT), MB_ICONEXCLAMATION);
            break;
        }
        m_pSong->SetLoop(false);
        m_pPlayer->SetRecording(!m_pSong->IsRecording());
        break;
    default:
        break;
    }
}

void CKivDoc::OnUpdatePlayerCommand(CCmdUI* ui)
{
    if (m_nEditLock != 0) {
        ui->Enable(FALSE);
        return;
    }
    const bool playing = m_pPlayer->IsPlaying();
    const bool recording = m_pSong->IsRecording();
    bool enabled = !playing;
    switch (ui->m_nID) {
    case ID_PLAY_TOGGLE:
        enabled = true;
        break;
    case ID_PLAY_STOP:
    case ID_PLAY_STOP_RETURN:
        enabled = playing;
        break;
    case ID_PLAY_LOOP:
        ui->SetCheck(m_pSong->IsLoop() && !recording ? 1 : 0);
        enabled = !recording;
        break;
    case ID_PLAY_RECORD: {
        const bool target = FindRecordTarget() != nullptr;
        // A record flag left behind by a record target that is gone would start a take with
        // nowhere to go.
        if (recording && !target && !playing) {
            m_pSong->SetRecording(false);
            m_pPlayer->SetRecording(false);
        }
        ui->SetCheck(m_pSong->IsRecording() ? 1 : 0);
        enabled = !playing && target;
        break;
    }
    default:
        break;
    }
    ui->Enable(enabled);
    if (!enabled)
        return;
    auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (CMenu* menu = main ? main->GetMenu() : nullptr)
        menu->EnableMenuItem(kPlayMenuPosition, MF_BYPOSITION | MF_ENABLED);
}

void CKivDoc::SetEditLock(int lock, BOOL refresh)
{
    if (lock == m_nEditLock)
        return;
    m_nEditLock = lock;
    if (refresh)
        m_frame.RefreshTrackList(false);
}
