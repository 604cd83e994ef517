// Fuzz entry point for the song file: any bytes are opened as a song file. A song that opens is
// played through the scheduler to the capture port, stored, opened again (which must work and
// store the same bytes) and exported as a Standard MIDI File, which must be a whole file with
// every note closed. Then the document opens the bytes as the program opens a song, with the
// score and the piano roll open over it, and both draw what they show of it: a song that one of
// them cannot lay out and draw in bounded time is a hang, which libFuzzer reports (its -timeout).
// Built as a libFuzzer target where the compiler has libFuzzer, otherwise with
// StandaloneFuzzDriver.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CDirectMusic.h"
#include "CDirectMusicPort.h"
#include "CException.h"
#include "CMidiDeviceDX.h"
#include "CMidiFile.h"
#include "CMidiThreadCore.h"
#include "CModalRunner.h"
#include "CPianoForm.h"
#include "CPlaybackClock.h"
#include "CPortEntry.h"
#include "CScoreForm.h"
#include "CThreadMessage.h"
#include "FuzzDocumentWindows.h"
#include "MemoryMidiPorts.h"
#include "MidiPorts.h"
#include "SongFuzzing.h"
#include "Thread.h"
#include "ThreadMessageQueue.h"
#include "WrittenSmfCheck.h"

namespace {

std::string Int32(std::int32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

class FuzzClock : public CPlaybackClock {
public:
    kiv::MidiStamp Now() override { return now; }
    void Pause(DWORD milliseconds) override { now += kiv::MidiStamp(milliseconds) * 1'000'000; }
    kiv::MidiStamp now = 1'000'000'000;
};

// The port table with the capture port on its first entry, made once for the process.
void OpenCapturePort()
{
    static const bool opened = [] {
        kiv::SetMidiPortSettings({"", false, true});
        if (CDirectMusic::Initialize() != 0)
            FuzzFailure("no ports");
        CreatePortTable();
        CDirectMusicPort* capture = CDirectMusic::FindPort(kiv::MemoryMidiPorts::kCapturePortId);
        if (!capture)
            FuzzFailure("no capture port");
        static CMidiDeviceDX device("capture", capture);
        CPortEntry* entry = GetPortEntry(0);
        entry->SetFlags(MIDI_DEVICE_OUTPUT);
        entry->SetDevice(&device);
        entry->SetResetKind(RESET_NONE);
        return true;
    }();
    (void)opened;
}

// The program's way with a song file: the editors open over the document close, the song is
// opened from the file, and the score and the piano roll open again over what the document then
// holds, each in a frame of its own. Made once for the process.
class SongWindows {
public:
    // The conductor maps are the process's: while another song goes through them, the document's
    // player thread, which reads them under its song's lock, waits.
    CSongLock LockSong() { return m_windows.Doc().GetSong()->Lock(); }

    // Opens the bytes as a song file and paints the first page of each editor; a refused file
    // leaves the song before it in the windows. The editors close again before the next input
    // (nothing may draw a song half read: the program closes them before a song is replaced), and
    // so none is left for the process's end, which takes Qt's thread data before the windows.
    void Open(const std::uint8_t* data, std::size_t size)
    {
        {
            std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        }
        CModalRunner::Get().Reset();
        m_windows.Doc().OnOpenDocument(m_path.c_str());
        m_windows.OpenEditors({[] { return new CScoreSplitForm; }, [] { return new CPianoSplitForm; }},
                              800, 600);
        m_windows.CloseEditors();
    }

private:
    FuzzDocumentWindows m_windows{"kiv-song-fuzz", FuzzFailure};
    const std::string m_path = m_windows.Dir() + "/song.kiv";
};

// Plays the song from its start in long periods, as far as a bounded number of them reaches,
// on this thread, which also takes the timer-stop command the scheduler posts at the end.
void Play(CKivSong& song)
{
    OpenCapturePort();
    kiv::ThreadMessage message;
    kiv::PeekThreadMessage(message, false);
    FuzzClock clock;
    {
        CMidiThreadCore core(clock);
        core.SetSong(&song);
        core.SetThreadId(kiv::CurrentThreadId());
        song.SetPosition(CSong::POS_CURRENT, 0);
        core.Start();
        for (int period = 0; period < 200 && core.GetState() != CMidiThreadCore::STATE_STOPPED;
             ++period) {
            clock.now += 2'000'000'000;  // two seconds
            core.Tick();
            kiv::MemoryMidiPorts::TakeCaptured();
        }
        core.Stop();
    }
    kiv::MemoryMidiPorts::TakeCaptured();
    while (kiv::PeekThreadMessage(message, true))
        delete CThreadMessage::FromLParam(message.lParam);
}

}  // namespace

// For StandaloneFuzzDriver.cpp: the 32-bit values the loader's checks turn on (the ends of the
// ranges the program writes among them), the event tags, the part class and a few short strings.
const std::vector<std::string>& FuzzTokens()
{
    static const std::vector<std::string> tokens = {
        Int32(0), Int32(1), Int32(2), Int32(3), Int32(4), Int32(5), Int32(6), Int32(-1), Int32(7),
        Int32(12), Int32(13), Int32(127), Int32(128), Int32(480), Int32(1920), Int32(1000),
        Int32(0x0CCCCCCC), Int32(0x0CCCCCCD), Int32(0x7FFFFFFF), Int32(INT32_MIN), Int32(1 << 21),
        Int32(15), Int32(16), Int32(384), Int32(998), Int32(999), Int32(8191), Int32(8192),
        Int32(0x7F7F), Int32(0xFFFFFF), Int32(0x1000000), Int32(0x100 - 7), Int32(0x100 + 8),
        std::string("\x00", 1), std::string("\x01", 1), std::string("\xFF\xFF\xFF", 3),
        std::string("\x02\xB8\xE8", 3),
    };
    return tokens;
}

namespace {

// What the song model makes of the bytes: a song that opens plays, stores, opens again to the
// same bytes and exports a whole file.
void CheckSongModel(const std::uint8_t* data, std::size_t size)
{
    ResetSongState();
    std::vector<BYTE> stored;
    {
        CKivSong song;
        try {
            LoadSongFile(song, std::vector<BYTE>(data, data + size));
        } catch (const CException&) {
            return;
        }
        Play(song);
        stored = StoreSongFile(song);
    }
    CKivSong again;
    ReopenStoredSong(again, stored);
    try {
        const std::string fault = CheckWrittenSmf(CMidiFile(&again).WriteBytes());
        if (!fault.empty())
            FuzzFailure(("an export is not a whole file: " + fault).c_str());
    } catch (const CArchiveException&) {
        // more tracks than a file counts
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static SongWindows* windows = [] {
        if (!std::getenv("QT_QPA_PLATFORM"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        OpenCapturePort();
        // Kept for every input; it goes at exit before the song model's statics it was made
        // after (its player's thread reads them until it ends).
        auto* made = new SongWindows;
        std::atexit([] { delete windows; });
        return made;
    }();
    {
        CSongLock hold = windows->LockSong();
        CheckSongModel(data, size);
    }
    windows->Open(data, size);
    return 0;
}
