/*
 * Runs the loop that feeds the scheduler: each turn waits for a thread message or for the input
 * event, then either reads MIDI input or dispatches one message. Player commands arrive as heap
 * objects that this thread deletes, and Command turns them into calls on the scheduler, the open
 * port entries or the song. Starting and stopping frame the record take, and results go back to
 * the listeners as notices. A count of pending starts bridges the gap between a start being
 * requested and the scheduler being active.
 */
#include "CMidiThread.h"

#include "CBroadcaster.h"
#include "CMidiDevice.h"
#include "CMidiInputPath.h"
#include "CMidiThreadCore.h"
#include "CMidiThreadMessage.h"
#include "CMidiTrack.h"
#include "CPortEntry.h"
#include "CSong.h"
#include "CThreadMessage.h"
#include "EPlayerNotify.h"
#include "MidiMessages.h"
#include "sync/CSyncEvent.h"

namespace {

constexpr int kInputEntry = 2;
constexpr int kVolume = 7;
constexpr int kPan = 10;
constexpr int kReverb = 91;
constexpr int kChorus = 93;
constexpr int kVariation = 94;

// Visits the slots that have both an entry and an open device; the others are skipped, so a master
// setting does not reach a port that is closed at the time.
template <class F>
void ForEachOpenEntry(F f)
{
    for (int index = 0; index < PORT_TABLE_SIZE; ++index) {
        CPortEntry* entry = GetPortEntry(index);
        if (entry && entry->GetDevice())
            f(*entry);
    }
}

// Recognises a start without taking ownership of the command. The message number is tested first,
// because lParam is read as a command object only for that message.
bool IsStartCommand(const kiv::ThreadMessage& message)
{
    if (message.message != WM_KIV_TIMER_COMMAND)
        return false;
    const CThreadMessage* command = CThreadMessage::FromLParam(message.lParam);
    return command && command->GetSubCommand() == TIMER_COMMAND_START;
}

}  // namespace

CMidiThread::CMidiThread(CSyncEvent& readyEvent, UINT periodMs, CPlaybackClock& clock)
    : CTimerThread(readyEvent, periodMs),
      m_pCore(std::make_unique<CMidiThreadCore>(clock)),
      m_pInputEvent(std::make_unique<CSyncEvent>(false, false)),
      m_pInputPath(std::make_unique<CMidiInputPath>(static_cast<CMidiInputHost&>(*this)))
{
}

CMidiThread::~CMidiThread()
{
    // The input port outlives the thread object; it must not signal an event that is gone.
    m_pInputPath->SetInputDevice(nullptr, nullptr);
}

int CMidiThread::GetInputPort() const
{
    return m_pInputPath->GetPortIndex();
}

// Input is filed at the tick being heard, not at the clock's tick: output is stamped ahead by a
// latency, and the performer plays to what sounds.
int CMidiThread::GetInputTick()
{
    return m_pCore->GetHeardTick();
}

int CMidiThread::GetHeardTick() { return m_pCore->GetHeardTick(); }

int CMidiThread::GetEndLimit()
{
    return m_pCore->GetEndLimit();
}

// The count is read before the active flag. In the other order a start could complete between the
// two reads, giving inactive and then a count of 0 while playback is running.
bool CMidiThread::IsPlaying() const
{
    return m_nStartsPending.load(std::memory_order_acquire) > 0 || m_pCore->IsActive();
}

void CMidiThread::StartRequested()
{
    m_nStartsPending.fetch_add(1, std::memory_order_relaxed);
}

void CMidiThread::StartDropped()
{
    m_nStartsPending.fetch_sub(1, std::memory_order_release);
}



void CMidiThread::AddListener(CNotifyTarget* window)
{
    m_pCore->AddWindow(window);
}

void CMidiThread::RemoveListener(CNotifyTarget* window)
{
    m_pCore->RemoveWindow(window);
}

// The thread and the scheduler each keep the bare pointer, so both must be set together. Nothing
// is locked here.
void CMidiThread::SetSong(CSong* song)
{
    m_pSong = song;
    m_pCore->SetSong(song);
}

// Needed by both: this object posts its wake command to the id, and the scheduler posts the stop
// that ends its own playback.
void CMidiThread::SetThreadId(DWORD threadId)
{
    m_nThreadId = threadId;
    m_pCore->SetThreadId(threadId);
}

