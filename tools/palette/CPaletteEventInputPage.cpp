/*
 * Inserts one event at a typed position into the track chosen by SetCurrentTrack: a note or
 * another MIDI event on a MIDI track, or a tempo, beat or volume change on the tracks for those.
 * The track's kind sets the mode, and ApplyMode rebuilds the type list and shows and enables the
 * fields that mode needs. On insertion the spin fields pass through ReadSpin, which corrects a bad
 * entry in place, then BuildEvent makes the event and OnInsert hands it to the document. Beside
 * this, edits of the fields refresh an information line naming the note value, drum tone or
 * program.
 */
#include "CPaletteEventInputPage.h"

#include "CBeatEvent.h"
#include "CButton.h"
#include "CComboBox.h"
#include "CEdit.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CInstrument.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMBT.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPaletteHost.h"
#include "CPaletteNotePage.h"
#include "CPaletteSheet.h"
#include "CSpinButtonCtrl.h"
#include "CTempoEvent.h"
#include "CVolumeEvent.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "KivResourceIds.h"
#include "MusicUtils.h"
#include "NoteValueTable.h"
#include "PaletteRequests.h"
#include "ShellUtils.h"
#include "ToneDefinitions.h"
#include "ToneFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

using EventPage = CPaletteEventInputPage;

// Compared with the track's id, not its channel: on this track notes and programs get drum names.
constexpr int kDrumTrackId = 9;

// A MIDI type: the list's text, the event it makes (kind and controller) and its value's range.
struct SType {
    const char* text;
    int kind;
    // Read by BuildEvent's default case alone. In the program, bend range, pitch bend and note
    // rows the 0 is a filler, while for BankMSB it is the real controller number.
    int controller;
    int low;
    int high;
    int initial;
};
// A velocity of 0 would be a note that never sounds (and that export drops): notes take 1 on.
constexpr SType kTypes[EventPage::TYPE_COUNT] = {
    {"Reverb", MEK_CONTROL_CHANGE, 91, 0, 127, 0},
    {"Chorus", MEK_CONTROL_CHANGE, 93, 0, 127, 0},
    {"Delay", MEK_CONTROL_CHANGE, 94, 0, 127, 0},
    {"TrackVolume", MEK_CONTROL_CHANGE, 7, 0, 127, 100},
    {"Expression", MEK_CONTROL_CHANGE, 11, 0, 127, 100},
    {"Panpot", MEK_CONTROL_CHANGE, 10, 0, 127, 64},
    {"BankLSB", MEK_CONTROL_CHANGE, 32, 0, 127, 0},
    {"BankMSB", MEK_CONTROL_CHANGE, 0, 0, 127, 0},
    {"Program", MEK_PROGRAM_CHANGE, 0, 0, 127, 0},
    {"PBRange", MEK_RPN, 0, 0, 24, 2},
    {"PitchBend", MEK_PITCH_BEND, 0, -8192, 8191, 0},
    {"Note", MEK_NOTE, 0, 1, 127, 100},
};

constexpr int kMaxMeasure = 999, kMaxBeat = 24, kMaxTickInBeat = 959;
constexpr int kMinTempo = 20, kMaxTempo = 300, kMaxGate = 1920;

// The groups that share one place: each label with the controls after it.
constexpr UINT kKeyGroup[] = {EventPage::IDC_KEY_LABEL, EventPage::IDC_KEY_SPIN, EventPage::IDC_KEY};
constexpr UINT kBeatGroup[] = {EventPage::IDC_BEAT_LABEL, EventPage::IDC_SLASH, EventPage::IDC_NUMERATOR, EventPage::IDC_DENOMINATOR};
constexpr UINT kTempoGroup[] = {EventPage::IDC_TEMPO_LABEL, EventPage::IDC_TEMPO_SPIN, EventPage::IDC_TEMPO};
constexpr UINT kVolumeGroup[] = {EventPage::IDC_VOLUME_LABEL, EventPage::IDC_VOLUME_SPIN, EventPage::IDC_VOLUME};

