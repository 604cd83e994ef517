/*
 * Turns one gesture on the group strip into the same change on the strips in m_members, and reads
 * the group's own boxes, knobs and lamp back from them. Knob movements and resets go into m_values
 * and on through SendToMembers, while the volume buttons bypass m_values and step each member from
 * its own volume. Members are plain pointers, so a strip has to leave through RemoveMember before
 * it is destroyed. The order of adding matters: the first member supplies the channel the knobs
 * follow, and the first and last supply the caption.
 */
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
// Both the member count at which AddMember starts refreshing and the fixed divisor of the lamp
// level, so a partly filled group shows a lower lamp.
constexpr int kGroupSize = 6;

// The volume buttons in the slider's place; the slider stays, hidden and disabled, in a corner.
constexpr CSkinDialog::SControlPlace kTabControls[] = {
    {CDlgMixerTab::IDC_VOLUME_DOWN, {125, 2, 163, 18}},
    {CDlgMixerTab::IDC_VOLUME_UP, {163, 2, 201, 18}},
    {CDlgMixerTab::IDC_VOLUME, {125, 2, 126, 3}},
};

}  // namespace

CDlgMixerTab::CDlgMixerTab(CDlgMixer* mixer) : CDlgMixerTrackMod(mixer, IDD)
{
    RegisterPlacedTemplate(IDD, kStripSize, WS_CHILD, [](CDialog& d) {
        BuildStripTemplate(d);
        d.AddButton(IDC_VOLUME_DOWN, "", BS_OWNERDRAW);
        d.AddButton(IDC_VOLUME_UP, "", BS_OWNERDRAW);
    });
}

void CDlgMixerTab::DoDataExchange(CDataExchange* dx)
{
    // The base binds the volume slider along with the other shared controls, which is why the
    // template keeps a slider that LayoutControls hides.
    CDlgMixerTrackMod::DoDataExchange(dx);
    DDX_Control(dx, IDC_VOLUME_DOWN, m_volumeDown);
    DDX_Control(dx, IDC_VOLUME_UP, m_volumeUp);
}

void CDlgMixerTab::LayoutControls()
{
    PlaceControls(TrackLayout());
    // Has to follow the common layout: IDC_VOLUME is placed a second time here, and its later,
    // one-pixel rectangle is the one that stands.
    PlaceControls(kTabControls);
    m_volume.ShowWindow(SW_HIDE);
    m_volume.EnableWindow(FALSE);
}

void CDlgMixerTab::InitSkin()
{
    InitCommonSkin(IDB_MIXER_TAB, IDB_MIXER_TAB_ON);
    m_volumeDown.SetSkin(IDB_MIXER_VOLUME_DOWN, IDB_MIXER_VOLUME_DOWN_PRESSED, 0, CString());
    m_volumeUp.SetSkin(IDB_MIXER_VOLUME_UP, IDB_MIXER_VOLUME_UP_PRESSED, 0, CString());
    SetActive(TRUE);
    SetLevel(0);
}

void CDlgMixerTab::AddMember(CDlgMixerTrackMod* strip)
{
    m_members.push_back(strip);
    // Waits for a full group because the caption names the last member; any member added beyond
    // that refreshes again.
    if (m_members.size() >= std::size_t(kGroupSize))
        Refresh();
}

void CDlgMixerTab::RemoveMember(CDlgMixerTrackMod* strip)
{
    // Keeps the order of the rest and does nothing for a strip that is not a member. The caption
    // follows at the next Refresh.
    m_members.erase(std::remove(m_members.begin(), m_members.end(), strip), m_members.end());
}

void CDlgMixerTab::Refresh()
{
    m_active.SetNormalBitmap(IDB_MIXER_TAB);
    m_active.SetPressedBitmap(IDB_MIXER_TAB_ON);
    if (m_members.empty())
        return;
    // Track ids count from 0 and the caption from 1: ids 16 and 21 give "TAB Tr17 - Tr22".
    const CTrack* first = m_members.front()->GetTrack();
    const CTrack* last = m_members.back()->GetTrack();
    if (first && last) {
        char caption[48];
        std::snprintf(caption, sizeof(caption), "TAB Tr%d - Tr%d", first->GetId() + 1, last->GetId() + 1);
        m_name.SetText(caption);
    }
    // A box is ticked only if each member has a MIDI track that passes the test, so one member
    // without a track unticks all three. The empty group has to return earlier, since all_of is
    // true for an empty range.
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

// Follows the first member's channel alone; the others are taken to agree with it. An active group
// keeps its own values unless reset or force is set, and without a port entry nothing changes.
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
        // MIDI controller values end at 127, so a byte of 128 or more stands for nothing sent: 100
        // stays 100, while 255 gives way to the default.
        const BYTE sent = state.controllers[std::size_t(kControllers[v])];
        m_values[std::size_t(v)] = short(sent >= 128 ? kDefaults[v] : sent);
    }
    SyncControls();
}

