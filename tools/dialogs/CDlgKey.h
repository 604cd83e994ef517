#pragma once
// Asks for a key signature among the fifteen major/minor pairs, with the chosen signature shown
// on a staff. The caller sets the key in force (SetKey: sharps positive, flats negative, -7 to 7,
// and whether it is minor), runs the dialog and on IDOK reads the key back; the dialog writes
// nothing. There is no major/minor choice: the mode of the key the caller gave comes back
// unchanged. A key outside -7 to 7 opens with no choice and comes back as it was unless one is
// made.
#include "CDialog.h"
#include "CKeyNoteCtrl.h"

class CDlgKey : public CDialog {
public:
    enum : UINT {
        IDD = 170,
        IDC_KEY_FIRST = 1040,  // 1040 + key for C/Am (0) to C#/A#m (7)
        IDC_KEY_FLAT_FIRST = 1048,  // 1047 - key for F/Dm (-1) to Cb/Abm (-7)
        IDC_KEY_LAST = 1054,
        IDC_PREVIEW = 1086,
    };

    explicit CDlgKey(CWnd* parent = nullptr);

    void SetKey(int key, bool minor = false)
    {
        m_nKey = key;
        m_bMinor = minor;
    }
    int GetKey() const { return m_nKey; }
    bool IsMinor() const { return m_bMinor; }

    // The radio of a key (0 outside -7 to 7) and the key of a radio.
    static int RadioOfKey(int key);
    static int KeyOfRadio(int radio);

    BOOL OnInitDialog() override;

private:
    void OnKeyRadio(UINT id);

    int m_nKey = 0;
    bool m_bMinor = false;
    CKeyNoteCtrl m_preview;
};
