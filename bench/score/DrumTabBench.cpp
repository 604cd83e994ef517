// Drum staff and guitar TAB speed: the score window with a score view of 1920 x 1080 over the
// song of interpret_bench (16 tracks, 999 bars, 200,000 notes) whose tenth track is a drum part
// (kick, snare and hi-hat eighths, a crash every four bars) and whose first six tracks, keeping
// every fourth bar, are a TAB group; only the drum staff and the TAB row are shown. Prints
//   drum_ms=<a> tab_ms=<b> repaint_ms=<c> fret_step_ms=<d>
// the median time of: interpreting the whole drum staff (both voices) from nothing; interpreting
// the whole TAB row (staff and tablature); a full repaint; one step of a fret drag (move to the
// number painted again). Targets: drum and tab at most 40 ms, repaint 8 ms, the fret step 4 ms. A step
// that does not move the fret, or an interpretation that leaves a note without its symbol, ends
// the run with an error and no figures.
#include "BenchTiming.h"
#include "CDrumNotationTrack.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CNotationView.h"
#include "CPart.h"
#include "CScoreItemArray.h"
#include "CScoreTrackSet.h"
#include "CTabNotationTrack.h"
#include "CTabNoteItem.h"
#include "CWinApp.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "FakeMainFrame.h"
#include "ScoreBenchWindow.h"
#include "UiTestApp.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kRuns = 15;
constexpr int kStrings = 6;

void FretMouse(CWnd* wnd, QEvent::Type type, CPoint p, bool held)
{
    QWidget* client = wnd->GetClientWidget();
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p.x, p.y), client->mapToGlobal(QPointF(p.x, p.y)), button,
                  held ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(), Qt::NoModifier);
    QApplication::sendEvent(client, &e);
}

int CountNotes(const CMidiTrack& track)
{
    int notes = 0;
    for (const auto& [start, part] : track.GetParts())
        for (const auto& [tick, event] : part->GetEvents())
            if (auto* note = dynamic_cast<const CMidiEvent*>(event); note && note->GetKind() == MEK_NOTE)
                ++notes;
    return notes;
}

