/*
 * Runs the mixer window: a fixed master strip with a stack of track strips built from the song's
 * display order below it. A moved master control goes through SendMaster to the document's player
 * and, for pan and the three effects, is copied onto the strips. In the other direction the
 * player's notices arrive in OnPlayerNotify, which recomputes the meters and has the strips
 * re-read their channels. The strip list, the fade state and the fitted height are shared by the
 * rebuild, re-order, fade and resize code. SetDocument connects the player, and strips can only be
 * built once both a song and a window exist.
 */
#include "CDlgMixer.h"

#include "CBeatMap.h"
#include "CBitmapManager.h"
#include "CDlgCopyValues.h"
#include "CDlgFade.h"
#include "CDlgMixerTab.h"
#include "CDocModalScope.h"
#include "CEventList.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiTrack.h"
#include "CPaintDC.h"
#include "CPortEntry.h"
#include "CRecordablePlayer.h"
#include "CStUndoRegister.h"
#include "CStringTable.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "CWinApp.h"
#include "CWndNotifyTarget.h"
#include "EKivHint.h"
#include "EPlayerNotify.h"
#include "KeyState.h"
#include "KivResourceIds.h"
#include "MidiMessages.h"
#include "WindowPlacement.h"

#include <algorithm>
#include <cstdio>

namespace {

// The size of the master strip alone, with which the window is created; FitHeight adds the strips'
// height later.
constexpr SIZE kMasterSize{418, 20};
constexpr int kFirstOutput = 0;
constexpr int kLastBar = 998;
constexpr int kFirstTop = 110;  // pixels below the main window's top, clear of its bars  // bar indexes from 0: bar 999 is the last a song has

// Where each control lies.
constexpr CSkinDialog::SControlPlace kMasterLayout[] = {
    {CDlgMixer::IDC_ACTIVE, {4, 4, 16, 16}},          {CDlgMixer::IDC_MASTER_VOLUME, {47, 2, 123, 18}},
    {CDlgMixer::IDC_FADE_ARMED, {127, 4, 139, 16}},   {CDlgMixer::IDC_FADE, {145, 4, 170, 16}},
    {CDlgMixer::IDC_COPY, {185, 4, 197, 16}},         {CDlgMixer::IDC_PAN, {205, 2, 220, 17}},
    {CDlgMixer::IDC_TEMPO, {230, 2, 245, 17}},        {CDlgMixer::IDC_TRANSPOSE, {252, 2, 267, 17}},
    {CDlgMixer::IDC_REVERB, {276, 2, 291, 17}},       {CDlgMixer::IDC_CHORUS, {298, 2, 313, 17}},
    {CDlgMixer::IDC_DELAY, {320, 2, 335, 17}},        {CDlgMixer::IDC_METER_LEFT, {341, 3, 415, 9}},
    {CDlgMixer::IDC_METER_RIGHT, {341, 11, 415, 17}},
};

// Creates the controls without positions; kMasterLayout supplies those by control id in
// OnInitDialog. The closing loop counts from IDC_PAN to IDC_DELAY, so the six knob ids must stay
// consecutive (1560 to 1565).
void BuildMixerTemplate(CDialog& d)
{
    d.SetWindowText("混音器");
    d.AddCustom(std::make_unique<CWnd>(), CDlgMixer::IDC_METER_RIGHT, 74, 6);
    d.AddCustom(std::make_unique<CWnd>(), CDlgMixer::IDC_METER_LEFT, 74, 6);
    d.AddButton(CDlgMixer::IDC_ACTIVE, "", BS_OWNERDRAW);
    d.AddSlider(CDlgMixer::IDC_MASTER_VOLUME);
    d.AddButton(CDlgMixer::IDC_FADE_ARMED, "", BS_OWNERDRAW);
    d.AddButton(CDlgMixer::IDC_FADE, "", BS_OWNERDRAW);
    d.AddButton(CDlgMixer::IDC_COPY, "", BS_OWNERDRAW);
    for (UINT knob = CDlgMixer::IDC_PAN; knob <= CDlgMixer::IDC_DELAY; ++knob)
        d.AddCustom(std::make_unique<CWnd>(), knob, 15, 15);
}

// Relies on the same unbroken run of knob ids as the template loop; an id put between them would
// be taken for a knob.
bool IsMasterKnob(UINT id) { return id >= CDlgMixer::IDC_PAN && id <= CDlgMixer::IDC_DELAY; }

// Gathers what the strip rules need to know about a track id. An id without a track gives the
// default record, with exists left unset. A track counts as MIDI only when both its class and its
// kind say so, with the kind between TK_MIDI and TK_TAB_STRING.
mixer::STrackInfo TrackInfo(CKivSong& song, int id)
{
    mixer::STrackInfo info;
    CTrack* track = song.FindTrack(id);
    if (!track)
        return info;
    info.exists = true;
    info.id = track->GetId();
    info.kind = track->GetKind();
    info.midi = dynamic_cast<CMidiTrack*>(track) && info.kind >= TK_MIDI && info.kind <= TK_TAB_STRING;
    return info;
}

}  // namespace

