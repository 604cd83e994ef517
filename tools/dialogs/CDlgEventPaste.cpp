/*
 * Edits a measure, beat and tick position through three edit boxes with spins. The CMBT in
 * m_pPosition is the working value: spin clicks go through its Add, which carries between fields,
 * and typed numbers are clamped to its limits when a box loses focus. After each change the spins
 * are set again from it. OnOK reads the boxes once more and closes only when no number had to be
 * corrected.
 */
#include "CDlgEventPaste.h"

#include <algorithm>
#include <cstdlib>

#include "CEdit.h"
#include "CMBT.h"
#include "CSpinButtonCtrl.h"
#include "ShellUtils.h"

namespace {

// Both tables are indexed by field number: 0 measure, 1 beat, 2 tick. FieldValue, Limits,
// CMBT::Add and the change bits in OnVScroll use the same order, so it must not be changed in one
// place alone.
constexpr UINT kEdits[] = {CDlgEventPaste::IDC_MEASURE, CDlgEventPaste::IDC_BEAT, CDlgEventPaste::IDC_TICK};
constexpr UINT kSpins[] = {CDlgEventPaste::IDC_MEASURE_SPIN, CDlgEventPaste::IDC_BEAT_SPIN, CDlgEventPaste::IDC_TICK_SPIN};

void BuildDlgEventPasteTemplate(CDialog& d)
{
    d.SetWindowText("指定事件位置");
    d.AddStatic(CDlgEventPaste::IDC_CAPTION, "插入·保存·覆盖的位置");
    d.AddStretch();
    d.NewRow();
    d.AddEdit(CDlgEventPaste::IDC_MEASURE, "", WS_GROUP, 48);
    d.AddSpin(CDlgEventPaste::IDC_MEASURE_SPIN, CDlgEventPaste::IDC_MEASURE);
    d.AddStatic(0xFFFF, ":");
    d.AddEdit(CDlgEventPaste::IDC_BEAT, "", WS_GROUP, 36);
    d.AddSpin(CDlgEventPaste::IDC_BEAT_SPIN, CDlgEventPaste::IDC_BEAT);
    d.AddStatic(0xFFFF, ":");
    d.AddEdit(CDlgEventPaste::IDC_TICK, "", WS_GROUP, 48);
    d.AddSpin(CDlgEventPaste::IDC_TICK_SPIN, CDlgEventPaste::IDC_TICK);
    d.AddOkCancel();
}

// The number an edit box holds (0 when its text is not one).
int Typed(const CWnd* edit) { return edit ? std::atoi(edit->GetWindowText().c_str()) : 0; }

}  // namespace

CDlgEventPaste::CDlgEventPaste(const CMBTOwner* owner, CWnd* parent)
    : CDialog(IDD, parent), m_pPosition(std::make_unique<CMBT>(owner))
{
    RegisterTemplate(IDD, BuildDlgEventPasteTemplate);
    HandleControl(EN_KILLFOCUS, IDC_MEASURE, &CDlgEventPaste::OnKillFocusMeasure);
    HandleControl(EN_KILLFOCUS, IDC_BEAT, &CDlgEventPaste::OnKillFocusBeat);
    HandleControl(EN_KILLFOCUS, IDC_TICK, &CDlgEventPaste::OnKillFocusTick);
}

// Defined here because the header only declares CMBT, and unique_ptr needs the complete type to
// delete it.
CDlgEventPaste::~CDlgEventPaste() = default;

void CDlgEventPaste::SetPosition(const CMBT& position) { *m_pPosition = position; }

void CDlgEventPaste::GetPosition(CMBT& position) const { position = *m_pPosition; }

CSpinButtonCtrl* CDlgEventPaste::Spin(int field) const
{
    return static_cast<CSpinButtonCtrl*>(GetDlgItem(int(kSpins[field])));
}

int CDlgEventPaste::FieldValue(int field) const
{
    return field == 0 ? m_pPosition->m_nMeasure : field == 1 ? m_pPosition->m_nBeat : m_pPosition->m_nTick;
}

void CDlgEventPaste::SetFieldValue(int field, int value)
{
    (field == 0 ? m_pPosition->m_nMeasure : field == 1 ? m_pPosition->m_nBeat : m_pPosition->m_nTick) = value;
}

void CDlgEventPaste::Limits(int field, int& minimum, int& maximum) const
{
    if (field == 0) {
        minimum = m_pPosition->GetMinMeasure();
        maximum = m_pPosition->GetMaxMeasure();
    } else if (field == 1) {
        minimum = m_pPosition->GetMinBeat();
        maximum = m_pPosition->GetMaxBeat();
    } else {
        minimum = m_pPosition->GetMinTick();
        maximum = m_pPosition->GetMaxTick();
    }
}

void CDlgEventPaste::SetSpinRanges()
{
    for (int field = 0; field < 3; ++field) {
        CSpinButtonCtrl* spin = Spin(field);
        if (!spin)
            continue;
        int minimum = 0, maximum = 0;
        Limits(field, minimum, maximum);
        // In 4/4 the beat limits 1 to 4 become a spin range of 0 to 5, so a click on beat 4 can
        // reach 5 and be seen as a carry. The measure gets no extra step, so its spin stops at its
        // real limits.
        if (field > 0) {
            --minimum;
            ++maximum;
        }
        int lower = 0, upper = 0;
        spin->GetRange(lower, upper);
        // The range is set again only when it differs; otherwise moving the spin to the field's
        // value is enough.
        if (lower != minimum || upper != maximum)
            SetSpinRangePos(spin, minimum, maximum, FieldValue(field));
        else
            spin->SetPos(FieldValue(field));
    }
}

