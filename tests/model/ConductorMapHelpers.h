#pragma once
// Shared pieces of the conductor-map tests: putting the program's maps back after a test, and
// patching stored map records.
#include <cstring>
#include <vector>

#include "CArchive.h"
#include "CFile.h"
#include "CTempoMap.h"
#include "WinTypes.h"

// The program's tempo map back to a new map's content when the test ends, however it ends.
struct GlobalTempoMapRestorer {
    ~GlobalTempoMapRestorer() { g_tempoMap = CTempoMap(); }
};

// Bytes of one stored music-event record before its class's own fields.
constexpr size_t kMusicEventBytes = 61;

inline void PatchI32(std::vector<BYTE>& bytes, size_t offset, std::int32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

// Loads bytes into object and reports whether the archive refused them.
template <typename T>
bool LoadIsRefused(T& object, std::vector<BYTE> bytes)
{
    try {
        CMemFile file(std::move(bytes));
        CArchive ar(&file, CArchive::load);
        object.Load(ar);
    } catch (const CArchiveException&) {
        return true;
    }
    return false;
}