CDlgMixer::CDlgMixer(CWnd* parent) : CSkinDialog(IDD, parent), m_placement("mixer")
{
    RegisterPlacedTemplate(IDD, kMasterSize, WS_POPUP | WS_CAPTION, BuildMixerTemplate);
    HandleControl(BN_CLICKED, IDC_ACTIVE, &CDlgMixer::OnActiveBox);
    HandleControl(BN_CLICKED, IDC_FADE_ARMED, &CDlgMixer::OnFadeArmedBox);
    HandleControl(BN_CLICKED, IDC_FADE, &CDlgMixer::OnFadeButton);
    HandleControl(BN_CLICKED, IDC_COPY, &CDlgMixer::OnCopyValues);
    HandleMessage(WM_KIV_PLAYER_NOTIFY, &CDlgMixer::OnPlayerNotify);
}

// Destroying the window runs OnDestroy, which already frees the strips, so RemoveStrips then finds
// an empty list. It has work only when strips are left without that having happened.
CDlgMixer::~CDlgMixer()
{
    if (m_hWnd)
        DestroyWindow();
    RemoveStrips();
}

BOOL CDlgMixer::Create(UINT idd, CWnd* parent)
{
    if (!CSkinDialog::Create(idd, parent))
        return FALSE;
    // Only without a restorable placement is a position computed. With the main window's left at
    // 100, its width 1000 and a mixer 424 wide, the left edge is 100 + (1000 - 424) / 2 = 388. A
    // mixer wider than the main window starts at the main window's left edge, since the offset is
    // never below 0.
    if (!m_placement.Restore(this, nullptr, nullptr))
        if (CWnd* main = AfxGetMainWnd(); main && main != this) {
            // The first time: over the main window's editors, growing downwards with its strips.
            CRect frame, window;
            main->GetWindowRect(&frame);
            GetWindowRect(&window);
            MoveWindow(frame.left + std::max(0, (frame.Width() - window.Width()) / 2), frame.top + kFirstTop, window.Width(),
                       window.Height(), FALSE);
        }
    return TRUE;
}

CSimplePlayer* CDlgMixer::GetPlayer() const { return m_pDocument ? m_pDocument->GetPlayer() : nullptr; }

void CDlgMixer::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_METER_RIGHT, m_meterRight);
    DDX_Control(dx, IDC_METER_LEFT, m_meterLeft);
    DDX_Control(dx, IDC_ACTIVE, m_active);
    DDX_Control(dx, IDC_MASTER_VOLUME, m_volume);
    DDX_Control(dx, IDC_FADE_ARMED, m_fadeArmed);
    DDX_Control(dx, IDC_FADE, m_fade);
    DDX_Control(dx, IDC_COPY, m_copy);
    DDX_Control(dx, IDC_PAN, m_pan);
    DDX_Control(dx, IDC_TEMPO, m_tempo);
    DDX_Control(dx, IDC_TRANSPOSE, m_transpose);
    DDX_Control(dx, IDC_REVERB, m_reverb);
    DDX_Control(dx, IDC_CHORUS, m_chorus);
    DDX_Control(dx, IDC_DELAY, m_delay);
}

BOOL CDlgMixer::OnInitDialog()
{
    // Set before the base class initialises, so that the background is already chosen when the
    // skin code runs.
    m_nBackgroundId = IDB_MIXER_MASTER;
    CSkinDialog::OnInitDialog();
    // Measured while the window still has only its master strip. The bottom of this rectangle is
    // where the strips start, so it must not be taken again once strips have made the window
    // taller.
    GetClientRect(&m_rcMaster);
    RemoveStrips();
    PlaceControls(kMasterLayout);
    InitMasterControls();
    EnableToolTips(TRUE);
    return TRUE;  // the window layer takes FALSE for a failed initialisation
}

// Gives the controls their bitmaps and ranges before ResetMasterValues sets positions within them.
// A document set before the window existed gets its strips here, because SetDocument could not
// build them then.
void CDlgMixer::InitMasterControls()
{
    m_bDragByBackground = TRUE;
    m_active.SetSkin(IDB_MIXER_ACTIVE, IDB_MIXER_ACTIVE_ON, 0, CString());
    m_volume.SetBitmaps(IDB_MIXER_SLIDER, IDB_MIXER_THUMB);
    m_fadeArmed.SetSkin(IDB_MIXER_FADE_BOX, 0, IDB_MIXER_FADE_BOX_OFF, CString());
    m_fade.SetSkin(IDB_MIXER_FADE_BUTTON, 0, IDB_MIXER_FADE_BUTTON_OFF, CString());
    m_copy.SetSkin(IDB_MIXER_COPY, 0, 0, CString());
    m_meterLeft.SetBitmaps(IDB_MIXER_METER, IDB_MIXER_METER_BAR);
    m_meterRight.SetBitmaps(IDB_MIXER_METER, IDB_MIXER_METER_BAR);
    m_volume.SetRange(0, 127);
    for (CSkinAngleCtrl* knob : {&m_pan, &m_tempo, &m_transpose, &m_reverb, &m_chorus, &m_delay})
        knob->SetRange(0, 127);
    m_tempo.SetTipMode(1);
    m_transpose.SetTipMode(2);
    // The fade button stays disabled until the box beside it is ticked.
    m_fade.EnableWindow(FALSE);
    ResetMasterValues();
    if (m_pDocument) {
        BuildStrips();
        UpdateMeters();
    }
}

// ---- The master controls ----