// Every control of the page.
constexpr UINT kControls[] = {
    EventPage::IDC_TIME_LABEL, EventPage::IDC_MEASURE, EventPage::IDC_MEASURE_SPIN, EventPage::IDC_BEAT, EventPage::IDC_BEAT_SPIN, EventPage::IDC_TICK,
    EventPage::IDC_TICK_SPIN, EventPage::IDC_TYPE_LABEL, EventPage::IDC_TYPE, EventPage::IDC_TIE, EventPage::IDC_KEY_LABEL, EventPage::IDC_KEY, EventPage::IDC_KEY_SPIN,
    EventPage::IDC_BEAT_LABEL, EventPage::IDC_NUMERATOR, EventPage::IDC_SLASH, EventPage::IDC_DENOMINATOR, EventPage::IDC_TEMPO_LABEL, EventPage::IDC_TEMPO,
    EventPage::IDC_TEMPO_SPIN, EventPage::IDC_VOLUME_LABEL, EventPage::IDC_VOLUME, EventPage::IDC_VOLUME_SPIN, EventPage::IDC_GT_LABEL, EventPage::IDC_GT,
    EventPage::IDC_GT_SPIN, EventPage::IDC_VALUE_LABEL, EventPage::IDC_VALUE, EventPage::IDC_VALUE_SPIN, EventPage::IDC_INFO, EventPage::IDC_INSERT,
};

void BuildPaletteEventInputPageTemplate(CDialog& d)
{
    d.SetWindowText("插入事件");
    const auto field = [&d](UINT edit, UINT spin, const char* text, int width) {
        d.AddEdit(edit, text, ES_RIGHT, width);
        d.AddSpin(spin, edit);
    };
    d.AddStatic(EventPage::IDC_TIME_LABEL, "Time");
    field(EventPage::IDC_MEASURE, EventPage::IDC_MEASURE_SPIN, "1", 44);
    field(EventPage::IDC_BEAT, EventPage::IDC_BEAT_SPIN, "1", 32);
    field(EventPage::IDC_TICK, EventPage::IDC_TICK_SPIN, "0", 40);
    d.AddStretch();
    d.AddStatic(EventPage::IDC_TYPE_LABEL, "Type");
    d.AddCombo(EventPage::IDC_TYPE, CBS_DROPDOWNLIST | WS_VSCROLL, 112);
    d.AddButton(EventPage::IDC_TIE, "", BS_PUSHBUTTON, 24);
    d.NewRow();
    // The Key, Beat, Tempo and Volume groups share one place: one of them shows at a time.
    d.BeginColumn();
    d.AddStatic(EventPage::IDC_KEY_LABEL, "Key");
    field(EventPage::IDC_KEY, EventPage::IDC_KEY_SPIN, "60", 40);
    d.NewRow();
    d.AddStatic(EventPage::IDC_BEAT_LABEL, "Beat");
    CComboBox* numerator = d.AddCombo(EventPage::IDC_NUMERATOR, CBS_DROPDOWNLIST | WS_VSCROLL, 44);
    for (int n = 1; n <= kMaxBeat; ++n)
        numerator->AddString(std::to_string(n).c_str());
    d.AddStatic(EventPage::IDC_SLASH, "/");
    CComboBox* denominator = d.AddCombo(EventPage::IDC_DENOMINATOR, CBS_DROPDOWNLIST, 44);
    for (const char* n : {"2", "4", "8", "16"})
        denominator->AddString(n);
    d.NewRow();
    d.AddStatic(EventPage::IDC_TEMPO_LABEL, "Tempo");
    field(EventPage::IDC_TEMPO, EventPage::IDC_TEMPO_SPIN, "120", 44);
    d.NewRow();
    d.AddStatic(EventPage::IDC_VOLUME_LABEL, "Volume");
    field(EventPage::IDC_VOLUME, EventPage::IDC_VOLUME_SPIN, "100", 40);
    d.EndColumn();
    d.AddStretch();
    d.AddStatic(EventPage::IDC_GT_LABEL, "GT");
    field(EventPage::IDC_GT, EventPage::IDC_GT_SPIN, "480", 48);
    d.AddStatic(EventPage::IDC_VALUE_LABEL, "Vel/Param");
    field(EventPage::IDC_VALUE, EventPage::IDC_VALUE_SPIN, "100", 48);
    d.NewRow();
    d.AddStatic(EventPage::IDC_INFO, "这里将显示事件信息", 0, 260);
    d.AddStretch();
    d.AddButton(EventPage::IDC_INSERT, "插入事件", BS_PUSHBUTTON);
}

// The whole text as a number; false for anything else.
bool ParseNumber(const CString& text, long& value)
{
    // "12" and "12 " are taken; "12a" and an empty text are not. On false, value may hold a
    // partial or limited number and must not be used.
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol reports overflow through errno but does not clear it, so an older error would refuse
    // a good number.
    errno = 0;
    value = std::strtol(begin, &end, 10);
    while (end && *end == ' ')
        ++end;
    return end != begin && end && *end == '\0' && errno == 0;
}

}  // namespace

