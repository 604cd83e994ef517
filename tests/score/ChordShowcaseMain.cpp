// Pictures of the chord tools (scripts/screenshot-chord-tools runs it under a virtual X server):
// the song of the second argument opened as the program opens it, its chords judged over the
// whole song, in the score window with the chord pane (chord-score.png) and in the piano window
// with it (chord-piano.png), and the audition's test dialog while it plays (chord-test.png). The candidates of
// the first bars are printed as "bar <n> <best> <second> <third> <fourth>" lines.
#include "CChordCheckView.h"
#include "CChordFormView.h"
#include "CChordTestDlg.h"
#include "CDlgChordJudgment.h"
#include "CDocTemplate.h"
#include "CFontLoader.h"
#include "CFrameWnd.h"
#include "CKivDoc.h"
#include "CKivDocCommands.h"
#include "CModalRunner.h"
#include "CNotationView.h"
#include "CNotationViewMetrics.h"
#include "CPianoForm.h"
#include "CRecordablePlayer.h"
#include "CPianoSplitView.h"
#include "CPianoView.h"
#include "CScoreForm.h"
#include "CScoreSplitView.h"
#include "CWinApp.h"
#include "FakeMainFrame.h"
#include "KivResourceIds.h"
#include "MusicUtils.h"
#include "TestPaths.h"
#include "UiFonts.h"
#include "UiTestApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace {

void Grab(CWnd& host, const QString& path)
{
    QCoreApplication::processEvents();
    host.GetWidget()->grab().save(path);
}

CFrameWnd* OpenFrame(CKivDoc& doc, std::function<CView*()> make)
{
    CCreateContext context;
    context.m_pCurrentDoc = &doc;
    context.m_newView = std::move(make);
    auto* frame = new CFrameWnd;
    frame->LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &context);
    frame->MoveWindow(0, 0, 1200, 720);
    frame->InitialUpdateFrame(&doc, TRUE);
    return frame;
}

// The split view's chord pane shown and the whole song judged as the user asks for it.
CChordFormView* ShowJudged(CSplitView* split)
{
    split->SendMessage(WM_COMMAND, ID_VIEW_CHORD_JUDGEMENT);
    auto* form = dynamic_cast<CChordFormView*>(split->GetChordPane());
    if (!form)
        return nullptr;
    CModalRunner::Get().QueueDialog([](CDialog& d) {
        d.CheckRadioButton(CDlgChordJudgment::IDC_SELECTED_RANGE, CDlgChordJudgment::IDC_WHOLE_SONG, CDlgChordJudgment::IDC_WHOLE_SONG);
        d.SendMessage(WM_COMMAND, IDOK);
        return INT_PTR(d.GetModalResult());
    });
    form->SendMessage(WM_COMMAND, MAKELONG(WORD(CChordFormView::IDC_JUDGE), WORD(BN_CLICKED)), 0);
    return form;
}

}  // namespace

int main(int argc, char** argv)
{
    kiv::test::UiApp();
    kiv::InstallUiFonts();
    CWinApp app("KivChordShowcase");
    app.DeleteProfileSection(CNotationView::kSettingsSection);
    app.DeleteProfileSection(CPianoView::kSettingsSection);
    if (!CFontLoader::GetInstance()->Load(kiv::test::FontFile().c_str())) {
        std::fprintf(stderr, "cannot load the notation font\n");
        return 1;
    }
    CNotationViewMetrics::Install();
    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    if (argc < 3 || !doc.OnOpenDocument(argv[2])) {
        std::fprintf(stderr, "cannot open the song\n");
        return 1;
    }
    doc.LoadSettings();
    doc.ApplyDefaultTrackSelection();
    doc.SetDialogService(std::make_unique<CKivDocCommands>(doc));
    CModalRunner::Get().SetScripted(true);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    int result = 0;

    QTimer::singleShot(500, [&] {
        CFrameWnd* score = OpenFrame(doc, [] { return new CScoreSplitForm; });
        auto* scoreForm = dynamic_cast<CScoreSplitForm*>(score->GetActiveView());
        auto* scoreSplit = dynamic_cast<CScoreSplitView*>(scoreForm->GetChildView());
        CChordFormView* form = ShowJudged(scoreSplit);
        if (!form) {
            std::fprintf(stderr, "no chord pane in the score window\n");
            result = 1;
            QCoreApplication::exit(1);
            return;
        }
        for (int bar = 0; bar < 12; ++bar) {
            std::printf("bar %d", bar + 1);
            for (int row = 0; row < 4; ++row) {
                const char* name = GetChordTypeName(int((form->GetStrip().GetChordWord(bar) >> (8 * row)) & 0xFF));
                std::printf(" %s", *name ? name : "-");
            }
            std::printf("\n");
        }
        Grab(*score, dir + "/chord-score.png");
        score->DestroyWindow();

        CFrameWnd* piano = OpenFrame(doc, [] { return new CPianoSplitForm; });
        auto* pianoForm = dynamic_cast<CPianoSplitForm*>(piano->GetActiveView());
        auto* pianoSplit = dynamic_cast<CPianoSplitView*>(pianoForm->GetChildView());
        if (!ShowJudged(pianoSplit))
            std::fprintf(stderr, "no chord pane in the piano window\n");
        Grab(*piano, dir + "/chord-piano.png");

        // The test dialog as an audition shows it, over the first four bars; "确定" stops it.
        CChordTestDlg test(piano);
        test.m_pPlayer = doc.GetPlayer();
        test.m_range = {0, 4 * 1920 - 1};
        CModalRunner::Get().QueueDialog([&](CDialog& d) {
            const bool saved = d.GetWidget()->grab().save(dir + "/chord-test.png");
            std::fprintf(stderr, "test dialog %s\n", saved ? "saved" : "not saved");
            d.SendMessage(WM_COMMAND, IDOK);
            return INT_PTR(d.GetModalResult());
        });
        test.DoModal();
        piano->DestroyWindow();
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    const int code = QApplication::exec();
    return result ? result : code;
}