int CDlgMixer::PortMasterPosition()
{
    // The port's volume is in units of 128 to one slider step: 12800 gives 100 and 16383 gives
    // 127. A port that is missing or reports a negative volume gives the start value, 100.
    const CPortEntry* entry = GetPortEntry(kFirstOutput);
    const int volume = entry ? entry->GetMasterVolume() : -1;
    return volume < 0 ? kMasterVolume : volume / 128;
}

// Sets the positions first, then passes the seven ids through ResetMasterControl, which repaints
// and sends them. Without a player the controls still take their start values and nothing is sent.
void CDlgMixer::ResetMasterValues()
{
    m_volume.SetPos(kMasterVolume);
    m_volume.Invalidate(FALSE);
    m_reverb.SetValue(kReverb);
    m_chorus.SetValue(kChorus);
    m_delay.SetValue(kDelay);
    m_pan.SetValue(kPan);
    m_tempo.SetBearing(mixer::kTempoStartBearing);
    m_transpose.SetBearing(mixer::kTransposeStartBearing);
    for (UINT id : {IDC_MASTER_VOLUME, IDC_REVERB, IDC_CHORUS, IDC_DELAY, IDC_PAN, IDC_TEMPO, IDC_TRANSPOSE})
        ResetMasterControl(id);
}

// Puts one control back to its start value and sends it. An id that is not a resettable master
// control returns before the send.
void CDlgMixer::ResetMasterControl(UINT id)
{
    switch (id) {
    case IDC_MASTER_VOLUME:
        m_volume.SetPos(kMasterVolume);
        m_volume.Invalidate(FALSE);
        break;
    case IDC_REVERB: m_reverb.SetValue(kReverb), m_reverb.Redraw(); break;
    case IDC_CHORUS: m_chorus.SetValue(kChorus), m_chorus.Redraw(); break;
    case IDC_DELAY: m_delay.SetValue(kDelay), m_delay.Redraw(); break;
    case IDC_PAN: m_pan.SetValue(kPan), m_pan.Redraw(); break;
    case IDC_TEMPO: m_tempo.SetBearing(mixer::kTempoStartBearing), m_tempo.Redraw(); break;
    case IDC_TRANSPOSE: m_transpose.SetBearing(mixer::kTransposeStartBearing), m_transpose.Redraw(); break;
    default: return;
    }
    SendMaster(id);
}

// Sends what the master control shows through the player.
void CDlgMixer::SendMaster(UINT id)
{
    CSimplePlayer* player = GetPlayer();
    if (!player)
        return;
    switch (id) {
    // The reverse of PortMasterPosition: slider position 100 is sent as 12800, and 127 as 16256.
    case IDC_MASTER_VOLUME: player->SetMasterVolume(m_volume.GetPos() * 128); return;
    case IDC_PAN: player->SetPanAll(m_pan.GetValue()); return;
    case IDC_REVERB: player->SetReverb(m_reverb.GetValue()); return;
    case IDC_CHORUS: player->SetChorus(m_chorus.GetValue()); return;
    case IDC_DELAY: player->SetVariation(m_delay.GetValue()); return;
    case IDC_TEMPO:
    case IDC_TRANSPOSE: {
        // Tempo and transposition are read from the knob's pointer, which can stand where it gives
        // no value. Nothing is sent then, and the player keeps its last setting.
        const int value = (id == IDC_TEMPO ? m_tempo : m_transpose).ReadPointer();
        if (value == mixer::kNoValue)
            return;
        if (id == IDC_TEMPO)
            player->SetTempoScale(mixer::TempoScalePercent(value));
        else
            player->SetTranspose(mixer::TransposeSemitones(value));
        return;
    }
    default: return;
    }
}

void CDlgMixer::OnHScroll(UINT code, UINT pos, CWnd* bar)
{
    // Moves count only with a document, a player and the mixer-active box ticked. The box's own
    // state is asked here, which SetActive keeps equal to m_nActive.
    if (!m_pDocument || !GetPlayer() || !m_active.GetCheck() || !bar)
        return;
    const UINT id = UINT(bar->GetDlgCtrlID());
    if (bar == &m_volume) {
        // While the thumb is dragged or dropped the position comes with the message; for other
        // scroll codes it is read from the slider.
        const int p = (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) ? int(pos) : m_volume.GetPos();
        GetPlayer()->SetMasterVolume(p * 128);
        return;
    }
    if (!IsMasterKnob(id))
        return;
    SendMaster(id);
    ShowOnStrips(id);
    if (id != IDC_TRANSPOSE) {
        UpdateMeters();
        RefreshStrips(FALSE);
    }
}

// Tempo and transposition have no value on a strip, so they leave through the default case with
// the strips untouched.
void CDlgMixer::ShowOnStrips(UINT id)
{
    // The strips show the value every channel takes at once: the ports take it on the player's
    // thread, so re-reading them now would show the value before.
    CDlgMixerTrackMod::EValue value;
    CSkinAngleCtrl* knob;
    switch (id) {
    case IDC_PAN: value = CDlgMixerTrackMod::VALUE_PAN, knob = &m_pan; break;
    case IDC_REVERB: value = CDlgMixerTrackMod::VALUE_REVERB, knob = &m_reverb; break;
    case IDC_CHORUS: value = CDlgMixerTrackMod::VALUE_CHORUS, knob = &m_chorus; break;
    case IDC_DELAY: value = CDlgMixerTrackMod::VALUE_VARIATION, knob = &m_delay; break;
    default: return;
    }
    for (CDlgMixerTrackMod* strip : m_strips) {
        strip->StoreValue(value, knob->GetValue());
        strip->SyncControls();
    }
}