CPaletteEventInputPage::CPaletteEventInputPage() : CPalettePage(IDD, "插入事件")
{
    RegisterTemplate(IDD, BuildPaletteEventInputPageTemplate);
    HandleMessage(WM_KIV_PALETTE, &CPaletteEventInputPage::OnPaletteRequest);
    HandleMessage(WM_ENABLE, &CPaletteEventInputPage::OnEnable);
    HandleControl(BN_CLICKED, IDC_INSERT, &CPaletteEventInputPage::OnInsert);
    HandleControl(BN_CLICKED, IDC_TIE, &CPaletteEventInputPage::OnTie);
    HandleControl(CBN_SELCHANGE, IDC_TYPE, &CPaletteEventInputPage::OnTypeChange);
    // Leaving a field calls the same handler as a change of its text, so the information line is
    // brought up to date on both.
    HandleControl(EN_CHANGE, IDC_KEY, &CPaletteEventInputPage::OnKeyEdit);
    HandleControl(EN_KILLFOCUS, IDC_KEY, &CPaletteEventInputPage::OnKeyEdit);
    HandleControl(EN_CHANGE, IDC_GT, &CPaletteEventInputPage::OnGateEdit);
    HandleControl(EN_KILLFOCUS, IDC_GT, &CPaletteEventInputPage::OnGateEdit);
    HandleControl(EN_CHANGE, IDC_VALUE, &CPaletteEventInputPage::OnValueEdit);
    HandleControl(EN_KILLFOCUS, IDC_VALUE, &CPaletteEventInputPage::OnValueEdit);
    for (UINT id : {UINT(IDC_MEASURE), UINT(IDC_BEAT), UINT(IDC_TICK)})
        HandleControl(EN_CHANGE, id, &CPaletteEventInputPage::OnPositionEdit);
}

// ---- Reaching the program ----

CTrack* CPaletteEventInputPage::GetTrack() const { return GetDocument() ? GetDocument()->GetTrack(m_nTrackId) : nullptr; }

