// Speed of the sample-phrase library on a song of 200,000 notes (12,500 on each of sixteen
// tracks) with the in-memory ports:
//   - a phrase read into the dialog's scratch song (a style chosen: the list refilled and the
//     phrase loaded, the song's conductor maps put back);
//   - one save of a four-part phrase at bar 100: four tracks erased and filled over its span,
//     its tempo and time signature set, the views told;
//   - the sample-data command's commit once the dialog closed (the whole-song undo step);
//   - its undo.
// Prints the medians: load_ms=<a> save_ms=<b> commit_ms=<c> undo_ms=<d>
// Targets: 5, 20, 50 and 50 ms.
#include "BenchTiming.h"
#include "CapturePorts.h"
#include "CComboBox.h"
#include "CDlgSampleData.h"
#include "CKivCmdStack.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CPart.h"
#include "CStUndoRegister.h"
#include "CWinApp.h"
#include "FakeMainFrame.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kTracks = 16;
constexpr int kNotesPerTrack = 12500;
constexpr int kStep = 240;
constexpr int kBar = 1920;
constexpr int kRuns = 7;

void FillSong(CKivSong& song)
{
    CSongLock lock = song.Lock();
    for (int index = 0; index < kTracks; ++index) {
        CMidiTrack& track = TrackAt(song, index);
        CPart* part = song.PreparePart(&track, 0);
        part->SetLength((kNotesPerTrack / 4 * kStep / kBar + 1) * kBar);
        CEventList& events = part->GetEvents();
        for (int i = 0; i < kNotesPerTrack; ++i) {
            auto* note = new CMidiEvent(0, track.GetChannel(), i / 4 * kStep, MEK_NOTE, 40 + 7 * (i % 4), 100, 0, kStep / 2);
            note->SetTrack(&track, true);
            events.Add(note);
        }
    }
    song.UpdateEnd(false);
}

void Command(CDialog& d, UINT id, int code)
{
    d.SendMessage(WM_COMMAND, MAKELONG(id, code), LPARAM(d.GetDlgItem(int(id))->m_hWnd));
}

}  // namespace

int main()
{
    CCapturePorts ports;
    CWinApp app("KivPhraseBench");
    CModalRunner::Get().SetScripted(true);
    {
        FakeMainFrame frame;
        CKivDoc doc(frame);
        doc.m_bAutoDelete = FALSE;
        doc.OnNewDocument();
        CKivSong& song = *doc.GetSong();
        FillSong(song);
        std::vector<double> load, save, commit, undo;
        for (int run = 0; run < kRuns; ++run) {
            auto reg = MakeSongRegister(doc);
            reg->ReleaseSongLock();
            {
                CDlgSampleData dialog(doc);
                if (!dialog.Create(CDlgSampleData::IDD, nullptr)) {
                    std::fprintf(stderr, "the dialog did not open (no phrase library?)\n");
                    return 1;
                }
                // A 4/4 style (its intro read: two bars), then its A phrase: four bars of four parts.
                static_cast<CComboBox*>(dialog.GetDlgItem(CDlgSampleData::IDC_STYLE))->SetCurSel(4);
                auto start = BenchClock::now();
                Command(dialog, CDlgSampleData::IDC_STYLE, CBN_SELCHANGE);
                load.push_back(Milliseconds(start));
                if (dialog.GetScratchSong()->GetSongEnd() != 2 * kBar)
                    std::fprintf(stderr, "the intro was not read\n");
                static_cast<CComboBox*>(dialog.GetDlgItem(CDlgSampleData::IDC_PHRASE))->SetCurSel(1);

                song.SetPosition(CSong::POS_CURRENT, 99 * kBar);
                start = BenchClock::now();
                Command(dialog, CDlgSampleData::IDC_SAVE, BN_CLICKED);
                save.push_back(Milliseconds(start));
                if (!dialog.HasChangedSong())
                    std::fprintf(stderr, "the save changed nothing\n");
                dialog.DestroyWindow();
            }
            auto start = BenchClock::now();
            reg->Commit();
            commit.push_back(Milliseconds(start));
            reg.reset();

            start = BenchClock::now();
            doc.OnEditUndo();
            undo.push_back(Milliseconds(start));
            doc.GetUndoStack()->Clear();
        }
        std::printf("load_ms=%.2f save_ms=%.2f commit_ms=%.2f undo_ms=%.2f\n", Median(load), Median(save), Median(commit),
                    Median(undo));
    }
    return 0;
}