// Volume is left out, because the slider is hidden and StepVolume reads the members' volumes
// directly.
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

// Ignores its argument and sums the members instead: one member at 60 and five at 0 light the lamp
// at 10. An empty group gives 0.
void CDlgMixerTab::SetLevel(int)
{
    int sum = 0;
    for (CDlgMixerTrackMod* member : m_members)
        sum += member->GetLevel();
    m_lamp.SetLevel(sum / kGroupSize);
}

// Unlike the base version it leaves the volume slider alone, so the slider stays disabled. The
// members are not touched here; OnActiveBox passes the state on to them.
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
    // StoreValue comes first because SendValue sends what the member has stored; SyncControls then
    // shows that number on the member.
    for (CDlgMixerTrackMod* member : m_members) {
        member->StoreValue(value, m_values[value]);
        member->SendValue(value);
        member->SyncControls();
    }
}

// Sets all members to the one volume held in m_values, whereas StepVolume keeps the differences
// between them.
void CDlgMixerTab::SendVolume() { SendToMembers(VALUE_VOLUME); }
void CDlgMixerTab::SendReverb() { SendToMembers(VALUE_REVERB); }
void CDlgMixerTab::SendChorus() { SendToMembers(VALUE_CHORUS); }
void CDlgMixerTab::SendVariation() { SendToMembers(VALUE_VARIATION); }
void CDlgMixerTab::SendPan() { SendToMembers(VALUE_PAN); }

void CDlgMixerTab::OnKnobMoved(EValue value, CSkinAngleCtrl& knob)
{
    // The group takes the number the pointer shows, not the knob's own value.
    const int shown = knob.ReadPointer();
    if (shown == mixer::kNoValue)
        return;
    StoreValue(value, shown);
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
    // The extremes start reversed, so the first member sets both of them.
    int lowest = 127, highest = 0;
    for (CDlgMixerTrackMod* member : m_members) {
        lowest = std::min(lowest, member->GetValue(VALUE_VOLUME));
        highest = std::max(highest, member->GetValue(VALUE_VOLUME));
    }
    // One member at the limit stops the whole group, which keeps the balance: volumes of 100 and
    // 127 do not move on a step up, and become 99 and 126 on a step down.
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
        // The timer starts whatever the first step returned; OnTimer decides whether the repeats
        // go on.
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
    // Each timer fires once and is set anew after a successful step, so a released button or a
    // group at its limit ends the chain by itself.
    KillTimer(id);
    // Relies on the order of the timer ids: 1 and 2 step down, 3 and 4 step up.
    const bool up = id >= TIMER_UP_FIRST;
    if ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) && StepVolume(up))
        SetTimer(up ? TIMER_UP_REPEAT : TIMER_DOWN_REPEAT, kRepeatMs);
}

void CDlgMixerTab::OnSoundBox(ESoundBox which)
{
    const BOOL on = SoundBox(which).GetCheck();
    SoundBox(which).UpdateWindow();
    for (CDlgMixerTrackMod* member : m_members)
        which == BOX_MUTE ? member->SetMute(on) : member->SetSolo(on);
    RefreshTrackRow();
}

void CDlgMixerTab::OnRecordBox()
{
    const BOOL on = m_record.GetCheck();
    m_record.UpdateWindow();
    CKivDoc* doc = GetDocument();
    // The old record flags are cleared before the members are set, because the members' string
    // tracks fall within the kinds cleared here; the other way round would wipe the new flags.
    // Unticking clears just the members.
    if (on && doc && doc->GetSong())
        for (CTrack* track : doc->GetSong()->GetTracks())
            if (auto* midi = dynamic_cast<CMidiTrack*>(track); midi && midi->GetKind() <= TK_TAB_STRING)
                midi->SetRecord(false);
    for (CDlgMixerTrackMod* member : m_members)
        member->SetRecordTarget(on);
    // A string track's SetRecordTarget returns without updating the mixer, so that is done once
    // here for the whole group.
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
    // Members are packed without gaps when a strip is skipped, while m_records is indexed by track
    // id.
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
    // Finds each member's record again by track id, with the same range test guarding the index.
    for (CDlgMixerTrackMod* member : m_members)
        if (const CTrack* track = member->GetTrack(); track && track->GetId() >= 0 && track->GetId() < CDlgCopyValues::kTracks)
            member->ApplyValues(dialog.m_records[std::size_t(track->GetId())]);
}
