#include "CDlgMixerTab.h"

#include "CDlgCopyValues.h"
#include "CDlgMixer.h"
#include "CDocModalScope.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiTrack.h"
#include "CPortEntry.h"
#include "CSimplePlayer.h"
#include "KeyState.h"
#include "KivResourceIds.h"
#include "MixerRules.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr SIZE kStripSize{418, 20};
constexpr int kGroupSize = 6;

struct SPlace {
    UINT id;
    RECT rect;
};
constexpr SPlace kTabLayout[] = {
    {CDlgMixerTab::IDC_ACTIVE, {4, 4, 16, 16}},         {CDlgMixerTab::IDC_NAME, {23, 5, 97, 19}},
    {CDlgMixerTab::IDC_LAMP, {100, 4, 103, 16}},        {CDlgMixerTab::IDC_COPY, {109, 4, 121, 16}},
    {CDlgMixerTab::IDC_VOLUME_DOWN, {125, 2, 163, 18}}, {CDlgMixerTab::IDC_VOLUME_UP, {163, 2, 201, 18}},
    {CDlgMixerTab::IDC_PAN, {205, 2, 220, 17}},         {CDlgMixerTab::IDC_MUTE, {228, 4, 239, 16}},
    {CDlgMixerTab::IDC_SOLO, {243, 4, 254, 16}},        {CDlgMixerTab::IDC_RECORD, {258, 4, 269, 16}},
    {CDlgMixerTab::IDC_REVERB, {276, 2, 291, 17}},      {CDlgMixerTab::IDC_CHORUS, {298, 2, 313, 17}},
    {CDlgMixerTab::IDC_VARIATION, {320, 2, 335, 17}},   {CDlgMixerTab::IDC_TONE, {343, 5, 417, 19}},
    {CDlgMixerTab::IDC_VOLUME, {125, 2, 126, 3}},
};

void BuildTabTemplate(CDialog& d)
{
    d.AddButton(CDlgMixerTab::IDC_ACTIVE, "", BS_OWNERDRAW);
    d.AddCustom(std::make_unique<CWnd>(), CDlgMixerTab::IDC_NAME, 74, 14);
    d.AddCustom(std::make_unique<CWnd>(), CDlgMixerTab::IDC_LAMP, 3, 12);
    d.AddButton(CDlgMixerTab::IDC_COPY, "", BS_OWNERDRAW);
    d.AddButton(CDlgMixerTab::IDC_VOLUME_DOWN, "", BS_OWNERDRAW);
    d.AddButton(CDlgMixerTab::IDC_VOLUME_UP, "", BS_OWNERDRAW);
    d.AddSlider(CDlgMixerTab::IDC_VOLUME, WS_DISABLED);
    d.AddCustom(std::make_unique<CWnd>(), CDlgMixerTab::IDC_PAN, 15, 15);
    d.AddButton(CDlgMixerTab::IDC_MUTE, "", BS_OWNERDRAW);
    d.AddButton(CDlgMixerTab::IDC_SOLO, "", BS_OWNERDRAW);
    d.AddButton(CDlgMixerTab::IDC_RECORD, "", BS_OWNERDRAW);
    for (UINT knob : {CDlgMixerTab::IDC_REVERB, CDlgMixerTab::IDC_CHORUS, CDlgMixerTab::IDC_VARIATION})
        d.AddCustom(std::make_unique<CWnd>(), knob, 15, 15);
    d.AddCustom(std::make_unique<CWnd>(), CDlgMixerTab::IDC_TONE, 74, 14);
}

}  // namespace

CDlgMixerTab::CDlgMixerTab(CDlgMixer* mixer) : CDlgMixerTrackMod(mixer, IDD)
{
    RegisterPlacedTemplate(IDD, kStripSize, WS_CHILD, BuildTabTemplate);
}

void CDlgMixerTab::DoDataExchange(CDataExchange* dx)
{
    CDlgMixerTrackMod::DoDataExchange(dx);
    DDX_Control(dx, IDC_VOLUME_DOWN, m_volumeDown);
    DDX_Control(dx, IDC_VOLUME_UP, m_volumeUp);
}

