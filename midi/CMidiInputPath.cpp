#include "CMidiInputPath.h"

#include <algorithm>
#include <iterator>

#include "CDirectMusicPort.h"
#include "CEventList.h"
#include "CMidiDeviceDX.h"
#include "CMidiEvent.h"
#include "CMidiInputHost.h"
#include "CMidiInputRender.h"
#include "CMidiTrack.h"
#include "CPortEntry.h"
#include "CSong.h"
#include "EPlayerNotify.h"
#include "EventUtils.h"

namespace {

// Controllers a take keeps: bank select, data entry, volume, pan, expression, reverb, chorus and
// variation depth, data entry LSB and the RPN numbers. Pedals and the like are played, not
// written.
bool IsRecordedController(int controller)
{
    switch (controller) {
    case 0:
    case 6:
    case 7:
    case 10:
    case 11:
    case 32:
    case 38:
    case 91:
    case 93:
    case 94:
    case 100:
    case 101:
        return true;
    default:
        return false;
    }
}

// Universal system-exclusive messages that drive a transport or a device, not a sound: MMC
// commands and MTC full frames to all devices, and every non-real-time message.
bool IsUniversalControl(const CMidiEvent& event)
{
    const BYTE* data = event.GetData();
    const int length = event.GetDataLength();
    if (!data || length < 4)
        return false;
    if (data[0] == 0x7E)
        return true;
    return data[0] == 0x7F && data[1] == 0x7F && (data[2] == 0x06 || data[2] == 0x01);
}

int KindOf(int status, int velocity)
{
    switch (status & 0xF0) {
    case 0x80:
        return MEK_NOTE_OFF;
    case 0x90:
        return velocity == 0 ? MEK_NOTE_OFF : MEK_NOTE;
    case 0xA0:
        return MEK_POLY_PRESSURE;
    case 0xB0:
        return MEK_CONTROL_CHANGE;
    case 0xC0:
        return MEK_PROGRAM_CHANGE;
    case 0xD0:
        return MEK_CHANNEL_PRESSURE;
    default:
        return MEK_PITCH_BEND;
    }
}

// Notes left open longer than this many at once can only be keys whose note-offs were lost (or
// went to another take); the oldest are forgotten.
constexpr size_t kMaxOpenNotes = 16 * 128;

}  // namespace

// The MIDI thread's parser: hands the two routed handlers to the path with its port index; real
// time, MTC quarter frames and song positions are consumed without effect.
class CMidiInputPath::CRender : public CMidiInputRender {
public:
    CRender(CMidiInputPath& path, int portIndex) : CMidiInputRender(portIndex), m_path(path) {}

protected:
    void OnShortMessage(int status, int data1, int data2) override
    {
        m_path.OnShortMessage(GetPortIndex(), status, data1, data2);
    }
    void OnSysEx(const BYTE* bytes, int length) override { m_path.OnSysEx(GetPortIndex(), bytes, length); }

private:
    CMidiInputPath& m_path;
};

CMidiInputPath::CMidiInputPath(CMidiInputHost& host) : m_host(host), m_pRender(std::make_unique<CRender>(*this, -1))
{
    m_openNotes.reserve(64);
}

CMidiInputPath::~CMidiInputPath() = default;

int CMidiInputPath::GetPortIndex() const
{
    return m_pRender->GetPortIndex();
}

void CMidiInputPath::SetInputDevice(CMidiDevice* device, kiv::Event* notification)
{
    if (auto* previous = dynamic_cast<CMidiDeviceDX*>(m_pDevice); previous && previous->GetPort() && previous != device)
        previous->GetPort()->SetReadNotification(nullptr);
    m_pDevice = device;
    int portIndex = -1;
    for (int index = 0; device && index < PORT_TABLE_SIZE; ++index) {
        const CPortEntry* entry = GetPortEntry(index);
        if (entry && entry->GetDevice() == device) {
            portIndex = index;
            break;
        }
    }
    // A message split across the change would belong to neither device.
    m_pRender = std::make_unique<CRender>(*this, portIndex);
    if (auto* dx = dynamic_cast<CMidiDeviceDX*>(device); dx && dx->GetPort())
        dx->GetPort()->SetReadNotification(notification);
}

namespace {

void ParseInput(const BYTE* data, DWORD length, void* context)
{
    static_cast<CMidiInputPath*>(context)->Parse(data, length);
}

}  // namespace

void CMidiInputPath::ReadInput()
{
    auto* dx = dynamic_cast<CMidiDeviceDX*>(m_pDevice);
    if (dx && dx->GetPort())
        dx->GetPort()->ReadInput(ParseInput, this);
}

