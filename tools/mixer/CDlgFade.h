#pragma once
// The master-volume fade: a start and an end position (bar, beat, tick) and a start and an end
// value (0 to 127). OK keeps the ramp for the mixer to play over the song; Save, after the user
// confirms, has the mixer write it into the song's master-volume track. OK and Save are enabled
// 100 ms after the last edit when both positions are valid, the start lies before the end and the
// values differ (Save also only while saving is allowed: not while the song plays). The last
// accepted input is remembered for the next opening, for the run of the program.
// User-interface thread.
#include "CSliderAndSpinCtrl.h"
#include "CSpinButtonCtrl.h"
#include "CToolTipDlg.h"
#include "MixerRules.h"

#include <vector>

class CDlgFade : public CToolTipDlg {
public:
    enum : UINT {
        IDD = 175,
        IDC_SAVE = 103,
        IDC_START_BAR = 1126,
        IDC_START_BAR_SPIN = 1127,
        IDC_START_BEAT = 1164,
        IDC_START_BEAT_SPIN = 1165,
        IDC_START_TICK = 1166,
        IDC_START_TICK_SPIN = 1167,
        IDC_END_BAR = 1168,
        IDC_END_BAR_SPIN = 1169,
        IDC_END_BEAT = 1170,
        IDC_END_BEAT_SPIN = 1171,
        IDC_END_TICK = 1172,
        IDC_END_TICK_SPIN = 1173,
        IDC_START_VALUE = 1393,
        IDC_START_VALUE_SPIN = 1394,
        IDC_START_VALUE_SLIDER = 1395,
        IDC_END_VALUE = 1396,
        IDC_END_VALUE_SPIN = 1397,
        IDC_END_VALUE_SLIDER = 1398,
        IDC_VOLUME_GROUP = 10001,
    };
    enum : UINT_PTR { TIMER_VALIDATE = 1 };
    static constexpr UINT kValidateDelayMs = 100;

    // The last accepted input (bar and beat from 1).
    struct SInput {
        int startBar = 1, startBeat = 1, startTick = 0;
        int endBar = 1, endBeat = 1, endTick = 0;
        int startValue = 100, endValue = 100;
    };
    static SInput& Remembered();

    explicit CDlgFade(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    // The ramp of the accepted input into the array; the number of points (0, the array as it
    // was, for equal values or ticks, or without an array).
    int BuildRamp(std::vector<struct_masterfade>* ramp) const;

    int m_nStartTick = 0;
    int m_nEndTick = 0;
    int m_nStartValue = 100;
    int m_nEndValue = 100;
    BOOL m_bSaveAllowed = TRUE;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnTimer(UINT_PTR id) override;
    void OnHScroll(UINT code, UINT pos, CWnd* bar) override;

private:
    // The input as typed; false when a position is invalid (a bar or beat of 0 or not a number).
    bool ReadInput(SInput& input, int& startTick, int& endTick) const;
    // Enables OK and Save by the rule above; true when OK is enabled.
    bool Validate();
    void OnEdited();
    void OnSave();
    // Keeps the input and its ticks and values as the result.
    void Accept();

    CSpinButtonCtrl m_spins[6];
    CSpinButtonCtrl m_startValueSpin;
    CSpinButtonCtrl m_endValueSpin;
    CSliderAndSpinCtrl m_startValue;
    CSliderAndSpinCtrl m_endValue;
};