void CPaletteEventInputPage::ShowItem(UINT id, bool show)
{
    if (CWnd* item = GetDlgItem(int(id)))
        item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// ---- The window ----

BOOL CPaletteEventInputPage::OnInitDialog()
{
    CPalettePage::OnInitDialog();
    if (!GetSong())
        return TRUE;
    m_images.Create(IDB_NOTE_SYMBOLS, 16, 1, RGB(192, 192, 192));
    m_tie.SubclassDlgItem(IDC_TIE, this);
    m_tie.SetIcon(m_images.ExtractIcon(16));
    static_cast<CComboBox*>(GetDlgItem(IDC_NUMERATOR))->SetCurSel(0);
    static_cast<CComboBox*>(GetDlgItem(IDC_DENOMINATOR))->SetCurSel(0);
    const auto spin = [this](UINT id, int low, int high, int pos) {
        SetSpinRangePos(static_cast<CSpinButtonCtrl*>(GetDlgItem(int(id))), low, high, pos);
    };
    spin(IDC_MEASURE_SPIN, 1, kMaxMeasure, 1);
    spin(IDC_BEAT_SPIN, 1, kMaxBeat, 1);
    spin(IDC_TICK_SPIN, 0, kMaxTickInBeat, 0);
    spin(IDC_TEMPO_SPIN, kMinTempo, kMaxTempo, 120);
    spin(IDC_VOLUME_SPIN, 0, 127, 100);
    spin(IDC_KEY_SPIN, 0, 127, 60);
    // Sets up the note fields although no track is known yet; the position fields and the insert
    // button are disabled below until one arrives.
    NoteDefaults();
    m_keyLabel.SubclassDlgItem(IDC_KEY_LABEL, this);
    m_keyLabel.SetToolTipText("音程\n表示音的高低");
    m_beatLabel.SubclassDlgItem(IDC_BEAT_LABEL, this);
    m_beatLabel.SetToolTipText("拍子\n曲子的拍子");
    m_tempoLabel.SubclassDlgItem(IDC_TEMPO_LABEL, this);
    m_tempoLabel.SetToolTipText("调子\n曲子的调子");
    UpdateTieButton();
    EnablePositionFields(false);
    // The event list's track when there is one; else the page waits for SetCurrentTrack.
    CPaletteSheet* palette = GetPalette();
    CTrack* track = palette && palette->GetHost() ? palette->GetHost()->GetEventListTrack() : nullptr;
    if (track) {
        EnablePositionFields(true);
        SetCurrentTrack(track->GetId());
    }
    return TRUE;
}

BOOL CPaletteEventInputPage::OnSetActive()
{
    if (!CPalettePage::OnSetActive())
        return FALSE;
    if (CKivDoc* doc = GetDocument(); doc && m_hWnd)
        doc->UpdateViews(nullptr, MakeHint(KIVHINT_PALETTE_PAGE, CPaletteSheet::PAGE_EVENTS));
    return TRUE;
}

LRESULT CPaletteEventInputPage::OnPaletteRequest(WPARAM request, LPARAM value)
{
    switch (int(request)) {
    case PR_ENABLE:
        // ApplyMode empties the type list and resets fields, so a repeated request with the same
        // state must not reach it. It is called here for the disabling case too, where OnEnable
        // does not call it.
        if (bool(IsWindowEnabled()) != (value != 0)) {
            EnableWindow(value != 0);
            ApplyMode();
        }
        break;
    case PR_GET_INPUT_ITEM:
        if (auto** out = reinterpret_cast<CMidiEvent**>(value))
            *out = nullptr;
        break;
    case PR_SELECTION_CHANGED: UpdateTieButton(); break;
    default: break;
    }
    return 1;
}

LRESULT CPaletteEventInputPage::OnEnable(WPARAM enable, LPARAM)
{
    if (!m_hWnd)
        return 0;
    // Switches the whole page first; ApplyMode then disables again what the current mode does not
    // use.
    for (UINT id : kControls)
        EnableItem(id, enable != 0);
    if (enable)
        ApplyMode();
    return 0;
}

void CPaletteEventInputPage::SetCurrentTrack(int trackId)
{
    // The id is kept even when no track answers to it or the window does not exist yet; the mode
    // and the controls are left alone in that case.
    m_nTrackId = trackId;
    CTrack* track = GetTrack();
    if (!track || !m_hWnd)
        return;
    const int kind = track->GetKind();
    // Kinds 0 to 2 share the MIDI mode. Another kind is taken as the mode itself, so the mode
    // constants for tempo, beat and volume have to equal those tracks' kinds; an unlisted kind
    // lands in ApplyMode's default branch.
    m_nMode = kind >= 0 && kind <= 2 ? MODE_MIDI : kind;
    ApplyMode();
    if (m_nMode == MODE_MIDI)
        UpdateTieButton();
}

void CPaletteEventInputPage::UpdateTieButton()
{
    CKivSong* song = GetSong();
    CKivDoc* doc = GetDocument();
    if (!m_hWnd || !m_tie.m_hWnd)
        return;
    m_tie.EnableWindow(song && song->HasTieableNotes(doc->GetEditTool() != EDIT_TOOL_TRACK_UNIT));
}

// ---- Modes ----

void CPaletteEventInputPage::EnablePositionFields(bool on)
{
    for (UINT id : {UINT(IDC_TYPE_LABEL), UINT(IDC_TYPE), UINT(IDC_TIME_LABEL), UINT(IDC_INSERT), UINT(IDC_MEASURE),
                    UINT(IDC_MEASURE_SPIN)})
        EnableItem(id, on);
    // A time signature applies from the start of a measure, so in that mode the measure alone
    // stays editable.
    const bool beatAndTick = on && m_nMode != MODE_BEAT;
    for (UINT id : {UINT(IDC_BEAT), UINT(IDC_BEAT_SPIN), UINT(IDC_TICK), UINT(IDC_TICK_SPIN)})
        EnableItem(id, beatAndTick);
}

void CPaletteEventInputPage::ShowGroup(UINT label, bool show)
{
    const auto apply = [&](const auto& group) {
        for (UINT id : group)
            ShowItem(id, show);
    };
    switch (label) {
    case IDC_KEY_LABEL: apply(kKeyGroup); break;
    case IDC_BEAT_LABEL: apply(kBeatGroup); break;
    case IDC_TEMPO_LABEL: apply(kTempoGroup); break;
    default: apply(kVolumeGroup); break;
    }
    // The tie button goes with notes. Hiding a group leaves it as it is; showing one of the
    // non-note groups disables it.
    if (show && label != IDC_KEY_LABEL && m_tie.m_hWnd)
        m_tie.EnableWindow(FALSE);
}

void CPaletteEventInputPage::ClearValueFields()
{
    for (UINT id : {UINT(IDC_GT), UINT(IDC_GT_SPIN), UINT(IDC_VALUE), UINT(IDC_VALUE_SPIN)})
        EnableItem(id, false);
    SetDlgItemText(IDC_GT, "");
    SetDlgItemText(IDC_VALUE, "");
}

// Brings the page to the current mode from a neutral state: empty type list, position fields off,
// groups hidden, then the parts the mode needs. It also discards typed gate and value entries.
// While the window is disabled the list is still filled but the fields stay off.
void CPaletteEventInputPage::ApplyMode()
{
    if (!m_hWnd)
        return;
    const bool on = IsWindowEnabled();
    auto* types = static_cast<CComboBox*>(GetDlgItem(IDC_TYPE));
    types->ResetContent();
    EnablePositionFields(false);
    for (UINT label : {UINT(IDC_BEAT_LABEL), UINT(IDC_TEMPO_LABEL), UINT(IDC_VOLUME_LABEL)})
        ShowGroup(label, false);
    ShowGroup(IDC_KEY_LABEL, m_nMode == MODE_MIDI);
    // Tempo, beat and volume tracks offer one type each: the list gets a single, selected entry,
    // and gate and value do not apply.
    const auto single = [&](const char* type, UINT group) {
        EnablePositionFields(on);
        types->SetCurSel(types->AddString(type));
        ClearValueFields();
        ShowGroup(group, on);
        SetDlgItemText(IDC_INFO, "");
    };
    switch (m_nMode) {
    case MODE_MIDI:
        EnablePositionFields(on);
        // The entries go in table order into an unsorted list, which lets the selection index that
        // GetType returns serve both as index into kTypes and as TYPE_ constant.
        for (const SType& type : kTypes)
            types->AddString(type.text);
        types->SetCurSel(TYPE_NOTE);
        NoteDefaults();
        break;
    case MODE_TEMPO:
        SetDlgItemInt(IDC_TEMPO, 120);
        single("Tempo", IDC_TEMPO_LABEL);
        break;
    case MODE_BEAT:
        // These two fields are disabled in this mode but are still read on insertion, so they are
        // set to the start of the measure.
        SetDlgItemInt(IDC_BEAT, 1);
        SetDlgItemInt(IDC_TICK, 0);
        static_cast<CComboBox*>(GetDlgItem(IDC_NUMERATOR))->SelectString(-1, "4");
        static_cast<CComboBox*>(GetDlgItem(IDC_DENOMINATOR))->SelectString(-1, "4");
        single("Beat", IDC_BEAT_LABEL);
        break;
    case MODE_VOLUME:
        SetDlgItemInt(IDC_VOLUME, 100);
        single("MasterVolume", IDC_VOLUME_LABEL);
        break;
    default:
        EnableItem(IDC_INSERT, false);
        ClearValueFields();
        break;
    }
}

// Called from OnInitDialog, ApplyMode and on a return to the note type, which is why it enables
// the key and gate fields again after OnTypeChange blanked them. UpdateInfo comes last since it
// reads the spins set here.
void CPaletteEventInputPage::NoteDefaults()
{
    const bool on = IsWindowEnabled();
    const SType& note = kTypes[TYPE_NOTE];
    SetSpinRangePos(static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_KEY_SPIN)), 0, 127, 60);
    SetSpinRangePos(static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_GT_SPIN)), 1, kMaxGate, 480);
    SetSpinRangePos(static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_VALUE_SPIN)), note.low, note.high, note.initial);
    ShowGroup(IDC_KEY_LABEL, true);
    for (UINT id : {UINT(IDC_KEY), UINT(IDC_KEY_SPIN), UINT(IDC_KEY_LABEL), UINT(IDC_GT), UINT(IDC_GT_SPIN),
                    UINT(IDC_VALUE), UINT(IDC_VALUE_SPIN)})
        EnableItem(id, on);
    for (UINT label : {UINT(IDC_BEAT_LABEL), UINT(IDC_TEMPO_LABEL), UINT(IDC_VOLUME_LABEL)})
        ShowGroup(label, false);
    UpdateInfo();
}

