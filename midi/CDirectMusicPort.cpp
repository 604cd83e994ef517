/*
 * Wraps a port backend with an open flag and a lock. Each operation tests the flag and calls the
 * backend under the same lock, so a Close on another thread cannot slip in between the two. Input
 * is the exception in part: messages are collected under the lock but delivered after it is
 * released.
 */
#include "CDirectMusicPort.h"

#include "MidiPortBackend.h"
#include "MidiResult.h"

CDirectMusicPort::CDirectMusicPort(std::unique_ptr<kiv::MidiPortBackend> backend) : m_pBackend(std::move(backend))
{
    const kiv::MidiPortDescription& description = m_pBackend->Description();
    m_info.guidPort = description.id;
    m_info.strDescription = description.name;
    m_info.bInput = description.input;
    m_info.bDLS = description.dls;
    m_info.bGMInHardware = description.gmInHardware;
    m_info.bGSInHardware = description.gsInHardware;
    m_info.bXGInHardware = description.xgInHardware;
    m_info.bExternal = description.external;
}

CDirectMusicPort::~CDirectMusicPort()
{
    Close();
}

HRESULT CDirectMusicPort::Open()
{
    std::lock_guard lock(m_lock);
    if (m_bOpen)
        return kiv::MIDI_E_ALREADY_OPEN;
    HRESULT result = m_pBackend->Open();
    if (FAILED(result))
        return result;
    // Set before the download, because CloseLocked does nothing while the flag is false and a
    // failed download must still close the backend.
    m_bOpen = true;
    if (m_info.bDLS) {
        result = m_pBackend->DownloadGMInstruments();
        if (FAILED(result)) {
            // Not Close: the lock is already held and std::mutex cannot be taken twice by one
            // thread.
            CloseLocked();
            return result;
        }
    }
    return S_OK;
}

HRESULT CDirectMusicPort::DownloadGMInstruments()
{
    std::lock_guard lock(m_lock);
    return m_bOpen ? m_pBackend->DownloadGMInstruments() : kiv::MIDI_S_NOT_OPEN;
}

void CDirectMusicPort::Close()
{
    std::lock_guard lock(m_lock);
    CloseLocked();
}

void CDirectMusicPort::CloseLocked()
{
    if (!m_bOpen)
        return;
    // The event is withdrawn while the backend is still open.
    if (m_pReadNotification)
        m_pBackend->SetReadNotification(nullptr);
    m_pReadNotification = nullptr;
    m_pBackend->Close();
    m_bOpen = false;
}

bool CDirectMusicPort::IsOpen() const
{
    std::lock_guard lock(m_lock);
    return m_bOpen;
}

HRESULT CDirectMusicPort::SendShort(DWORD message)
{
    std::lock_guard lock(m_lock);
    return m_bOpen ? m_pBackend->SendShort(message) : kiv::MIDI_S_NOT_OPEN;
}

HRESULT CDirectMusicPort::SendLong(const BYTE* data, DWORD length)
{
    std::lock_guard lock(m_lock);
    return m_bOpen ? m_pBackend->SendLong(data, length) : kiv::MIDI_S_NOT_OPEN;
}

HRESULT CDirectMusicPort::SetReadNotification(kiv::Event* event)
{
    std::lock_guard lock(m_lock);
    if (!m_bOpen)
        return kiv::MIDI_S_NOT_OPEN;
    const HRESULT result = m_pBackend->SetReadNotification(event);
    // A refused event is not remembered, so the earlier one stays on record for CloseLocked.
    if (SUCCEEDED(result))
        m_pReadNotification = event;
    return result;
}

void CDirectMusicPort::ReadInput(InputCallback callback, void* context)
{
    size_t count = 0;
    {
        std::lock_guard lock(m_lock);
        if (!m_bOpen)
            return;
        for (;; ++count) {
            // The list only grows; its buffers are reused by later calls, and count tells how many
            // belong to this one.
            if (count == m_input.size())
                m_input.emplace_back();
            if (!m_pBackend->ReadMessage(m_input[count]))
                break;
        }
    }
    // With the lock free, the callback may even send to this port without deadlock.
    for (size_t i = 0; i < count; ++i)
        callback(m_input[i].data(), DWORD(m_input[i].size()), context);
}
