// Fuzz entry point for the Standard MIDI File reader: any bytes are read into a song; what reads
// is written out again, and the written file must read back. Built as a libFuzzer target where
// the compiler has libFuzzer, otherwise with StandaloneFuzzDriver.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CException.h"
#include "CKivSong.h"
#include "CMidiFile.h"
#include "CTrack.h"
#include "SmfFuzzTokens.h"

// For StandaloneFuzzDriver.cpp.
const std::vector<std::string>& FuzzTokens()
{
    return SmfFuzzTokens();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<BYTE> written;
    {
        CKivSong song;
        CTrack::s_nNextId = 0;
        try {
            CMidiFile(&song).ReadBytes(data, size);
        } catch (const CArchiveException&) {
            return 0;
        }
        written = CMidiFile(&song).WriteBytes();
    }
    CKivSong again;
    CTrack::s_nNextId = 0;
    try {
        CMidiFile(&again).ReadBytes(written.data(), written.size());
    } catch (const CArchiveException&) {
        std::fprintf(stderr, "fuzz: a written file does not read back\n");
        std::abort();
    }
    return 0;
}
