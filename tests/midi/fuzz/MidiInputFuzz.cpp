// Fuzz entry point for the MIDI input parser and the input path: any bytes are a stream from an
// input port, handed over in pieces whose sizes the input chooses, recorded into a song's record
// track with the clock moving between pieces. Whatever arrives, the take holds only notes and
// kept events with sane lengths. Built as a libFuzzer target where the compiler has libFuzzer,
// otherwise with StandaloneFuzzDriver.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CEventList.h"
#include "CMidiEvent.h"
#include "CMidiInputHost.h"
#include "CMidiInputPath.h"
#include "CMidiTrack.h"
#include "CSong.h"

// For StandaloneFuzzDriver.cpp: the status bytes the parser treats apart, and the messages the
// input path keeps or drops.
const std::vector<std::string>& FuzzTokens()
{
    static const std::vector<std::string> tokens = {
        "\x90\x3C\x64", "\x90\x3C\x00", "\x80\x3C\x40", "\xB0\x40\x7F", "\xB0\x07\x64",
        "\xC0\x05", "\xD0\x40", "\xE0\x00\x40", "\xF0", "\xF7", "\xF0\x7F\x7F\x06\x02\xF7",
        "\xF0\x7E\x7F\x09\x01\xF7", "\xF1\x20", "\xF2\x10\x20", "\xF3\x01", "\xF6", "\xF8",
        "\xFA", "\xFE", "\xFF"};
    return tokens;
}

namespace {

class FuzzHost : public CMidiInputHost {
public:
    CSong song;
    int inputTick = 0;

    CSong* GetInputSong() override { return &song; }
    int GetInputTick() override { return inputTick; }
    int GetEndLimit() override { return 999 * 1920 - 1; }
    void NotifyInput(WPARAM, LPARAM) override {}
};

FuzzHost& Host()
{
    static FuzzHost* host = [] {
        auto* made = new FuzzHost;
        auto* track = new CMidiTrack("record");
        track->SetSelected(true);
        track->SetRecord(true);
        made->song.AddTrack(track, true);
        return made;
    }();
    return *host;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzHost& host = Host();
    host.inputTick = 0;
    CMidiTrack* track = host.song.GetRecordTrack();
    CMidiInputPath path(host);
    // Each piece: one byte of its length (low 6 bits) and clock step (high 2 bits), then the
    // bytes.
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t head = data[at++];
        const std::size_t length = std::min<std::size_t>(head & 0x3F, size - at);
        path.Parse(data + at, length);
        at += length;
        host.inputTick += (head >> 6) * 700;
    }
    const std::unique_ptr<CEventList> take = track->TakeRecordBuffer();
    for (const auto& [tick, event] : *take) {
        const auto* midi = static_cast<const CMidiEvent*>(event);
        Check(tick == midi->GetTick() && tick >= 0 && tick <= host.inputTick);
        Check(!CMidiInputPath::IsFiltered(*midi, CMidiInputPath::kRecordFilter));
        Check(midi->GetKind() != MEK_NOTE_OFF);
        if (midi->GetKind() == MEK_NOTE)
            Check(midi->GetLength() >= 1 && midi->GetLength() <= CMidiInputPath::kOpenNoteLength);
        Check(midi->GetA() >= -8192 && midi->GetA() <= 8191 && midi->GetB() >= 0 && midi->GetB() <= 127);
    }
    return 0;
}