// Handles two notices itself: a double-click on a master knob, which resets it and carries the
// start value to the strips as a move would, and a tooltip's request for text. Others go to the
// base class.
BOOL CDlgMixer::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code == NM_DBLCLK && IsMasterKnob(UINT(hdr->idFrom))) {
        ResetMasterControl(UINT(hdr->idFrom));
        ShowOnStrips(UINT(hdr->idFrom));
        UpdateMeters();
        RefreshStrips(FALSE);
        *result = 0;
        return TRUE;
    }
    if (hdr->code == TTN_NEEDTEXT) {
        auto* text = reinterpret_cast<NMTTDISPTEXT*>(lParam);
        // The notice's id is a window handle only when TTF_IDISHWND is set; otherwise it must not
        // be turned into a window.
        CWnd* tool = (text->uFlags & TTF_IDISHWND) ? FromHandle(HWND(hdr->idFrom)) : nullptr;
        if (!tool || !tool->GetDlgCtrlID()) {
            *result = 0;
            return FALSE;
        }
        // The tooltip shows the volume the port reports, which can differ for a moment from the
        // slider while a new value is on its way.
        if (tool == &m_volume)
            std::snprintf(text->szText, sizeof(text->szText), "%3d ", PortMasterPosition());
        *result = 1;
        return TRUE;
    }
    return CSkinDialog::OnNotify(wParam, lParam, result);
}

void CDlgMixer::OnActiveBox() { SetActive(!m_nActive); }

// Switches the strips and master controls together and disarms the fade either way. BuildStrips
// ends with this call, so a rebuild also switches the mixer on and drops an armed fade.
void CDlgMixer::SetActive(BOOL active)
{
    for (CDlgMixerTrackMod* strip : m_strips)
        strip->SetActive(active);
    m_nActive = active;
    m_active.SetCheck(active);
    m_active.UpdateWindow();
    // An inactive mixer shows the port's master volume. An active one keeps what it sent last:
    // the port takes it on the player's thread, a moment later.
    if (!active) {
        m_volume.SetPos(PortMasterPosition());
        m_volume.Invalidate(FALSE);
    }
    for (CWnd* control : std::initializer_list<CWnd*>{&m_volume, &m_fadeArmed, &m_fade, &m_pan, &m_tempo, &m_transpose,
                                                       &m_reverb, &m_chorus, &m_delay})
        control->EnableWindow(active);
    // Must follow the loop above, which enables the fade button along with the rest; Disarm
    // disables it again because the fade is no longer armed.
    Disarm();
    UpdateWindow();
}

// Takes the temporary fade events out of the song and resets the box and button. The ramp itself
// stays in m_fadeRamp, but ApplyFadePreview will not use it while the fade is unarmed.
void CDlgMixer::Disarm()
{
    m_nFadeArmed = 0;
    m_fadeArmed.SetCheck(FALSE);
    m_fade.EnableWindow(FALSE);
    ApplyFadePreview(FALSE);
}

// ---- The meters ----

void CDlgMixer::UpdateMeters()
{
    // With the mixer inactive, or a fade armed, the slider follows the port, so a playing ramp
    // moves it. Otherwise the user's position stands. This comes first because the levels below
    // are computed from the slider.
    if (!m_nActive || m_nFadeArmed) {
        m_volume.SetPos(PortMasterPosition());
        m_volume.Invalidate(FALSE);
    }
    std::vector<mixer::SChannelLevel> channels;
    channels.reserve(m_strips.size());
    for (CDlgMixerTrackMod* strip : m_strips) {
        mixer::SChannelLevel c;
        CMidiTrack* track = strip->GetMidiTrack();
        if (track && track->GetKind() <= TK_TAB_STRING && track->GetId() >= 0) {
            c.midiTrack = true;
            c.volume = track->GetVolume();
            c.expression = track->GetExpression();
            c.level = track->GetLevel();
            c.pan = track->GetPan();
        }
        // A strip without a usable MIDI track still adds a default entry, so that entry i, and
        // with it meters.strips[i], belongs to strip i.
        channels.push_back(c);
    }
    const mixer::SMeters meters = mixer::ComputeMeters(m_volume.GetPos(), channels);
    for (std::size_t i = 0; i < m_strips.size(); ++i)
        m_strips[i]->SetLevel(meters.strips[i]);
    m_meterLeft.SetLevel(meters.left);
    m_meterRight.SetLevel(meters.right);
}

// Repaints at once through UpdateWindow instead of waiting for the next paint message, so the
// strips keep up with playback.
void CDlgMixer::RefreshStrips(BOOL force)
{
    for (CDlgMixerTrackMod* strip : m_strips) {
        strip->UpdateFromChannel(FALSE, force);
        strip->Refresh();
        strip->UpdateWindow();
    }
}

// The meters go first because they set the levels of the strips that are then repainted.
void CDlgMixer::UpdateStrips(BOOL force)
{
    UpdateMeters();
    RefreshStrips(force);
}

void CDlgMixer::EnableStrips(BOOL enable)
{
    m_copy.EnableWindow(enable);
    for (CDlgMixerTrackMod* strip : m_strips)
        strip->EnableStrip(enable);
}