// Yields -1 outside the MIDI mode, without a list and without a selection, so a match with a TYPE_
// constant also tells a caller that the MIDI mode is on.
int CPaletteEventInputPage::GetType() const
{
    // While the page is being built its position fields announce their first text before the
    // type list exists.
    auto* type = static_cast<CComboBox*>(GetDlgItem(IDC_TYPE));
    if (m_nMode != MODE_MIDI || !type)
        return -1;
    return type->GetCurSel();
}

void CPaletteEventInputPage::OnTypeChange()
{
    const int type = GetType();
    if (type < 0 || type >= TYPE_COUNT)
        return;
    if (type == TYPE_NOTE) {
        NoteDefaults();
        return;
    }
    const SType& t = kTypes[type];
    // The spin takes over the range of the type: PitchBend gives -8192 to 8191 starting at 0,
    // PBRange 0 to 24 starting at 2.
    SetSpinRangePos(static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_VALUE_SPIN)), t.low, t.high, t.initial);
    for (UINT id : {UINT(IDC_KEY), UINT(IDC_KEY_SPIN), UINT(IDC_GT), UINT(IDC_GT_SPIN)})
        EnableItem(id, false);
    // Blanking the key and gate fires their change handlers, which do nothing because the type is
    // no longer a note.
    SetDlgItemText(IDC_KEY, "");
    SetDlgItemText(IDC_GT, "");
    const bool on = IsWindowEnabled();
    EnableItem(IDC_VALUE, on);
    EnableItem(IDC_VALUE_SPIN, on);
    UpdateInfo();
}

