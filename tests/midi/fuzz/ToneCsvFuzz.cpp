// Fuzz entry point for the tone-file reader: any bytes are read as a tone file, then looked up
// across the edges of banks, programs and keys. Built as a libFuzzer target where the compiler
// has libFuzzer, otherwise with StandaloneFuzzDriver.cpp.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CArchive.h"
#include "CFile.h"
#include "CInstrument.h"

// For StandaloneFuzzDriver.cpp: the tone file's section markers, keys and separators, and
// numbers and bytes at the edges of what it reads.
const std::vector<std::string>& FuzzTokens()
{
    static const std::vector<std::string> tokens = {
        "KIVSX_TN\n", "KIVSX_DRSET\n", "KIVSX_DRTN\n", "HORIZ_XSB,", "HORIZ_XSB,1\n", "HORIZ_XSB,0\n",
        "PAGENUM,", "PAGE,", "PAGE,127,", "TYPE,T\n", "TYPE,D\n", "TYPE,", "TONE\n", ",", ",,,", "[", "]",
        " ", "\n", "\r\n", "\n\n\n\n\n\n\n\n", "\x81", "\xFE", "\xFF", "\x80", "-1", "127", "128", "65535",
        "99999999999", "-2147483649", "[1 2 3 4 5 6 7 8 9 10 11 12 13 14 15]",
        "[36 38 42]", "\xB0\xA1", "\xB0\x5D", "\xB0\x5B", "\xC1\x54ONE",
    };
    return tokens;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CMemFile file(std::vector<BYTE>(data, data + size));
    CArchive ar(&file, CArchive::load);
    CInstrument instrument("fuzz", "");
    instrument.Load(ar);

    const int edges[] = {-1, 0, 1, 127, 255};
    std::size_t total = 0;
    for (int a : edges) {
        for (int b : edges) {
            for (int program : {-1, 0, 127, 128}) {
                total += instrument.GetToneName(a, b, program).GetLength();
                total += instrument.GetDrumSetName(a, b, program).GetLength();
                total += instrument.GetDrumToneName(WORD((a << 8) | (b & 0xFF)), program, b).GetLength();
            }
        }
    }
    std::vector<BYTE> columns;
    for (WORD key : {0, 1, 127, 255, 0xFFFF}) {
        instrument.GetToneSubBanks(key, columns);
        instrument.GetDrumSetSubBanks(key, columns);
    }
    if (const CDrumSet* set = instrument.GetFirstDrumSet()) {
        CDrumToneItem item;
        for (const CDrumToneItem& each : set->GetItems())
            total += set->FindItem(each.m_selectorA, each.m_row, item) ? item.m_name.GetLength() : 0;
    }
    // Keeps the lookups from being optimised away.
    [[maybe_unused]] static volatile std::size_t sink;
    sink = total + columns.size();
    return 0;
}