void CMidiThread::Notify(WPARAM code, LPARAM value)
{
    m_pCore->Broadcast(WM_KIV_PLAYER_NOTIFY, code, value);
}

bool CMidiThread::OnTick()
{
    CTimerThread::OnTick();
    m_pCore->Tick();
    return true;
}

void CMidiThread::OnStarted()
{
    CTimerThread::OnStarted();
    m_pCore->Start();
    BeginRecording();
}

// The take is announced before the scheduler's stopped notice. When the scheduler has already
// stopped itself, its notice went out earlier and Stop returns at once.
void CMidiThread::OnStopped()
{
    EndRecording();
    m_pCore->Stop();
}

void CMidiThread::BeginRecording()
{
    if (!m_pSong)
        return;
    CSongLock lock = m_pSong->Lock();
    CMidiTrack* track = m_pSong->IsRecording() ? m_pSong->GetRecordTrack() : nullptr;
    if (!track)
        return;
    // Input that arrived before the take belongs to no take.
    track->TakeRecordBuffer();
    // The song lock is let go before listeners are told.
    lock.unlock();
    Notify(PLAYER_NOTIFY_RECORD_STARTED, 0);
}

void CMidiThread::EndRecording()
{
    if (!m_pSong)
        return;
    CSongLock lock = m_pSong->Lock();
    CMidiTrack* track = m_pSong->IsRecording() ? m_pSong->GetRecordTrack() : nullptr;
    // An empty take, or a record track with the id kAllTracks, ends without a notice.
    if (!track || track->GetRecordedCount() == 0 || track->GetId() == CSong::kAllTracks)
        return;
    const int id = track->GetId();
    lock.unlock();
    // The main frame commits the take into the song when it sees this notice.
    Notify(PLAYER_NOTIFY_RECORD_ENDED, id);
}

DWORD CMidiThread::Run()
{
    for (;;) {
        // Worked out again on each turn, since the INPUT entry's device and flags may have changed
        // while the last message was handled.
        UpdateWaitHandle();
        kiv::Waitable* objects[1] = {m_pWaitHandle};
        const DWORD result = WaitForWork(objects, m_nHandleCount);
        if (result == WAIT_FAILED)
            return WAIT_FAILED;
        // The handle count is part of the test: without the input event in the wait, WAIT_OBJECT_0
        // does not stand for input.
        if (m_nHandleCount == 1 && result == WAIT_OBJECT_0) {
            ReadInput();
            continue;
        }
        // One message per turn, so waiting input gets its chance between messages. A wake with no
        // message in the queue just goes round again.
        kiv::ThreadMessage message;
        if (!kiv::PeekThreadMessage(message, true))
            continue;
        // Read before Dispatch, which deletes the command.
        const bool start = IsStartCommand(message);
        const bool quit = Dispatch(message);
        // Lowered after Dispatch, when the scheduler's Start has run and set its active flag, so
        // IsPlaying shows no gap.
        if (start)
            m_nStartsPending.fetch_sub(1, std::memory_order_release);
        if (quit)
            return 0;
    }
}

void CMidiThread::UpdateWaitHandle()
{
    m_pWaitHandle = nullptr;
    m_nHandleCount = 0;
    CPortEntry* input = GetPortEntry(kInputEntry);
    if (input && input->GetDevice() && (input->GetFlags() & MIDI_DEVICE_INPUT)) {
        m_pWaitHandle = m_pInputEvent->GetHandle();
        m_nHandleCount = 1;
    }
}

void CMidiThread::ReadInput()
{
    m_pInputPath->ReadInput();
}

void CMidiThread::SetInputDevice(CMidiDevice* device)
{
    // OUTPUT 1 is never an input: the command leaves the input as it was.
    const CPortEntry* first = GetPortEntry(0);
    if (device && first && first->GetDevice() == device)
        return;
    m_pInputPath->SetInputDevice(device, m_pInputEvent->GetHandle());
    UpdateWaitHandle();
    // The wake command does nothing when handled; it makes Run take another turn. If posting
    // fails, the object is still ours to delete.
    auto* wake = new CMidiThreadMessage(MIDI_COMMAND_WAKE, 0, 0);
    if (!wake->Post(m_nThreadId))
        delete wake;
}

void CMidiThread::OnMessage(const kiv::ThreadMessage& message)
{
    if (message.message != WM_KIV_MIDI_COMMAND)
        return;
    // The message object is ours whatever its sub-command.
    const std::unique_ptr<CMidiThreadMessage> command(
        static_cast<CMidiThreadMessage*>(CThreadMessage::FromLParam(message.lParam)));
    if (command)
        Command(*command);
}

