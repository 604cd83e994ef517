/*
 * Ties one track to a row of mixer controls. User input is stored in m_values and sent to the
 * player from there, while the state of the track's MIDI channel comes back through
 * UpdateFromChannel into m_values and then, by SyncControls, into the controls. An active strip
 * keeps its values against such updates unless they are forced or a reset. The strip's window has
 * to exist before SetTrack, which measures and resizes the record box. Layout, skin, sending and
 * the box handlers are virtual, so a group strip can reuse the same sequence for several tracks.
 */
#include "CDlgMixerTrackMod.h"

#include "CDlgCopyValues.h"
#include "CDlgMixer.h"
#include "CDocModalScope.h"
#include "CFont.h"
#include "CImageList.h"
#include "CInstrument.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiTrack.h"
#include "CPaintDC.h"
#include "CPortEntry.h"
#include "CSimplePlayer.h"
#include "CStringTable.h"
#include "KivResourceIds.h"
#include "ToneDefinitions.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr SIZE kTrackModStripSize{418, 20};

// Where each control lies.
constexpr CSkinDialog::SControlPlace kTrackLayout[] = {
    {CDlgMixerTrackMod::IDC_ACTIVE, {4, 4, 16, 16}},      {CDlgMixerTrackMod::IDC_NAME, {23, 5, 97, 19}},
    {CDlgMixerTrackMod::IDC_LAMP, {100, 4, 103, 16}},     {CDlgMixerTrackMod::IDC_COPY, {109, 4, 121, 16}},
    {CDlgMixerTrackMod::IDC_VOLUME, {125, 2, 201, 18}},   {CDlgMixerTrackMod::IDC_PAN, {205, 2, 220, 17}},
    {CDlgMixerTrackMod::IDC_MUTE, {228, 4, 239, 16}},     {CDlgMixerTrackMod::IDC_SOLO, {243, 4, 254, 16}},
    {CDlgMixerTrackMod::IDC_RECORD, {258, 4, 269, 16}},   {CDlgMixerTrackMod::IDC_REVERB, {276, 2, 291, 17}},
    {CDlgMixerTrackMod::IDC_CHORUS, {298, 2, 313, 17}},   {CDlgMixerTrackMod::IDC_VARIATION, {320, 2, 335, 17}},
    {CDlgMixerTrackMod::IDC_TONE, {343, 5, 417, 19}},
};

}  // namespace

// Adds the controls without positions, which PlaceControls supplies later. The TAB strip builds on
// this template too, and DoDataExchange binds each of these ids in both kinds of strip.
void CDlgMixerTrackMod::BuildStripTemplate(CDialog& d)
{
    d.AddButton(CDlgMixerTrackMod::IDC_ACTIVE, "", BS_OWNERDRAW);
    d.AddCustom(std::make_unique<CWnd>(), CDlgMixerTrackMod::IDC_NAME, 74, 14);
    d.AddCustom(std::make_unique<CWnd>(), CDlgMixerTrackMod::IDC_LAMP, 3, 12);
    d.AddButton(CDlgMixerTrackMod::IDC_COPY, "", BS_OWNERDRAW);
    d.AddSlider(CDlgMixerTrackMod::IDC_VOLUME);
    d.AddCustom(std::make_unique<CWnd>(), CDlgMixerTrackMod::IDC_PAN, 15, 15);
    d.AddButton(CDlgMixerTrackMod::IDC_MUTE, "", BS_OWNERDRAW);
    d.AddButton(CDlgMixerTrackMod::IDC_SOLO, "", BS_OWNERDRAW);
    d.AddButton(CDlgMixerTrackMod::IDC_RECORD, "", BS_OWNERDRAW);
    for (UINT knob : {CDlgMixerTrackMod::IDC_REVERB, CDlgMixerTrackMod::IDC_CHORUS, CDlgMixerTrackMod::IDC_VARIATION})
        d.AddCustom(std::make_unique<CWnd>(), knob, 15, 15);
    d.AddCustom(std::make_unique<CWnd>(), CDlgMixerTrackMod::IDC_TONE, 74, 14);
}

