#pragma once
// The game-engine loop point: whether and from where a game engine loops the exported piece
// (none, the whole song, or from a measure 1 to 999). The dialog edits the program-wide setting
// (g_gameLoopSetting) itself: OK with a valid choice sets it and marks it set; Cancel leaves it.
// It opens with a note that only two products use the setting.
#include "CDialog.h"

class CDlgQuestoria : public CDialog {
public:
    enum : UINT {
        IDD = 795, IDC_NO_LOOP = 3276, IDC_WHOLE_SONG = 3277, IDC_FROM_MEASURE = 3278, IDC_MEASURE = 3279,
        IDC_MEASURE_SPIN = 3280,
    };
    static constexpr int kMaxMeasure = 999;

    CDlgQuestoria();

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void OnMode(UINT id);
};
