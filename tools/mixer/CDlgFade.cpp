/*
 * Takes the start and end of a master-volume fade as bar, beat and tick with a value for each end,
 * and turns them into a ramp. An edit starts a short timer, and when it fires Validate reads the
 * fields and switches OK and the save button. Both buttons validate again before Accept stores the
 * ticks and values in the members and in the remembered input. BuildRamp works from those members,
 * so it belongs after a successful OK or save.
 */
#include "CDlgFade.h"

#include "CButton.h"
#include "CBeatMap.h"

#include <algorithm>

namespace {

// Bar, beat and tick of the start, then of the end. OnInitDialog fills its positions in the same
// order and takes every third spin for a tick.
constexpr UINT kPositionSpins[6] = {CDlgFade::IDC_START_BAR_SPIN, CDlgFade::IDC_START_BEAT_SPIN, CDlgFade::IDC_START_TICK_SPIN,
                                    CDlgFade::IDC_END_BAR_SPIN,   CDlgFade::IDC_END_BEAT_SPIN,   CDlgFade::IDC_END_TICK_SPIN};
constexpr UINT kFadeEdits[8] = {CDlgFade::IDC_START_BAR, CDlgFade::IDC_START_BEAT, CDlgFade::IDC_START_TICK, CDlgFade::IDC_END_BAR,
                            CDlgFade::IDC_END_BEAT,  CDlgFade::IDC_END_TICK,   CDlgFade::IDC_START_VALUE, CDlgFade::IDC_END_VALUE};
constexpr int kNumberWidth = 48;

void AddNumber(CDialog& d, UINT edit, UINT spin)
{
    d.AddEdit(edit, "", ES_NUMBER, kNumberWidth);
    d.AddSpin(spin, edit);
}

void BuildDlgFadeTemplate(CDialog& d)
{
    d.SetWindowText("淡出设置");
    d.BeginGroup("时间");
    d.AddStatic(0xFFFF, "开始时间");
    AddNumber(d, CDlgFade::IDC_START_BAR, CDlgFade::IDC_START_BAR_SPIN);
    AddNumber(d, CDlgFade::IDC_START_BEAT, CDlgFade::IDC_START_BEAT_SPIN);
    AddNumber(d, CDlgFade::IDC_START_TICK, CDlgFade::IDC_START_TICK_SPIN);
    d.AddStatic(0xFFFF, "=>");
    d.NewRow();
    d.AddStatic(0xFFFF, "结束时间");
    AddNumber(d, CDlgFade::IDC_END_BAR, CDlgFade::IDC_END_BAR_SPIN);
    AddNumber(d, CDlgFade::IDC_END_BEAT, CDlgFade::IDC_END_BEAT_SPIN);
    AddNumber(d, CDlgFade::IDC_END_TICK, CDlgFade::IDC_END_TICK_SPIN);
    d.AddStretch();
    d.EndGroup();
    d.NewRow();
    d.BeginGroup("主音量");
    d.AddStatic(0xFFFF, "开始");
    AddNumber(d, CDlgFade::IDC_START_VALUE, CDlgFade::IDC_START_VALUE_SPIN);
    d.AddSlider(CDlgFade::IDC_START_VALUE_SLIDER, 0, 160);
    d.AddStatic(0xFFFF, "=>");
    d.NewRow();
    d.AddStatic(0xFFFF, "结束");
    AddNumber(d, CDlgFade::IDC_END_VALUE, CDlgFade::IDC_END_VALUE_SPIN);
    d.AddSlider(CDlgFade::IDC_END_VALUE_SLIDER, 0, 160);
    d.EndGroup();
    d.NewRow();
    d.AddStretch();
    d.AddButton(CDlgFade::IDC_SAVE, "保存");
    d.AddButton(IDOK, "确定", BS_DEFPUSHBUTTON);
    d.AddButton(IDCANCEL, "取消");
}

// The tick of a position typed as bar and beat from 1 and a tick, on the song's time signatures:
// beats and ticks beyond their bar or beat carry on.
int TickOf(int bar, int beat, int tick)
{
    const CBeatMap* map = CBeatMap::GetGlobal();
    // The map counts bars and beats from 0, so bar 2 beat 1 is passed as 1 and 0. Without a map
    // both ends become 0, and Validate then refuses them because the start is not before the end.
    return map ? map->MeasureToTick(bar - 1, beat - 1, tick) : 0;
}

}  // namespace

// Written by Accept and read at the next opening, so cancelling before an accepted input changes
// nothing.
CDlgFade::SInput& CDlgFade::Remembered()
{
    static SInput input;
    return input;
}

CDlgFade::CDlgFade(CWnd* parent) : CToolTipDlg(IDD, parent)
{
    RegisterTemplate(IDD, BuildDlgFadeTemplate);
    for (UINT edit : kFadeEdits)
        HandleControl(EN_CHANGE, edit, &CDlgFade::OnEdited);
    HandleCommand(IDC_SAVE, &CDlgFade::OnSave);
}

void CDlgFade::DoDataExchange(CDataExchange* dx)
{
    for (int i = 0; i < 6; ++i)
        DDX_Control(dx, int(kPositionSpins[i]), m_spins[i]);
    DDX_Control(dx, IDC_START_VALUE_SPIN, m_startValueSpin);
    DDX_Control(dx, IDC_END_VALUE_SPIN, m_endValueSpin);
    DDX_Control(dx, IDC_START_VALUE_SLIDER, m_startValue);
    DDX_Control(dx, IDC_END_VALUE_SLIDER, m_endValue);
}