// Lets derived strips use the file-local table; the span points to static storage and so stays
// valid.
std::span<const CSkinDialog::SControlPlace> CDlgMixerTrackMod::TrackLayout() { return kTrackLayout; }

namespace {

}  // namespace

// Small enough for a 14-pixel line, and for a TAB strip's caption in its label.
CFont& CDlgMixerTrackMod::LabelFont()
{
    // Built at first use and shared by the strips. It lives until the program ends, so the
    // pointers handed to SetFont do not outlive it.
    static CFont font = [] {
        CFont f;
        LOGFONT lf;
        // A negative height asks for characters 11 units high; a positive one would count the
        // internal leading as well.
        lf.lfHeight = -11;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = GB2312_CHARSET;
        std::snprintf(lf.lfFaceName, sizeof(lf.lfFaceName), "%s", "宋体");
        f.CreateFontIndirect(&lf);
        return f;
    }();
    return font;
}

namespace {

// The tone definition of the sound module on the port, or null.
CInstrument* ToneDefinitionOfPort(int port)
{
    const CString name = GetPortToneName(port);
    return name.IsEmpty() ? nullptr : LoadToneDefinition(name, nullptr);
}

}  // namespace

CDlgMixerTrackMod::CDlgMixerTrackMod(CDlgMixer* mixer, UINT idd) : CSkinDialog(idd, mixer), m_pMixer(mixer)
{
    // A derived strip passes its own id and registers its own template, so this one is skipped for
    // it.
    if (idd == IDD)
        RegisterPlacedTemplate(IDD, kTrackModStripSize, WS_CHILD, BuildStripTemplate);
    // OnActiveBox, OnRecordBox and OnCopyValues are virtual, and a call through a member pointer
    // still reaches the override, so derived strips need not register these again.
    HandleControl(BN_CLICKED, IDC_ACTIVE, &CDlgMixerTrackMod::OnActiveBox);
    HandleControl(BN_CLICKED, IDC_MUTE, &CDlgMixerTrackMod::OnMuteBox);
    HandleControl(BN_CLICKED, IDC_SOLO, &CDlgMixerTrackMod::OnSoloBox);
    HandleControl(BN_CLICKED, IDC_RECORD, &CDlgMixerTrackMod::OnRecordBox);
    HandleControl(BN_CLICKED, IDC_COPY, &CDlgMixerTrackMod::OnCopyValues);
    HandleMessage(WM_MOVING, &CDlgMixerTrackMod::OnMoving);
    HandleMessage(WM_WINDOWPOSCHANGING, &CDlgMixerTrackMod::OnPositionChanging);
    HandleMessage(WM_WINDOWPOSCHANGED, &CDlgMixerTrackMod::OnPositionChanged);
    HandleMessage(WM_EXITSIZEMOVE, &CDlgMixerTrackMod::OnExitMove);
}

CDlgMixerTrackMod::~CDlgMixerTrackMod()
{
    // Runs before the control members of this class are destroyed, while the child windows still
    // have the objects bound to them.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDlgMixerTrackMod::CreateStrip() { return Create(m_nIDTemplate, m_pMixer); }

CKivDoc* CDlgMixerTrackMod::GetDocument() const { return m_pMixer ? m_pMixer->GetDocument() : nullptr; }

// Null both for no track and for a track that is not a MIDI track, so callers cover the two cases
// with one test.
CMidiTrack* CDlgMixerTrackMod::GetMidiTrack() const { return dynamic_cast<CMidiTrack*>(m_pTrack); }

bool CDlgMixerTrackMod::IsStringTrack() const
{
    const CMidiTrack* track = GetMidiTrack();
    return track && track->GetKind() == TK_TAB_STRING;
}

void CDlgMixerTrackMod::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_ACTIVE, m_active);
    DDX_Control(dx, IDC_NAME, m_name);
    DDX_Control(dx, IDC_LAMP, m_lamp);
    DDX_Control(dx, IDC_COPY, m_copy);
    DDX_Control(dx, IDC_VOLUME, m_volume);
    DDX_Control(dx, IDC_PAN, m_pan);
    DDX_Control(dx, IDC_MUTE, m_mute);
    DDX_Control(dx, IDC_SOLO, m_solo);
    DDX_Control(dx, IDC_RECORD, m_record);
    DDX_Control(dx, IDC_REVERB, m_reverb);
    DDX_Control(dx, IDC_CHORUS, m_chorus);
    DDX_Control(dx, IDC_VARIATION, m_variation);
    DDX_Control(dx, IDC_TONE, m_tone);
}

