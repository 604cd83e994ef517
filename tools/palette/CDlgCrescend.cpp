/*
 * Edits a hairpin's span and its two end values in a record that the caller fills before opening
 * and reads after OK. OnInitDialog fills the spins and sliders from the record; after that a
 * change in a time field runs Validate, which copies the controls back into the record and enables
 * OK from two tests: the order of the fields and a search of the track for ramp events of other
 * hairpins. A flag shared by the setup and the edit handlers keeps notifications sent while the
 * controls are being filled from writing half-set values into the record.
 */
#include "CDlgCrescend.h"

#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMBT.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CSpinButtonCtrl.h"

#include <algorithm>

namespace {

constexpr int kExpressionController = 11;
// Marks of a ramp's events: its head (crescendo, decrescendo) and its members.
constexpr int kRampMarks[] = {3, 4, 8, 9};
// The tick spins move by 30 per click, so from 0 they go to 30 and 60; a typed tick need not be a
// multiple of it.
constexpr int kTickStep = 30;
constexpr int kFieldWidth = 44;

using Crescend = CDlgCrescend;

void AddField(CDialog& d, UINT edit, UINT spin)
{
    d.AddEdit(edit, "", ES_NUMBER, kFieldWidth);
    d.AddSpin(spin, edit);
}

void BuildDlgCrescendTemplate(CDialog& d)
{
    d.SetWindowText("渐强·渐弱设置");
    d.BeginGroup("时间");
    d.AddStatic(0xFFFF, "开始时间");
    d.AddStretch();
    d.AddStatic(0xFFFF, "结束时间");
    d.AddStretch();
    d.NewRow();
    AddField(d, Crescend::IDC_START_MEASURE, Crescend::IDC_START_MEASURE_SPIN);
    AddField(d, Crescend::IDC_START_BEAT, Crescend::IDC_START_BEAT_SPIN);
    AddField(d, Crescend::IDC_START_TICK, Crescend::IDC_START_TICK_SPIN);
    d.AddStatic(0xFFFF, "=>");
    AddField(d, Crescend::IDC_END_MEASURE, Crescend::IDC_END_MEASURE_SPIN);
    AddField(d, Crescend::IDC_END_BEAT, Crescend::IDC_END_BEAT_SPIN);
    AddField(d, Crescend::IDC_END_TICK, Crescend::IDC_END_TICK_SPIN);
    d.EndGroup();
    d.NewRow();
    d.BeginGroup("声调");
    d.AddStatic(0xFFFF, "开始");
    AddField(d, Crescend::IDC_START_VALUE, Crescend::IDC_START_VALUE_SPIN);
    d.AddSlider(Crescend::IDC_START_VALUE_SLIDER, 0, 260);
    d.NewRow();
    d.AddStatic(0xFFFF, "结束");
    AddField(d, Crescend::IDC_END_VALUE, Crescend::IDC_END_VALUE_SPIN);
    d.AddSlider(Crescend::IDC_END_VALUE_SLIDER, 0, 260);
    d.EndGroup();
    d.NewRow();
    d.AddStretch();
    d.AddOkCancel();
}

// An event belongs to a ramp when it is a control change of the expression controller that also
// carries one of the marks. Expression events without a mark do not block a span.
bool IsRampEvent(const CMusicEvent* event)
{
    const auto* midi = event->GetType() == EET_MIDI ? static_cast<const CMidiEvent*>(event) : nullptr;
    if (!midi || midi->GetKind() != MEK_CONTROL_CHANGE || midi->GetA() != kExpressionController)
        return false;
    const CAttributeList& attributes = midi->GetAttributes();
    return std::any_of(attributes.begin(), attributes.end(), [](const CAttribute& a) {
        return std::find(std::begin(kRampMarks), std::end(kRampMarks), a.GetType()) != std::end(kRampMarks);
    });
}

}  // namespace

CDlgCrescend::CDlgCrescend(CKivDoc* document, CWnd* parent) : CToolTipDlg(IDD, parent), m_pDocument(document)
{
    RegisterTemplate(IDD, BuildDlgCrescendTemplate);
    for (UINT id : {IDC_START_MEASURE, IDC_START_BEAT, IDC_START_TICK, IDC_END_MEASURE, IDC_END_BEAT, IDC_END_TICK})
        HandleControlRange(EN_CHANGE, id, id, &CDlgCrescend::OnTimeEdit);
    for (UINT id : {IDC_START_VALUE, IDC_END_VALUE})
        HandleControlRange(EN_CHANGE, id, id, &CDlgCrescend::OnValueEdit);
}

BOOL CDlgCrescend::OnInitDialog()
{
    CToolTipDlg::OnInitDialog();
    CKivSong* song = m_pDocument ? m_pDocument->GetSong() : nullptr;
    if (m_bEditing) {
        // The edited hairpin's tick range has to be taken here, because Validate below starts
        // overwriting the span it is derived from.
        m_nEditedFrom = CMBT(song, m_span.startMeasure, m_span.startBeat, m_span.startTick).GetTick();
        m_nEditedTo = CMBT(song, m_span.endMeasure, m_span.endBeat, m_span.endTick).GetTick();
    }
    m_startSlider.SubclassDlgItem(IDC_START_VALUE_SLIDER, this);
    m_endSlider.SubclassDlgItem(IDC_END_VALUE_SLIDER, this);
    SetUpControls();
    Validate();
    return TRUE;
}

