// Shows the print preview of the test pages view in the test application, saves its picture (and
// one at each zoom of PreviewZooms.h: <preview>-77.png ...), presses its Print button, saves a
// picture of the print dialog that opens and prints to the PDF file (scripts/screenshot-print-
// preview runs it under a virtual X server and renders the PDF).
//   kiv_print_preview_showcase <preview.png> <dialog.png> <pages.pdf>
#include "CPrintDialog.h"
#include "PagesView.h"
#include "PreviewZooms.h"
#include "TestShell.h"

#include "KivStrings.h"
#include "UiFonts.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPrintDialog>
#include <QTimer>

#include <cstdio>

namespace {

// Calls the action on the modal window of the type asked for as soon as it is up.
template <class Window>
void WhenShown(const std::function<void(Window&)>& action)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        // Let it paint its pages first.
        QTimer::singleShot(1000, window, [window, action] { action(*window); });
    });
    timer->start(100);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s preview.png dialog.png pages.pdf\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    kiv::InstallUiFonts();
    kiv::test::RegisterTestResources();
    kiv::RegisterKivResources();
    kiv::test::CTestApp theApp;
    auto* frame = new kiv::test::CTestMainFrame;
    if (!frame->CreateAll())
        return 1;
    theApp.m_pMainWnd = frame;
    frame->MoveWindow(0, 0, 1000, 720);
    frame->ShowWindow(SW_SHOW);
    kiv::SetPrintToFile(CString(argv[3]));

    CWnd host;
    host.Create(nullptr, "pages", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0);
    auto* view = new kiv::test::CPagesView;
    view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &host, 1);

    const QString previewOut = QString::fromLocal8Bit(argv[1]);
    const QString dialogOut = QString::fromLocal8Bit(argv[2]);
    WhenShown<QDialog>([&](QDialog& preview) {
        preview.grab().save(previewOut);
        kiv::test::SavePreviewAtZooms(preview, previewOut);
        if (auto* print = preview.findChild<QAction*>(QStringLiteral("kivPreviewPrint")))
            print->trigger();
        WhenShown<QPrintDialog>([&](QPrintDialog& dialog) {
            dialog.grab().save(dialogOut);
            dialog.accept();
        });
    });
    QTimer::singleShot(0, [&] {
        view->OnFilePrintPreview();
        std::printf("calls:");
        for (const std::string& call : view->m_calls)
            std::printf(" %s", call.c_str());
        std::printf("\n");
        host.DestroyWindow();
        QApplication::quit();
    });
    return QApplication::exec();
}
