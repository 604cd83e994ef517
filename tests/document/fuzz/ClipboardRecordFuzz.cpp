// Fuzz entry point for the clipboard's record, read as every paste, repeat and insert reads it:
// any bytes, read with and without relative keys. A record that reads holds its events within its
// tick span (relative keys at 0 or below) and writes a record that reads back to the same bytes;
// a refused one leaves nothing behind.
//
// Then the bytes go on the clipboard and are pasted, repeated and inserted into a song with each
// tool (the arrow, the bar unit, the track unit; in the score and, with its keys counted from the
// top, the piano roll; in the event list near the bar limit). Whatever a command does, the song it leaves must be saved and opened
// again to the same bytes, and undoing the command must give back the song as it was. The
// document has the editors' windows open (the score, the piano roll, the event list), which take
// every hint and are painted after each step: a song that one of them cannot show in bounded
// time is a hang, which libFuzzer reports (its -timeout).
//
// Built as a libFuzzer target where the compiler has libFuzzer, otherwise with
// StandaloneFuzzDriver.cpp.
#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "CArchive.h"
#include "CBeatEvent.h"
#include "CEventList.h"
#include "CEventListView.h"
#include "CFile.h"
#include "CKivClipboard.h"
#include "CKivCmdStack.h"
#include "CKivDoc.h"
#include "CKivDocSettings.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CPart.h"
#include "CPianoForm.h"
#include "CRect.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CScoreForm.h"
#include "CTempoTrack.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "Clipboard.h"
#include "EEditTool.h"
#include "EEditorKind.h"
#include "FakeMainFrame.h"
#include "FuzzDocumentWindows.h"
#include "KivResourceIds.h"
#include "SmfFuzzTokens.h"

// For StandaloneFuzzDriver.cpp: the record's header words and counts at their edges, the event
// classes and the MIDI kinds.
const std::vector<std::string>& FuzzTokens()
{
    static const std::vector<std::string> tokens = {
        TokenBytes({0, 0, 0, 0}),       TokenBytes({0xFF, 0xFF, 0xFF, 0xFF}), TokenBytes({0x7F, 0, 0, 0}),
        TokenBytes({0x80, 0, 0, 0}),    TokenBytes({0xCC, 0xCC, 0xCC, 0x0C}), TokenBytes({0xFF, 0xFF, 0xFF, 0x7F}),
        TokenBytes({1, 0, 0, 0}),       TokenBytes({2, 0, 0, 0}),             TokenBytes({3, 0, 0, 0}),
        TokenBytes({4, 0, 0, 0}),       TokenBytes({5, 0, 0, 0}),             TokenBytes({6, 0, 0, 0}),
        TokenBytes({0xE0, 1, 0, 0}),    TokenBytes({0x80, 7, 0, 0}),          TokenBytes({0xFF}),
        TokenBytes({0xFC, 0xFF, 0xFF, 0xFF}), TokenBytes({0xF8, 0xFF, 0xFF, 0xFF}), TokenBytes({0xFD, 0xFF, 0xFF, 0xFF}),
    };
    return tokens;
}

namespace {

// What runs: the editor, the tool and the command, for the failure's message.
std::string g_running;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz: %s (%s)\n", what, g_running.c_str());
    std::abort();
}

void Check(bool condition, const char* what)
{
    if (!condition)
        Fail(what);
}

// The record's own rules, read as both key forms.
void CheckRecord(const std::uint8_t* data, std::size_t size)
{
    for (bool relative : {false, true}) {
        CEventList events;
        CRect area(1, 1, 1, 1);
        if (!CKivClipboard::Read(data, size, relative, events, area)) {
            Check(events.empty() && area == CRect(0, 0, 0, 0), "a refused record leaves something behind");
            continue;
        }
        Check(area.left == 0 && area.bottom == 0 && area.top >= 0 && area.top <= 127 && area.right >= 0, "the area is out of range");
        for (const auto& entry : events) {
            Check(entry.first >= 0 && entry.first <= area.right, "an event lies outside the tick span");
            const auto* midi = dynamic_cast<const CMidiEvent*>(entry.second);
            if (midi && entry.second->GetType() == EET_MIDI && midi->GetKind() == MEK_NOTE)
                Check(relative ? midi->GetA() <= 0 && midi->GetA() >= -127 : midi->GetA() >= 0 && midi->GetA() <= 127,
                      "a note key is out of range");
        }
        const std::vector<BYTE> written = CKivClipboard::Write(area.right, area.top, events);
        CEventList again;
        CRect againArea;
        Check(CKivClipboard::Read(written.data(), written.size(), relative, again, againArea), "a written record does not read");
        Check(againArea == area && again.size() == events.size(), "a written record reads otherwise");
        Check(CKivClipboard::Write(againArea.right, againArea.top, again) == written, "a written record writes other bytes");
    }
}

