/*
 * Registers tone files by name and reads their contents on demand. LoadToneFiles fills
 * g_instruments with unread instruments; SetPortInstrument finds one by name, has it read if
 * needed and points the port's map entry at it. The map borrows objects the vector owns, so an
 * instrument must not be deleted while a port entry refers to it.
 */
#include "ToneFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "CArchive.h"
#include "CFile.h"
#include "ProgramDirectory.h"

std::vector<std::unique_ptr<CInstrument>> g_instruments;
std::map<WORD, CInstrument*> g_portInstruments;

namespace {

namespace fs = std::filesystem;

bool IsCsvName(const fs::path& path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".csv";
}

void ReadFile(CInstrument& instrument)
{
    // Declared before the archive that points to it, so the archive is destroyed first.
    CFile file(instrument.GetPath(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    instrument.Load(ar);
}

}  // namespace

BOOL LoadToneFiles()
{
    const fs::path folder = fs::path(kiv::GetDataDirectory()) / "Tone";
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error code, a missing folder ends the loop at once instead of throwing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && IsCsvName(it->path()))
            files.push_back(it->path());
    }
    // The folder search of the file system has no order of its own here; the port dialog lists
    // the files in registration order, so make it the names' order.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files)
        g_instruments.push_back(CreateInstrument(CString(path.string()), FALSE));
    return files.empty() ? FALSE : TRUE;
}

std::unique_ptr<CInstrument> CreateInstrument(const CString& path, BOOL loadNow)
{
    auto instrument =
        std::make_unique<CInstrument>(CString(fs::path(path.str()).stem().string()), path);
    if (loadNow)
        ReadFile(*instrument);
    return instrument;
}

BOOL LoadInstrument(CInstrument* instrument)
{
    if (!instrument || instrument->IsLoaded() || !CFile::Exists(instrument->GetPath()))
        return FALSE;
    ReadFile(*instrument);
    return TRUE;
}

CInstrument* FindInstrument(const CString& name)
{
    for (const auto& instrument : g_instruments) {
        if (instrument->GetName() == name)
            return instrument.get();
    }
    return nullptr;
}

BOOL SetPortInstrument(WORD portIndex, const CString& name)
{
    if (name.IsEmpty())
        return FALSE;
    CInstrument* instrument = FindInstrument(name);
    if (!instrument)
        return FALSE;
    // The answer is ignored because FALSE also means already loaded, as when both ports name the
    // same file. If reading throws, the port keeps its former entry.
    LoadInstrument(instrument);
    g_portInstruments[portIndex] = instrument;
    return TRUE;
}

void FreeInstruments()
{
    // Cleared first, so that no entry is left pointing to a deleted instrument.
    g_portInstruments.clear();
    g_instruments.clear();
}
