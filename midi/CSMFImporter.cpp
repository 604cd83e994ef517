/*
 * Both import calls run Read, which gives a local CMidiFile the song to fill and copies its
 * findings into members, because the reader is gone once Read returns. Progress comes back through
 * a plain function that finds the importer again from its user pointer. A null song makes both
 * calls answer false before anything is read.
 */
#include "CSMFImporter.h"

#include <new>

#include "CArchive.h"
#include "CException.h"
#include "CFile.h"
#include "CMidiFile.h"
#include "CProgressTarget.h"
#include "CSong.h"
#include "CTrack.h"

namespace {

void ForwardProgress(int percent, void* user)
{
    static_cast<CSMFImporter*>(user)->OnProgress(percent);
}

}  // namespace

CSMFImporter::CSMFImporter(CSong* song) : m_pSong(song)
{
    if (m_pSong)
        m_pSong->Reset();
}

CSMFImporter::~CSMFImporter() = default;

void CSMFImporter::SetProgressTarget(CProgressTarget* window, UINT message)
{
    m_pWindow = window;
    m_nMessage = message;
}

void CSMFImporter::OnProgress(int percent)
{
    if (m_pWindow && m_nMessage)
        m_pWindow->SendProgress(m_nMessage, WPARAM(percent), 0);
}

void CSMFImporter::Read(CArchive& ar)
{
    // Imported tracks are numbered from 0, as after File New.
    CTrack::s_nNextId = 0;
    CMidiFile file(m_pSong);
    if (m_pWindow && m_nMessage)
        file.SetProgressCallback(ForwardProgress, this);
    try {
        file.Serialize(ar);
    } catch (...) {
        // A failed read still keeps the format and title the reader has by then; the other results
        // stay as they were before this read.
        m_nFormat = file.GetFormat();
        m_strTitle = file.GetTitle();
        throw;
    }
    m_nFormat = file.GetFormat();
    m_strTitle = file.GetTitle();
    m_bCutAtBarLimit = file.WasCutAtBarLimit();
    m_damagedTracks = file.GetDamagedTracks();
    m_bReadAsWritten = file.WasReadAsWritten();
    m_trackCount = file.GetTrackCount();
}

bool CSMFImporter::Import(CArchive& ar)
{
    if (!m_pSong)
        return false;
    ar.Flush();
    Read(ar);
    ar.Flush();
    return true;
}

bool CSMFImporter::ImportFile(const char* path)
{
    if (!m_pSong)
        return false;
    // An exception of a type other than these two still reaches the caller.
    try {
        CFile file(path, CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        Read(ar);
        return true;
    } catch (const CException&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
