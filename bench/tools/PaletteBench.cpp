// Speed of the input palette on a song of 200,000 notes (12,500 on each of sixteen tracks, every
// track selected as a new song has them):
//   - switching the sheet between the piano-roll and the score mode, its page windows made;
//   - one input item, as the piano roll's pencil asks for one on every mouse move;
//   - one selection notice in the score mode with track 0's 12,500 notes selected (the tie,
//     slur, hairpin and repeat-mark buttons re-evaluated). The notes leave gaps, so that no
//     tieable or adjacent pair ends the search early.
// Prints the medians: mode_ms=<x> input_item_us=<y> selection_ms=<z>
// Targets: 16 ms, 50 us and 16 ms.
#include "BenchTiming.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPaletteHost.h"
#include "CPaletteSheet.h"
#include "CPart.h"
#include "CWinApp.h"
#include "EEditorKind.h"
#include "FakeMainFrame.h"
#include "UiTestApp.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kTracks = 16;
constexpr int kNotesPerTrack = 12500;
constexpr int kStep = 120;
constexpr int kRuns = 21;

void FillSong(CKivSong& song)
{
    CSongLock lock = song.Lock();
    for (int index = 0; index < kTracks; ++index) {
        CMidiTrack& track = TrackAt(song, index);
        CPart* part = song.PreparePart(&track, 0);
        part->SetLength(kNotesPerTrack * kStep + 1920);
        for (int i = 0; i < kNotesPerTrack; ++i) {
            auto* note = new CMidiEvent(0, track.GetChannel(), i * kStep, MEK_NOTE, 40 + i % 40, 100, 0, kStep - 20);
            note->SetTrack(&track, true);
            note->SetSelected(index == 0);
            part->GetEvents().Add(note);
        }
    }
    song.UpdateEnd(false);
}

class BenchHost : public CPaletteHost {
public:
    explicit BenchHost(CKivDoc* doc) : m_pDoc(doc) {}
    CKivDoc* GetActiveDocument() const override { return m_pDoc; }
    CTrack* GetEventListTrack() const override { return nullptr; }
    CKivView* GetScoreView() const override { return nullptr; }
    CMidiTrack* GetScoreRowTrack() const override { return nullptr; }
    void SendCommand(UINT id) override { m_pDoc->SetEditTool(id); }

private:
    CKivDoc* m_pDoc;
};

}  // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kiv::test::UiApp();
    CWinApp app("KivPaletteBench");
    {
        FakeMainFrame frame;
        CKivDoc doc(frame);
        doc.m_bAutoDelete = FALSE;
        doc.OnNewDocument();
        CKivSong& song = *doc.GetSong();
        FillSong(song);
        song.SetActiveTrack(&TrackAt(song, 0));
        song.SetPosition(1, 0);
        song.SetPosition(2, song.GetSongEnd());

        CWnd owner;
        owner.Create(nullptr, "bench", WS_OVERLAPPED | WS_CAPTION, CRect(0, 0, 1000, 700), nullptr, 0);
        BenchHost host(&doc);
        CPaletteSheet& palette = *CPaletteSheet::GetPalette();
        palette.SetHost(&host);
        palette.Create(&owner, DWORD(-1), 0);
        frame.editorKind = EDITOR_SCORE;
        palette.SetMode(EDITOR_SCORE);
        palette.ShowWindow(SW_SHOW);
        QCoreApplication::processEvents();

        std::vector<double> modes, items, selections;
        for (int run = 0; run < kRuns; ++run) {
            for (int kind : {EDITOR_PIANO_ROLL, EDITOR_SCORE}) {
                frame.editorKind = kind;
                const auto start = BenchClock::now();
                palette.SetMode(kind);
                modes.push_back(Milliseconds(start));
            }
            const auto itemStart = BenchClock::now();
            std::unique_ptr<CMidiEvent> item(palette.GetInputItem());
            items.push_back(Milliseconds(itemStart) * 1000);
            if (!item)
                std::fprintf(stderr, "no input item\n");
            const auto selectionStart = BenchClock::now();
            palette.OnSelectionChanged(&song);
            selections.push_back(Milliseconds(selectionStart));
        }
        std::printf("mode_ms=%.3f input_item_us=%.2f selection_ms=%.3f\n", Median(modes), Median(items), Median(selections));
        CPaletteSheet::DeletePalette();
        owner.DestroyWindow();
    }
    return 0;
}