// The notes whose symbols the row holds, in both its arrays: each once, however many symbols
// (tied pieces) it has.
size_t CountSymbols(const CStaveNotationTrack* row)
{
    std::unordered_set<const CMidiEvent*> notes;
    for (const CScoreItemArray* items : {row->GetItemArray(), row->GetSecondItems()})
        if (items)
            for (const auto& [tick, item] : *items)
                if (item->IsNoteKind() && item->GetEvent())
                    notes.insert(item->GetEvent());
    return notes.size();
}

}  // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::test::UiApp();
    CWinApp app("KivDrumTabBench");
    WriteGridSetting(app, 0, 0);
    app.DeleteProfileSection(CNotationView::kSettingsSection);
    if (!LoadScoreBenchFont())
        return 1;
    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    FillScoreBenchSong(doc);
    CKivSong& song = *doc.GetSong();
    std::vector<CMidiTrack*> tracks;
    for (CTrack* track : song.GetTrackList())
        if (auto* midi = dynamic_cast<CMidiTrack*>(track); midi && track->GetId() >= 0 && track->GetId() < kTracks)
            tracks.push_back(midi);
    CMidiTrack* drums = dynamic_cast<CMidiTrack*>(song.FindTrack(CSong::kDrumTrackId));
    if (tracks.size() < size_t(kTracks) || !drums) {
        std::fprintf(stderr, "no song\n");
        return 1;
    }
    int tabNotes = 0;
    {
        CSongLock lock = song.Lock();
        for (int bar = 0; bar < kBars; bar += 4)
            song.InsertTrackEvent(drums, new CMidiEvent(0, drums->GetChannel(), bar * kBar, MEK_NOTE, 49, 100, 0, 480));
        for (CTrack* track : song.GetTrackList())
            track->SetSelected(false);
        // A guitar part plays in one bar of four: about 20,000 notes on the six strings.
        for (int string = 0; string < kStrings; ++string) {
            CMidiTrack* track = tracks[size_t(string)];
            track->SetKind(TK_TAB_STRING);
            for (const auto& [start, part] : track->GetParts()) {
                std::vector<CMusicEvent*> gone;
                for (const auto& [tick, event] : part->GetEvents())
                    if (tick / kBar % 4 != 0)
                        gone.push_back(event);
                for (CMusicEvent* event : gone)
                    song.RemoveEvent(event, part.get(), false, false, false);
            }
            tabNotes += CountNotes(*track);
        }
        drums->SetSelected(true);
        song.InitDisplayOrder();
        song.SetTabEnabled(true);
    }
    CWnd host;
    CScoreSplitForm* window = nullptr;
    CScoreForm* form = nullptr;
    CNotationView* score = OpenScoreBenchWindow(doc, host, window, form);
    if (!score)
        return 1;
    doc.UpdateViews(nullptr, MakeHint(KIVHINT_STAFF_LAYOUT, KIVHINT_ALL_TRACKS), nullptr);
    score->UpdateWindow();
    CDrumNotationTrack* drumStaff = nullptr;
    CTabNotationTrack* tabRow = nullptr;
    for (CAbstractScoreTrack* row : score->GetRowSet()->GetDisplayedRows()) {
        if (auto* d = dynamic_cast<CDrumNotationTrack*>(row))
            drumStaff = d;
        if (auto* t = dynamic_cast<CTabNotationTrack*>(row))
            tabRow = t;
    }
    if (!drumStaff || !tabRow || !tabRow->GetTabItems()) {
        std::fprintf(stderr, "no drum staff or TAB row\n");
        return 1;
    }
    const std::pair<int, int> all{0, song.GetSongEnd() - 1};
    const int drumNotes = CountNotes(*drums);
    std::vector<double> drum, tab, repaint, fretStep;
    // A change over the whole song only makes an on-demand staff forget its symbols: the staff
    // is then asked for them all, as a print job or a scroll over every bar asks, so that the
    // figure is the interpretation's and not the forgetting's.
    for (int run = 0; run < kRuns; ++run) {
        auto start = BenchClock::now();
        drumStaff->Reinterpret(all);
        drumStaff->EnsureInterpreted(all);
        drum.push_back(Milliseconds(start));
        start = BenchClock::now();
        tabRow->Reinterpret(all);
        tabRow->EnsureInterpreted(all);
        tab.push_back(Milliseconds(start));
        if (CountSymbols(drumStaff) != size_t(drumNotes) || CountSymbols(tabRow) != size_t(tabNotes)) {
            std::fprintf(stderr, "run %d interpreted %zu drum and %zu TAB symbols for %d and %d notes\n", run,
                         CountSymbols(drumStaff), CountSymbols(tabRow), drumNotes, tabNotes);
            return 1;
        }
    }
    // The staves' symbols are new and laid out nowhere: the window lays them out as it does after
    // an edit, so that the repaint draws them and the drag presses on a number where it stands.
    score->RequestLayout();
    score->UpdateWindow();
    for (int run = 0; run < kRuns; ++run) {
        const auto start = BenchClock::now();
        score->Invalidate(FALSE);
        score->UpdateWindow();
        repaint.push_back(Milliseconds(start));
    }
    // A fret of the first bar in view, dragged a fret up and down in turn.
    CTabNoteItem* note = nullptr;
    for (const auto& [tick, item] : *tabRow->GetTabItems())
        if (auto* t = dynamic_cast<CTabNoteItem*>(item); t && t->GetFret() > 0 && t->GetFret() < 22 && tick >= kBar) {
            note = t;
            break;
        }
    if (!note) {
        std::fprintf(stderr, "no fret to drag\n");
        return 1;
    }
    doc.SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    const CPoint at = CRect(note->GetFretRect()).CenterPoint() - score->GetScrollPosition();
    FretMouse(score, QEvent::MouseButtonPress, at, true);
    // The move right after a press is the press's own.
    FretMouse(score, QEvent::MouseMove, at, true);
    const int pressed = note->GetFret();
    // A step that leaves the fret where it was timed a move, not a drag: the figure would be a
    // lie, so the run fails instead.
    for (int run = 0; run < kRuns; ++run) {
        const bool up = run % 2 == 0;
        const CPoint to = at - CPoint(0, up ? CTabNotationTrack::kPixelsPerFret : 0);
        const auto start = BenchClock::now();
        FretMouse(score, QEvent::MouseMove, to, true);
        score->UpdateWindow();
        fretStep.push_back(Milliseconds(start));
        if (!tabRow->IsDragging() || note->GetFret() != pressed + (up ? 1 : 0)) {
            std::fprintf(stderr, "step %d of the fret drag left the fret at %d, not %d (pressed at %d,%d)\n", run,
                         note->GetFret(), pressed + (up ? 1 : 0), at.x, at.y);
            return 1;
        }
    }
    FretMouse(score, QEvent::MouseButtonRelease, at, false);
    std::printf("drum_ms=%.2f tab_ms=%.2f repaint_ms=%.2f fret_step_ms=%.2f (drum notes %d, TAB notes %d)\n",
                Median(drum), Median(tab), Median(repaint), Median(fretStep), drumNotes, tabNotes);
    window->DestroyWindow();
    host.DestroyWindow();
    return 0;
}
