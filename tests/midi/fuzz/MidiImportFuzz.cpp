// Fuzz entry point for the Standard MIDI File import as the document runs it: any bytes are
// imported into a song; a song that reads is stored as a song file and opened again (which must
// work and store the same bytes), exported (a whole file with every note closed) and the export
// imported again, to a song of the same bars (end and time signatures). Built as a libFuzzer target where the compiler has libFuzzer, otherwise with
// StandaloneFuzzDriver.cpp.
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "CBeatEvent.h"
#include "CBeatMap.h"
#include "CException.h"
#include "CMidiFile.h"
#include "CSMFImporter.h"
#include "SmfFuzzTokens.h"
#include "SongFuzzing.h"
#include "WrittenSmfCheck.h"

namespace {

// The time signatures of the song (the program's beat map): start tick, numerator, denominator.
std::vector<std::tuple<int, int, int>> Signatures()
{
    std::vector<std::tuple<int, int, int>> out;
    for (const auto& entry : *CBeatMap::GetGlobal())
        out.emplace_back(entry.second->GetTick(), entry.second->GetNumerator(), entry.second->GetDenominator());
    return out;
}

}  // namespace

// For StandaloneFuzzDriver.cpp.
const std::vector<std::string>& FuzzTokens()
{
    return SmfFuzzTokens();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ResetSongState();
    std::vector<BYTE> stored;
    {
        CKivSong song;
        CMemFile file(std::vector<BYTE>(data, data + size));
        CArchive ar(&file, CArchive::load);
        try {
            CSMFImporter(&song).Import(ar);
        } catch (const CArchiveException&) {
            return 0;
        }
        stored = StoreSongFile(song);
    }
    std::vector<BYTE> written;
    int end = 0;
    int limitTick = 0;
    std::vector<std::tuple<int, int, int>> signatures;
    {
        CKivSong again;
        ReopenStoredSong(again, stored);
        written = CMidiFile(&again).WriteBytes();
        end = again.GetSongEnd();
        signatures = Signatures();
        limitTick = CBeatMap::GetGlobal()->MeasureToTick(CSong::kMaxMeasures, 0, 0);
    }
    const std::string fault = CheckWrittenSmf(written);
    if (!fault.empty())
        FuzzFailure(("an export is not a whole file: " + fault).c_str());
    ResetSongState();
    CKivSong exported;
    CMemFile file(written);
    CArchive ar(&file, CArchive::load);
    try {
        CSMFImporter(&exported).Import(ar);
    } catch (const CArchiveException&) {
        FuzzFailure("an export does not import");
    }
    // Imported again, the export is the same song in its bars: its end and its time signatures
    // (up to the 999-bar limit, where an export stops).
    if (end <= limitTick && (exported.GetSongEnd() != end || Signatures() != signatures))
        FuzzFailure("an export imported again has other bars");
    return 0;
}