BOOL CDlgMixerTrackMod::OnInitDialog()
{
    m_nBackgroundId = IDB_MIXER_STRIP;
    CSkinDialog::OnInitDialog();
    // Layout and skin are virtual steps: the TAB strip puts its buttons and bitmaps in at these
    // two points.
    LayoutControls();
    InitSkin();
    SetLevel(0);
    EnableToolTips(TRUE);
    return TRUE;  // the window layer takes FALSE for a failed initialisation
}

void CDlgMixerTrackMod::LayoutControls()
{
    PlaceControls(kTrackLayout);
}

void CDlgMixerTrackMod::InitSkin()
{
    InitCommonSkin(IDB_MIXER_TRACK_NUMBER, IDB_MIXER_TRACK_NUMBER_ON);
    // The slider's set-up stays out of InitCommonSkin because the TAB strip, which shares that
    // method, hides its slider.
    m_volume.SetBitmaps(IDB_MIXER_SLIDER, IDB_MIXER_THUMB);
    m_volume.SetRange(0, 127);
}

void CDlgMixerTrackMod::InitCommonSkin(UINT activeNormal, UINT activePressed)
{
    m_bDragByBackground = TRUE;
    m_active.SetSkin(activeNormal, activePressed, 0, CString());
    m_copy.SetSkin(IDB_MIXER_COPY, 0, 0, CString());
    for (CSkinAngleCtrl* knob : {&m_pan, &m_reverb, &m_chorus, &m_variation})
        knob->SetRange(0, 127);
    // Moves the knobs without writing m_values; the next SyncControls moves any knob that differs
    // from its stored value.
    m_reverb.SetValue(kDefaults[VALUE_REVERB]);
    m_chorus.SetValue(kDefaults[VALUE_CHORUS]);
    m_variation.SetValue(kDefaults[VALUE_VARIATION]);
    m_pan.SetValue(kDefaults[VALUE_PAN]);
    m_record.SetSkin(IDB_MIXER_RECORD, 0, 0, CString());
    m_mute.SetSkin(IDB_MIXER_MUTE, 0, 0, CString());
    m_solo.SetSkin(IDB_MIXER_SOLO, 0, 0, CString());
    m_name.SetFont(&LabelFont(), FALSE);
    m_tone.SetFont(&LabelFont(), FALSE);
    m_name.Reload();
    m_tone.Reload();
    EnableToolTips(TRUE);
}

