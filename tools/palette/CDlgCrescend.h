#pragma once
// The span and the start and end values of a crescendo or decrescendo, before the caller writes
// it as a ramp of expression (controller 11) events. The palette's hairpin buttons open it for a
// new hairpin, the score's hairpin symbol to edit one (the editing flag set). The dialog only
// edits the record: OK stays disabled while the span is empty (the start not before the end) or
// reaches into another hairpin's events on the track the hairpin will be written to.
//
// User-interface thread.
#include "CSliderAndSpinCtrl.h"
#include "CToolTipDlg.h"

class CKivDoc;
class CTrack;

// Measures and beats count from 1, ticks within the beat from 0.
struct SHairpinSpan {
    short startMeasure = 0;
    short startBeat = 0;
    short startTick = 0;
    BYTE startValue = 50;
    short endMeasure = 0;
    short endBeat = 0;
    short endTick = 0;
    BYTE endValue = 100;
};

class CDlgCrescend : public CToolTipDlg {
public:
    enum : UINT {
        IDD = 150,
        IDC_START_MEASURE = 1381,
        IDC_START_MEASURE_SPIN = 1382,
        IDC_START_BEAT = 1383,
        IDC_START_TICK = 1384,
        IDC_START_TICK_SPIN = 1385,
        IDC_START_BEAT_SPIN = 1386,
        IDC_END_MEASURE = 1387,
        IDC_END_MEASURE_SPIN = 1388,
        IDC_END_BEAT = 1389,
        IDC_END_TICK_SPIN = 1390,
        IDC_END_BEAT_SPIN = 1391,
        IDC_END_TICK = 1392,
        IDC_START_VALUE = 1393,
        IDC_START_VALUE_SPIN = 1394,
        IDC_START_VALUE_SLIDER = 1395,
        IDC_END_VALUE = 1396,
        IDC_END_VALUE_SPIN = 1397,
        IDC_END_VALUE_SLIDER = 1398,
    };

    explicit CDlgCrescend(CKivDoc* document, CWnd* parent = nullptr);

    // The MIDI track the hairpin goes to; without one, the song's active track.
    void SetTargetTrack(CTrack* track) { m_pTarget = track; }
    BOOL OnInitDialog() override;
    void OnOK() override;

    SHairpinSpan m_span;
    // Set by a caller that edits an existing hairpin: its own events (those within the span the
    // record has when the dialog opens) do not count as an overlap.
    BYTE m_bEditing = 0;

protected:
    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;

private:
    void SetUpControls();
    void SetUpPosition(short measure, short beat, short tick, UINT measureSpin, UINT beatSpin, UINT tickSpin);
    void OnTimeEdit(UINT id);
    void OnValueEdit(UINT id);
    void Validate();
    bool StartsBeforeEnd() const;
    bool IsSpanFree() const;

    CKivDoc* m_pDocument;
    CTrack* m_pTarget = nullptr;
    int m_nEditedFrom = 0;
    int m_nEditedTo = 0;
    bool m_bSettingUp = false;
    CSliderAndSpinCtrl m_startSlider;
    CSliderAndSpinCtrl m_endSlider;
};
