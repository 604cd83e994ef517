#pragma once
// The about box: our picture ("about.bmp" of the data directory) above the program's icon, its
// name and version and the OK button; it takes the picture's size. Without a readable picture it
// shows the rest.
#include "CDialog.h"
#include "CDib.h"

class CAboutDlg : public CDialog {
public:
    enum { IDD = 100 };
    enum : UINT { IDC_PICTURE = 3305, IDC_EXTRA = 3306, IDC_VERSION = 3307, IDC_ICON = 3308 };

    explicit CAboutDlg(CWnd* parent = nullptr);
    // Registers the dialog's template (once, at start-up).
    static void RegisterTemplate();
    BOOL OnInitDialog() override;
    const CDib& GetPicture() const { return m_dib; }

private:
    CDib m_dib;
};