void CDlgMixerTrackMod::SetTrack(CTrack* track)
{
    m_pTrack = track;
    CMidiTrack* midi = GetMidiTrack();
    // The drum track loses just the face of its record box. A string track also gives up dragging
    // by the background and gets the mesh on its record box and slider.
    if (midi && (midi->GetId() == kDrumTrackId || midi->GetKind() == TK_TAB_STRING)) {
        if (midi->GetKind() == TK_TAB_STRING) {
            m_bDragByBackground = FALSE;
            m_record.m_bMesh = TRUE;
            m_volume.m_bMesh = TRUE;
        }
        // No record target here: a face without a letter, a little larger than the box.
        CRect box;
        m_record.GetWindowRect(&box);
        ScreenToClient(&box);
        // Adds 2 pixels on each side: the 11 by 12 box at (258, 4) becomes 15 by 16 at (256, 2).
        // The growth starts from the present size, so such a track should be set once per strip.
        box.InflateRect(2, 2);
        m_record.SetWindowPos(nullptr, box.left, box.top, box.Width(), box.Height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
        m_record.SetNormalBitmap(IDB_MIXER_NO_RECORD);
        m_record.SetPressedBitmap(IDB_MIXER_NO_RECORD);
    }
    Refresh();
}

void CDlgMixerTrackMod::Refresh()
{
    CMidiTrack* track = GetMidiTrack();
    if (!track)
        return;
    // Number faces repeat after 16 tracks: id 17 gives 1 and takes the second bitmap. Both sets of
    // bitmaps need consecutive resource ids.
    const int n = track->GetId() % 16;
    m_active.SetNormalBitmap(IDB_MIXER_TRACK_NUMBER + UINT(n));
    m_active.SetPressedBitmap(IDB_MIXER_TRACK_NUMBER_ON + UINT(n));
    m_name.SetText(track->GetName());
    if (m_pPlayer) {
        auto set = [](CSkinCheckbox& box, bool on) {
            // Writes the check only on a difference, so a refresh leaves unchanged boxes alone.
            if (box.GetCheck() != BOOL(on))
                box.SetCheck(on);
        };
        set(m_solo, track->IsSolo());
        set(m_mute, track->IsMuted());
        set(m_record, track->IsRecord());
    }
}

// Works in two halves. The tone label follows the channel on each call, even for an active strip;
// the values and controls follow only if the strip is inactive or reset or force is set. Without a
// window, a MIDI track or a port entry it does nothing.
void CDlgMixerTrackMod::UpdateFromChannel(BOOL reset, BOOL force)
{
    CMidiTrack* track = GetMidiTrack();
    CPortEntry* entry = track ? GetPortEntry(track->GetPort()) : nullptr;
    if (!m_hWnd || !entry)
        return;
    const int channel = track->GetChannel();
    if (reset)
        SetLevel(0);
    // A reset shows the wanted state of the channel, the other updates what has been sent to it.
    const SChannelState state = reset ? entry->GetWantedState(channel) : entry->GetSentState(channel);
    int program = state.program;
    // MIDI controllers 0 and 32 are the high and low parts of the bank select.
    BYTE msb = state.controllers[0];
    BYTE lsb = state.controllers[32];
    // Before the song has played, the channel plays what the devices' reset left, not what the
    // song selects where it would play from: the label shows the track's own choice in force at
    // the song's position, where the track makes one (a choice sent since, by the play or a
    // dialog, is the channel's own).
    const CKivSong* song = GetDocument() ? GetDocument()->GetSong() : nullptr;
    if (song && !(m_pPlayer && m_pPlayer->IsPlaying()) && entry->IsProgramAsReset(channel)) {
        // The fallback program of -1 marks that the track makes no choice up to this position; the
        // channel's own program and bank then stay.
        const SToneChoice chosen = FindToneChoiceAt(*track, song->GetPosition(0), SToneChoice{-1, 0, 0});
        if (chosen.program >= 0) {
            program = chosen.program;
            msb = BYTE(chosen.bankMsb);
            lsb = BYTE(chosen.bankLsb);
        }
    }
    // The last program and bank serve as a key, so the tone definition is looked up and the label
    // rewritten only when one of the three changes.
    if (program != m_nProgram || msb != m_nBankMsb || lsb != m_nBankLsb) {
        m_nProgram = program;
        m_nBankMsb = msb;
        m_nBankLsb = lsb;
        // Bank bytes above 128 are shown as 0: 255 leads to bank 0 in both the name lookup and the
        // label.
        const int shownMsb = msb > 128 ? 0 : msb;
        const int shownLsb = lsb > 128 ? 0 : lsb;
        const bool drums = track->GetId() == kDrumTrackId;
        CString name;
        if (CInstrument* tones = ToneDefinitionOfPort(track->GetPort()))
            name = ToneText(drums ? tones->GetDrumSetName(shownMsb, shownLsb, program)
                                  : tones->GetToneName(shownMsb, shownLsb, program));
        // A drum set the definition does not name (a GS kit on a GM definition) still sounds as
        // the song selects it: it is shown by its number rather than as nothing.
        if (drums && name.IsEmpty() && program >= 0 && program < 128)
            name.Format(kiv::LoadResString(IDS_DRUM_SET_NUMBER).c_str(), program);
        // Bank 8 and 0 adds "(8:0)" after the name; when both are 0 nothing is added.
        if (shownMsb || shownLsb) {
            char banks[32];
            std::snprintf(banks, sizeof(banks), "(%d:%d)", shownMsb, shownLsb);
            name += banks;
        }
        m_tone.SetText(name);
    }
    if (!reset && !force && m_bActive)
        return;  // an active strip keeps what the user set
    for (int v = 0; v < VALUE_COUNT; ++v) {
        // kControllers, kDefaults and m_values are all indexed by EValue, so their order has to
        // agree with the enum. A sent 64 is kept, while 130 is out of the controller range and is
        // replaced by the default.
        const BYTE sent = state.controllers[std::size_t(kControllers[v])];
        m_values[std::size_t(v)] = short(sent >= 128 ? kDefaults[v] : sent);
    }
    SyncControls();
}

// Null for the volume, which has a slider instead. SyncControls and ResetKnob use the result
// untested, so they may only pass the four knob values.
CSkinAngleCtrl* CDlgMixerTrackMod::KnobOf(EValue value)
{
    switch (value) {
    case VALUE_PAN: return &m_pan;
    case VALUE_REVERB: return &m_reverb;
    case VALUE_CHORUS: return &m_chorus;
    case VALUE_VARIATION: return &m_variation;
    default: return nullptr;
    }
}

// The reverse of KnobOf. It gives -1 for any other control, and callers test for that before
// casting to EValue.
int CDlgMixerTrackMod::ValueOfKnob(UINT id) const
{
    switch (id) {
    case IDC_PAN: return VALUE_PAN;
    case IDC_REVERB: return VALUE_REVERB;
    case IDC_CHORUS: return VALUE_CHORUS;
    case IDC_VARIATION: return VALUE_VARIATION;
    default: return -1;
    }
}

void CDlgMixerTrackMod::SyncControls()
{
    // Compares before setting, so repeated updates with the same values repaint nothing.
    if (m_volume.m_hWnd && m_volume.GetPos() != m_values[VALUE_VOLUME]) {
        m_volume.SetPos(m_values[VALUE_VOLUME]);
        m_volume.Invalidate(FALSE);
        m_volume.UpdateWindow();
    }
    for (EValue v : {VALUE_PAN, VALUE_REVERB, VALUE_CHORUS, VALUE_VARIATION}) {
        CSkinAngleCtrl* knob = KnobOf(v);
        if (knob->GetValue() != m_values[v]) {
            knob->SetValue(m_values[v]);
            knob->Redraw();
        }
    }
}

// Keeps m_values within the controller range: 130 is stored as 127 and -5 as 0. It neither sends
// nor shows the value; the caller does both.
void CDlgMixerTrackMod::StoreValue(EValue value, int v) { m_values[value] = short(std::clamp(v, 0, 127)); }

// Sends the stored number, so StoreValue has to come first. Without a player or a MIDI track the
// value just stays stored.
void CDlgMixerTrackMod::SendValue(EValue value)
{
    CMidiTrack* track = GetMidiTrack();
    if (!m_pPlayer || !track)
        return;
    const int port = track->GetPort(), channel = track->GetChannel(), v = m_values[value];
    switch (value) {
    case VALUE_VOLUME: m_pPlayer->SetChannelVolume(port, channel, v); break;
    case VALUE_REVERB: m_pPlayer->SetChannelReverb(port, channel, v); break;
    case VALUE_CHORUS: m_pPlayer->SetChannelChorus(port, channel, v); break;
    case VALUE_VARIATION: m_pPlayer->SetChannelVariation(port, channel, v); break;
    case VALUE_PAN: m_pPlayer->SetChannelPan(port, channel, v); break;
    default: break;
    }
}

// These are virtual so that a group strip can send to its members where this strip sends to its
// own channel; OnHScroll relies on that for the volume.
void CDlgMixerTrackMod::SendVolume() { SendValue(VALUE_VOLUME); }
void CDlgMixerTrackMod::SendReverb() { SendValue(VALUE_REVERB); }
void CDlgMixerTrackMod::SendChorus() { SendValue(VALUE_CHORUS); }
void CDlgMixerTrackMod::SendVariation() { SendValue(VALUE_VARIATION); }
void CDlgMixerTrackMod::SendPan() { SendValue(VALUE_PAN); }

void CDlgMixerTrackMod::SetLevel(int level) { m_lamp.SetLevel(level); }

int CDlgMixerTrackMod::GetLevel() const { return m_lamp.GetLevel(); }

void CDlgMixerTrackMod::SetActive(BOOL active)
{
    // Has to be set before UpdateFromChannel, which tests it. Switched on, the strip keeps its
    // present values; switched off, it takes those last sent to the channel.
    m_bActive = active;
    m_active.SetCheck(active);
    m_active.UpdateWindow();
    for (CWnd* control : std::initializer_list<CWnd*>{&m_volume, &m_pan, &m_reverb, &m_chorus, &m_variation})
        control->EnableWindow(active);
    UpdateFromChannel(FALSE, FALSE);
}

void CDlgMixerTrackMod::EnableStrip(BOOL enable) { m_copy.EnableWindow(enable); }

// A field with the kNoPart bit keeps its present value; the others give their low byte. The forced
// update then reads the channel's sent state over m_values if the port has an entry, so the strip
// ends up showing what the channel was sent.
void CDlgMixerTrackMod::ApplyValues(const std::array<WORD, VALUE_COUNT>& values)
{
    for (int v = 0; v < VALUE_COUNT; ++v)
        if (!(values[std::size_t(v)] & CDlgCopyValues::kNoPart))
            m_values[std::size_t(v)] = short(values[std::size_t(v)] & 0xFF);
    UpdateFromChannel(FALSE, TRUE);
}

void CDlgMixerTrackMod::OnActiveBox() { SetActive(!m_bActive); }

void CDlgMixerTrackMod::SetSoundState(ESoundBox which, BOOL on)
{
    // The box is set even when there is no player, track or song to pass the state to.
    SoundBox(which).SetCheck(on);
    CMidiTrack* track = GetMidiTrack();
    CKivSong* song = GetDocument() ? GetDocument()->GetSong() : nullptr;
    if (!m_pPlayer || !track || !song)
        return;
    if (which == BOX_MUTE)
        song->SetMute(track, on);
    else
        song->SetSolo(track, on);
}

void CDlgMixerTrackMod::SetMute(BOOL on) { SetSoundState(BOX_MUTE, on); }

void CDlgMixerTrackMod::SetSolo(BOOL on) { SetSoundState(BOX_SOLO, on); }

void CDlgMixerTrackMod::RefreshTrackRow()
{
    if (CKivDoc* doc = GetDocument(); doc && m_pTrack)
        doc->GetFrame().UpdateTrackRow(m_pTrack->GetId());
}

void CDlgMixerTrackMod::OnSoundBox(ESoundBox which)
{
    // The click has already changed the box, so its check is the new state.
    SetSoundState(which, SoundBox(which).GetCheck());
    UpdateWindow();
    RefreshTrackRow();
}

void CDlgMixerTrackMod::SetRecordTarget(BOOL on)
{
    m_record.SetCheck(on);
    CMidiTrack* track = GetMidiTrack();
    if (!track)
        return;
    // A string track is flagged directly and leaves the refresh to the TAB strip, which sets
    // several in a row. Other tracks go through the document, and then the mixer's strips are
    // updated.
    if (track->GetKind() == TK_TAB_STRING) {
        track->SetRecord(on);
        return;
    }
    if (CKivDoc* doc = GetDocument())
        doc->SetTrackRecordFlag(track->GetId(), on);
    if (m_pMixer)
        m_pMixer->UpdateStrips(FALSE);
}

void CDlgMixerTrackMod::OnRecordBox()
{
    CMidiTrack* track = GetMidiTrack();
    if (!track)
        return;
    // These two kinds cannot be switched by their own box; a string track is switched from the TAB
    // strip, which calls SetRecordTarget itself.
    if (track->GetId() == kDrumTrackId || track->GetKind() == TK_TAB_STRING) {
        m_record.SetCheck(track->IsRecord());  // the box took the click; nothing changes here
        return;
    }
    SetRecordTarget(m_record.GetCheck());
    if (CKivDoc* doc = GetDocument())
        doc->GetFrame().RefreshTrackList(false);
}

void CDlgMixerTrackMod::OnCopyValues()
{
    CMidiTrack* track = GetMidiTrack();
    CKivDoc* doc = GetDocument();
    // The range test guards the index into m_records below, and the player has to be stopped
    // before the dialog opens.
    if (!m_pPlayer || m_pPlayer->IsPlaying() || !track || !doc || track->GetId() < 0 || track->GetId() >= CDlgCopyValues::kTracks)
        return;
    CDocModalScope modal(doc);
    CDlgCopyValues dialog(doc, m_pMixer);
    dialog.SetTarget(CDlgCopyValues::MODE_TRACK, track->GetId(), track->GetName());
    // Refers into the dialog, so it shows the dialog's result after DoModal and is valid only
    // while the dialog exists.
    CDlgCopyValues::Record& record = dialog.m_records[std::size_t(track->GetId())];
    for (int v = 0; v < VALUE_COUNT; ++v)
        record[std::size_t(v)] = WORD(m_values[std::size_t(v)]);
    // A cancelled dialog or a failed Apply leaves the strip's values as they were.
    if (dialog.DoModal() == IDOK && dialog.Apply())
        ApplyValues(record);
}

void CDlgMixerTrackMod::OnKnobMoved(EValue value, CSkinAngleCtrl& knob)
{
    const int v = knob.GetValue();
    // Without this test StoreValue would clamp -1 to 0, and the channel would be sent a 0 the user
    // never chose.
    if (v == -1)
        return;
    StoreValue(value, v);
    SendValue(value);
}

// Takes the movements of both the slider and the knobs. An inactive strip ignores them, as does
// one without a player or a MIDI track.
void CDlgMixerTrackMod::OnHScroll(UINT code, UINT pos, CWnd* bar)
{
    if (!m_pPlayer || !GetMidiTrack() || !m_active.GetCheck() || !bar)
        return;
    if (bar == &m_volume) {
        // Scroll messages carry a position only for the two thumb codes; for line and page steps
        // the slider itself has to be asked.
        const int p = (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) ? int(pos) : m_volume.GetPos();
        StoreValue(VALUE_VOLUME, p);
        SendVolume();
        return;
    }
    const int value = ValueOfKnob(UINT(bar->GetDlgCtrlID()));
    if (value >= 0)
        OnKnobMoved(EValue(value), *KnobOf(EValue(value)));
}

void CDlgMixerTrackMod::ResetKnob(EValue value)
{
    CSkinAngleCtrl* knob = KnobOf(value);
    knob->SetValue(kDefaults[value]);
    knob->Redraw();
    // The knob was set directly, so the stored value has to be brought level before SendValue
    // reads it.
    StoreValue(value, kDefaults[value]);
    SendValue(value);
}

BOOL CDlgMixerTrackMod::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code == NM_DBLCLK) {
        const int value = ValueOfKnob(UINT(hdr->idFrom));
        if (value < 0)
            return CSkinDialog::OnNotify(wParam, lParam, result);
        // On an inactive strip the double click is still taken as handled, but the knob does not
        // move.
        if (m_pPlayer && GetMidiTrack() && m_active.GetCheck())
            ResetKnob(EValue(value));
        *result = 0;
        return TRUE;
    }
    if (hdr->code == TTN_NEEDTEXT) {
        auto* text = reinterpret_cast<NMTTDISPTEXT*>(lParam);
        // idFrom holds a window handle only with TTF_IDISHWND; otherwise it is a plain id and must
        // not be treated as a handle.
        CWnd* tool = (text->uFlags & TTF_IDISHWND) ? FromHandle(HWND(hdr->idFrom)) : nullptr;
        if (tool && tool->GetDlgCtrlID() == int(IDC_VOLUME)) {
            // A volume of 64 gives " 64 ", and the padding keeps the tip the same width for one to
            // three digits.
            std::snprintf(text->szText, sizeof(text->szText), "%3d ", m_values[VALUE_VOLUME]);
            return TRUE;
        }
    }
    return CSkinDialog::OnNotify(wParam, lParam, result);
}