// ---- Inserting ----

bool CPaletteEventInputPage::ReadSpin(UINT spinId, int low, int high, int fallback, int& value)
{
    // True means the entry was usable as typed. Otherwise value gets the corrected number, the
    // same number is written into the field, and false lets the caller choose between stopping and
    // going on. Typing 130 into a field of 0 to 127 gives 127 and false; text that is no number
    // gives the fallback and false.
    auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(int(spinId)));
    const DWORD answer = spin->GetPos();
    int limited;
    // The control reports text it cannot use, or a number beyond its range, in the high word; the
    // other branch then parses the text itself.
    if (HIWORD(answer) == 0) {
        // The position is 16 bits wide; the cast to short restores the sign, so a pitch bend of
        // -100, which is 65436 in the word, is read as -100.
        const int position = short(LOWORD(answer));
        limited = std::clamp(position, low, high);
        if (limited == position) {
            value = position;
            return true;
        }
    } else {
        long typed = 0;
        const CString text = spin->GetBuddy() ? spin->GetBuddy()->GetWindowText() : CString();
        limited = ParseNumber(text, typed) ? int(std::clamp<long>(typed, low, high)) : fallback;
    }
    spin->SetPos(limited);
    if (CWnd* buddy = spin->GetBuddy())
        buddy->SetWindowText(std::to_string(limited).c_str());
    value = limited;
    return false;
}

// Unlike ReadSpin this leaves the fields alone: it serves the information line, which is refreshed
// while the user is still typing.
int CPaletteEventInputPage::GetFieldTick() const
{
    const auto field = [this](UINT spinId, int low, int high) {
        const DWORD answer = static_cast<CSpinButtonCtrl*>(GetDlgItem(int(spinId)))->GetPos();
        return std::clamp(int(short(LOWORD(answer))), low, high);
    };
    CMBT position(GetSong(), field(IDC_MEASURE_SPIN, 1, kMaxMeasure), field(IDC_BEAT_SPIN, 1, kMaxBeat),
                  field(IDC_TICK_SPIN, 0, kMaxTickInBeat));
    return position.GetTick();
}

