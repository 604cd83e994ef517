// Writes music in the score window with the mouse as a user does (scripts/screenshot-score-edit
// runs it under a virtual X server): two bars of a melody entered from the left with the pencil
// (quarters and two eighths), one note dragged up with the arrow, one erased, the erasure undone,
// then tones of two staves dragged a bar on together; the song is saved as .kiv and opened again
// in a second window. Pictures: <out>-floating.png (the pencil's note over the staff),
// <out>-band.png (a rubber band), <out>-edited.png, <out>-tone-drag.png (the tones' frames held
// on both staves), <out>-tones.png (dropped) and <out>-reopened.png. Exits 1 unless the tones
// moved together and the reopened song holds the notes the first window wrote.
#include "CDocTemplate.h"
#include "CClientDC.h"
#include "CDynamicsItem.h"
#include "CEventList.h"
#include "CFontLoader.h"
#include "CFrameWnd.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CNotationView.h"
#include "CNotationViewMetrics.h"
#include "CNoteDragFeedback.h"
#include "CPart.h"
#include "CRepeatEvent.h"
#include "CRepeatItem.h"
#include "CRepeatTrack.h"
#include "CRestItem.h"
#include "CScoreForm.h"
#include "CScoreTrackSet.h"
#include "CStaveNotationTrack.h"
#include "CWinApp.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "FakeMainFrame.h"
#include "CHintParam.h"
#include "ProgramDirectory.h"
#include "TestPaths.h"
#include "ToneFiles.h"
#include "UiFonts.h"
#include "UiTestApp.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Notes = std::vector<std::tuple<int, int, int>>;

Notes NotesOf(CMidiTrack* track)
{
    Notes notes;
    for (const auto& [start, part] : track->GetParts())
        for (const auto& [tick, event] : part->GetEvents())
            if (auto* note = dynamic_cast<CMidiEvent*>(event); note && note->GetKind() == MEK_NOTE)
                notes.emplace_back(note->GetTick(), note->GetA(), note->GetLength());
    std::sort(notes.begin(), notes.end());
    return notes;
}

struct ScoreWindow {
    CFrameWnd* frame = nullptr;
    CNotationView* score = nullptr;
};

ScoreWindow OpenScore(CKivDoc& doc)
{
    CCreateContext context;
    context.m_pCurrentDoc = &doc;
    context.m_newView = [] { return new CScoreSplitForm; };
    ScoreWindow window;
    window.frame = new CFrameWnd;
    if (!window.frame->LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &context))
        return {};
    window.frame->MoveWindow(0, 0, 1000, 560);
    window.frame->InitialUpdateFrame(&doc, TRUE);
    auto* form = dynamic_cast<CScoreSplitForm*>(window.frame->GetActiveView());
    window.score = form ? form->GetNotationView() : nullptr;
    return window;
}

// The mouse on the score's client area, as the window system delivers it.
void Mouse(CNotationView* score, QEvent::Type type, CPoint p, bool held)
{
    QWidget* client = score->GetClientWidget();
    const QPointF at(p.x, p.y);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, client->mapToGlobal(at), button, held ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(),
                      Qt::NoModifier);
    QApplication::sendEvent(client, &event);
    QCoreApplication::processEvents();
}

void MoveTo(CNotationView* score, CPoint p)
{
    Mouse(score, QEvent::MouseMove, p - CPoint(1, 0), false);
    Mouse(score, QEvent::MouseMove, p, false);
}

void Click(CNotationView* score, CPoint p)
{
    MoveTo(score, p);
    Mouse(score, QEvent::MouseButtonPress, p, true);
    Mouse(score, QEvent::MouseButtonRelease, p, false);
    score->UpdateWindow();
}

