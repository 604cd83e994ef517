/*
 * Builds and paints the about box. The registered template lays out the controls, OnInitDialog
 * loads the picture into m_dib, and the picture window reads it back through its parent at paint
 * time. The dialog therefore owns the only copy, and the child holds no state that could go stale.
 */
#include "CAboutDlg.h"

#include "CButton.h"
#include "CPaintDC.h"
#include "CStatic.h"
#include "CStringTable.h"
#include "CBitmap.h"
#include "KivResourceIds.h"
#include "ProgramDirectory.h"

namespace {

constexpr int kIconSize = 32;

// Paints the dialog's picture, which it takes from the dialog.
class CPictureWnd : public CWnd {
protected:
    void OnPaint() override
    {
        CPaintDC dc(this);
        // The cast yields null under any other parent; then, as with an empty picture, only the
        // paint cycle is completed.
        auto* about = dynamic_cast<CAboutDlg*>(GetParent());
        if (!about || about->GetPicture().IsEmpty())
            return;
        const CSize size = about->GetPicture().GetSize();
        about->GetPicture().Draw(&dc, 0, 0, size.cx, size.cy);
    }
};

// The program's icon, drawn from its SVG.
class CIconWnd : public CWnd {
protected:
    void OnPaint() override
    {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
        CBitmap icon;
        CDC memory;
        if (!icon.LoadBitmap(IDB_APP_ICON) || !memory.CreateCompatibleDC(&dc))
            return;
        CBitmap* old = memory.SelectObject(&icon);
        const CSize size = icon.GetSize();
        dc.StretchBlt(0, 0, kIconSize, kIconSize, &memory, 0, 0, size.cx, size.cy, SRCCOPY);
        // The old bitmap goes back first: GDI does not delete a bitmap that is still selected into
        // a device context.
        memory.SelectObject(old);
    }
};

}  // namespace

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CAboutDlg::RegisterTemplate()
{
    CDialog::RegisterTemplate(IDD, [](CDialog& d) {
        d.SetWindowText("关于 KivStudio");
        // Starts at 0 by 0; OnInitDialog gives it the picture's size only after a successful load.
        d.AddCustom(std::make_unique<CPictureWnd>(), IDC_PICTURE, 0, 0);
        d.NewRow();
        d.AddCustom(std::make_unique<CIconWnd>(), IDC_ICON, kIconSize, kIconSize);
        d.SetControlSize(IDC_ICON, kIconSize, kIconSize);
        d.AddStatic(IDC_VERSION, "KivStudio版本 " KIV_VERSION);
        d.AddStatic(IDC_EXTRA, "");
        d.AddButton(IDOK, "确定", BS_DEFPUSHBUTTON);
    });
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // A picture that cannot be read leaves the box without one (and says why when it is damaged).
    if (m_dib.Load(CString(kiv::GetDataDirectory() + "about.bmp"))) {
        const CSize size = m_dib.GetSize();
        SetControlSize(IDC_PICTURE, size.cx, size.cy);
    }
    return TRUE;
}