void CDlgMixerTab::LayoutControls()
{
    for (const SPlace& place : kTabLayout)
        if (CWnd* control = GetDlgItem(int(place.id)))
            control->SetWindowPos(nullptr, place.rect.left, place.rect.top, place.rect.right - place.rect.left,
                                  place.rect.bottom - place.rect.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
    m_volume.ShowWindow(SW_HIDE);
    m_volume.EnableWindow(FALSE);
}

void CDlgMixerTab::InitSkin()
{
    m_bDragByBackground = TRUE;
    m_active.SetSkin(IDB_MIXER_TAB, IDB_MIXER_TAB_ON, 0, CString());
    m_copy.SetSkin(IDB_MIXER_COPY, 0, 0, CString());
    m_volumeDown.SetSkin(IDB_MIXER_VOLUME_DOWN, IDB_MIXER_VOLUME_DOWN_PRESSED, 0, CString());
    m_volumeUp.SetSkin(IDB_MIXER_VOLUME_UP, IDB_MIXER_VOLUME_UP_PRESSED, 0, CString());
    for (CSkinAngleCtrl* knob : {&m_pan, &m_reverb, &m_chorus, &m_variation})
        knob->SetRange(0, 127);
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
    SetActive(TRUE);
    SetLevel(0);
}

void CDlgMixerTab::AddMember(CDlgMixerTrackMod* strip)
{
    m_members.push_back(strip);
    if (m_members.size() >= std::size_t(kGroupSize))
        Refresh();
}

void CDlgMixerTab::RemoveMember(CDlgMixerTrackMod* strip)
{
    m_members.erase(std::remove(m_members.begin(), m_members.end(), strip), m_members.end());
}

void CDlgMixerTab::Refresh()
{
    m_active.SetNormalBitmap(IDB_MIXER_TAB);
    m_active.SetPressedBitmap(IDB_MIXER_TAB_ON);
    if (m_members.empty())
        return;
    const CTrack* first = m_members.front()->GetTrack();
    const CTrack* last = m_members.back()->GetTrack();
    if (first && last) {
        char caption[48];
        std::snprintf(caption, sizeof(caption), "TAB Tr%d - Tr%d", first->GetId() + 1, last->GetId() + 1);
        m_name.SetText(caption);
    }
    const auto all = [this](bool (*test)(const CMidiTrack&)) {
        return std::all_of(m_members.begin(), m_members.end(), [test](CDlgMixerTrackMod* m) {
            const CMidiTrack* t = m->GetMidiTrack();
            return t && test(*t);
        });
    };
    const auto set = [](CSkinCheckbox& box, bool on) {
        if (box.GetCheck() != BOOL(on))
            box.SetCheck(on);
    };
    set(m_record, all([](const CMidiTrack& t) { return t.IsRecord(); }));
    set(m_mute, all([](const CMidiTrack& t) { return t.IsMuted(); }));
    set(m_solo, all([](const CMidiTrack& t) { return t.IsSolo(); }));
    m_tone.SetText(" ");
}

void CDlgMixerTab::UpdateFromChannel(BOOL reset, BOOL force)
{
    if (!reset && !force && m_bActive)
        return;
    const CMidiTrack* first = m_members.empty() ? nullptr : m_members.front()->GetMidiTrack();
    CPortEntry* entry = first ? GetPortEntry(first->GetPort()) : nullptr;
    if (!entry)
        return;
    const SChannelState state = entry->GetSentState(first->GetChannel());
    for (int v = 0; v < VALUE_COUNT; ++v) {
        const BYTE sent = state.controllers[std::size_t(kControllers[v])];
        m_values[std::size_t(v)] = short(sent >= 128 ? kDefaults[v] : sent);
    }
    SyncControls();
}

void CDlgMixerTab::SyncControls()
{
    for (EValue v : {VALUE_PAN, VALUE_REVERB, VALUE_CHORUS, VALUE_VARIATION}) {
        CSkinAngleCtrl* knob = KnobOf(v);
        if (knob->GetValue() != m_values[v]) {
            knob->SetValue(m_values[v]);
            knob->Redraw();
        }
    }
}

void CDlgMixerTab::SetLevel(int)
{
    int sum = 0;
    for (CDlgMixerTrackMod* member : m_members)
        sum += member->GetLevel();
    m_lamp.SetLevel(sum / kGroupSize);
}

void CDlgMixerTab::SetActive(BOOL active)
{
    m_bActive = active;
    m_active.SetCheck(active);
    m_active.UpdateWindow();
    for (CSkinAngleCtrl* knob : {&m_pan, &m_reverb, &m_chorus, &m_variation})
        knob->EnableWindow(active);
    UpdateFromChannel(FALSE, FALSE);
}

void CDlgMixerTab::OnActiveBox()
{
    const BOOL active = !m_bActive;
    SetActive(active);
    for (CDlgMixerTrackMod* member : m_members)
        member->SetActive(active);
}

void CDlgMixerTab::EnableStrip(BOOL enable) { m_copy.EnableWindow(enable); }

void CDlgMixerTab::SendToMembers(EValue value)
{
    for (CDlgMixerTrackMod* member : m_members) {
        member->StoreValue(value, m_values[value]);
        member->SendValue(value);
        member->SyncControls();
    }
}

void CDlgMixerTab::SendVolume() { SendToMembers(VALUE_VOLUME); }
void CDlgMixerTab::SendReverb() { SendToMembers(VALUE_REVERB); }
void CDlgMixerTab::SendChorus() { SendToMembers(VALUE_CHORUS); }
void CDlgMixerTab::SendVariation() { SendToMembers(VALUE_VARIATION); }
void CDlgMixerTab::SendPan() { SendToMembers(VALUE_PAN); }

void CDlgMixerTab::OnKnobMoved(EValue value, CSkinAngleCtrl& knob)
{
    // The group takes the number the pointer shows, not the knob's own value.
    const mixer::SKnobReading reading = mixer::KnobBearingToValue(knob.GetBearing());
    if (reading.value == mixer::kNoValue)
        return;
    if (reading.bearing != knob.GetBearing()) {
        knob.SetBearing(reading.bearing);
        knob.Redraw();
    }
    StoreValue(value, reading.value);
    SendToMembers(value);
}

void CDlgMixerTab::ResetKnob(EValue value)
{
    CSkinAngleCtrl* knob = KnobOf(value);
    knob->SetValue(kDefaults[value]);
    knob->Redraw();
    StoreValue(value, kDefaults[value]);
    SendToMembers(value);
}

bool CDlgMixerTab::StepVolume(bool up)
{
    if (m_members.empty())
        return true;
    int lowest = 127, highest = 0;
    for (CDlgMixerTrackMod* member : m_members) {
        lowest = std::min(lowest, member->GetValue(VALUE_VOLUME));
        highest = std::max(highest, member->GetValue(VALUE_VOLUME));
    }
    if (up ? highest >= 127 : lowest <= 0)
        return false;
    for (CDlgMixerTrackMod* member : m_members) {
        member->StoreValue(VALUE_VOLUME, member->GetValue(VALUE_VOLUME) + (up ? 1 : -1));
        member->SendVolume();
        member->SyncControls();
    }
    return true;
}

void CDlgMixerTab::OnSkinButtonDown(UINT id)
{
    if (id == IDC_VOLUME_DOWN) {
        StepVolume(false);
        SetTimer(TIMER_DOWN_FIRST, kFirstRepeatMs);
    } else if (id == IDC_VOLUME_UP) {
        StepVolume(true);
        SetTimer(TIMER_UP_FIRST, kFirstRepeatMs);
    }
}

void CDlgMixerTab::OnTimer(UINT_PTR id)
{
    if (id < TIMER_DOWN_FIRST || id > TIMER_UP_REPEAT) {
        CDlgMixerTrackMod::OnTimer(id);
        return;
    }
    KillTimer(id);
    const bool up = id >= TIMER_UP_FIRST;
    if ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) && StepVolume(up))
        SetTimer(up ? TIMER_UP_REPEAT : TIMER_DOWN_REPEAT, kRepeatMs);
}

