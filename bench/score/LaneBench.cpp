// Conductor lane speed: the score window with a score view of 1920 x 1080 over the song of
// interpret_bench (16 tracks, 999 bars, 200,000 notes) with every lane shown, and 20,000 tempo
// changes, 5,000 memos, 5,000 chord names and 20,000 lyrics in four verses. Prints
//   repaint_ms=<a> drop_ms=<b> key_step_ms=<c> commit_ms=<d>
// the median time of a full repaint; of dropping a dragged tempo label one beat later (the
// commit, its undo step, the hints and the repaint that follows); of one Right key step on 100
// selected lyrics (with its repaint); of committing a typed memo (Enter, the store and the
// repaint). Targets: repaint at most 8 ms, drop and commit at most 16 ms, the key step 4 ms.
#include "BenchTiming.h"
#include "CAbstractScoreTrack.h"
#include "CEventList.h"
#include "CInPlaceEdit.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CLyricConductorTrack.h"
#include "CMidiEvent.h"
#include "CNotationView.h"
#include "CScoreTrackSet.h"
#include "CTempoTrack.h"
#include "CWinApp.h"
#include "EEditTool.h"
#include "FakeMainFrame.h"
#include "ScoreBenchWindow.h"
#include "KivResourceIds.h"
#include "UiTestApp.h"

#include <QApplication>
#include <QWidget>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 21;