// Returns a new event, or null when the mode has none, the track or type does not fit, or a MIDI
// field was refused. Tempo and volume go in with the corrected number at once, whereas a corrected
// key, gate or value field stops the insertion and waits for another press.
CMusicEvent* CPaletteEventInputPage::BuildEvent(int tick)
{
    switch (m_nMode) {
    case MODE_TEMPO: {
        int tempo = 0;
        ReadSpin(IDC_TEMPO_SPIN, kMinTempo, kMaxTempo, kMaxTempo, tempo);  // inserted limited
        // Microseconds per quarter note: a tempo of 120 gives 500000. ReadSpin keeps the tempo at
        // 20 or more, so there is no division by zero.
        return new CTempoEvent(60000000 / tempo, tick);
    }
    case MODE_VOLUME: {
        int volume = 0;
        ReadSpin(IDC_VOLUME_SPIN, 0, 127, 127, volume);
        auto* event = new CVolumeEvent;
        event->SetVolume(volume);
        event->SetTick(tick);
        return event;
    }
    case MODE_BEAT: {
        const int numerator = std::clamp(GetComboSelInt(static_cast<CComboBox*>(GetDlgItem(IDC_NUMERATOR))), 1, kMaxBeat);
        const int chosen = GetComboSelInt(static_cast<CComboBox*>(GetDlgItem(IDC_DENOMINATOR)));
        // A number between the offered ones goes up to the next: 3 gives 4, 5 gives 8, and
        // anything above 8 gives 16.
        const int denominator = chosen <= 2 ? 2 : chosen <= 4 ? 4 : chosen <= 8 ? 8 : 16;
        return new CBeatEvent(numerator, denominator, tick);
    }
    case MODE_MIDI: break;
    default: return nullptr;
    }
    auto* track = dynamic_cast<CMidiTrack*>(GetTrack());
    const int typeIndex = GetType();
    if (!track || typeIndex < 0 || typeIndex >= TYPE_COUNT)
        return nullptr;
    const SType& type = kTypes[typeIndex];
    int value = 0;
    if (!ReadSpin(IDC_VALUE_SPIN, type.low, type.high, type.high, value))
        return nullptr;
    // For a program change or a pitch bend the value goes into the first data field and the second
    // stays 0; the other cases below rearrange this.
    int a = value, b = 0, length = 0;
    switch (typeIndex) {
    case TYPE_PROGRAM:
    case TYPE_PITCH_BEND: break;
    case TYPE_PB_RANGE:
        a = 0;
        b = MakeBendRangeData(value);
        break;
    case TYPE_NOTE: {
        // A gate text the spin refuses falls back to the spin's last good position.
        const DWORD gate = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_GT_SPIN))->GetPos();
        const int current = std::clamp(int(short(LOWORD(gate))), 1, kMaxGate);
        // A refused key stops here before the gate is read, so two bad fields are corrected on two
        // presses.
        if (!ReadSpin(IDC_KEY_SPIN, 0, 127, 127, a) || !ReadSpin(IDC_GT_SPIN, 1, kMaxGate, current, length))
            return nullptr;
        b = value;
        break;
    }
    default:
        // Reverb at 100 becomes controller 91 with data 100.
        a = type.controller;
        b = value;
        break;
    }
    auto* event = new CMidiEvent(track->GetPort(), track->GetChannel(), tick, type.kind, a, b, 0, length);
    event->SetTrack(track, false);
    return event;
}

void CPaletteEventInputPage::OnInsert()
{
    CKivDoc* doc = GetDocument();
    CTrack* track = GetTrack();
    if (!doc || !track)
        return;
    int measure = 0, beat = 0, tickInBeat = 0;
    // Stops at the first field that needed correcting, with the limited number now shown in it, so
    // the user sees the changed position before anything is inserted.
    if (!ReadSpin(IDC_MEASURE_SPIN, 1, kMaxMeasure, kMaxMeasure, measure) ||
        !ReadSpin(IDC_BEAT_SPIN, 1, kMaxBeat, kMaxBeat, beat) ||
        !ReadSpin(IDC_TICK_SPIN, 0, kMaxTickInBeat, kMaxTickInBeat, tickInBeat))
        return;
    CMBT position(doc->GetSong(), measure, beat, tickInBeat);
    int tick = position.GetTick();
    CMBT limited(position);
    limited.SetTick(tick);
    limited.ClampToMax();
    // Compared by tick, not by field: a position past the limit is moved back to it, the fields
    // are rewritten to match, and the insertion goes on at that tick without another press.
    if (limited.GetTick() != tick) {
        SetDlgItemInt(IDC_MEASURE, UINT(limited.m_nMeasure));
        SetDlgItemInt(IDC_BEAT, UINT(limited.m_nBeat));
        SetDlgItemInt(IDC_TICK, UINT(limited.m_nTick));
        tick = limited.GetTick();
    }
    CMusicEvent* event = BuildEvent(tick);
    if (!event)
        return;
    CEventList list;
    list.Add(event);
    const int kind = track->GetKind();
    // The mode was set when the track was chosen; the kind is checked again so that an event is
    // not added to a track of another sort. Kinds 1 and 2 are named because SetCurrentTrack folds
    // them into the MIDI mode.
    if (m_nMode == kind || (m_nMode == MODE_MIDI && (kind == 1 || kind == 2))) {
        doc->SelectEvents(list, 1, nullptr, FALSE);
        doc->AddEvents(list, track, tick, TRUE, TRUE, FALSE);
    }
    list.RemoveAll();
}

void CPaletteEventInputPage::OnTie() { CPaletteNotePage::TieSelectedNotes(GetDocument()); }

