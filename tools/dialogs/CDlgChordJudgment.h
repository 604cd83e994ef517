#pragma once
// Asks the chord tool whether to judge the chords of the selected range or of the whole song.
// Without a selected range only the whole song can be chosen. The opener tells the dialog
// whether there is a selection (SetHasSelection), runs it and on IDOK reads m_nResult.
#include "CDialog.h"

class CDlgChordJudgment : public CDialog {
public:
    enum : UINT {
        IDD = 154,
        IDC_SELECTED_RANGE = 1122,
        IDC_WHOLE_SONG = 1123,
        IDC_SELECTED_RANGE_ICON = 1126,
        IDC_WHOLE_SONG_ICON = 1127,
    };
    enum EResult : int { RESULT_SELECTED_RANGE = 0, RESULT_WHOLE_SONG = 1 };

    explicit CDlgChordJudgment(CWnd* parent = nullptr);

    // Whether the song has a selected range; kept for every later opening.
    static void SetHasSelection(bool hasSelection) { s_bHasSelection = hasSelection; }
    static bool HasSelection() { return s_bHasSelection; }

    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_nResult = RESULT_SELECTED_RANGE;

private:
    static bool s_bHasSelection;
};