BOOL CDlgMixerTrackMod::PreTranslateMessage(MSG* msg)
{
    // The transport keys come first, so they work while the focus is on a control of the strip.
    if (CDlgMixer::TranslateTransportKey(msg, GetDocument()))
        return TRUE;
    return CSkinDialog::PreTranslateMessage(msg);
}

void CDlgMixerTrackMod::PaintMesh(CDC* dc, CPoint origin)
{
    // The strip of a string track is dimmed: its controls are driven by the TAB strip.
    CImageList mesh;
    if (!IsStringTrack() || !MakeMeshImageList(mesh))
        return;
    CRect client;
    GetClientRect(&client);
    // Shifts the strip's area into the coordinates of a device context that begins at origin: for
    // (258, 4) a 418 by 20 client area runs from (-258, -4) to (160, 16). OnPaint passes (0, 0),
    // which changes nothing.
    client.OffsetRect(-origin.x, -origin.y);
    DrawMesh(dc, mesh, client, origin);
}

void CDlgMixerTrackMod::PaintBackground(CDC* dc, CPoint origin)
{
    // The mesh goes over the finished background; in the other order the background would cover
    // it.
    CSkinDialog::PaintBackground(dc, origin);
    PaintMesh(dc, origin);
}

void CDlgMixerTrackMod::OnPaint()
{
    // Needed even if no mesh is drawn, since constructing it validates the update region;
    // otherwise WM_PAINT would keep coming.
    CPaintDC dc(this);
    PaintMesh(&dc, CPoint(0, 0));
}

