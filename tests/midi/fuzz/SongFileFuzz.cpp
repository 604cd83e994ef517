// Fuzz entry point for the song file: any bytes are opened as a song file. A song that opens is
// played through the scheduler to the capture port, stored, opened again (which must work and
// store the same bytes) and exported as a Standard MIDI File, which must be a whole file with
// every note closed. Built as a libFuzzer target where the compiler has libFuzzer, otherwise with
// StandaloneFuzzDriver.cpp.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CDirectMusic.h"
#include "CDirectMusicPort.h"
#include "CException.h"
#include "CMidiDeviceDX.h"
#include "CMidiFile.h"
#include "CMidiThreadCore.h"
#include "CPlaybackClock.h"
#include "CPortEntry.h"
#include "CThreadMessage.h"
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

// For StandaloneFuzzDriver.cpp: the 32-bit values the loader's checks turn on, the event tags,
// the part class and a few short strings.
const std::vector<std::string>& FuzzTokens()
{
    static const std::vector<std::string> tokens = {
        Int32(0), Int32(1), Int32(2), Int32(3), Int32(4), Int32(5), Int32(6), Int32(-1), Int32(7),
        Int32(12), Int32(13), Int32(127), Int32(128), Int32(480), Int32(1920), Int32(1000),
        Int32(0x0CCCCCCC), Int32(0x0CCCCCCD), Int32(0x7FFFFFFF), Int32(INT32_MIN), Int32(1 << 21),
        std::string("\x00", 1), std::string("\x01", 1), std::string("\xFF\xFF\xFF", 3),
        std::string("\x02\xB8\xE8", 3),
    };
    return tokens;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ResetSongState();
    std::vector<BYTE> stored;
    {
        CKivSong song;
        try {
            LoadSongFile(song, std::vector<BYTE>(data, data + size));
        } catch (const CException&) {
            return 0;
        }
        Play(song);
        stored = StoreSongFile(song);
    }
    CKivSong again;
    ReopenStoredSong(again, stored);
    std::vector<BYTE> written;
    try {
        written = CMidiFile(&again).WriteBytes();
    } catch (const CArchiveException&) {
        return 0;  // more tracks than a file counts
    }
    const std::string fault = CheckWrittenSmf(written);
    if (!fault.empty())
        FuzzFailure(("an export is not a whole file: " + fault).c_str());
    return 0;
}