// ---- The document and its player ----

void CDlgMixer::Listen(CSimplePlayer* player)
{
    // At most one player is listened to. The same player again changes nothing, so the listener is
    // not added twice; another one is joined only after the old one has dropped the listener.
    if (m_pListened == player)
        return;
    if (m_pListened && m_pListener)
        m_pListened->RemoveListener(m_pListener.get());
    m_pListened = player;
    if (!player || !m_hWnd)
        return;
    if (!m_pListener)
        m_pListener = std::make_unique<CWndNotifyTarget>(m_hWnd);
    player->AddListener(m_pListener.get());
}

// Giving the same document again rebuilds its strips but keeps the listener if the player is the
// same. Without a window only the pointer is kept, and InitMasterControls builds the strips later.
void CDlgMixer::SetDocument(CKivDoc* document)
{
    if (document != m_pDocument)
        Listen(nullptr);  // the old document's player may go with it
    m_pDocument = document;
    if (!m_hWnd)
        return;
    if (!document) {
        RemoveStrips();
        return;
    }
    BuildStrips();
    Listen(GetPlayer());
    // Without a player this is false, so the strips and the copy button are disabled just as
    // during playback. It is applied after BuildStrips, whose new strips would otherwise miss it.
    const bool idle = GetPlayer() && !GetPlayer()->IsPlaying();
    EnableStrips(idle);
}

LRESULT CDlgMixer::OnPlayerNotify(WPARAM code, LPARAM tick)
{
    // A hidden mixer ignores the notices; OnShowWindow brings the meters up to date when it
    // appears again.
    if (!IsWindowVisible())
        return 1;
    switch (code) {
    case PLAYER_NOTIFY_STARTED:
        m_nLastTick = 0;
        // The tempo scale shown by the knob is sent again at every start.
        SendMaster(IDC_TEMPO);
        EnableStrips(FALSE);
        m_meterLeft.SetLevel(0);
        m_meterRight.SetLevel(0);
        UpdateMeters();
        RefreshStrips(FALSE);
        break;
    case PLAYER_NOTIFY_LOCATED_PLAY:
        // Remembered so that a position notice with this same tick does not redraw everything a
        // second time.
        m_nLastTick = int(tick);
        [[fallthrough]];
    case PLAYER_NOTIFY_STOPPED:
        m_meterLeft.SetLevel(0);
        m_meterRight.SetLevel(0);
        UpdateMeters();
        RefreshStrips(FALSE);
        EnableStrips(TRUE);
        break;
    case PLAYER_NOTIFY_POSITION:
        if (int(tick) != m_nLastTick) {
            m_nLastTick = int(tick);
            UpdateMeters();
            RefreshStrips(FALSE);
        }
        break;
    case PLAYER_NOTIFY_RECORD_STARTED:
    case PLAYER_NOTIFY_RECORD_ENDED: RefreshStrips(FALSE); break;
    case PLAYER_NOTIFY_DEVICES_RESET:
        // An inactive mixer returns to the start values and sends them; an active one keeps what
        // the user set. The meters are recomputed in both cases.
        if (!m_nActive) {
            ResetMasterValues();
            RefreshStrips(FALSE);
        }
        UpdateMeters();
        break;
    default: break;
    }
    return 1;
}

// ---- The strip stack ----

void CDlgMixer::RemoveStrips()
{
    if (m_strips.empty())
        return;
    // The strips' heights are added up before their windows go, and the window shrinks by the sum:
    // two strips of 40 make it 80 lower. With no strips the early return leaves the size alone.
    int height = 0;
    for (CDlgMixerTrackMod* strip : m_strips) {
        CRect r;
        strip->GetWindowRect(&r);
        height += r.Height();
        strip->DestroyWindow();
        delete strip;
    }
    m_strips.clear();
    for (SSlot& slot : m_slots)
        slot = SSlot{};
    if (m_hWnd) {
        CRect window;
        GetWindowRect(&window);
        // Recorded before MoveWindow, which can bring OnSize at once. With the old values OnSize
        // could stretch the window back to the height of the strips just removed.
        m_nFitBottom = m_rcMaster.bottom;
        m_nFitFrame = FrameHeight();
        MoveWindow(window.left, window.top, window.Width(), std::max(0, window.Height() - height), TRUE);
    }
}

// Replaces the whole stack, and does nothing without a song or a window. The strips are made in
// the order of the model, stacked, and the window is fitted to them and kept on the screen.
void CDlgMixer::BuildStrips()
{
    if (!m_pDocument || !m_pDocument->GetSong() || !m_hWnd)
        return;
    RemoveStrips();
    CKivSong& song = *m_pDocument->GetSong();
    const std::vector<mixer::SStripSpec> model =
        mixer::BuildStripModel(song.GetDisplayOrder(), [&song](int id) { return TrackInfo(song, id); });
    for (const mixer::SStripSpec& spec : model) {
        std::unique_ptr<CDlgMixerTrackMod> strip;
        if (spec.tab)
            strip = std::make_unique<CDlgMixerTab>(this);
        else
            strip = std::make_unique<CDlgMixerTrackMod>(this);
        // A strip whose window cannot be created is dropped here by its unique_ptr and never
        // enters the list.
        if (!strip->CreateStrip())
            continue;
        strip->SetPlayer(GetPlayer());
        strip->SetTrack(song.FindTrack(spec.trackId));
        // The index refers to a strip already in the list, so a TAB group's strip has to be built
        // before its members. A negative index means the strip belongs to no group.
        if (spec.tabStrip >= 0 && spec.tabStrip < int(m_strips.size()))
            if (auto* tab = dynamic_cast<CDlgMixerTab*>(m_strips[std::size_t(spec.tabStrip)]))
                tab->AddMember(strip.get());
        // Ownership passes to the raw pointers in m_strips here; RemoveStrips, ArrangeStrips and
        // OnDestroy are the places that delete them.
        m_strips.push_back(strip.release());
        m_strips.back()->UpdateFromChannel(TRUE, FALSE);
    }
    FitHeight(StackStrips());
    KeepWindowOnScreen(this);
    SetActive(TRUE);
}

