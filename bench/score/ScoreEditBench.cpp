// Score editing speed: the score window with a score view of 1920 x 1080 over the song of
// interpret_bench (16 tracks, 999 bars, 200,000 notes). Prints
//   entry_ms=<a> fromleft_ms=<b> band_ms=<c> drag_step_ms=<d> undo_ms=<e> track_ms=<f>
// the median time of: a pencil click that writes a quarter where clicked (press to the row
// rebuilt and painted again); a from-the-left insertion of an eighth that pushes the rest of its
// measure; a rubber band over the whole first track (12,500 notes) from its press to its end;
// one step of a drag of 500 selected notes by a staff step; the undo of the from-the-left
// insertion; one move of the pencil's floating note by a staff step. Targets: entry and fromleft
// at most 16 ms, band 50 ms, the drag step 8 ms, undo 50 ms, the floating note 2 ms.
#include "BenchTiming.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivCmdStack.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CNotationView.h"
#include "CPart.h"
#include "CScoreTrackSet.h"
#include "CStaveNotationTrack.h"
#include "CWinApp.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "FakeMainFrame.h"
#include "ScoreBenchWindow.h"
#include "UiTestApp.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 15;

void Mouse(CWnd* wnd, QEvent::Type type, CPoint p, bool held)
{
    QWidget* client = wnd->GetClientWidget();
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p.x, p.y), client->mapToGlobal(QPointF(p.x, p.y)), button,
                  held ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(), Qt::NoModifier);
    QApplication::sendEvent(client, &e);
}

// The client point over the key's staff position on the staff at the tick.
CPoint KeyPoint(CNotationView* score, CStaveNotationTrack* staff, int tick, int key)
{
    const int height = staff->GetStepHeight();
    const int step = staff->NoteToStep(key) + 2 * CStaffPitchMap::ClefOffset(staff->GetFirstClef());
    const int y = staff->GetStaffOrigin(0).y + staff->GetStaffLineHeight() - step * height - height / 2;
    return CPoint(staff->TickToRowX(nullptr, tick) + 3, y) - score->GetScrollPosition();
}

