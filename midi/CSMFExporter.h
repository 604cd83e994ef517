#pragma once
// Saves a song as a Standard MIDI File for the document: runs CMidiFile's writer, forwards its
// progress to a window and turns the framework's exceptions into a false answer. User-interface
// thread.
#include <exception>

#include "WinTypes.h"

class CArchive;
class CProgressTarget;
class CSong;

class CSMFExporter {
public:
    // The song is not owned; null makes every export answer false.
    explicit CSMFExporter(CSong* song);
    CSMFExporter(const CSMFExporter&) = delete;
    CSMFExporter& operator=(const CSMFExporter&) = delete;
    virtual ~CSMFExporter();

    virtual bool Export(CArchive& ar);
    // Creates or replaces the file. The whole file is made first and written beside the target,
    // which it replaces only once it is on disk whole (CAtomicFile): a song that cannot be
    // written, or a write that fails, leaves an existing file as it was.
    virtual bool ExportFile(const char* path);
    // Null window or message 0: no progress.
    virtual void SetProgressTarget(CProgressTarget* window, UINT message);
    // Sends (message, percent, 0) to the window when both are set.
    virtual void OnProgress(int percent);

    // Why the last export answered false, when the song was the cause: more ordinary tracks than a
    // file can hold (CMidiFile::kMaxTracks).
    bool WasRefusedForTrackCount() const { return m_bTooManyTracks; }
    // Why the last Export answered false when the archive's file was the cause (a full disk, a
    // file-size limit): the file's exception, for the caller to report as it reports a failed
    // write of any file; null otherwise.
    std::exception_ptr GetFileError() const { return m_fileError; }

private:
    CSong* m_pSong;
    CProgressTarget* m_pWindow = nullptr;
    UINT m_nMessage = 0;
    bool m_bTooManyTracks = false;
    std::exception_ptr m_fileError;
};
