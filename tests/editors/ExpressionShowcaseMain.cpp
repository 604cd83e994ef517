// Pictures of the expression editor (scripts/screenshot-expression runs it under a virtual X
// server): the song of the second argument opened as the program opens it, in the piano window
// with the display-settings panel, its first track with pitch bends shown. First picture: the
// "PitchBend" kind, saved as <first argument>/expression-pitchbend.png, after which the track's
// pitch bends are printed as "bend <tick> <value>" lines (ticks of 480 to the quarter note,
// values from -8192), after a "channel <n>" line, for the script to compare with the file. Second picture: the "声调" kind with
// a pending curve drawn by the mouse over two bars (expression-curve.png). Third picture: the score
// window with the panel on "TrackVolume" and a pending line over two bars (expression-score.png).
#include "CComboBox.h"
#include "CDocTemplate.h"
#include "CFontLoader.h"
#include "CFrameWnd.h"
#include "CExpBodyView.h"
#include "CExpLeftView.h"
#include "CExpTilingView.h"
#include "CKivDoc.h"
#include "CKivDocSettings.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CNotationView.h"
#include "CNotationViewMetrics.h"
#include "CPart.h"
#include "CPianoForm.h"
#include "CPianoSplitView.h"
#include "CPianoTilingView.h"
#include "CPianoView.h"
#include "CScoreForm.h"
#include "CScoreSplitView.h"
#include "CWinApp.h"
#include "FakeMainFrame.h"
#include "KivResourceIds.h"
#include "TestPaths.h"
#include "UiFonts.h"
#include "UiTestApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

CMidiTrack* FirstTrackWithBends(CKivSong& song)
{
    for (CTrack* track : song.GetTracks())
        if (auto* midi = dynamic_cast<CMidiTrack*>(track))
            for (const auto& [start, part] : midi->GetParts())
                for (const auto& [tick, event] : part->GetEvents())
                    if (auto* m = dynamic_cast<CMidiEvent*>(event); m && m->GetKind() == MEK_PITCH_BEND)
                        return midi;
    return nullptr;
}

void Choose(CExpLeftView* left, UINT id, int index)
{
    auto* combo = static_cast<CComboBox*>(left->GetDlgItem(int(id)));
    combo->SetCurSel(index);
    left->SendMessage(WM_COMMAND, MAKELONG(WORD(id), WORD(CBN_SELCHANGE)), LPARAM(combo->m_hWnd));
}

void Grab(CWnd& host, const QString& path)
{
    QCoreApplication::processEvents();
    host.GetWidget()->grab().save(path);
}

}  // namespace