void CMidiInputPath::Parse(const BYTE* bytes, size_t length)
{
    m_pRender->Parse(bytes, length);
}

void CMidiInputPath::OnShortMessage(int port, int status, int data1, int data2)
{
    m_host.NotifyInput(PLAYER_NOTIFY_MIDI_INPUT, PlayerNotifyInputValue(port, status, data1, data2));
    CMidiEvent event(port, status & 0x0F, 0, KindOf(status, data2), data1, data2, 0, 0);
    RouteEvent(event);
}

void CMidiInputPath::OnSysEx(int port, const BYTE* bytes, int length)
{
    CMidiEvent event(port, 0, 0, MEK_SYSEX, length, bytes);
    RouteEvent(event);
}

bool CMidiInputPath::IsFiltered(const CMidiEvent& event, int mask)
{
    switch (event.GetKind()) {
    case MEK_NOTE:
    case MEK_NOTE_OFF:
        return mask & FILTER_NOTES;
    case MEK_PROGRAM_CHANGE:
        return mask & FILTER_PROGRAM_CHANGES;
    case MEK_PITCH_BEND:
        return mask & FILTER_PITCH_BENDS;
    case MEK_SYSEX:
        return mask & FILTER_SYSEX;
    case MEK_CONTROL_CHANGE:
        return (mask & FILTER_CONTROL_CHANGES) || !IsRecordedController(event.GetA());
    default:
        return true;
    }
}

void CMidiInputPath::RouteEvent(CMidiEvent& event)
{
    // The tick comes first: the end limit is about where the event would land in the song.
    event.SetTick(m_host.GetInputTick());
    if (event.GetTickRange().second > m_host.GetEndLimit())
        return;
    if (event.GetKind() == MEK_SYSEX && IsUniversalControl(event))
        return;
    if (IsFiltered(event, kRecordFilter))
        return;
    CSong* song = m_host.GetInputSong();
    if (!song)
        return;
    // The record track and its settings belong to the user-interface thread's edits, and the
    // track may be deleted as soon as the lock is let go.
    CSongLock lock = song->Lock();
    CMidiTrack* track = song->GetRecordTrack();
    if (!track)
        return;
    event.SetTrack(track, false);
    event.SetPort(track->GetPort());
    event.SetChannel(track->GetChannel());
    if (CPortEntry* entry = GetPortEntry(event.GetPort()))
        entry->Send(event);
    switch (event.GetKind()) {
    case MEK_NOTE:
        RecordNote(*track, event);
        break;
    case MEK_NOTE_OFF:
        CloseNote(*track, event);
        break;
    default:
        track->AppendRecorded(new CMidiEvent(event));
        break;
    }
}

void CMidiInputPath::RecordNote(CMidiTrack& track, const CMidiEvent& note)
{
    auto* copy = new CMidiEvent(note);
    copy->SetLength(kOpenNoteLength);
    if (m_openNotes.size() >= kMaxOpenNotes)
        m_openNotes.erase(m_openNotes.begin());
    m_openNotes.push_back({copy->GetChannel(), copy->GetA(), copy->GetSerial()});
    track.AppendRecorded(copy);
}

void CMidiInputPath::CloseNote(CMidiTrack& track, const CMidiEvent& noteOff)
{
    const int channel = noteOff.GetChannel();
    const int key = noteOff.GetA();
    // Only a note still open is closed: a second note-off for a key (some keyboards send one
    // after a note-on of velocity 0) must not change the length of a note already closed.
    const auto open = std::find_if(m_openNotes.rbegin(), m_openNotes.rend(), [&](const SOpenNote& note) {
        return note.channel == channel && note.key == key;
    });
    if (open == m_openNotes.rend())
        return;
    const int serial = open->serial;
    m_openNotes.erase(std::next(open).base());
    track.EditRecordBuffer([&](CEventList& buffer) {
        // The note is usually among the last few entries; it is gone when the buffer was taken
        // or emptied since it was pressed.
        for (auto it = buffer.rbegin(); it != buffer.rend(); ++it) {
            if (it->second->GetSerial() != serial)
                continue;
            auto* note = static_cast<CMidiEvent*>(it->second);
            const int length = noteOff.GetTick() - note->GetTick();
            if (length < 1) {
                buffer.EraseAt(std::next(it).base());
            } else {
                note->SetLength(length);
                if (length > kOpenNoteLength)
                    SplitLongNote(buffer, note);
            }
            return;
        }
    });
}
