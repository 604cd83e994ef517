// Fuzz entry point for the tone-file reader: any bytes are read as a tone file, then looked up
// across the edges of banks, programs and keys. Built as a libFuzzer target where the compiler
// has libFuzzer, otherwise with StandaloneFuzzDriver.cpp.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CArchive.h"
#include "CFile.h"
#include "CInstrument.h"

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