int CDlgMixer::StackStrips()
{
    // With a master bottom of 20 and two strips of 40, the tops are 20 and 60 and the result is
    // 100. The horizontal position stays as it is, and the zero width and height are ignored
    // because of SWP_NOSIZE.
    int y = m_rcMaster.bottom;
    for (std::size_t i = 0; i < m_strips.size(); ++i) {
        CDlgMixerTrackMod* strip = m_strips[i];
        CRect r;
        strip->GetWindowRect(&r);
        ScreenToClient(&r);
        strip->SetWindowPos(nullptr, r.left, y, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING | SWP_SHOWWINDOW);
        // Strips beyond the 18 slots are still stacked and shown, but have no slot recorded.
        if (i < std::size(m_slots))
            m_slots[i] = SSlot{int(i), CRect(r.left, y, r.left + r.Width(), y + r.Height())};
        y += r.Height();
    }
    for (std::size_t i = m_strips.size(); i < std::size(m_slots); ++i)
        m_slots[i] = SSlot{};
    return y;
}

int CDlgMixer::FrameHeight() const
{
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    return window.Height() - client.Height();
}

void CDlgMixer::FitHeight(int bottom)
{
    CRect window;
    GetWindowRect(&window);
    // Stored before the move because OnSize may run inside MoveWindow and compares against both
    // values.
    m_nFitBottom = bottom;
    m_nFitFrame = FrameHeight();
    MoveWindow(window.left, window.top, window.Width(), bottom + m_nFitFrame, TRUE);
}

void CDlgMixer::OnSize(UINT type, int cx, int cy)
{
    // For example, a fit to 100 with a frame of 0 makes a window 100 high. Once a frame of 28
    // appears the client area is only 72, so the window is fitted again to 128. FitHeight then
    // records 28, and the same frame height cannot trigger another round.
    CSkinDialog::OnSize(type, cx, cy);
    // A window fitted before the window system framed it counted a frame of no height: once the
    // frame is known the client area would lose the last strip's bottom to it. Fitted again, once
    // for each frame height, so a window system that keeps another size is not argued with.
    if (type == SIZE_RESTORED && m_nFitBottom > 0 && cy != m_nFitBottom && FrameHeight() != m_nFitFrame)
        FitHeight(m_nFitBottom);
}

// Without a rebuild the strips found in the display order move to a new list and leave null
// behind, so whatever is not null afterwards has lost its place and is deleted. Tracks new to the
// song get no strip this way; they need a rebuild.
void CDlgMixer::ArrangeStrips(BOOL rebuild)
{
    if (rebuild) {
        BuildStrips();
        return;
    }
    if (!m_pDocument || !m_pDocument->GetSong() || !m_hWnd)
        return;
    // The lock can be refused, so it is released only if it was obtained here.
    const BOOL locked = LockWindowUpdate();
    CKivSong& song = *m_pDocument->GetSong();
    std::vector<CDlgMixerTrackMod*> ordered;
    for (int id : song.GetDisplayOrder()) {
        const auto it = std::find_if(m_strips.begin(), m_strips.end(), [id](CDlgMixerTrackMod* s) {
            return s && s->GetTrack() && s->GetTrack()->GetId() == id;
        });
        // Being in the display order is not enough: a track that no longer qualifies for a strip
        // loses the one it had.
        if (it != m_strips.end() && mixer::HasStrip(TrackInfo(song, id))) {
            ordered.push_back(*it);
            *it = nullptr;
        }
    }
    for (CDlgMixerTrackMod* left : m_strips) {
        if (!left)
            continue;
        for (CDlgMixerTrackMod* s : ordered)  // a TAB strip forgets a member that goes
            if (auto* tab = dynamic_cast<CDlgMixerTab*>(s))
                tab->RemoveMember(left);
        left->DestroyWindow();
        delete left;
    }
    m_strips = std::move(ordered);
    FitHeight(StackStrips());
    if (locked)
        UnlockWindowUpdate();
}