void Mouse(CWnd* wnd, QEvent::Type type, CPoint p)
{
    QWidget* client = wnd->GetClientWidget();
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::MouseButtons() : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, QPointF(p.x, p.y), client->mapToGlobal(QPointF(p.x, p.y)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(client, &e);
}

void Key(CWnd* wnd, QEvent::Type type, int key, bool repeat, const QString& text = {})
{
    QKeyEvent e(type, key, Qt::NoModifier, 0, 0, 0, text, repeat);
    QApplication::sendEvent(wnd->GetWidget(), &e);
}

// A text meta event of the type in the track.
void AddText(CKivSong& song, int trackId, int tick, int type, const std::string& text, int verse)
{
    auto* track = dynamic_cast<CMidiTrack*>(song.FindTrack(trackId));
    auto* event = new CMidiEvent(track->GetPort(), track->GetChannel(), tick, MEK_META, int(text.size()),
                                 reinterpret_cast<const BYTE*>(text.data()));
    event->SetA(type);
    event->SetStem(BYTE(verse));
    song.InsertTrackEvent(track, event);
}

CAbstractScoreTrack* Lane(CNotationView* score, int id)
{
    for (CAbstractScoreTrack* row : score->GetRowSet()->GetDisplayedRows())
        if (row->GetTrackId() == id)
            return row;
    return nullptr;
}

// The client point of a tick's label on a lane (its verse line for lyrics).
CPoint At(CNotationView* score, CAbstractScoreTrack* lane, int tick, int line = 0)
{
    const int height = lane->GetExtent().cy;
    const int lines = lane->GetTrackId() == STI_LYRICS ? 4 : 1;
    const CPoint linear(lane->TickToRowX(nullptr, tick) + 4, lane->GetOrigin().y + line * height / lines + height / lines / 2);
    return score->LayoutToClient(score->LinearToFolded(linear));
}

}  // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::test::UiApp();
    CWinApp app("KivLaneBench");
    WriteGridSetting(app, 0, 0);
    app.DeleteProfileSection(CNotationView::kSettingsSection);
    if (!LoadScoreBenchFont())
        return 1;
    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    FillScoreBenchSong(doc);
    CKivSong& song = *doc.GetSong();
    {
        CSongLock lock = song.Lock();
        // 20 tempo changes a bar over the first 999 bars (one every 96 ticks), memos and chord
        // names at 5 of every bar's beats' quarters, lyrics 20 a bar across four verses.
        for (int i = 1; i < 20000; ++i)
            ReplaceSongTempo(i * 96, 400000 + (i % 50) * 1000);
        for (int i = 0; i < 5000; ++i) {
            AddText(song, STI_MEMO, (i / 5) * kBar + (i % 5) * 384, 6, "memo " + std::to_string(i), 0);
            AddText(song, STI_CODE_NAME, (i / 5) * kBar + (i % 5) * 384, 1, "Am7", 0);
        }
        song.SetVerseCount(4);
        for (int i = 0; i < 20000; ++i)
            AddText(song, STI_LYRICS, (i / 20) * kBar + (i % 5) * 384, 5, "la", (i / 5) % 4);
        for (int id : {STI_MEMO, STI_CODE_NAME, STI_VOLUME, STI_LYRICS, STI_TEMPO})
            song.FindTrack(id)->SetSelected(true);
        song.UpdateEnd(false);
    }
    doc.SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);

    CWnd host;
    CScoreSplitForm* window = nullptr;
    CScoreForm* form = nullptr;
    CNotationView* score = OpenScoreBenchWindow(doc, host, window, form);
    if (!score)
        return 1;
    CAbstractScoreTrack* tempo = Lane(score, STI_TEMPO);
    CAbstractScoreTrack* memo = Lane(score, STI_MEMO);
    auto* lyrics = dynamic_cast<CLyricConductorTrack*>(Lane(score, STI_LYRICS));
    if (!tempo || !memo || !lyrics) {
        std::fprintf(stderr, "a lane is missing\n");
        return 1;
    }

    std::vector<double> repaint, drop, keyStep, commit;
    for (int run = 0; run < kRuns; ++run) {
        auto start = BenchClock::now();
        score->Invalidate(FALSE);
        score->UpdateWindow();
        repaint.push_back(Milliseconds(start));
    }

    // The tempo change at bar 2's first tick dragged a beat to the right, then undone.
    const int beat = tempo->TickToRowX(nullptr, kBar + 480) - tempo->TickToRowX(nullptr, kBar);
    for (int run = 0; run < kRuns; ++run) {
        const CPoint from = At(score, tempo, kBar);
        const CPoint to = from + CPoint(beat, 0);
        Mouse(score, QEvent::MouseButtonPress, from);
        Mouse(score, QEvent::MouseMove, from + CPoint(beat / 2, 0));
        Mouse(score, QEvent::MouseMove, to);
        auto start = BenchClock::now();
        Mouse(score, QEvent::MouseButtonRelease, to);
        frame.RunCallbackTimer();
        score->UpdateWindow();
        drop.push_back(Milliseconds(start));
        if (!FindSongTempoEvent(kBar + 480)) {
            std::fprintf(stderr, "the tempo did not move\n");
            return 1;
        }
        doc.OnEditUndo();
        score->UpdateWindow();
    }

    // 100 lyrics of the first verse selected, the lane made current by a press on the first.
    {
        Mouse(score, QEvent::MouseButtonPress, At(score, lyrics, 0));
        Mouse(score, QEvent::MouseButtonRelease, At(score, lyrics, 0));
        CEventList all(true);
        dynamic_cast<CMusicTrack*>(song.FindTrack(STI_LYRICS))->CollectEventsIn(all, {0, 100 * kBar});
        CEventList chosen(true);
        for (const auto& [tick, event] : all)
            if (static_cast<CMidiEvent*>(event)->GetStem() == 0 && chosen.size() < 100)
                chosen.Insert(event, tick);
        doc.SelectEvents(chosen, 1, nullptr, FALSE);
        score->UpdateWindow();
    }
    Key(score, QEvent::KeyPress, Qt::Key_Right, false);
    for (int run = 0; run < kRuns; ++run) {
        auto start = BenchClock::now();
        Key(score, QEvent::KeyPress, Qt::Key_Right, true);
        score->UpdateWindow();
        keyStep.push_back(Milliseconds(start));
    }
    Key(score, QEvent::KeyRelease, Qt::Key_Right, false);
    frame.RunCallbackTimer();
    if (!doc.IsModified()) {
        std::fprintf(stderr, "the lyrics did not move\n");
        return 1;
    }

    // A memo typed into bar 7 (where none stands) and confirmed, then undone.
    for (int run = 0; run < kRuns; ++run) {
        const CPoint at = At(score, memo, 6 * kBar + 960);
        Mouse(score, QEvent::MouseButtonPress, at);
        Mouse(score, QEvent::MouseButtonRelease, at);
        Mouse(score, QEvent::MouseButtonDblClick, at);
        Mouse(score, QEvent::MouseButtonRelease, at);
        QCoreApplication::processEvents();
        CInPlaceEdit* editor = CAbstractScoreTrack::GetInPlaceEditor();
        if (!editor) {
            std::fprintf(stderr, "no memo editor\n");
            return 1;
        }
        editor->SetWindowText("Bridge");
        auto start = BenchClock::now();
        Key(editor, QEvent::KeyPress, Qt::Key_Return, false, QStringLiteral("\r"));
        score->UpdateWindow();
        commit.push_back(Milliseconds(start));
        if (CAbstractScoreTrack::GetInPlaceEditor()) {
            std::fprintf(stderr, "the memo editor stayed open\n");
            return 1;
        }
        doc.OnEditUndo();
        score->UpdateWindow();
    }

    std::printf("repaint_ms=%.2f drop_ms=%.2f key_step_ms=%.2f commit_ms=%.2f\n", Median(repaint), Median(drop), Median(keyStep),
                Median(commit));
    doc.SetModifiedFlag(FALSE);
    host.DestroyWindow();
    return 0;
}
