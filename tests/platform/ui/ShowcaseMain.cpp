// Opens the test application with two documents and saves a picture of its main window to the
// path given (the screenshot script runs it under a virtual X server).
#include "TestShell.h"
#include "UiTestApp.h"

#include "CDocTemplate.h"
#include "CModalRunner.h"
#include "KivStrings.h"
#include "UiFonts.h"

#include <QMainWindow>
#include <QPixmap>
#include <QTimer>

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
    QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("kiv-ui.png");
    QTimer::singleShot(1500, [&] {
        frame->GetMainWindow()->grab().save(out);
        QApplication::quit();
    });
    return QApplication::exec();
}
