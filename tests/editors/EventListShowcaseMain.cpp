// Pictures of the event list on a song (scripts/screenshot-eventlist runs it under a virtual X
// server): the song file of the second argument opened as the program opens it, with the
// program's GM tone definition on OUTPUT 1; the list showing the first track with notes, the
// track on the drum channel, and the tempo track (<prefix>-melodic.png, -drums.png, -tempo.png),
// the position dialog the list opens for a paste (<prefix>-position.png), and the first track
// again after Enter on its first note (<prefix>-enter.png: the new note's row below it, selected)
// and after its undo (<prefix>-undo.png: the rows as they were).
// The first rows of each track go to <prefix>-rows.txt, cell by cell, to compare with the file's
// own events.
#include "CDlgEventPaste.h"
#include "CDocTemplate.h"
#include "CEventListView.h"
#include "CFrameWnd.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMBT.h"
#include "CMidiEvent.h"
#include "CMidiGridCtrl.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CWinApp.h"
#include "EEditTool.h"
#include "FakeMainFrame.h"
#include "ProgramDirectory.h"
#include "TestPaths.h"
#include "ToneFiles.h"
#include "UiFonts.h"
#include "UiTestApp.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool HasNotes(const CMidiTrack& track)
{
    for (const auto& [start, part] : track.GetParts())
        for (const auto& [tick, event] : part->GetEvents())
            if (event->GetLength() > 0)
                return true;
    return false;
}

int FindTrack(CKivSong& song, bool drums)
{
    for (CTrack* track : song.GetTracks())
        if (auto* midi = dynamic_cast<CMidiTrack*>(track); midi && IsMidiKind(midi->GetKind()) && HasNotes(*midi) &&
                                                          (midi->GetChannel() == 9) == drums)
            return midi->GetId();
    return -1;
}

void Settle()
{
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv)
{
    kiv::test::UiApp();
    kiv::InstallUiFonts();
    CWinApp app("KivEventListShowcase");
    if (argc < 3) {
        std::fprintf(stderr, "usage: kiv_eventlist_showcase <prefix> <song>\n");
        return 2;
    }
    const std::string prefix = argv[1];
    kiv::SetDataDirectory(kiv::test::DataPath("/"));
    if (LoadToneFiles())
        SetPortInstrument(0, "GM");

    FakeMainFrame frame;
    frame.editorKind = 3;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    if (!doc.OnOpenDocument(argv[2])) {
        std::fprintf(stderr, "cannot open the song\n");
        return 1;
    }
    doc.SetEditTool(kEditModeFirstCommand);
    CKivSong& song = *doc.GetSong();
    const int melodic = FindTrack(song, false), drums = FindTrack(song, true);
    if (melodic >= 0)
        song.SetActiveTrack(static_cast<CMidiTrack*>(song.FindTrack(melodic)));

    CCreateContext context;
    context.m_pCurrentDoc = &doc;
    context.m_newView = [] { return new CEventListView; };
    auto* window = new CFrameWnd;
    window->LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &context);
    window->MoveWindow(0, 0, 760, 520);
    window->InitialUpdateFrame(&doc, TRUE);
    auto* view = dynamic_cast<CEventListView*>(window->GetActiveView());
    std::ofstream rows(prefix + "-rows.txt");
    struct Shot {
        const char* name;
        int track;
        bool found;
    } shots[] = {{"melodic", melodic, melodic >= 0}, {"drums", drums, drums >= 0}, {"tempo", STI_TEMPO, true}};
    for (const Shot& shot : shots) {
        if (!shot.found)
            continue;
        view->ShowTrack(shot.track);
        view->SelectRow(3, 3);
        Settle();
        window->GetWidget()->grab().save(QString::fromStdString(prefix + "-" + shot.name + ".png"));
        rows << shot.name << " (track " << shot.track << ")\n";
        CMidiGridCtrl* grid = view->GetGrid();
        for (int row = 0; row < std::min(grid->GetRowCount(), 12); ++row) {
            for (int col = 0; col < grid->GetColumnCount(); ++col)
                rows << (col ? " | " : "") << grid->GetItemText(row, col).c_str();
            rows << "\n";
        }
    }

    if (melodic >= 0) {
        view->ShowTrack(melodic);
        CMidiGridCtrl* grid = view->GetGrid();
        for (int index = 0; index < view->GetEventRowCount(); ++index) {
            if (IsNoteEvent(view->GetRowEvent(index))) {
                view->SelectRow(index + CEventListView::kHeaderRows, 3);
                grid->SetFocusCell(index + CEventListView::kHeaderRows, 3);
                view->InsertAfterFocus();
                break;
            }
        }
        Settle();
        window->GetWidget()->grab().save(QString::fromStdString(prefix + "-enter.png"));
        doc.OnEditUndo();
        Settle();
        window->GetWidget()->grab().save(QString::fromStdString(prefix + "-undo.png"));
    }

    // The position dialog of a paste with the focus on the fourth row's event.
    CDlgEventPaste dialog(&song, view);
    CMBT position(&song, 3, 2, 0);
    dialog.SetPosition(position);
    dialog.m_nMode = CDlgEventPaste::MODE_PASTE;
    if (dialog.Create(CDlgEventPaste::IDD, view)) {
        dialog.ShowWindow(SW_SHOW);
        Settle();
        dialog.GetWidget()->grab().save(QString::fromStdString(prefix + "-position.png"));
        dialog.DestroyWindow();
    }
    window->DestroyWindow();
    Settle();
    FreeInstruments();
    return 0;
}
