// Shows the score window on a song and saves a picture of it to the path given (scripts/
// screenshot-score runs it under a virtual X server): the song file of the second argument opened
// as the program opens it, in the linear layout or, with the third argument "folded", wrapped
// into systems. A fourth argument "w,h" sizes the window (default 1200,760); a fifth, n, shows only
// the first n ordinary tracks; a sixth sets the horizontal zoom (10 to 80); a seventh, a bar
// number, scrolls the linear layout to that bar.
#include "CDocTemplate.h"
#include "CFontLoader.h"
#include "CFrameWnd.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CNotationView.h"
#include "CNotationViewMetrics.h"
#include "CScoreForm.h"
#include "CToneTrack.h"
#include "CWinApp.h"
#include "FakeMainFrame.h"
#include "ProgramDirectory.h"
#include "ToneFiles.h"
#include "UiFonts.h"
#include "UiTestApp.h"

#include <QApplication>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    kiv::test::UiApp();
    kiv::InstallUiFonts();
    CWinApp app("KivScoreShowcase");
    app.DeleteProfileSection(CNotationView::kSettingsSection);
    if (!CFontLoader::GetInstance()->Load(KIV_DATA_DIR "/Kivlune.TTF")) {
        std::fprintf(stderr, "cannot load the notation font\n");
        return 1;
    }
    CNotationViewMetrics::Install();
    // The tone names of the labels.
    kiv::SetDataDirectory(KIV_DATA_DIR "/");
    LoadToneFiles();

    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    if (argc < 3 || !doc.OnOpenDocument(argv[2])) {
        std::fprintf(stderr, "cannot open the song\n");
        return 1;
    }
    doc.LoadSettings();
    doc.ApplyDefaultTrackSelection();
    CKivSong& song = *doc.GetSong();
    song.GetToneTrack()->SetSelected(true);
    if (argc > 5 && std::atoi(argv[5]) > 0) {
        int shown = 0;
        for (CTrack* track : song.GetTrackList())
            if (track->GetId() >= 0 && (track->GetKind() == TK_MIDI || track->GetKind() == TK_DRUM))
                track->SetSelected(++shown <= std::atoi(argv[5]));
    }
    if (argc > 6 && std::atoi(argv[6]) > 0) {
        const BYTE zoom[8] = {BYTE(std::atoi(argv[6])), 0, 0, 0, 80, 0, 0, 0};
        app.WriteProfileBinary(CNotationView::kSettingsSection, CNotationView::kSettingsEntry, zoom, 8);
    }

    int width = 1200, height = 760;
    if (argc > 4 && *argv[4]) {
        const QStringList size = QString::fromLocal8Bit(argv[4]).split(',');
        if (size.size() == 2) {
            width = size[0].toInt();
            height = size[1].toInt();
        }
    }
    CCreateContext context;
    context.m_pCurrentDoc = &doc;
    context.m_newView = [] { return new CScoreSplitForm; };
    auto* window = new CFrameWnd;
    if (!window->LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &context)) {
        std::fprintf(stderr, "cannot make the window\n");
        return 1;
    }
    window->MoveWindow(0, 0, width, height);
    window->InitialUpdateFrame(&doc, TRUE);
    auto* form = dynamic_cast<CScoreSplitForm*>(window->GetActiveView());
    CNotationView* score = form ? form->GetNotationView() : nullptr;
    if (!score) {
        std::fprintf(stderr, "no score view\n");
        return 1;
    }
    if (argc > 3 && std::string(argv[3]) == "folded")
        score->SetLayoutMode(CKivView::LAYOUT_FOLDED);
    else if (argc > 7 && std::atoi(argv[7]) > 1)
        score->FollowTick(CKivView::BarStartTick(std::atoi(argv[7]) - 1));

    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("kiv-score.png");
    QTimer::singleShot(800, [&] {
        window->GetWidget()->grab().save(out);
        QApplication::quit();
    });
    // Quitting closes the frame, which deletes itself.
    return QApplication::exec();
}