void CDlgCrescend::SetUpPosition(short measure, short beat, short tick, UINT measureSpin, UINT beatSpin, UINT tickSpin)
{
    CKivSong* song = m_pDocument ? m_pDocument->GetSong() : nullptr;
    const CMBT at(song, measure, beat, tick);
    auto* measures = static_cast<CSpinButtonCtrl*>(GetDlgItem(int(measureSpin)));
    measures->SetRange(short(at.GetMinMeasure()), short(at.GetMaxMeasure()));
    measures->SetPos(at.m_nMeasure);
    auto* beats = static_cast<CSpinButtonCtrl*>(GetDlgItem(int(beatSpin)));
    beats->SetRange(short(at.GetMinBeat()), short(at.GetMaxBeat()));
    beats->SetPos(at.m_nBeat);
    auto* ticks = static_cast<CSpinButtonCtrl*>(GetDlgItem(int(tickSpin)));
    ticks->SetRange(short(at.GetMinTick()), short(at.GetMaxTick()));
    ticks->SetPos(at.m_nTick);
    const UDACCEL step{0, kTickStep};
    ticks->SetAccel(1, &step);
}

void CDlgCrescend::SetUpControls()
{
    // Setting a spin's position changes its edit's text, which comes back as EN_CHANGE. Without
    // the flag the first such change would make Validate read end fields that are not filled yet
    // and overwrite the end of the span before it is shown.
    m_bSettingUp = true;
    SetUpPosition(m_span.startMeasure, m_span.startBeat, m_span.startTick, IDC_START_MEASURE_SPIN, IDC_START_BEAT_SPIN,
                  IDC_START_TICK_SPIN);
    SetUpPosition(m_span.endMeasure, m_span.endBeat, m_span.endTick, IDC_END_MEASURE_SPIN, IDC_END_BEAT_SPIN, IDC_END_TICK_SPIN);
    m_startSlider.Init(static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_START_VALUE_SPIN)), 0, 127, m_span.startValue, TRUE);
    m_endSlider.Init(static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_END_VALUE_SPIN)), 0, 127, m_span.endValue, TRUE);
    m_bSettingUp = false;
}

void CDlgCrescend::OnTimeEdit(UINT) { Validate(); }

// Brings the slider in line with the typed value but leaves the record alone; OnOK reads the
// sliders for that reason.
void CDlgCrescend::OnValueEdit(UINT id)
{
    if (m_bSettingUp)
        return;
    (id == IDC_START_VALUE ? m_startSlider : m_endSlider).SyncFromSpin();
}

void CDlgCrescend::OnHScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    if (scrollBar == &m_startSlider)
        m_startSlider.SyncFromSlider();
    else if (scrollBar == &m_endSlider)
        m_endSlider.SyncFromSlider();
    CToolTipDlg::OnHScroll(code, pos, scrollBar);
}

void CDlgCrescend::Validate()
{
    if (m_bSettingUp)
        return;
    auto position = [this](UINT spin) { return short(LOWORD(static_cast<CSpinButtonCtrl*>(GetDlgItem(int(spin)))->GetPos())); };
    m_span.startValue = BYTE(m_startSlider.GetPos());
    m_span.endValue = BYTE(m_endSlider.GetPos());
    m_span.startMeasure = position(IDC_START_MEASURE_SPIN);
    m_span.startBeat = position(IDC_START_BEAT_SPIN);
    m_span.startTick = position(IDC_START_TICK_SPIN);
    m_span.endMeasure = position(IDC_END_MEASURE_SPIN);
    m_span.endBeat = position(IDC_END_BEAT_SPIN);
    m_span.endTick = position(IDC_END_TICK_SPIN);
    // The order is tested first, so the track is not searched for a span that is empty or
    // reversed.
    GetDlgItem(IDOK)->EnableWindow(StartsBeforeEnd() && IsSpanFree());
}

// Compares the larger unit first and goes on to the next one on a tie: 2:1:0 to 3:1:0 is decided
// by the measures, while 2:1:240 to 2:1:240 falls through to the ticks and is refused as empty.
bool CDlgCrescend::StartsBeforeEnd() const
{
    const SHairpinSpan& s = m_span;
    if (s.startMeasure != s.endMeasure)
        return s.startMeasure < s.endMeasure;
    if (s.startBeat != s.endBeat)
        return s.startBeat < s.endBeat;
    return s.startTick < s.endTick;
}

bool CDlgCrescend::IsSpanFree() const
{
    CKivSong* song = m_pDocument ? m_pDocument->GetSong() : nullptr;
    if (!song)
        return true;
    CTrack* track = m_pTarget ? m_pTarget : song->GetActiveTrack();
    auto* midi = dynamic_cast<CMidiTrack*>(track);
    // The ramp needs a MIDI track, so another kind of track, or none, keeps OK disabled.
    if (!midi || !IsMidiKind(midi->GetKind()))
        return false;
    const int from = CMBT(song, m_span.startMeasure, m_span.startBeat, m_span.startTick).GetTick();
    const int to = CMBT(song, m_span.endMeasure, m_span.endBeat, m_span.endTick).GetTick();
    if (!m_bEditing && to < from)
        return false;
    CEventList events(true);
    song->CollectTrackRange(midi, from, to, events);
    return std::none_of(events.begin(), events.end(), [this](const auto& entry) {
        // With an edited range of 1920 to 3840, a ramp event at 1920 or 3840 is passed over, while
        // one at 3900 blocks the span. For a new hairpin nothing counts as its own.
        const bool own = m_bEditing && entry.first >= m_nEditedFrom && entry.first <= m_nEditedTo;
        return !own && IsRampEvent(entry.second);
    });
}

void CDlgCrescend::OnOK()
{
    // The time fields are already in the record through Validate; the values may have moved since
    // by slider or typing, neither of which runs Validate.
    m_span.startValue = BYTE(m_startSlider.GetPos());
    m_span.endValue = BYTE(m_endSlider.GetPos());
    EndDialog(IDOK);
}
