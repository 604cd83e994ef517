#pragma once
// Opens a Standard MIDI File into a song for the document: empties the song, reads the file
// with CMidiFile, forwards the reader's progress to a window and turns the framework's
// exceptions into a false answer. User-interface thread.
#include <vector>

#include "CMidiFile.h"
#include "CString.h"
#include "WinTypes.h"

class CArchive;
class CProgressTarget;
class CSong;

class CSMFImporter {
public:
    // Empties the song (CSong::Reset); the song is not owned.
    explicit CSMFImporter(CSong* song);
    CSMFImporter(const CSMFImporter&) = delete;
    CSMFImporter& operator=(const CSMFImporter&) = delete;
    virtual ~CSMFImporter();

    // Reads the rest of the archive's file. Exceptions pass to the caller.
    virtual bool Import(CArchive& ar);
    // False, with the song left as far as it was read, when the file cannot be opened or read
    // or is not a Standard MIDI File.
    virtual bool ImportFile(const char* path);
    // Null window or message 0: no progress.
    virtual void SetProgressTarget(CProgressTarget* window, UINT message);
    // Sends (message, percent, 0) to the window when both are set.
    virtual void OnProgress(int percent);

    // The header's format, -1 until a file was read.
    int GetFormat() const { return m_nFormat; }
    // The track name of the file's first chunk.
    const CString& GetTitle() const { return m_strTitle; }
    // Whether the file held more than 999 bars, of which only those were read
    // (CMidiFile::WasCutAtBarLimit).
    bool WasCutAtBarLimit() const { return m_bCutAtBarLimit; }
    // The track chunks of which a part could not be read, the rest of the file read
    // (CMidiFile::GetDamagedTracks).
    const std::vector<CMidiFile::SDamagedTrack>& GetDamagedTracks() const { return m_damagedTracks; }
    // Whether the file was read as its declared structure has it (CMidiFile::WasReadAsWritten).
    bool WasReadAsWritten() const { return m_bReadAsWritten; }
    // The header's count of track chunks and the track chunks the file held (CMidiFile::GetTrackCount).
    const CMidiFile::STrackCount& GetTrackCount() const { return m_trackCount; }

private:
    // Runs the reader on the archive and keeps what it found.
    void Read(CArchive& ar);

    CSong* m_pSong;
    CProgressTarget* m_pWindow = nullptr;
    UINT m_nMessage = 0;
    int m_nFormat = -1;
    CString m_strTitle;
    bool m_bCutAtBarLimit = false;
    bool m_bReadAsWritten = true;
    std::vector<CMidiFile::SDamagedTrack> m_damagedTracks;
    CMidiFile::STrackCount m_trackCount;
};
