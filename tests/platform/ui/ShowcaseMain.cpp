// Opens the test application with two documents and saves a picture of its main window to the
// path given (the screenshot script runs it under a virtual X server). A second picture, beside
// it with "-dialog" added to its name, shows a modeless dialog with a tab control, two radio
// groups and a check box.
#include "TestShell.h"
#include "UiTestApp.h"

#include "CButton.h"
#include "CDialog.h"
#include "CDocTemplate.h"
#include "CModalRunner.h"
#include "CTabCtrl.h"
#include "KivStrings.h"
#include "UiFonts.h"

#include <QDialog>
#include <QMainWindow>
#include <QPixmap>
#include <QTimer>

#include <memory>

namespace {

enum : UINT { IDD_SHOWCASE = 900, IDC_TABS = 901, IDC_NOTE, IDC_REST, IDC_CHORD, IDC_UP, IDC_DOWN, IDC_TIE };

void RegisterShowcaseDialog()
{
    CDialog::RegisterTemplate(IDD_SHOWCASE, [](CDialog& d) {
        auto tabs = std::make_unique<CTabCtrl>();
        CTabCtrl* raw = tabs.get();
        d.AddCustom(std::move(tabs), IDC_TABS, 260, 28);
        for (const char* text : {"音符", "和弦", "事件"})
            raw->InsertItem(raw->GetItemCount(), text);
        d.NewRow();
        d.AddButton(IDC_NOTE, "音符", DWORD(BS_AUTORADIOBUTTON) | WS_GROUP);
        d.AddButton(IDC_REST, "休止符", BS_AUTORADIOBUTTON);
        d.AddButton(IDC_CHORD, "和弦", BS_AUTORADIOBUTTON);
        d.NewRow();
        d.AddButton(IDC_UP, "符干向上", DWORD(BS_AUTORADIOBUTTON) | WS_GROUP);
        d.AddButton(IDC_DOWN, "符干向下", BS_AUTORADIOBUTTON);
        d.AddButton(IDC_TIE, "连音线", DWORD(BS_AUTOCHECKBOX) | WS_GROUP);
        d.AddOkCancel();
    });
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kiv::InstallUiFonts();
    kiv::test::RegisterTestResources();
    kiv::RegisterKivResources();
    kiv::test::CTestApp theApp;
    auto* frame = new kiv::test::CTestMainFrame;
    if (!frame->CreateAll())
        return 1;
    theApp.m_pMainWnd = frame;
    frame->MoveWindow(0, 0, 900, 600);
    frame->ShowWindow(SW_SHOW);
    theApp.OnFileNew();
    theApp.OnFileNew();
    frame->m_wndStatusBar.SetPaneText(0, "就绪：两个乐谱窗口已打开");

    RegisterShowcaseDialog();
    CDialog dialog(IDD_SHOWCASE, frame);
    if (!dialog.Create(IDD_SHOWCASE, frame))
        return 1;
    dialog.SetWindowText("显示设置");
    dialog.CheckRadioButton(IDC_NOTE, IDC_CHORD, IDC_REST);
    dialog.CheckRadioButton(IDC_UP, IDC_DOWN, IDC_UP);
    dialog.CheckDlgButton(IDC_TIE, BST_CHECKED);
    dialog.ShowWindow(SW_SHOW);

    QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("kiv-ui.png");
    QString dialogOut = out;
    dialogOut.insert(out.endsWith(QLatin1String(".png")) ? out.size() - 4 : out.size(), QLatin1String("-dialog"));
    QTimer::singleShot(1500, [&] {
        dialog.GetWidget()->grab().save(dialogOut);
        dialog.ShowWindow(SW_HIDE);
        frame->GetMainWindow()->grab().save(out);
        QApplication::quit();
    });
    return QApplication::exec();
}
