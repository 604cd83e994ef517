// Fuzz entry point for the Standard MIDI File import as the document runs it: any bytes are
// imported into a song; a song that reads is stored as a song file and opened again (which must
// work and store the same bytes), exported (a whole file with every note closed) and the export
// imported again. Built as a libFuzzer target where the compiler has libFuzzer, otherwise with
// StandaloneFuzzDriver.cpp.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CException.h"
#include "CMidiFile.h"
#include "CSMFImporter.h"
#include "SmfFuzzTokens.h"
#include "SongFuzzing.h"
#include "WrittenSmfCheck.h"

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
    {
        CKivSong again;
        ReopenStoredSong(again, stored);
        written = CMidiFile(&again).WriteBytes();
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
    return 0;
}
