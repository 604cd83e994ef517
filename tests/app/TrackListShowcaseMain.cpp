// Shows the main window with a song of sixteen tracks in its track list and saves pictures of the
// screen (scripts/screenshot-tracklist runs it under a virtual X server):
//   <prefix>-score.png   the score editor's ticks; tracks 11 to 16 are a TAB staff's strings under
//                        their group row, track 2 muted, track 4 solo, track 5 the record target;
//                        the pane widened so that every column shows;
//   <prefix>-piano.png   the piano roll's: the tracks' ticks greyed, the lanes' not, track 3
//                        selected, its name being edited;
//   <prefix>-drag.png    track 7 dragged over track 2, its picture under the mouse.
#include "CEdit.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrame.h"
#include "CMidiTrack.h"
#include "CTrackTreeCtrl.h"
#include "CWinApp.h"
#include "Desktop.h"
#include "EEditorKind.h"
#include "KivResourceIds.h"
#include "UiTestApp.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTimer>

#include <cstdio>
#include <string>

namespace {

void Settle()
{
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint p, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(p), QPointF(widget->mapToGlobal(p)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
}

QPoint LabelOf(CTrackTreeCtrl& tree, int id)
{
    CRect label;
    tree.GetItemRect(tree.FindTrackRow(id), &label, LVIR_LABEL);
    return QPoint(label.left + 20, label.CenterPoint().y);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s song.mid prefix\n", argv[0]);
        return 2;
    }
    kiv::test::UiApp();
    CWinApp app("KivTrackListShowcase");
    app.SetRegistryKey("Vantomar");
    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME))
        return 1;
    app.m_pMainWnd = frame;
    frame->MoveWindow(0, 0, 1280, 800);
    frame->ShowWindow(SW_SHOW);
    CKivDoc doc(*frame);
    doc.m_bAutoDelete = FALSE;
    if (!doc.OnOpenDocument(argv[1]))
        return 1;
    CKivSong& song = *doc.GetSong();
    for (int id = 10; id <= 15; ++id)
        song.FindTrack(id)->SetKind(TK_TAB_STRING);
    song.SetTabEnabled(true);
    song.SetMute(dynamic_cast<CMidiTrack*>(song.FindTrack(1)), true);
    song.SetSolo(dynamic_cast<CMidiTrack*>(song.FindTrack(3)), true);
    doc.SetTrackRecordFlag(4, TRUE);
    frame->SetActiveDocument(&doc);
    frame->SetEditorKind(EDITOR_SCORE);
    CTrackListBar& bar = frame->m_wndTrackList;
    CTrackTreeCtrl& tree = bar.GetTree();
    bar.SelectTrack(2);
    frame->GetMainWindow()->resizeDocks({bar.GetDockWidget()}, {290}, Qt::Horizontal);
    const std::string prefix = argv[2];
    int result = 0;
    QTimer::singleShot(1500, [&] {
        Settle();
        if (!kiv::GrabScreen((prefix + "-score.png").c_str()))
            result = 1;
        frame->SetEditorKind(EDITOR_PIANO_ROLL);
        tree.SetFocus();
        const QPoint name = LabelOf(tree, 2);
        SendMouse(tree.GetClientWidget(), QEvent::MouseButtonDblClick, name, Qt::LeftButton);
        SendMouse(tree.GetClientWidget(), QEvent::MouseButtonRelease, name, Qt::NoButton);
        if (CEdit* edit = tree.GetEditControl())
            edit->SetWindowText("长笛与单簧管");
        Settle();
        if (!kiv::GrabScreen((prefix + "-piano.png").c_str()))
            result = 1;
        tree.EndEditLabel(FALSE);
        frame->SetEditorKind(EDITOR_SCORE);
        const QPoint from = LabelOf(tree, 6);
        const QPoint to = LabelOf(tree, 1) + QPoint(30, 0);
        SendMouse(tree.GetClientWidget(), QEvent::MouseButtonPress, from, Qt::LeftButton);
        SendMouse(tree.GetClientWidget(), QEvent::MouseMove, from + QPoint(0, 8), Qt::LeftButton);
        SendMouse(tree.GetClientWidget(), QEvent::MouseMove, to, Qt::LeftButton);
        Settle();
        if (!kiv::GrabScreen((prefix + "-drag.png").c_str()))
            result = 1;
        SendMouse(tree.GetClientWidget(), QEvent::MouseButtonRelease, to, Qt::NoButton);
        doc.SetModifiedFlag(FALSE);
        frame->DestroyWindow();
        QApplication::quit();
    });
    QApplication::exec();
    return result;
}
