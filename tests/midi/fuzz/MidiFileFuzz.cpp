// Fuzz entry point for the Standard MIDI File reader: any bytes are read into a song; what reads
// is written out again, and the written file must read back. Built as a libFuzzer target where
// the compiler has libFuzzer, otherwise with StandaloneFuzzDriver.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "CException.h"
#include "CKivSong.h"
#include "CMidiFile.h"
#include "CTrack.h"

namespace {

std::string Bytes(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes)
        out.push_back(char(b));
    return out;
}

}  // namespace

// For StandaloneFuzzDriver.cpp: chunk tags and lengths, variable-length numbers at their edges,
// status bytes, meta and system-exclusive heads and the controllers the reader treats apart.
const std::vector<std::string>& FuzzTokens()
{
    static const std::vector<std::string> tokens = {
        "MThd", "MTrk", Bytes({0, 0, 0, 6}), Bytes({0, 0, 0, 0}), Bytes({0xFF, 0xFF, 0xFF, 0xFF}),
        Bytes({0, 1}), Bytes({0, 0}), Bytes({0x01, 0xE0}), Bytes({0x80, 0x00}), Bytes({0xE7, 0x28}),
        Bytes({0x7F}), Bytes({0x81, 0x00}), Bytes({0xFF, 0xFF, 0xFF, 0x7F}),
        Bytes({0x80, 0x80, 0x80, 0x80, 0x80}), Bytes({0x00, 0xFF, 0x2F, 0x00}),
        Bytes({0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}), Bytes({0xFF, 0x58, 0x04, 0x03, 0x03, 0x18, 0x08}),
        Bytes({0xFF, 0x58, 0x04, 0x00, 0x7F}), Bytes({0xFF, 0x59, 0x02, 0x81, 0x01}),
        Bytes({0xFF, 0x03, 0x02, 0xB8, 0xE8}), Bytes({0xFF, 0x05}), Bytes({0xFF, 0x06}),
        Bytes({0xFF, 0x01}), Bytes({0xFF, 0x02}), Bytes({0xFF, 0x20, 0x01}), Bytes({0xFF, 0x7F}),
        Bytes({0xF0, 0x07, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x64, 0xF7}),
        Bytes({0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}), Bytes({0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12}),
        Bytes({0xF0, 0x02, 0x43, 0xF7}), Bytes({0xF7, 0x7F}), Bytes({0x90, 60, 100}),
        Bytes({0x80, 60, 0}), Bytes({0x99, 36, 0}), Bytes({0xB0, 101, 0}), Bytes({0xB0, 100, 1}),
        Bytes({0xB0, 6, 12}), Bytes({0xB0, 38, 5}), Bytes({0xB0, 98, 1}), Bytes({0xB0, 99, 2}),
        Bytes({0xB0, 111, 0}), Bytes({0xB0, 121, 0}), Bytes({0xC0, 5}), Bytes({0xD0, 5}),
        Bytes({0xE0, 0x7F, 0x7F}), Bytes({0xF2, 1, 2}), Bytes({0xF8}), Bytes({0xFE}),
    };
    return tokens;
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