// The client point over the staff position of the key on the first staff at the tick.
CPoint KeyPoint(CNotationView* score, int tick, int key)
{
    auto* staff = dynamic_cast<CStaveNotationTrack*>(score->GetRowSet()->GetNotationRows().front());
    const int height = staff->GetStepHeight();
    const int step = staff->NoteToStep(key) + 2 * CStaffPitchMap::ClefOffset(staff->GetFirstClef());
    const int y = staff->GetStaffOrigin(0).y + staff->GetStaffLineHeight() - step * height - height / 2;
    return CPoint(staff->TickToRowX(nullptr, tick) + 3, y) - score->GetScrollPosition();
}

// The palette's choices for the staff's pencil, as the palette makes them.
ScoreItemSource RestOf(int length)
{
    return [length](CStaveNotationTrack* row) -> std::unique_ptr<CAbstractScoreItem> {
        auto rest = std::make_unique<CRestItem>(row);
        rest->SetCollision(true);
        rest->SetEvent(new CMidiEvent(0, 0, 0, MEK_REST, 0, 0, 0, length));
        return rest;
    };
}

ScoreItemSource DynamicOf(int value)
{
    return [value](CStaveNotationTrack* row) -> std::unique_ptr<CAbstractScoreItem> {
        auto mark = std::make_unique<CDynamicsItem>(row);
        mark->SetEvent(new CMidiEvent(0, 0, 0, MEK_CONTROL_CHANGE, 11, value, 0, 0));
        return mark;
    };
}

ScoreItemSource RepeatOf(int type)
{
    return [type](CStaveNotationTrack* row) -> std::unique_ptr<CAbstractScoreItem> {
        auto* event = new CRepeatEvent(type);
        event->SetNumber(1);
        event->SetLength(1);
        event->SetOwnerId(STI_REPEAT);
        auto mark = std::make_unique<CRepeatItem>(row);
        mark->SetEvent(event);
        return mark;
    };
}

// The stored rests of the track as (tick, length).
std::vector<std::pair<int, int>> RestsOf(CMidiTrack* track)
{
    std::vector<std::pair<int, int>> rests;
    for (const auto& [start, part] : track->GetParts())
        for (const auto& [tick, event] : part->GetEvents())
            if (auto* rest = dynamic_cast<CMidiEvent*>(event); rest && rest->GetKind() == MEK_REST)
                rests.emplace_back(tick, rest->GetLength());
    return rests;
}

