// Chord tools speed: the score window over the song of interpret_bench (16 tracks, 999 bars,
// 200,000 notes), with the chord pane whose strip is 1920 pixels wide. Prints
//   judge_ms=<a> judge_selected_ms=<b> input_ms=<c> paint_ms=<d>
// the median time of judging the whole song from all tracks (the drum track left out), of judging
// it from the selected tracks (every note selected), of the input of every bar's chord with its
// chord tones as one undo step (taken back between runs), and of a repaint of the strip.
// Targets: each judgement at most 100 ms, the input at most 150 ms, the repaint at most 4 ms.
#include "BenchTiming.h"
#include "CChordFormView.h"
#include "CComboBox.h"
#include "CDlgChordInput.h"
#include "CDlgChordJudgment.h"
#include "CKivCmdStack.h"
#include "CKivDoc.h"
#include "CKivDocCommands.h"
#include "CKivSong.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CMusicEvent.h"
#include "CNotationView.h"
#include "CPart.h"
#include "CScoreForm.h"
#include "CScoreSplitView.h"
#include "CWinApp.h"
#include "FakeMainFrame.h"
#include "KivResourceIds.h"
#include "ScoreBenchWindow.h"
#include "UiTestApp.h"

#include <QByteArray>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 21;
constexpr int kInputRuns = 7;
constexpr int kStripWidth = 1920;

}  // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::test::UiApp();
    CWinApp app("KivChordBench");
    app.DeleteProfileSection(CNotationView::kSettingsSection);
    if (!LoadScoreBenchFont())
        return 1;

    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    FillScoreBenchSong(doc);
    doc.SetDialogService(std::make_unique<CKivDocCommands>(doc));
    CModalRunner::Get().SetScripted(true);
    CKivSong& song = *doc.GetSong();
    {
        // Every note selected, in selected tracks, for the judgement of the selection.
        CSongLock lock = song.Lock();
        for (CTrack* track : song.GetTrackList()) {
            if (track->GetId() < 0 || track->GetKind() != TK_MIDI)
                continue;
            track->SetSelected(true);
            for (const auto& [start, part] : static_cast<CMidiTrack*>(track)->GetParts())
                for (const auto& [tick, event] : part->GetEvents())
                    event->SetSelected(true);
        }
    }

    // The strip runs to the window's right edge, over the score's vertical bar.
    const int width = CNotationView::kHeaderWidth + kStripWidth;
    CWnd host;
    host.Create(nullptr, "chord_bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, 900), nullptr, 0);
    auto* window = new CScoreSplitForm;
    doc.AddView(window);
    window->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, width, 900), &host, 1);
    window->SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    window->SendMessage(WM_INITIALUPDATE);
    auto* split = static_cast<CScoreSplitView*>(window->GetChildView());
    split->SendMessage(WM_COMMAND, ID_VIEW_CHORD_JUDGEMENT);
    auto* form = dynamic_cast<CChordFormView*>(split->GetChordPane());
    if (!form) {
        std::fprintf(stderr, "no chord pane\n");
        return 1;
    }
    CChordCheckView& strip = form->GetStrip();
    CRect client;
    strip.GetClientRect(&client);
    if (client.Width() != kStripWidth)
        std::fprintf(stderr, "the strip is %d pixels wide\n", client.Width());
    const STickRange whole{0, song.GetSongEnd()};

    std::vector<double> judge, judgeSelected, input, paint;
    for (int run = 0; run < kRuns; ++run) {
        auto start = BenchClock::now();
        strip.Judge(true, whole);
        judge.push_back(Milliseconds(start));
        start = BenchClock::now();
        strip.Judge(false, whole);
        judgeSelected.push_back(Milliseconds(start));
    }
    // The whole song judged through the form, as the user asks for it.
    CModalRunner::Get().QueueDialog([](CDialog& d) {
        d.CheckRadioButton(CDlgChordJudgment::IDC_SELECTED_RANGE, CDlgChordJudgment::IDC_WHOLE_SONG, CDlgChordJudgment::IDC_WHOLE_SONG);
        d.SendMessage(WM_COMMAND, IDOK);
        return INT_PTR(d.GetModalResult());
    });
    form->OnJudge();
    for (int run = 0; run < kInputRuns; ++run) {
        CModalRunner::Get().QueueDialog([](CDialog& d) {
            d.CheckDlgButton(CDlgChordInput::IDC_SAVE_CHORD_TONES, BST_CHECKED);
            static_cast<CComboBox*>(d.GetDlgItem(CDlgChordInput::IDC_TARGET_TRACK))->SetCurSel(CDlgChordInput::ItemOfTrack(3));
            d.SendMessage(WM_COMMAND, IDOK);
            return INT_PTR(d.GetModalResult());
        });
        auto start = BenchClock::now();
        form->OnInput();
        input.push_back(Milliseconds(start));
        if (run == 0 && doc.GetUndoStack()->GetCursor() != 1)
            std::fprintf(stderr, "the input recorded no step\n");
        doc.OnEditUndo();
    }
    for (int run = 0; run < kRuns; ++run) {
        auto start = BenchClock::now();
        strip.Invalidate(TRUE);
        strip.UpdateWindow();
        paint.push_back(Milliseconds(start));
    }
    std::printf("judge_ms=%.2f judge_selected_ms=%.2f input_ms=%.2f paint_ms=%.2f\n", Median(judge), Median(judgeSelected),
                Median(input), Median(paint));
    host.DestroyWindow();
    return 0;
}