// ---- The information line ----

void CPaletteEventInputPage::OnVScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    // The base class handles the scroll first, then the line is refreshed for the spins that
    // change it: the program number, the gate, and on the drum track the key.
    CPalettePage::OnVScroll(code, pos, scrollBar);
    const UINT id = scrollBar ? UINT(scrollBar->GetDlgCtrlID()) : 0;
    const int type = GetType();
    if ((type == TYPE_PROGRAM && id == IDC_VALUE_SPIN) ||
        (type == TYPE_NOTE && (id == IDC_GT_SPIN || (id == IDC_KEY_SPIN && m_nTrackId == kDrumTrackId))))
        UpdateInfo();
}

void CPaletteEventInputPage::OnKeyEdit()
{
    // Off the drum track the note line names the gate's length, so the key changes nothing there.
    if (GetType() == TYPE_NOTE && m_nTrackId == kDrumTrackId)
        UpdateInfo();
}

void CPaletteEventInputPage::OnGateEdit()
{
    if (GetType() == TYPE_NOTE)
        UpdateInfo();
}

void CPaletteEventInputPage::OnValueEdit()
{
    if (GetType() == TYPE_PROGRAM)
        UpdateInfo();
}

void CPaletteEventInputPage::OnPositionEdit()
{
    // The program's name depends on the bank select in force at the position, so moving in time
    // can change it.
    if (GetType() == TYPE_PROGRAM)
        UpdateInfo();
}

void CPaletteEventInputPage::UpdateInfo()
{
    if (!m_hWnd)
        return;
    CString text;
    const int type = GetType();
    if (GetSong() && dynamic_cast<CMidiTrack*>(GetTrack()) && (type == TYPE_NOTE || type == TYPE_PROGRAM)) {
        const auto position = [this](UINT spinId, int low, int high) {
            return std::clamp(int(short(LOWORD(static_cast<CSpinButtonCtrl*>(GetDlgItem(int(spinId)))->GetPos()))), low, high);
        };
        const int tick = GetFieldTick();
        if (type == TYPE_PROGRAM)
            text = ProgramInfo(tick, position(IDC_VALUE_SPIN, 0, 127));
        else if (m_nTrackId == kDrumTrackId)
            text = NoteInfo(tick, position(IDC_KEY_SPIN, 0, 127));
        else
            text = NoteInfo(tick, position(IDC_GT_SPIN, 1, kMaxGate));
        if (!text.IsEmpty())
            text = " " + text;
    }
    SetDlgItemText(IDC_INFO, text);
}

// The value is a gate length on ordinary tracks and a drum key on the drum track; UpdateInfo picks
// the spin by the same track id, and the two choices have to agree.
CString CPaletteEventInputPage::NoteInfo(int tick, int value) const
{
    const auto* track = dynamic_cast<const CMidiTrack*>(GetTrack());
    if (!track || m_nTrackId != kDrumTrackId)
        return NoteValueTable::GetNoteName(value);
    auto it = g_portInstruments.find(WORD(track->GetPort()));
    // A port without an instrument definition gives an empty line.
    if (it == g_portInstruments.end() || !it->second)
        return CString();
    // The kit found for the tick decides the name; bank 1:2 is looked up as 1 * 256 + 2 = 258.
    const SToneChoice kit = FindToneChoiceAt(*track, tick, SToneChoice{});
    return ToneText(it->second->GetDrumToneName(WORD(kit.bankMsb * 256 + kit.bankLsb), kit.program, value));
}

CString CPaletteEventInputPage::ProgramInfo(int tick, int value) const
{
    const auto* track = dynamic_cast<const CMidiTrack*>(GetTrack());
    if (!track)
        return CString();
    auto it = g_portInstruments.find(WORD(track->GetPort()));
    if (it == g_portInstruments.end() || !it->second)
        return CString();
    int msb = 0, lsb = 0;
    FindBankSelectAtTick(track, tick, msb, lsb, nullptr, nullptr);
    const CString name = ToneText(m_nTrackId == kDrumTrackId ? it->second->GetDrumSetName(msb, lsb, value)
                                                             : it->second->GetToneName(msb, lsb, value));
    // The bank is added when it is not 0:0: with MSB 8 and LSB 0 the name is followed by (8:0).
    if (msb == 0 && lsb == 0)
        return name;
    return name + "(" + CString(std::to_string(msb)) + ":" + CString(std::to_string(lsb)) + ")";
}
