#pragma once
// Where the event list's pasted, repeated or inserted events go: a position as measure, beat and
// tick, each in an edit box with its spin buttons. A spin click past the last (or before the
// first) beat or tick carries into the next field (or borrows from it), against the time signature
// at the position; the measure stays within 1 to 999. A typed value out of its field's limits is
// put back within them, and OK then keeps the dialog open until the user confirms the corrected
// position. The caller sets the position (and the mode, measure-only) before DoModal and reads it
// back after IDOK.
#include <memory>

#include "CDialog.h"

class CMBT;
class CMBTOwner;
class CSpinButtonCtrl;

class CDlgEventPaste : public CDialog {
public:
    enum : UINT {
        IDD = 186,
        IDC_CAPTION = 10018,
        IDC_MEASURE = 1340,
        IDC_MEASURE_SPIN = 1341,
        IDC_BEAT = 1342,
        IDC_BEAT_SPIN = 1343,
        IDC_TICK = 1344,
        IDC_TICK_SPIN = 1345,
    };
    // What the position is for (the caption over the fields).
    enum EMode { MODE_INSERT = 0, MODE_PASTE = 1, MODE_REPEAT = 2 };

    // The position counts on the owner's time signatures (the song).
    CDlgEventPaste(const CMBTOwner* owner, CWnd* parent = nullptr);
    ~CDlgEventPaste() override;

    void SetPosition(const CMBT& position);
    void GetPosition(CMBT& position) const;
    // Only the measure is chosen: the beat and the tick stay as they were given.
    void SetMeasureOnly() { m_bMeasureOnly = TRUE; }
    BOOL IsMeasureOnly() const { return m_bMeasureOnly; }

    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_nMode = MODE_INSERT;

protected:
    void OnVScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    void OnKillFocusMeasure() { TakeTyped(0); }
    void OnKillFocusBeat() { TakeTyped(1); }
    void OnKillFocusTick() { TakeTyped(2); }

private:
    CSpinButtonCtrl* Spin(int field) const;
    // The field's value in the position (measure, beat, tick).
    int FieldValue(int field) const;
    void SetFieldValue(int field, int value);
    // The field's limits at the position: measure 1..999, beat 1..the numerator in force, tick
    // 0..a beat less one.
    void Limits(int field, int& minimum, int& maximum) const;
    // The beat and tick spins reach one step beyond each end, which a click turns into a carry
    // or a borrow; set again whenever the position moves to another time signature.
    void SetSpinRanges();
    // An edit box left: its number, within its limits, into the position and its spin.
    void TakeTyped(int field);

    int m_nMeasure = 1;
    int m_nBeat = 1;
    int m_nTick = 0;
    std::unique_ptr<CMBT> m_pPosition;
    BOOL m_bMeasureOnly = FALSE;
};