// Handles messages that will not be dispatched. A discarded start must still lower the count, or
// IsPlaying would stay true; it is recognised before the base class gets the message.
void CMidiThread::DiscardMessage(const kiv::ThreadMessage& message)
{
    if (IsStartCommand(message))
        m_nStartsPending.fetch_sub(1, std::memory_order_release);
    if (message.message == WM_KIV_MIDI_COMMAND)
        delete static_cast<CMidiThreadMessage*>(CThreadMessage::FromLParam(message.lParam));
    else
        CTimerThread::DiscardMessage(message);
}

void CMidiThread::Command(const CMidiThreadMessage& command)
{
    const LONG value = command.GetValue();
    // Sets one controller on the command's port and channel with the command's value, and does
    // nothing when the port has no open device.
    auto channelController = [&](int controller) {
        CPortEntry* entry = GetPortEntry(command.GetPort());
        if (entry && entry->GetDevice())
            entry->SetController(command.GetChannel(), controller, value);
    };
    switch (command.GetSubCommand()) {
    case MIDI_COMMAND_WAKE:
        break;
    case MIDI_COMMAND_MASTER_VOLUME:
        ForEachOpenEntry([&](CPortEntry& entry) { entry.SetMasterVolume(value); });
        break;
    case MIDI_COMMAND_REVERB_ALL:
        ForEachOpenEntry([&](CPortEntry& entry) { entry.SetReverbAll(value); });
        break;
    case MIDI_COMMAND_CHORUS_ALL:
        ForEachOpenEntry([&](CPortEntry& entry) { entry.SetChorusAll(value); });
        break;
    case MIDI_COMMAND_VARIATION_ALL:
        ForEachOpenEntry([&](CPortEntry& entry) { entry.SetVariationAll(value); });
        break;
    case MIDI_COMMAND_PAN_ALL:
        ForEachOpenEntry([&](CPortEntry& entry) { entry.SetPanAll(value); });
        break;
    case MIDI_COMMAND_LOCATE_PLAY:
        m_pCore->Locate(value, true);
        break;
    case MIDI_COMMAND_LOCATE:
        m_pCore->Locate(value, false);
        break;
    case MIDI_COMMAND_TEMPO_SCALE:
        Notify(PLAYER_NOTIFY_TEMPO_SCALE, value);
        m_pCore->SetTempoScale(value);
        break;
    case MIDI_COMMAND_TRANSPOSE:
        if (m_pSong) {
            CSongLock lock = m_pSong->Lock();
            for (CTrack* track : m_pSong->GetTracks()) {
                auto* midi = dynamic_cast<CMidiTrack*>(track);
                // The drum track is left out, as its note numbers select instruments and not
                // pitches.
                if (midi && midi->GetId() != CSong::kDrumTrackId)
                    midi->SetTransposition(value);
            }
        }
        Notify(PLAYER_NOTIFY_TRANSPOSE, value);
        break;
    case MIDI_COMMAND_CHANNEL_VOLUME:
        channelController(kVolume);
        break;
    case MIDI_COMMAND_CHANNEL_REVERB:
        channelController(kReverb);
        break;
    case MIDI_COMMAND_CHANNEL_CHORUS:
        channelController(kChorus);
        break;
    case MIDI_COMMAND_CHANNEL_VARIATION:
        channelController(kVariation);
        break;
    case MIDI_COMMAND_CHANNEL_PAN:
        channelController(kPan);
        break;
    case MIDI_COMMAND_INPUT_DEVICE:
        SetInputDevice(command.GetDevice());
        break;
    case MIDI_COMMAND_RECORD_FLAG:
        if (m_pSong) {
            CSongLock lock = m_pSong->Lock();
            // Recording can be switched only while the song has a record track. Just the low byte
            // of the value counts: 0x100 reads as off.
            if (m_pSong->GetRecordTrack())
                m_pSong->SetRecording((value & 0xFF) != 0);
        }
        break;
    case MIDI_COMMAND_ALL_NOTES_OFF:
        m_pCore->AllNotesOff();
        break;
    case MIDI_COMMAND_RESET_DEVICES:
        m_pCore->ResetDevices((value & 0xFF) != 0);
        break;
    default:
        break;
    }
}