BOOL CDlgEventPaste::OnInitDialog()
{
    CDialog::OnInitDialog();
    const char* caption = m_nMode == MODE_INSERT ? "插入开始位置" : m_nMode == MODE_PASTE ? "保存开始位置" : "覆盖开始位置";
    if (CWnd* text = GetDlgItem(IDC_CAPTION))
        text->SetWindowText(caption);
    if (m_bMeasureOnly)
        for (UINT id : {UINT(IDC_BEAT), UINT(IDC_BEAT_SPIN), UINT(IDC_TICK), UINT(IDC_TICK_SPIN)})
            if (CWnd* control = GetDlgItem(int(id)))
                control->EnableWindow(FALSE);
    SetSpinRanges();
    return TRUE;
}

void CDlgEventPaste::OnVScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    // A scroll from anything but the three spins falls to field 2 with a step of 0, which only
    // rewrites the spins from the position.
    int field = 2;
    for (int f = 0; f < 3; ++f)
        if (scrollBar && scrollBar == Spin(f))
            field = f;
    const bool fromSpin = scrollBar && scrollBar == Spin(field);
    // The spin has already moved when this arrives, so its distance from the stored value gives
    // the direction. The cast to short turns a low word of 65535 back into -1, the borrow step
    // below tick 0. The clamp makes a faster, accelerated spin count as one step.
    const int step = fromSpin ? std::clamp(int(short(LOWORD(Spin(field)->GetPos()))) - FieldValue(field), -1, 1) : 0;
    int changed = step != 0 ? m_pPosition->Add(field, step) : 0;
    // When the position did not move, the spin may still stand on a value outside the limits, so
    // all three are set back from the position.
    if (changed == 0)
        changed = CMBT::CHANGED_MEASURE | CMBT::CHANGED_BEAT | CMBT::CHANGED_TICK;
    if (changed & CMBT::CHANGED_MEASURE)
        SetSpinRanges();  // another measure may have another time signature
    // Bit f of the change mask stands for field f. After a carry from beat 4 in 4/4, the beat spin
    // standing at 5 is set to 1 and the measure spin moves up by one.
    for (int f = 0; f < 3; ++f)
        if ((changed & (1 << f)) && Spin(f))
            Spin(f)->SetPos(FieldValue(f));
    CDialog::OnVScroll(code, pos, scrollBar);
}

void CDlgEventPaste::TakeTyped(int field)
{
    CWnd* edit = GetDlgItem(int(kEdits[field]));
    CSpinButtonCtrl* spin = Spin(field);
    if (!edit || !spin)
        return;
    int minimum = 0, maximum = 0;
    Limits(field, minimum, maximum);
    // Text that is no number reads as 0, so an empty beat box becomes 1, and 9 in a 4/4 measure
    // becomes 4.
    const int value = std::clamp(Typed(edit), minimum, maximum);
    spin->SetPos(value);
    SetFieldValue(field, value);
    // The new measure must be stored before this, because the ranges are worked out from the
    // position.
    if (field == 0)
        SetSpinRanges();
}

void CDlgEventPaste::OnOK()
{
    // The boxes are read directly because pressing Enter can trigger OK while the focus is still
    // in a box, before TakeTyped has seen its text.
    const int typed[3] = {Typed(GetDlgItem(IDC_MEASURE)), Typed(GetDlgItem(IDC_BEAT)), Typed(GetDlgItem(IDC_TICK))};
    // The beat and tick start from the position, which is what measure-only mode keeps; their
    // typed numbers are used only in the loop below.
    int values[3] = {typed[0], FieldValue(1), FieldValue(2)};
    bool corrected = false;
    // The measure first: the beat and tick limits are those of the measure chosen.
    int minimum = 0, maximum = 0;
    Limits(0, minimum, maximum);
    values[0] = std::clamp(typed[0], minimum, maximum);
    corrected = values[0] != typed[0];
    m_pPosition->m_nMeasure = values[0];
    if (!m_bMeasureOnly) {
        for (int field = 1; field < 3; ++field) {
            Limits(field, minimum, maximum);
            values[field] = std::clamp(typed[field], minimum, maximum);
            corrected = corrected || values[field] != typed[field];
        }
    }
    // The corrected numbers are shown and the dialog stays open. The next OK reads them back from
    // the boxes, finds them within the limits and closes.
    if (corrected) {
        for (int field = 0; field < 3; ++field)
            if (CSpinButtonCtrl* spin = Spin(field))
                spin->SetPos(values[field]);
        return;
    }
    m_nMeasure = values[0];
    m_nBeat = values[1];
    m_nTick = values[2];
    // GetPosition copies from m_pPosition, so the accepted beat and tick have to reach it before
    // the dialog ends.
    m_pPosition->m_nMeasure = m_nMeasure;
    m_pPosition->m_nBeat = m_nBeat;
    m_pPosition->m_nTick = m_nTick;
    EndDialog(IDOK);
}