LRESULT CDlgMixerTrackMod::OnMoving(WPARAM, LPARAM lParam)
{
    // Only up and down: the left and right edges stay on the mixer's.
    auto* r = reinterpret_cast<RECT*>(lParam);
    if (m_pMixer && m_pMixer->m_hWnd) {
        CRect client;
        m_pMixer->GetClientRect(&client);
        // The rectangle of WM_MOVING is in screen coordinates, so the mixer's client area is
        // converted before its edges are copied.
        m_pMixer->ClientToScreen(&client);
        r->left = client.left;
        r->right = client.right;
    }
    return TRUE;
}

LRESULT CDlgMixerTrackMod::OnPositionChanging(WPARAM, LPARAM lParam)
{
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    // Only marks that something may have moved; frame changes and hiding do not count. ReportMove
    // uses the mark up later, so the many changes of one drag end in a single report.
    if (!(pos->flags & (SWP_FRAMECHANGED | SWP_HIDEWINDOW)))
        m_bMoved = TRUE;
    return 0;
}

void CDlgMixerTrackMod::ReportMove()
{
    // Without a track the mark is kept, so a move made before SetTrack is reported by the first
    // call after it.
    if (!m_bMoved || !m_pTrack)
        return;
    // Cleared before the mixer is told, so a position change during OnStripMoved sets the mark
    // afresh instead of being wiped afterwards.
    m_bMoved = FALSE;
    if (m_pMixer)
        m_pMixer->OnStripMoved(this);
}

LRESULT CDlgMixerTrackMod::OnPositionChanged(WPARAM, LPARAM)
{
    // The user's drag is checked once, when it ends (WM_EXITSIZEMOVE); any other move at once.
    if (GetCapture() != this)
        ReportMove();
    return 0;
}

LRESULT CDlgMixerTrackMod::OnExitMove(WPARAM, LPARAM)
{
    // Reports nothing if the drag ended without a position change, because m_bMoved is then still
    // clear.
    ReportMove();
    return 0;
}