// The dragged strip itself is not needed, since the new order is read from where the strips'
// windows now stand.
void CDlgMixer::OnStripMoved(CDlgMixerTrackMod*)
{
    if (!m_pDocument || !m_pDocument->GetSong())
        return;
    const BOOL locked = LockWindowUpdate();
    std::vector<mixer::SStripPlace> places;
    for (CDlgMixerTrackMod* strip : m_strips) {
        CRect r;
        strip->GetWindowRect(&r);
        ScreenToClient(&r);
        // Finds the list index of the TAB strip that has this strip as a member, or -1 when none
        // has, so that the ordering rule knows which strips belong together.
        int tab = -1;
        for (std::size_t i = 0; i < m_strips.size(); ++i)
            if (auto* group = dynamic_cast<CDlgMixerTab*>(m_strips[i]))
                if (std::find(group->GetMembers().begin(), group->GetMembers().end(), strip) != group->GetMembers().end())
                    tab = int(i);
        places.push_back({r.top, tab});
    }
    // Entry i is the old index of the strip that comes to place i. With three strips and the last
    // dragged to the top this is 2, 0, 1; the sequence 0, 1, 2 means nothing changed.
    const std::vector<int> order = mixer::OrderStripsByTop(places);
    bool changed = false;
    for (std::size_t i = 0; i < order.size(); ++i)
        changed = changed || order[i] != int(i);
    if (!changed) {
        // Back into its slot; an order that stays needs nothing else.
        StackStrips();
        if (locked)
            UnlockWindowUpdate();
        return;
    }
    std::vector<CDlgMixerTrackMod*> strips;
    for (int i : order)
        strips.push_back(m_strips[std::size_t(i)]);
    m_strips = std::move(strips);
    // Only the order differs, so the total height is the same and the window needs no new fit.
    StackStrips();
    CKivSong& song = *m_pDocument->GetSong();
    std::vector<int> ids;
    // A strip without a track is passed as -1.
    for (CDlgMixerTrackMod* strip : m_strips)
        ids.push_back(strip->GetTrack() ? strip->GetTrack()->GetId() : -1);
    mixer::RewriteDisplayOrder(song.GetDisplayOrder(), ids, [&song](int id) { return mixer::HasStrip(TrackInfo(song, id)); });
    if (locked)
        UnlockWindowUpdate();
    // The song file keeps the order; no undo step takes it back.
    m_pDocument->MarkChangedWithoutUndo();
    m_pDocument->GetFrame().RefreshTrackList(true);
    m_pDocument->UpdateViews(nullptr, KIVHINT_DISPLAY_ORDER, nullptr);
}

// ---- Fade ----

void CDlgMixer::ApplyFadePreview(BOOL on)
{
    CKivSong* song = m_pDocument ? m_pDocument->GetSong() : nullptr;
    if (!song)
        return;
    // Switching off needs no further condition, so the temporary events can be removed even when
    // the mixer is inactive or the fade no longer armed. Switching on needs both of these and a
    // ramp.
    if (!on) {
        song->ClearMixerEvents();
        return;
    }
    if (!m_nActive || !m_nFadeArmed || m_fadeRamp.empty())
        return;
    CEventList events;
    for (const struct_masterfade& point : m_fadeRamp) {
        auto* event = new CVolumeEvent;
        event->SetVolume(point.value);
        event->SetTick(point.tick);
        events.Insert(event, point.tick);
    }
    song->SetMixerEvents(events);
}

// Ticking the box only enables the button. The temporary events go in both directions, so an
// earlier ramp does not play again until the fade dialog is accepted with OK.
void CDlgMixer::OnFadeArmedBox()
{
    m_nFadeArmed = m_fadeArmed.GetCheck() ? 1 : 0;
    m_fade.EnableWindow(m_nFadeArmed);
    m_fadeArmed.Invalidate(TRUE);
    m_fadeArmed.UpdateWindow();
    ApplyFadePreview(FALSE);
}

void CDlgMixer::OnFadeButton()
{
    if (!m_pDocument)
        return;
    CDocModalScope modal(m_pDocument);
    CDlgFade dialog(this);
    // Must be set before DoModal, since the dialog decides with it whether its Save button can be
    // enabled.
    dialog.m_bSaveAllowed = !m_pDocument->IsPlayerBusy();
    const INT_PTR result = dialog.DoModal();
    if (result == IDOK) {
        dialog.BuildRamp(&m_fadeRamp);
        ApplyFadePreview(TRUE);
    } else if (result == CDlgFade::IDC_SAVE) {
        SaveFade(dialog);
    }
}

void CDlgMixer::SaveFade(CDlgFade& dialog)
{
    CKivSong* song = m_pDocument ? m_pDocument->GetSong() : nullptr;
    if (!song)
        return;
    // The temporary events go first, so that they do not play over the ramp once it is written
    // into the track.
    ApplyFadePreview(FALSE);
    if (CVolumeTrack* track = song->GetVolumeTrack()) {
        std::vector<struct_masterfade> ramp;
        dialog.BuildRamp(&ramp);
        if (ramp.empty()) {
            Disarm();  // nothing to write, as without a master-volume track
            return;
        }
        // The undo register is made before the track is touched, so the deletions and the new
        // events belong to one step.
        std::unique_ptr<CStUndoRegisterTrack> reg = MakeTrackRegister(*m_pDocument, *track);
        const int first = ramp.front().tick, last = ramp.back().tick;
        int firstBar = 0, lastBar = 0, beat = 0, tick = 0;
        CBeatMap::GetGlobal()->TickToMBT(first, firstBar, beat, tick);
        CBeatMap::GetGlobal()->TickToMBT(last, lastBar, beat, tick);
        // Bars count from 0 here, so index 998 is bar 999 and still allowed, while 999 is refused.
        // The check comes before the first change, and the undo register is cancelled because
        // nothing has been written.
        if (firstBar > kLastBar || lastBar > kLastBar) {
            reg->Cancel();
            reg.reset();
            CKivDoc::ReportBarLimit();
            return;  // the fade stays armed, without its temporary events
        }
        song->DeleteEventsInRange(track, first, last);
        for (const struct_masterfade& point : ramp) {
            auto* event = new CVolumeEvent;
            event->SetVolume(point.value);
            // Clears the event on this very tick before the new one is put there, so the two do
            // not share it.
            track->RemoveEventAt(point.tick, true);
            // When the track refuses the event it is still owned here and has to be deleted.
            if (!track->PutEvent(*song, point.tick, event))
                delete event;
        }
        m_pDocument->UpdateViews(nullptr, 0, nullptr);
    }
    Disarm();
}

