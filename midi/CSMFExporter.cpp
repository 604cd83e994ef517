/*
 * Writes a song as a Standard MIDI File, into an archive the caller supplies or a file it names.
 * CMidiFile does the conversion and reports its percentage through ForwardProgress to OnProgress,
 * which hands it to the window. The failures caught in either export method come back as false,
 * with a flag that singles out too many tracks.
 */
#include "CSMFExporter.h"

#include <new>
#include <vector>

#include "CArchive.h"
#include "CAtomicFile.h"
#include "CException.h"
#include "CMidiFile.h"
#include "CProgressTarget.h"
#include "CSong.h"

namespace {

void ForwardProgress(int percent, void* user)
{
    static_cast<CSMFExporter*>(user)->OnProgress(percent);
}

}  // namespace

CSMFExporter::CSMFExporter(CSong* song) : m_pSong(song) {}

CSMFExporter::~CSMFExporter() = default;

void CSMFExporter::SetProgressTarget(CProgressTarget* window, UINT message)
{
    m_pWindow = window;
    m_nMessage = message;
}

void CSMFExporter::OnProgress(int percent)
{
    if (m_pWindow && m_nMessage)
        m_pWindow->SendProgress(m_nMessage, WPARAM(percent), 0);
}

bool CSMFExporter::Export(CArchive& ar)
{
    m_bTooManyTracks = false;
    m_fileError = nullptr;
    if (!m_pSong)
        return false;
    try {
        CMidiFile file(m_pSong);
        if (m_pWindow && m_nMessage)
            file.SetProgressCallback(ForwardProgress, this);
        file.Serialize(ar);
        ar.Flush();
        return true;
    } catch (const CMidiFile::CTooManyTracksException&) {
        m_bTooManyTracks = true;
        return false;
    } catch (const CFileException&) {
        // Kept as an exception pointer, so the details of the file error outlive this handler.
        m_fileError = std::current_exception();
        return false;
    } catch (const CException&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CSMFExporter::ExportFile(const char* path)
{
    m_bTooManyTracks = false;
    if (!m_pSong)
        return false;
    try {
        CMidiFile midiFile(m_pSong);
        if (m_pWindow && m_nMessage)
            midiFile.SetProgressCallback(ForwardProgress, this);
        // The whole file is built in memory first, so a song that cannot be converted fails before
        // the target is opened.
        const std::vector<BYTE> bytes = midiFile.WriteBytes();
        CAtomicFile file;
        CFileException error(CFileException::none);
        if (!file.Open(path, CFile::modeCreate | CFile::modeWrite, &error))
            throw error;
        file.Write(bytes.data(), UINT(bytes.size()));
        file.Commit();
        // Comes after Commit, so an exception from Write or Commit skips this last report.
        OnProgress(100);
        return true;
    } catch (const CMidiFile::CTooManyTracksException&) {
        m_bTooManyTracks = true;
        return false;
    } catch (const CException&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