// A document on a fake main frame, over a song with notes, controllers, tempo and time
// signatures, master volume and repeat marks, kept in a file it is opened from before each
// command; made once for the process.
class PasteBench {
public:
    PasteBench()
    {
        FillSong();
        m_basePath = m_windows.Dir() + "/base.kiv";
        m_afterPath = m_windows.Dir() + "/after.kiv";
        if (!m_doc->OnSaveDocument(m_basePath.c_str()) || !m_doc->OnOpenDocument(m_basePath.c_str()))
            Fail("the base song does not save and open");
        m_base = Bytes();
    }

    void Run(const std::uint8_t* data, std::size_t size)
    {
        // A record refused in both key forms pastes nothing anywhere (the commands say so).
        CEventList events;
        CRect area;
        if (!CKivClipboard::Read(data, size, false, events, area) && !CKivClipboard::Read(data, size, true, events, area))
            return;
        const std::vector<BYTE> record(data, data + size);
        struct Mode {
            int editor;
            EEditTool tool;
            int now;  // the current position the command works at
        };
        const Mode modes[] = {
            {EDITOR_SCORE, EDIT_TOOL_ARROW, 1920 + 240},
            {EDITOR_SCORE, EDIT_TOOL_BAR_UNIT, 1920 + 240},
            {EDITOR_SCORE, EDIT_TOOL_TRACK_UNIT, 1920 + 240},
            {EDITOR_PIANO_ROLL, EDIT_TOOL_ARROW, 1920 + 240},
            // Near the bar limit, where material may run past the song's ticks.
            {EDITOR_EVENT_LIST, EDIT_TOOL_ARROW, 1919 * 997},
        };
        // The editors are open while the commands run: each command is undone back to the base
        // song, which they go on showing. They close only while the songs the commands left are
        // opened again from their files, as the program closes them while a song is replaced.
        if (!m_bBaseSong) {
            m_windows.CloseEditors();
            Restore();
            m_bBaseSong = true;
        }
        // The score, the piano roll and the event list, as the program opens them.
        if (!m_windows.HasEditors())
            m_windows.OpenEditors({[] { return new CScoreSplitForm; }, [] { return new CPianoSplitForm; },
                                   [] { return new CEventListView; }},
                                  400, 300);
        std::vector<std::pair<std::string, std::vector<BYTE>>> left;
        for (const Mode& mode : modes)
            for (UINT command : {UINT(ID_EDIT_PASTE), UINT(ID_EDIT_REPEAT), UINT(ID_EDIT_INSERT)})
                RunCommand(mode.editor, mode.tool, mode.now, command, record, left);
        CheckReopens(left);
    }

private:
    // The base song back in the document, loaded in place as an undo loads it (the whole open
    // runs only where it is what is checked).
    void Restore()
    {
        m_doc->GetUndoStack()->Clear();
        {
            CMemFile file(m_base);
            CArchive ar(&file, CArchive::load);
            m_doc->Serialize(ar);
        }
        if (Bytes() != m_base)
            Fail("the base song does not load back");
    }