// ---- Copy values ----

void CDlgMixer::OnCopyValues()
{
    if (!m_pDocument || m_pDocument->IsPlayerBusy())
        return;
    CDocModalScope modal(m_pDocument);
    CDlgCopyValues dialog(m_pDocument, this);
    dialog.SetTarget(CDlgCopyValues::MODE_ALL_TRACKS, 0, nullptr);
    dialog.m_nMaster = m_volume.GetPos();
    std::vector<CDlgMixerTrackMod*> served;
    for (CDlgMixerTrackMod* strip : m_strips) {
        const CTrack* track = strip->GetTrack();
        // The track id is used as an index into the dialog's records, so ids outside 0 to kTracks
        // - 1 are passed over.
        if (!track || track->GetId() < 0 || track->GetId() >= CDlgCopyValues::kTracks)
            continue;
        // Kept so that only strips whose values were handed to the dialog take values back from
        // it.
        served.push_back(strip);
        for (int v = 0; v < CDlgMixerTrackMod::VALUE_COUNT; ++v)
            dialog.m_records[std::size_t(track->GetId())][std::size_t(v)] =
                WORD(strip->GetValue(CDlgMixerTrackMod::EValue(v)));
    }
    if (dialog.DoModal() != IDOK || !dialog.Apply())
        return;
    // The slider takes the dialog's master volume only if the user chose to copy it.
    if (CDlgCopyValues::Choices().masterVolume) {
        m_volume.SetPos(dialog.m_nMaster);
        m_volume.Invalidate(TRUE);
    }
    for (CDlgMixerTrackMod* strip : served)
        strip->ApplyValues(dialog.m_records[std::size_t(strip->GetTrack()->GetId())]);
    UpdateMeters();
    RefreshStrips(TRUE);
}

// ---- Keys, painting and the window's life ----

BOOL CDlgMixer::TranslateTransportKey(MSG* msg, CKivDoc* document)
{
    if (msg->message == WM_SYSCHAR)
        return TRUE;
    if (msg->message != WM_KEYDOWN)
        return FALSE;
    // True for the first press only: the repeat count is at most 1 and bit 30, set when the key
    // was already down, is clear. A negative GetKeyState means that key is held.
    const bool plain = LOWORD(msg->lParam) <= 1 && !(msg->lParam & (1 << 30)) && GetKeyState(VK_CONTROL) >= 0 &&
                       GetKeyState(VK_MENU) >= 0 && GetKeyState(VK_SHIFT) >= 0;
    switch (msg->wParam) {
    case VK_RETURN: return TRUE;
    case VK_ESCAPE:
        if (plain && document)
            document->StopAndReturn();
        return TRUE;
    case VK_SPACE:
        if (plain && document)
            document->TogglePlay();
        return TRUE;
    case 'S':
        // S together with a modifier, or repeating, is left to others, unlike Esc and Space, which
        // are taken without acting.
        if (!plain)
            return FALSE;
        if (document)
            document->PlaySoloTrack();
        return TRUE;
    default: return FALSE;
    }
}

BOOL CDlgMixer::PreTranslateMessage(MSG* msg)
{
    // Asked before the base class, so that Enter and Esc do not reach the dialog's usual handling
    // of them.
    if (TranslateTransportKey(msg, m_pDocument))
        return TRUE;
    return CSkinDialog::PreTranslateMessage(msg);
}

void CDlgMixer::OnShowWindow(BOOL show, UINT status)
{
    CSkinDialog::OnShowWindow(show, status);
    if (show)
        UpdateMeters();
}

void CDlgMixer::OnPaint()
{
    CPaintDC dc(this);
    // Only the master strip's area is painted; the strips below are windows of their own.
    if (CBitmap* background = GetBackground())
        DrawSkinBitmap(&dc, background, m_rcMaster.left, m_rcMaster.top, m_rcMaster.right, m_rcMaster.bottom, FALSE);
}

// The base class is not called, so the window is hidden and not destroyed. The fade's temporary
// events are removed, but the armed state and the ramp stay.
void CDlgMixer::OnClose()
{
    m_nShown = 0;
    ApplyFadePreview(FALSE);
    ShowWindow(SW_HIDE);
}

void CDlgMixer::OnDestroy()
{
    // The placement is saved first, while the window still has its position and size.
    m_placement.Save();
    Listen(nullptr);
    // Frees the strips directly, because RemoveStrips would also resize a window that is being
    // destroyed.
    for (CDlgMixerTrackMod* strip : m_strips) {
        strip->DestroyWindow();
        delete strip;
    }
    m_strips.clear();
    CSkinDialog::OnDestroy();
}