std::vector<CMidiEvent*> NotesOf(CMidiTrack* track, int from, int to)
{
    std::vector<CMidiEvent*> notes;
    for (const auto& [start, part] : track->GetParts())
        for (auto it = part->GetEvents().lower_bound(from); it != part->GetEvents().end() && it->first <= to; ++it)
            if (auto* note = dynamic_cast<CMidiEvent*>(it->second); note && note->GetKind() == MEK_NOTE)
                notes.push_back(note);
    return notes;
}

}  // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::test::UiApp();
    CWinApp app("KivScoreEditBench");
    WriteGridSetting(app, 0, 0);
    app.DeleteProfileSection(CNotationView::kSettingsSection);
    if (!LoadScoreBenchFont())
        return 1;
    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    FillScoreBenchSong(doc);
    CKivSong& song = *doc.GetSong();
    CWnd host;
    CScoreSplitForm* window = nullptr;
    CScoreForm* form = nullptr;
    CNotationView* score = OpenScoreBenchWindow(doc, host, window, form);
    if (!score)
        return 1;
    auto* staff = dynamic_cast<CStaveNotationTrack*>(score->GetRowSet()->GetNotationRows().front());
    auto* track = staff ? dynamic_cast<CMidiTrack*>(staff->GetTrack()) : nullptr;
    if (!track) {
        std::fprintf(stderr, "no staff\n");
        return 1;
    }
    // Bar 3 of the first track holds two quarters and room: the from-the-left measure.
    {
        CSongLock lock = song.Lock();
        for (const auto& [start, part] : track->GetParts()) {
            std::vector<CMusicEvent*> gone;
            for (auto it = part->GetEvents().lower_bound(2 * kBar); it != part->GetEvents().end() && it->first < 3 * kBar; ++it)
                gone.push_back(it->second);
            for (CMusicEvent* event : gone)
                song.RemoveEvent(event, part.get(), false, false, false);
        }
        for (int i = 0; i < 2; ++i)
            song.InsertTrackEvent(track, new CMidiEvent(0, track->GetChannel(), 2 * kBar + i * 480, MEK_NOTE, 60 + i, 100, 0, 480));
    }
    doc.UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
    score->UpdateWindow();
    std::vector<double> entry, fromLeft, band, dragStep, undo, trackMove;

    doc.SetEditTool(kEditModeFirstCommand + EDIT_TOOL_PENCIL);
    doc.SetScoreInputMethod(1);
    score->UpdateWindow();
    for (int run = 0; run < kRuns; ++run) {
        // A key no note of the song has: nothing makes way.
        const CPoint at = KeyPoint(score, staff, kBar + 960, 84);
        Mouse(score, QEvent::MouseMove, at - CPoint(1, 0), false);
        Mouse(score, QEvent::MouseMove, at, false);
        Mouse(score, QEvent::MouseMove, at + CPoint(1, 0), false);
        const auto start = BenchClock::now();
        Mouse(score, QEvent::MouseButtonPress, at, true);
        Mouse(score, QEvent::MouseButtonRelease, at, false);
        score->UpdateWindow();
        entry.push_back(Milliseconds(start));
        // A click that entered nothing would time nothing: the figure would mean nothing.
        if (doc.GetUndoStack()->IsUndoEmpty()) {
            std::fprintf(stderr, "the pencil click entered no note\n");
            return 1;
        }
        doc.OnEditUndo();
        score->UpdateWindow();
    }
    // The floating note one staff step up and back.
    for (int run = 0; run < kRuns; ++run) {
        const CPoint at = KeyPoint(score, staff, 5 * kBar + 960, run % 2 ? 72 : 74);
        const auto start = BenchClock::now();
        Mouse(score, QEvent::MouseMove, at, false);
        score->UpdateWindow();
        trackMove.push_back(Milliseconds(start));
    }
    doc.SetScoreInputMethod(0);
    score->UpdateWindow();
    for (int run = 0; run < kRuns; ++run) {
        // Inside the first quarter: the eighth goes in front of the second, which moves on.
        const CPoint at = KeyPoint(score, staff, 2 * kBar + 200, 67);
        score->SendMessage(WM_MOUSELEAVE);
        Mouse(score, QEvent::MouseMove, at - CPoint(1, 0), false);
        Mouse(score, QEvent::MouseMove, at, false);
        const auto start = BenchClock::now();
        Mouse(score, QEvent::MouseButtonPress, at, true);
        Mouse(score, QEvent::MouseButtonRelease, at, false);
        score->UpdateWindow();
        fromLeft.push_back(Milliseconds(start));
        if (NotesOf(track, 2 * kBar, 3 * kBar - 1).size() != 3) {
            std::fprintf(stderr, "the from-the-left note did not go in\n");
            return 1;
        }
        const auto undoStart = BenchClock::now();
        doc.OnEditUndo();
        score->UpdateWindow();
        undo.push_back(Milliseconds(undoStart));
    }

    doc.SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    score->SendMessage(WM_MOUSELEAVE);
    score->UpdateWindow();
    for (int run = 0; run < kRuns; ++run) {
        doc.ClearSelection(TRUE);
        const CRect row = staff->GetRect();
        const int right = staff->TickToRowX(nullptr, song.GetSongEnd());
        const auto start = BenchClock::now();
        score->RubberBandStart(CPoint(staff->TickToRowX(nullptr, 0), row.top + 1), 0);
        score->RubberBandTrack(CPoint(right, row.bottom - 2));
        score->SendMessage(WM_LBUTTONUP, 0, 0);
        score->UpdateWindow();
        band.push_back(Milliseconds(start));
    }
    if (NotesOf(track, 0, song.GetSongEnd()).empty() || !NotesOf(track, 0, song.GetSongEnd()).front()->IsSelected())
        std::fprintf(stderr, "the band selected nothing\n");

    // 500 notes of the first track selected from bar 5 on; the first of them dragged a step up
    // and back.
    doc.ClearSelection(TRUE);
    {
        std::vector<CMidiEvent*> notes = NotesOf(track, 4 * kBar, 999 * kBar);
        notes.resize(std::min<size_t>(notes.size(), 500));
        CEventList list(true);
        for (CMidiEvent* note : notes)
            list.Add(note);
        doc.SelectEvents(list, 1, nullptr, FALSE);
        CMidiEvent* pressed = notes.front();
        score->UpdateWindow();
        const CPoint at = KeyPoint(score, staff, pressed->GetTick(), pressed->GetA());
        Mouse(score, QEvent::MouseButtonPress, at, true);
        Mouse(score, QEvent::MouseMove, at, true);  // the view lets the first move pass
        for (int run = 0; run < kRuns; ++run) {
            const int steps = run % 2 ? 0 : 1;
            const auto start = BenchClock::now();
            Mouse(score, QEvent::MouseMove, at - CPoint(0, steps * staff->GetStepHeight()), true);
            score->UpdateWindow();
            dragStep.push_back(Milliseconds(start));
        }
        Mouse(score, QEvent::MouseButtonRelease, at, false);
    }
    std::printf("entry_ms=%.2f fromleft_ms=%.2f band_ms=%.2f drag_step_ms=%.2f undo_ms=%.2f track_ms=%.2f\n", Median(entry),
                Median(fromLeft), Median(band), Median(dragStep), Median(undo), Median(trackMove));
    doc.SetModifiedFlag(FALSE);
    window->DestroyWindow();
    host.DestroyWindow();
    return 0;
}
