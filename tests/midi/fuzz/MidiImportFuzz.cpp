// Fuzz entry point for the Standard MIDI File import as the document runs it: any bytes are
// imported into a song; a song that reads is stored as a song file and opened again (which must
// work and store the same bytes), exported (a whole file with every note closed) and the export
// imported again, to a song of the same bars (its end and where each bar starts), whose export
// imports to the same time signatures again. Built as a libFuzzer target where the compiler has
// libFuzzer, otherwise with StandaloneFuzzDriver.cpp.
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

// Where the song's bars start (on the program's beat map), up to its end.
std::vector<int> BarStarts(int end)
{
    std::vector<int> starts;
    const CBeatMap& beats = *CBeatMap::GetGlobal();
    for (int measure = 0; measure <= CSong::kMaxMeasures; ++measure) {
        const int tick = beats.MeasureToTick(measure, 0, 0);
        if (tick >= end)
            break;
        starts.push_back(tick);
    }
    return starts;
}

// Imports a file the program wrote into the song, afresh; it must read.
void ImportExport(CKivSong& song, const std::vector<BYTE>& written)
{
    ResetSongState();
    CMemFile file(written);
    CArchive ar(&file, CArchive::load);
    try {
        CSMFImporter(&song).Import(ar);
    } catch (const CArchiveException&) {
        FuzzFailure("an export does not import");
    }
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
    std::vector<int> bars;
    {
        CKivSong again;
        ReopenStoredSong(again, stored);
        written = CMidiFile(&again).WriteBytes();
        end = again.GetSongEnd();
        bars = BarStarts(end);
        limitTick = CBeatMap::GetGlobal()->MeasureToTick(CSong::kMaxMeasures, 0, 0);
    }
    const std::string fault = CheckWrittenSmf(written);
    if (!fault.empty())
        FuzzFailure(("an export is not a whole file: " + fault).c_str());
    CKivSong exported;
    ImportExport(exported, written);
    // Imported again, the export is the same song in its bars: its end and where each bar starts
    // (up to the 999-bar limit, where an export stops). A bar that a later signature cut short
    // comes back with a signature of its own; from then on the signatures stay as they are.
    if (end > limitTick)
        return 0;
    if (exported.GetSongEnd() != end || BarStarts(end) != bars)
        FuzzFailure("an export imported again has other bars");
    const std::vector<std::tuple<int, int, int>> signatures = Signatures();
    // Written before another song is made: a song's making resets the program's maps.
    const std::vector<BYTE> writtenAgain = CMidiFile(&exported).WriteBytes();
    CKivSong third;
    ImportExport(third, writtenAgain);
    if (third.GetSongEnd() != end || Signatures() != signatures)
        FuzzFailure("an export imported and exported again has other time signatures");
    return 0;
}