    std::vector<BYTE> Bytes()
    {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            m_doc->Serialize(ar);
            ar.Close();
        }
        return file.Detach();
    }

    void FillSong()
    {
        CKivSong& song = *m_doc->GetSong();
        auto* first = static_cast<CMidiTrack*>(song.FindTrack(0));
        auto* drums = static_cast<CMidiTrack*>(song.FindTrack(9));
        for (int i = 0; i < 8; ++i) {
            auto* note = new CMidiEvent(0, 0, i * 240, MEK_NOTE, 60 + i, 100, 0, 240);
            note->SetTrack(first, true);
            song.InsertTrackEvent(first, note);
            auto* hit = new CMidiEvent(0, 9, i * 480, MEK_NOTE, 36, 100, 0, 60);
            hit->SetTrack(drums, true);
            song.InsertTrackEvent(drums, hit);
        }
        auto* control = new CMidiEvent(0, 0, 960, MEK_CONTROL_CHANGE, 7, 90, 0, 0);
        control->SetTrack(first, true);
        song.InsertTrackEvent(first, control);
        SetSongTempo(1920, 400000);
        song.AddTimeSignature(2 * 1920, CBeatEvent(3, 4, 2 * 1920));
        auto* volume = new CVolumeEvent;
        volume->SetVolume(80);
        song.GetVolumeTrack()->PutEvent(song, 960, volume);
        auto* mark = new CRepeatEvent(RMT_REPEAT_END);
        mark->SetTick(3 * 1920);
        song.GetRepeatTrack()->AddEvent(mark);
        // A part that ends inside a bar, as an imported file leaves one: no edit of another track,
        // and no undo, may move its end.
        auto* third = static_cast<CMidiTrack*>(song.FindTrack(2));
        auto* held = new CMidiEvent(0, 2, 480, MEK_NOTE, 48, 100, 0, 3000);
        held->SetTrack(third, true);
        song.InsertTrackEvent(third, held);
        third->GetParts().begin()->second->SetLength(480 + 3000 + 7);
        song.SetActiveTrack(first);
        song.UpdateEnd(false);
    }

    // Runs the command on the base song and undoes it; a song it changed goes into left, named by
    // the command.
    void RunCommand(int editor, EEditTool tool, int now, UINT command, const std::vector<BYTE>& record,
                    std::vector<std::pair<std::string, std::vector<BYTE>>>& left)
    {
        g_running = "editor " + std::to_string(editor) + ", tool " + std::to_string(tool) + ", command " +
                    std::to_string(command);
        m_doc->GetUndoStack()->Clear();
        m_frame.calls.clear();
        m_frame.editorKind = editor;
        m_doc->SetEditTool(kEditModeFirstCommand + tool);
        CKivSong& song = *m_doc->GetSong();
        song.SetActiveTrack(static_cast<CMidiTrack*>(song.FindTrack(0)));
        song.SetPosition(CSong::POS_CURRENT, now);
        CModalRunner::Get().Reset();
        kiv::SetClipboardData(m_doc->GetClipboardFormat(), record);
        m_doc->OnCmdMsg(command, CN_COMMAND, nullptr, nullptr);
        m_frame.RunCallbackTimer();
        m_windows.Paint();
        std::vector<BYTE> after = Bytes();
        if (after == m_base)
            return;

        // Undone, the song is the one the command found.
        while (!m_doc->GetUndoStack()->IsUndoEmpty()) {
            const int cursor = m_doc->GetUndoStack()->GetCursor();
            m_doc->OnEditUndo();
            Check(m_doc->GetUndoStack()->GetCursor() == cursor - 1, "an undo failed");
        }
        m_windows.Paint();
        Check(Bytes() == m_base, "undoing the command does not give back the song");
        left.emplace_back(g_running, std::move(after));
    }

    // Saved as it was after its command, each song opens again to the same bytes.
    void CheckReopens(const std::vector<std::pair<std::string, std::vector<BYTE>>>& left)
    {
        if (left.empty())
            return;
        m_windows.CloseEditors();
        m_bBaseSong = false;
        for (const auto& [running, after] : left) {
            g_running = running;
            {
                std::ofstream out(m_afterPath, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(after.data()), std::streamsize(after.size()));
            }
            CModalRunner::Get().Reset();
            Check(m_doc->OnOpenDocument(m_afterPath.c_str()) != FALSE, "a song left by a paste does not open again");
            const std::vector<BYTE> again = Bytes();
            if (again != after) {
                std::size_t at = 0;
                while (at < again.size() && at < after.size() && again[at] == after[at])
                    ++at;
                g_running += ", first difference at byte " + std::to_string(at) + " of " + std::to_string(after.size());
                Fail("a song left by a paste opens to other bytes");
            }
        }
    }

    FuzzDocumentWindows m_windows{"kiv-clipboard-fuzz", Fail};
    FakeMainFrame& m_frame = m_windows.Frame();
    CKivDoc* const m_doc = &m_windows.Doc();
    std::string m_basePath;
    std::string m_afterPath;
    std::vector<BYTE> m_base;
    bool m_bBaseSong = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    g_running = "reading";
    CheckRecord(data, size);
    static PasteBench* bench = [] {
        if (!std::getenv("QT_QPA_PLATFORM"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Kept for every input; it goes at exit before the song model's statics it was made
        // after (its player's thread reads them until it ends).
        auto* made = new PasteBench;
        std::atexit([] { delete bench; });
        return made;
    }();
    bench->Run(data, size);
    return 0;
}