int main(int argc, char** argv)
{
    kiv::test::UiApp();
    kiv::InstallUiFonts();
    CWinApp app("KivExpressionShowcase");
    app.DeleteProfileSection(CNotationView::kSettingsSection);
    if (!CFontLoader::GetInstance()->Load(kiv::test::FontFile().c_str())) {
        std::fprintf(stderr, "cannot load the notation font\n");
        return 1;
    }
    CNotationViewMetrics::Install();
    CKivDocSettings settings;
    settings.gridSnap = 1;
    settings.gridShown = 1;
    const std::vector<BYTE> record = settings.ToBytes();
    app.WriteProfileBinary(CKivDocSettings::kSection, CKivDocSettings::kEntry, record.data(), UINT(record.size()));
    app.DeleteProfileSection(CPianoView::kSettingsSection);

    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    if (argc < 3 || !doc.OnOpenDocument(argv[2])) {
        std::fprintf(stderr, "cannot open the song\n");
        return 1;
    }
    doc.LoadSettings();
    CKivSong& song = *doc.GetSong();
    CMidiTrack* track = FirstTrackWithBends(song);
    if (!track) {
        std::fprintf(stderr, "the song has no pitch bend\n");
        return 1;
    }
    song.SetActiveTrack(track);

    CWnd host;
    host.Create(nullptr, "钢琴卷帘", WS_POPUP | WS_VISIBLE | WS_CAPTION, CRect(0, 0, 1200, 720), nullptr, 0);
    auto* form = new CPianoSplitForm;
    doc.AddView(form);
    form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1200, 720), &host, 1);
    form->SendMessage(WM_INITIALUPDATE);
    auto* split = dynamic_cast<CPianoSplitView*>(form->GetChildView());
    split->SendMessage(WM_COMMAND, ID_VIEW_DISPLAY_SETTINGS);
    auto* strip = dynamic_cast<CExpTilingView*>(split->GetExpressionStrip());
    if (!strip) {
        std::fprintf(stderr, "no expression panel\n");
        return 1;
    }
    CExpLeftView* left = strip->GetLeftPane();
    CExpBodyView* body = strip->GetBody();
    const QString dir = QString::fromLocal8Bit(argv[1]);

    QTimer::singleShot(1000, [&] {
        Choose(left, CExpLeftView::IDC_KIND, kExpKindPitchBend);
        body->Redraw(true);
        Grab(host, dir + "/expression-pitchbend.png");
        std::printf("channel %d\n", track->GetChannel());
        for (const auto& [start, part] : track->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* midi = dynamic_cast<CMidiEvent*>(event); midi && midi->GetKind() == MEK_PITCH_BEND)
                    std::printf("bend %d %d\n", tick, midi->GetA());

        Choose(left, CExpLeftView::IDC_KIND, 4);
        Choose(left, CExpLeftView::IDC_METHOD, int(EExpMethod::Curve1));
        const int bar = 1920;
        const CPoint from = body->LayoutToClient(body->ValueToPoint(bar / 2, 20));
        const CPoint to = body->LayoutToClient(body->ValueToPoint(bar * 5 / 2, 120));
        body->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        body->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + to.x) / 2, (from.y + to.y) / 2));
        body->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        body->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        body->UpdateWindow();
        Grab(host, dir + "/expression-curve.png");

        // The score window with the panel on "TrackVolume" and a pending line over two bars, over
        // the staves of the tracks a new score window shows.
        doc.ApplyDefaultTrackSelection();
        split->SendMessage(WM_COMMAND, ID_VIEW_DISPLAY_SETTINGS);
        CCreateContext context;
        context.m_pCurrentDoc = &doc;
        context.m_newView = [] { return new CScoreSplitForm; };
        auto* scoreFrame = new CFrameWnd;
        scoreFrame->LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &context);
        scoreFrame->MoveWindow(0, 0, 1200, 720);
        scoreFrame->InitialUpdateFrame(&doc, TRUE);
        auto* scoreForm = dynamic_cast<CScoreSplitForm*>(scoreFrame->GetActiveView());
        auto* scoreSplit = dynamic_cast<CScoreSplitView*>(scoreForm->GetChildView());
        scoreSplit->SendMessage(WM_COMMAND, ID_VIEW_DISPLAY_SETTINGS);
        if (auto* scoreStrip = dynamic_cast<CExpTilingView*>(scoreSplit->GetExpressionStrip())) {
            CExpBodyView* scoreBody = scoreStrip->GetBody();
            Choose(scoreStrip->GetLeftPane(), CExpLeftView::IDC_KIND, 3);
            const CPoint lineFrom = scoreBody->LayoutToClient(scoreBody->ValueToPoint(bar + 480, 30));
            const CPoint lineTo = scoreBody->LayoutToClient(scoreBody->ValueToPoint(3 * bar - 480, 110));
            scoreBody->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(lineFrom.x, lineFrom.y));
            scoreBody->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(lineTo.x, lineTo.y));
            scoreBody->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(lineTo.x, lineTo.y));
            scoreBody->UpdateWindow();
        } else {
            std::fprintf(stderr, "no expression panel in the score window\n");
        }
        Grab(*scoreFrame, dir + "/expression-score.png");

        // Folded, with the song position in the second system: the panel shows that system.
        if (CNotationView* score = scoreSplit->GetNotationView()) {
            score->SetLayoutMode(CKivView::LAYOUT_FOLDED);
            if (score->GetSystems().size() > 1) {
                const int tick = CKivView::BarStartTick(score->GetSystems()[1].firstBar);
                doc.GetSong()->SetPosition(CSong::POS_CURRENT, tick);
                score->SetCaretTick(tick);
            }
            scoreFrame->UpdateWindow();
        }
        Grab(*scoreFrame, dir + "/expression-score-folded.png");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    const int result = QApplication::exec();
    host.DestroyWindow();
    return result;
}
