#pragma once
// How many lyric lines the score shows, 1 to 4, each choice above a picture of its lines. The
// opener sets and reads m_nLines; a value outside 1..4 opens with no choice, and OK with no
// choice gives a value below 1 (the opener raises it to 1).
#include "CDialog.h"

class CDlgLyric : public CDialog {
public:
    enum : UINT { IDD = 153, IDC_LINES_1 = 2106, IDC_LINES_4 = 2109 };

    explicit CDlgLyric(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_nLines = 0;
};