BOOL CDlgFade::OnInitDialog()
{
    CToolTipDlg::OnInitDialog();
    const SInput& input = Remembered();
    const int positions[6] = {input.startBar, input.startBeat, input.startTick, input.endBar, input.endBeat, input.endTick};
    for (int i = 0; i < 6; ++i) {
        const bool tick = i % 3 == 2;
        // Ticks start at 0, bars and beats at 1. The 999 limits the spins; ReadInput has its own,
        // much higher cap for typed numbers.
        m_spins[i].SetRange(short(tick ? 0 : 1), 999);
        m_spins[i].SetPos(positions[i]);
    }
    m_startValue.Init(&m_startValueSpin, 0, 127, input.startValue, TRUE);
    m_endValue.Init(&m_endValueSpin, 0, 127, input.endValue, TRUE);
    if (CWnd* save = GetDlgItem(IDC_SAVE))
        save->EnableWindow(m_bSaveAllowed);
    Validate();
    return TRUE;
}

bool CDlgFade::ReadInput(SInput& input, int& startTick, int& endTick) const
{
    // An empty or unreadable field counts as 0. For a bar or beat that makes the input invalid,
    // while an empty tick field simply means tick 0.
    const auto number = [this](UINT id) {
        BOOL ok = FALSE;
        const UINT value = GetDlgItemInt(int(id), &ok, FALSE);
        // Capped while still unsigned, so a huge number cannot turn negative as an int.
        return ok ? int(std::min<UINT>(value, 0x7FFFFFF)) : 0;
    };
    input.startBar = number(IDC_START_BAR);
    input.startBeat = number(IDC_START_BEAT);
    input.startTick = number(IDC_START_TICK);
    input.endBar = number(IDC_END_BAR);
    input.endBeat = number(IDC_END_BEAT);
    input.endTick = number(IDC_END_TICK);
    input.startValue = std::clamp(number(IDC_START_VALUE), 0, 127);
    input.endValue = std::clamp(number(IDC_END_VALUE), 0, 127);
    // The tick arguments are left untouched on this way out, so callers must set them beforehand
    // or ignore them.
    if (!input.startBar || !input.startBeat || !input.endBar || !input.endBeat)
        return false;
    startTick = TickOf(input.startBar, input.startBeat, input.startTick);
    endTick = TickOf(input.endBar, input.endBeat, input.endTick);
    return true;
}

// A fade needs its start before its end and two different values. Saving also needs
// m_bSaveAllowed, so valid input alone does not enable that button.
bool CDlgFade::Validate()
{
    SInput input;
    int startTick = 0, endTick = 0;
    const bool ok = ReadInput(input, startTick, endTick) && startTick < endTick && input.startValue != input.endValue;
    if (CWnd* button = GetDlgItem(IDOK))
        button->EnableWindow(ok);
    if (CWnd* button = GetDlgItem(IDC_SAVE))
        button->EnableWindow(ok && m_bSaveAllowed);
    return ok;
}

void CDlgFade::OnEdited()
{
    // A typed value moves its slider too; the text stays as the user types it.
    const MSG* msg = GetCurrentMessage();
    // The low word of a command message's wParam is the id of the control that sent it, which lets
    // one handler serve all eight fields.
    const UINT id = msg ? LOWORD(msg->wParam) : 0;
    CSliderCtrl* slider = id == IDC_START_VALUE ? &m_startValue : id == IDC_END_VALUE ? &m_endValue : nullptr;
    BOOL typed = FALSE;
    const UINT value = slider && slider->m_hWnd ? GetDlgItemInt(int(id), &typed, FALSE) : 0;
    // Stays FALSE for the position fields, so slider is not null here. A typed 200 puts the slider
    // at 127.
    if (typed)
        slider->SetPos(int(std::min<UINT>(value, 127)));
    // Setting a running timer again restarts it, so validation waits for a pause in the typing.
    SetTimer(TIMER_VALIDATE, kValidateDelayMs);
}

void CDlgFade::OnTimer(UINT_PTR id)
{
    if (id != TIMER_VALIDATE) {
        CToolTipDlg::OnTimer(id);
        return;
    }
    // Windows timers repeat until killed; this one should fire once per pause.
    KillTimer(id);
    Validate();
}

void CDlgFade::OnHScroll(UINT code, UINT pos, CWnd* bar)
{
    // Both sliders report here, and bar tells which one moved.
    if (bar == &m_startValue)
        m_startValue.SyncFromSlider();
    else if (bar == &m_endValue)
        m_endValue.SyncFromSlider();
    CToolTipDlg::OnHScroll(code, pos, bar);
}

// Does not look at ReadInput's answer, so it may only follow a successful Validate.
void CDlgFade::Accept()
{
    SInput input;
    ReadInput(input, m_nStartTick, m_nEndTick);
    m_nStartValue = input.startValue;
    m_nEndValue = input.endValue;
    Remembered() = input;
}

void CDlgFade::OnOK()
{
    // The input may have changed since the last validation (Enter within 100 ms of typing).
    if (!Validate())
        return;
    Accept();
    EndDialog(IDOK);
}

void CDlgFade::OnSave()
{
    if (!Validate() || !m_bSaveAllowed)
        return;
    // Comes before the question: answering Cancel keeps the dialog open, but the input is already
    // stored and remembered.
    Accept();
    if (MessageBox("信息将保存到 Master volume rank 中\n可以吗?", nullptr, MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
        EndDialog(IDC_SAVE);
}

// Returns 0 without a vector to fill.
int CDlgFade::BuildRamp(std::vector<struct_masterfade>* ramp) const
{
    if (!ramp)
        return 0;
    return mixer::BuildFadeRamp(m_nStartTick, m_nEndTick, m_nStartValue, m_nEndValue, *ramp);
}
