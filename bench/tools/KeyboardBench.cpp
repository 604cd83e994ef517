// Speed of the keyboard and guitar tools on a song of 200,000 notes (12,500 on each of sixteen
// tracks; tracks 11 to 16 a guitar TAB group), played through the in-memory ports:
//   - a computer key pressed on the keyboard tool, to its note-on handed to the port (through the
//     piano control's posted message);
//   - one note entered in direct mode into track 1's 12,500 notes (the note, its undo step, the
//     views told);
//   - a guitar chord saved into the six string tracks (the whole-song undo step included).
// Prints the medians: key_to_port_ms=<x> entry_ms=<y> chord_save_ms=<z>
// Targets: 2, 16 and 60 ms.
#include "BenchTiming.h"
#include "CapturePorts.h"
#include "CDlgGuitar.h"
#include "CDlgKeyboard.h"
#include "CKivCmdStack.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPaletteHost.h"
#include "CPaletteSheet.h"
#include "CPart.h"
#include "CRecordablePlayer.h"
#include "EEditorKind.h"
#include "EventUtils.h"
#include "FakeMainFrame.h"
#include "WindowTestSupport.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <cstdio>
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

void Click(CDialog& dialog, UINT id)
{
    dialog.SendMessage(WM_COMMAND, WPARAM(id | (UINT(BN_CLICKED) << 16)), LPARAM(dialog.GetDlgItem(int(id))->m_hWnd));
}

// Milliseconds from the key's press to the note-on the port was handed, -1 when none came.
double KeyToPort(CDlgKeyboard& tool)
{
    kiv::MemoryMidiPorts::TakeCaptured();
    QWidget* piano = tool.GetPiano().GetWidget();
    const auto start = BenchClock::now();
    kiv::test::SendKey(piano, QEvent::KeyPress, {Qt::Key_C, Qt::NoModifier, "c"});
    QCoreApplication::processEvents();
    double ms = -1;
    for (const kiv::CapturedMidiMessage& m : kiv::MemoryMidiPorts::TakeCaptured())
        if (ms < 0 && m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] != 0)
            ms = std::chrono::duration<double, std::milli>(m.time - start).count();
    kiv::test::SendKey(piano, QEvent::KeyRelease, {Qt::Key_C, Qt::NoModifier, "c"});
    QCoreApplication::processEvents();
    return ms;
}

}  // namespace

int main()
{
    CCapturePorts ports;
    CWinApp app("KivKeyboardBench");
    {
        FakeMainFrame frame;
        frame.editorViews[EDITOR_SCORE] = true;
        CKivDoc doc(frame);
        doc.m_bAutoDelete = FALSE;
        doc.OnNewDocument();
        CKivSong& song = *doc.GetSong();
        FillSong(song);
        if (!MakeTrackGroup(song, &TrackAt(song, 10), false))
            std::fprintf(stderr, "no TAB group\n");
        song.SetActiveTrack(&TrackAt(song, 0));

        CWnd owner;
        owner.Create(nullptr, "bench", WS_OVERLAPPED | WS_CAPTION, CRect(0, 0, 1000, 700), nullptr, 0);
        CDlgKeyboard keyboard;
        keyboard.Create(CDlgKeyboard::IDD, &owner);
        keyboard.SetDocument(&doc);
        keyboard.ShowWindow(SW_SHOW);
        QCoreApplication::processEvents();

        // The keys alone sound (no palette yet): the way from the key to the port.
        std::vector<double> keys;
        for (int run = 0; run < kRuns; ++run)
            keys.push_back(KeyToPort(keyboard));

        BenchHost host(&doc);
        CPaletteSheet& palette = *CPaletteSheet::GetPalette();
        palette.SetHost(&host);
        palette.Create(&owner, DWORD(-1), 0);
        frame.editorKind = EDITOR_SCORE;
        palette.SetMode(EDITOR_SCORE);
        palette.ShowWindow(SW_SHOW);
        Click(palette.GetNotePage(), CPaletteNotePage::IDC_WHOLE + 2);
        QCoreApplication::processEvents();

        // Direct entry at the song's middle: each note replaces what starts under it.
        keyboard.CheckRadioButton(CDlgKeyboard::IDC_CONFIRM_ONCE, CDlgKeyboard::IDC_WHILE_PLAYING, CDlgKeyboard::IDC_DIRECT);
        Click(keyboard, CDlgKeyboard::IDC_DIRECT);
        doc.GetPlayer()->Locate(kNotesPerTrack * kStep / 2, false);
        std::vector<double> entries;
        const int steps = doc.GetUndoStack()->GetCount();
        for (int run = 0; run < kRuns; ++run) {
            const auto start = BenchClock::now();
            keyboard.GetPiano().KeyDown(4, TRUE);
            QCoreApplication::processEvents();
            entries.push_back(Milliseconds(start));
            keyboard.GetPiano().KeyUp(4, TRUE);
            QCoreApplication::processEvents();
        }
        if (doc.GetUndoStack()->GetCount() != steps + kRuns)
            std::fprintf(stderr, "not one undo step a note\n");

        CDlgGuitar guitar;
        guitar.Create(CDlgGuitar::IDD, &owner);
        guitar.SetDocument(&doc);
        std::vector<double> chords;
        for (int run = 0; run < kRuns; ++run) {
            const int tick = kNotesPerTrack * kStep / 3 + run * 1920 + 60;
            doc.GetPlayer()->Locate(tick, false);
            guitar.SetDocument(&doc);  // the chord's range at the position
            const auto start = BenchClock::now();
            Click(guitar, CDlgGuitar::IDC_SAVE);
            chords.push_back(Milliseconds(start));
            // The C major shape: string 1 open, at the chord's tick.
            CEventList written;
            song.CollectTrackRange(guitar.GetStringTrack(0), tick, tick, written);
            if (written.size() != 1 || static_cast<CMidiEvent*>(written.begin()->second)->GetA() != 64)
                std::fprintf(stderr, "the chord was not saved\n");
        }
        std::printf("key_to_port_ms=%.3f entry_ms=%.3f chord_save_ms=%.3f\n", Median(keys), Median(entries), Median(chords));
        guitar.DestroyWindow();
        keyboard.DestroyWindow();
        CPaletteSheet::DeletePalette();
        owner.DestroyWindow();
    }
    return 0;
}