void CDlgMixerTab::RefreshTabRow()
{
    if (CKivDoc* doc = GetDocument(); doc && m_pTrack)
        doc->GetFrame().UpdateTrackRow(m_pTrack->GetId());
}

void CDlgMixerTab::OnMuteBox()
{
    const BOOL on = m_mute.GetCheck();
    m_mute.UpdateWindow();
    for (CDlgMixerTrackMod* member : m_members)
        member->SetMute(on);
    RefreshTabRow();
}

void CDlgMixerTab::OnSoloBox()
{
    const BOOL on = m_solo.GetCheck();
    m_solo.UpdateWindow();
    for (CDlgMixerTrackMod* member : m_members)
        member->SetSolo(on);
    RefreshTabRow();
}

void CDlgMixerTab::OnRecordBox()
{
    const BOOL on = m_record.GetCheck();
    m_record.UpdateWindow();
    CKivDoc* doc = GetDocument();
    if (on && doc && doc->GetSong())
        for (CTrack* track : doc->GetSong()->GetTracks())
            if (auto* midi = dynamic_cast<CMidiTrack*>(track); midi && midi->GetKind() <= TK_TAB_STRING)
                midi->SetRecord(false);
    for (CDlgMixerTrackMod* member : m_members)
        member->SetRecordTarget(on);
    if (m_pMixer)
        m_pMixer->UpdateStrips(FALSE);
    if (doc)
        doc->GetFrame().RefreshTrackList(false);
}

void CDlgMixerTab::OnCopyValues()
{
    CKivDoc* doc = GetDocument();
    if (!m_pPlayer || m_pPlayer->IsPlaying() || !doc)
        return;
    CDocModalScope modal(doc);
    CDlgCopyValues dialog(doc, m_pMixer);
    dialog.SetTarget(CDlgCopyValues::MODE_TAB_GROUP, 0, nullptr);
    std::size_t place = 0;
    for (CDlgMixerTrackMod* member : m_members) {
        const CTrack* track = member->GetTrack();
        if (!track || track->GetId() < 0 || track->GetId() >= CDlgCopyValues::kTracks || place >= dialog.m_members.size())
            continue;
        dialog.m_members[place++] = track->GetId();
        for (int v = 0; v < VALUE_COUNT; ++v)
            dialog.m_records[std::size_t(track->GetId())][std::size_t(v)] = WORD(member->GetValue(EValue(v)));
    }
    if (dialog.DoModal() != IDOK || !dialog.Apply())
        return;
    for (CDlgMixerTrackMod* member : m_members)
        if (const CTrack* track = member->GetTrack(); track && track->GetId() >= 0 && track->GetId() < CDlgCopyValues::kTracks)
            member->ApplyValues(dialog.m_records[std::size_t(track->GetId())]);
}
