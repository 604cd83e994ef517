// Event-list speed: the list at 1920 x 1080 on the drum track (channel 10) holding 200,000 events
// with a program change and its bank selects every hundred events (the information column then
// names every row from the kit in force), then 1,000,000. Prints, per size,
//   rows=<n> show_ms=<a> paint_ms=<b> scroll_ms=<c> follow_ms=<d> edit_ms=<e> insert_ms=<f> undo_ms=<g>
// the median time of showing the track (the rows built and the first paint), a full repaint, one
// line scrolled, following a position notice, a velocity typed and committed (its undo
// snapshots, the hints, the rows rebuilt, the repaint), Enter inserting a note after the focused
// one, and the undo of that note. Targets at 200,000: show 50 ms, paint 8, scroll 4, follow 4,
// edit, insert and undo 16 each; at 1,000,000 paint, scroll and follow within twice those.
#include "BenchTiming.h"
#include "CEventListView.h"
#include "CFrameWnd.h"
#include "CInPlaceEdit.h"
#include "CKivCmdStack.h"
#include "CKivDoc.h"
#include "CMidiEvent.h"
#include "CMidiGridCtrl.h"
#include "CPart.h"
#include "CRecordablePlayer.h"
#include "CDocTemplate.h"
#include "EEditTool.h"
#include "EPlayerNotify.h"
#include "FakeMainFrame.h"
#include "MidiMessages.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QPointer>

#include <cstdio>
#include <random>

namespace {

using kiv::test::KeyStroke;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRuns = 21;
constexpr int kDrumTrack = 9;
// The song's ticks the events spread over: well inside 999 bars of 4/4.
constexpr int kSpan = 1900000;

void Key(CWnd* wnd, const KeyStroke& k)
{
    QPointer<QWidget> widget = wnd->GetWidget();
    kiv::test::SendKey(widget, QEvent::KeyPress, k);
    if (widget)
        kiv::test::SendKey(widget, QEvent::KeyRelease, k);
}

// The drum track's events: notes, and every hundred events a bank select pair and a program
// change, all in one part.
void Fill(CKivDoc& doc, int count)
{
    CKivSong& song = *doc.GetSong();
    auto* track = static_cast<CMidiTrack*>(song.FindTrack(kDrumTrack));
    CSongLock lock = song.Lock();
    song.EraseTrackRange(track, 0, INT_MAX - 1);
    CPart* part = song.PreparePart(track, 0);
    part->SetLength(kSpan + 1920);
    for (int i = 0; i < count; ++i) {
        const int tick = int(std::int64_t(i) * kSpan / count);
        CMidiEvent* event;
        switch (i % 100) {
        case 0: event = new CMidiEvent(0, 9, tick, MEK_CONTROL_CHANGE, 0, i / 100 % 2, 0, 0); break;
        case 1: event = new CMidiEvent(0, 9, tick, MEK_CONTROL_CHANGE, 32, 0, 0, 0); break;
        case 2: event = new CMidiEvent(0, 9, tick, MEK_PROGRAM_CHANGE, i / 100 % 8 * 8, 0, 0, 0); break;
        default: event = new CMidiEvent(0, 9, tick, MEK_NOTE, 35 + i % 12, 100, 0, 5); break;
        }
        song.AddEventToPart(event, part);
    }
    song.UpdateEnd(false);
}

void Measure(CKivDoc& doc, int count)
{
    Fill(doc, count);
    doc.GetUndoStack()->Clear();
    CCreateContext context;
    context.m_pCurrentDoc = &doc;
    context.m_newView = [] { return new CEventListView; };
    auto* frame = new CFrameWnd;
    frame->LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &context);
    frame->MoveWindow(0, 0, kWidth, kHeight);
    frame->InitialUpdateFrame(&doc, TRUE);
    auto* view = dynamic_cast<CEventListView*>(frame->GetActiveView());
    CMidiGridCtrl* grid = view->GetGrid();
    QApplication::processEvents();

    std::vector<double> show, paint, scroll, follow, edit, insert, undo;
    for (int run = 0; run < 5; ++run) {
        view->ShowTrack(run % 2 ? kDrumTrack : 0);
        grid->UpdateWindow();
    }
    for (int run = 0; run < kRuns; ++run) {
        view->ShowTrack(0);
        grid->UpdateWindow();
        const auto start = BenchClock::now();
        view->ShowTrack(kDrumTrack);
        grid->UpdateWindow();
        show.push_back(Milliseconds(start));
    }
    for (int run = 0; run < kRuns; ++run) {
        const auto start = BenchClock::now();
        grid->Invalidate();
        grid->UpdateWindow();
        paint.push_back(Milliseconds(start));
    }
    for (int run = 0; run < kRuns; ++run) {
        const auto start = BenchClock::now();
        grid->SendMessage(WM_VSCROLL, SB_LINEDOWN);
        grid->UpdateWindow();
        scroll.push_back(Milliseconds(start));
    }
    std::mt19937 random{unsigned(count)};
    std::uniform_int_distribution<int> tick(0, kSpan);
    for (int run = 0; run < kRuns; ++run) {
        const auto start = BenchClock::now();
        view->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_POSITION, tick(random));
        grid->UpdateWindow();
        follow.push_back(Milliseconds(start));
    }

    // A note in the middle of the list: its velocity typed, then Enter after it, then undo.
    const int row = view->GetEventRowCount() / 2 + 5;
    for (int run = 0; run < kRuns; ++run) {
        view->SelectRow(row, 5);
        grid->SetFocusCell(row, 5);
        grid->UpdateWindow();
        grid->BeginCellEdit(row, 5, CPoint(-1, -1), VK_LBUTTON);
        auto* editor = dynamic_cast<CInPlaceEdit*>(grid->GetDlgItem(8));
        if (!editor) {
            std::fprintf(stderr, "no editor opened\n");
            break;
        }
        editor->SetWindowText(std::to_string(10 + run % 100).c_str());
        const auto start = BenchClock::now();
        Key(editor, {Qt::Key_Return, Qt::NoModifier, "\r"});
        grid->UpdateWindow();
        edit.push_back(Milliseconds(start));
    }
    for (int run = 0; run < kRuns; ++run) {
        view->SelectRow(row, 3);
        grid->SetFocusCell(row, 3);
        grid->UpdateWindow();
        const int steps = doc.GetUndoStack()->GetCursor();
        auto start = BenchClock::now();
        Key(grid, {Qt::Key_Return, Qt::NoModifier, "\r"});
        grid->UpdateWindow();
        insert.push_back(Milliseconds(start));
        if (doc.GetUndoStack()->GetCursor() != steps + 1)
            std::fprintf(stderr, "Enter inserted nothing\n");
        start = BenchClock::now();
        doc.OnEditUndo();
        grid->UpdateWindow();
        undo.push_back(Milliseconds(start));
    }
    std::printf("rows=%d show_ms=%.2f paint_ms=%.2f scroll_ms=%.2f follow_ms=%.2f edit_ms=%.2f insert_ms=%.2f undo_ms=%.2f\n",
                view->GetEventRowCount(), Median(show), Median(paint), Median(scroll), Median(follow), Median(edit),
                Median(insert), Median(undo));
    std::fflush(stdout);
    frame->DestroyWindow();
    QApplication::processEvents();
}

}  // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::test::UiApp();
    FakeMainFrame frame;
    frame.editorKind = 3;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    doc.OnNewDocument();
    doc.SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    for (int count : {200000, 1000000})
        Measure(doc, count);
    return 0;
}
