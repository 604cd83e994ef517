#pragma once
// The small dialog an audition of the chord tools runs while it plays the judged range ("代码判断",
// "播放中", "确定"): it starts the player at the range's start, stops it when a position notice
// reaches the range's end and closes when the player has stopped; "确定", Esc and the close box
// stop the player and close it at once. User-interface thread.
#include "CDialog.h"
#include "STickRange.h"

#include <memory>

class CSimplePlayer;
class CWndNotifyTarget;

class CChordTestDlg : public CDialog {
public:
    enum : UINT { IDD = 800, IDC_PLAYING = 1000, IDC_ICON = 1001 };

    explicit CChordTestDlg(CWnd* parent = nullptr);
    ~CChordTestDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    CSimplePlayer* m_pPlayer = nullptr;
    STickRange m_range;
    // Replaces the caption when not empty.
    CString m_title;

private:
    LRESULT OnPlayerNotify(WPARAM code, LPARAM value);
    void StopListening();

    std::unique_ptr<CWndNotifyTarget> m_pListener;
};