void Grab(CFrameWnd* frame, const std::string& path)
{
    QCoreApplication::processEvents();
    frame->GetWidget()->grab().save(QString::fromStdString(path));
    std::printf("%s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    kiv::test::UiApp();
    kiv::InstallUiFonts();
    CWinApp app("KivScoreEditShowcase");
    app.DeleteProfileSection(CNotationView::kSettingsSection);
    if (argc < 3 || !CFontLoader::GetInstance()->Load(kiv::test::FontFile().c_str())) {
        std::fprintf(stderr, "usage: kiv_score_edit_showcase out-prefix song.kiv (and the notation font)\n");
        return 1;
    }
    const std::string prefix = argv[1];
    const std::string saved = argv[2];
    CNotationViewMetrics::Install();
    kiv::SetDataDirectory(kiv::test::DataPath("/"));
    LoadToneFiles();
    FakeMainFrame frame;
    CKivDoc doc(frame);
    doc.m_bAutoDelete = FALSE;
    if (!doc.OnNewDocument())
        return 1;
    doc.LoadSettings();
    doc.ApplyDefaultTrackSelection();
    ScoreWindow first = OpenScore(doc);
    if (!first.score)
        return 1;
    int result = 1;
    QTimer::singleShot(300, [&] {
        CNotationView* score = first.score;
        CMidiTrack* track = dynamic_cast<CMidiTrack*>(score->GetRowSet()->GetNotationRows().front()->GetTrack());
        doc.SetScoreInputMethod(0);
        doc.SetEditTool(kEditModeFirstCommand + EDIT_TOOL_PENCIL);
        // Bar 1: four quarters; bar 2: two eighths, two quarters. From the left each note goes
        // after the one before, wherever in the measure it is clicked.
        const struct {
            int length, key;
        } melody[] = {{480, 64}, {480, 67}, {480, 72}, {480, 67}, {240, 65}, {240, 64}, {480, 62}, {480, 60}};
        int bar = 0, used = 0;
        for (const auto& [length, key] : melody) {
            SetNoteInputSource([length = length] { return new CMidiEvent(0, 0, 0, MEK_NOTE, 60, 100, 0, length); });
            // The palette's choice changed: the next floating note has the new value.
            score->SendMessage(WM_MOUSELEAVE);
            Click(score, KeyPoint(score, bar * 1920 + 1500, key));
            used += length;
            if (used >= 1920) {
                ++bar;
                used = 0;
            }
        }
        // Bar 3 from the left: a quarter rest, a quarter, then a half rest; a start of repeat on
        // bar 2, a segno in bar 3 and mf on bar 2's second beat.
        const struct {
            ScoreItemSource symbol;
            int tick, key;
        } symbols[] = {{RestOf(480), 2 * 1920 + 1500, 71}, {nullptr, 2 * 1920 + 1500, 69},
                       {RestOf(960), 2 * 1920 + 1500, 71}, {RepeatOf(1), 1920, 71},
                       {RepeatOf(4), 2 * 1920 + 960, 71}, {DynamicOf(105), 1920 + 480, 60}};
        for (const auto& [symbol, tick, key] : symbols) {
            SetNoteInputSource([] { return new CMidiEvent(0, 0, 0, MEK_NOTE, 60, 100, 0, 480); });
            SetScoreItemSource(symbol);
            score->SendMessage(WM_MOUSELEAVE);
            Click(score, KeyPoint(score, tick, key));
        }
        SetScoreItemSource(nullptr);
        score->SendMessage(WM_MOUSELEAVE);
        MoveTo(score, KeyPoint(score, 3 * 1920 + 900, 71));
        score->UpdateWindow();
        Grab(first.frame, prefix + "-floating.png");
        // The arrow: the third note dragged up a third (C5 to E5), the fourth erased and back.
        doc.SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
        score->UpdateWindow();
        const CPoint from = KeyPoint(score, 960, 72) - CPoint(3, 0) + CPoint(4, 0);
        const CPoint to = KeyPoint(score, 960, 76) - CPoint(3, 0) + CPoint(4, 0);
        MoveTo(score, from);
        Mouse(score, QEvent::MouseButtonPress, from, true);
        Mouse(score, QEvent::MouseMove, CPoint((from.x + to.x) / 2, (from.y + to.y) / 2), true);
        Mouse(score, QEvent::MouseMove, to, true);
        Mouse(score, QEvent::MouseButtonRelease, to, false);
        doc.SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ERASER);
        Click(score, KeyPoint(score, 1440, 67) + CPoint(2, 0));
        doc.OnEditUndo();
        doc.SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
        score->UpdateWindow();
        // A rubber band over the second bar, held while the picture is taken.
        const CPoint bandFrom = KeyPoint(score, 1920 + 40, 84), bandTo = KeyPoint(score, 2 * 1920 - 60, 55);
        MoveTo(score, bandFrom);
        Mouse(score, QEvent::MouseButtonPress, bandFrom, true);
        Mouse(score, QEvent::MouseMove, CPoint((bandFrom.x + bandTo.x) / 2, (bandFrom.y + bandTo.y) / 2), true);
        Mouse(score, QEvent::MouseMove, bandTo, true);
        score->UpdateWindow();
        Grab(first.frame, prefix + "-band.png");
        Mouse(score, QEvent::MouseButtonRelease, bandTo, false);
        score->UpdateWindow();
        Grab(first.frame, prefix + "-edited.png");
        // Tones on the first two staves, both selected, dragged a bar on by one of the labels:
        // the picture is taken with the frames on both staves, then they are dropped.
        const auto& rows = score->GetRowSet()->GetNotationRows();
        auto* upper = dynamic_cast<CNotationTrack*>(rows.at(0));
        auto* lower = dynamic_cast<CNotationTrack*>(rows.at(1));
        CMidiEvent* violin = new CMidiEvent(0, upper->GetMidiTrack()->GetChannel(), 1920, MEK_PROGRAM_CHANGE, 40, 0, 0, 0);
        CMidiEvent* cello = new CMidiEvent(0, lower->GetMidiTrack()->GetChannel(), 1920 + 960, MEK_PROGRAM_CHANGE, 42, 0, 0, 0);
        {
            CSongLock lock = doc.GetSong()->Lock();
            doc.GetSong()->InsertTrackEvent(upper->GetMidiTrack(), violin);
            doc.GetSong()->InsertTrackEvent(lower->GetMidiTrack(), cello);
        }
        doc.UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), nullptr);
        score->UpdateWindow();
        CEventList tones(true);
        tones.Add(violin);
        tones.Add(cello);
        doc.SelectEvents(tones, 1, nullptr, FALSE);
        score->UpdateWindow();
        CPoint label;
        {
            CClientDC dc(score);
            auto canvas = score->MakeCanvas(&dc);
            label = upper->GetToneLabelRect(*canvas, violin, upper->GetToneLabelText(violin)).CenterPoint() - score->GetScrollPosition();
        }
        const int barWidth = upper->TickToRowX(nullptr, 2 * 1920) - upper->TickToRowX(nullptr, 1920);
        MoveTo(score, label);
        Mouse(score, QEvent::MouseButtonPress, label, true);
        Mouse(score, QEvent::MouseMove, label + CPoint(barWidth / 2, 0), true);
        Mouse(score, QEvent::MouseMove, label + CPoint(barWidth, 0), true);
        Grab(first.frame, prefix + "-tone-drag.png");
        Mouse(score, QEvent::MouseButtonRelease, label + CPoint(barWidth, 0), false);
        score->UpdateWindow();
        Grab(first.frame, prefix + "-tones.png");
        std::printf("tones %d %d\n", violin->GetTick(), cello->GetTick());
        if (violin->GetTick() != 2 * 1920 || cello->GetTick() != 2 * 1920 + 960) {
            std::fprintf(stderr, "the tones did not move a bar on together\n");
            QApplication::quit();
            return;
        }
        const Notes written = NotesOf(track);
        for (const auto& [tick, key, length] : written)
            std::printf("note %d %d %d\n", tick, key, length);
        const auto rests = RestsOf(track);
        for (const auto& [tick, length] : rests)
            std::printf("rest %d %d\n", tick, length);
        std::printf("repeat marks %zu\n", doc.GetSong()->GetRepeatTrack()->GetMarks().size());
        if (!doc.OnSaveDocument(saved.c_str())) {
            std::fprintf(stderr, "cannot save %s\n", saved.c_str());
            QApplication::quit();
            return;
        }
        auto* reopened = new CKivDoc(frame);
        reopened->m_bAutoDelete = FALSE;
        if (!reopened->OnOpenDocument(saved.c_str())) {
            std::fprintf(stderr, "cannot open %s again\n", saved.c_str());
            QApplication::quit();
            return;
        }
        reopened->LoadSettings();
        reopened->ApplyDefaultTrackSelection();
        ScoreWindow second = OpenScore(*reopened);
        second.score->UpdateWindow();
        auto* again = dynamic_cast<CMidiTrack*>(second.score->GetRowSet()->GetNotationRows().front()->GetTrack());
        const bool same = again && NotesOf(again) == written && written.size() == std::size(melody) + 1 &&
                          RestsOf(again) == rests && rests.size() == 2;
        if (!same)
            std::fprintf(stderr, "the reopened song differs from the one written\n");
        QTimer::singleShot(300, [&, second, reopened, same] {
            Grab(second.frame, prefix + "-reopened.png");
            second.frame->DestroyWindow();
            delete reopened;
            doc.SetModifiedFlag(FALSE);
            result = same ? 0 : 1;
            QApplication::quit();
        });
    });
    QApplication::exec();
    SetNoteInputSource(nullptr);
    return result;
}
