#include "CSimplePlayer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "CMidiThread.h"
#include "CMidiThreadCore.h"
#include "CMidiThreadMessage.h"
#include "CSong.h"
#include "MidiAlert.h"
#include "MidiMessages.h"
#include "ThreadMessageQueue.h"
#include "sync/CSyncEvent.h"
#include "sync/CSyncThread.h"

namespace {

// The period the thread's timer has until the first start command names one.
constexpr UINT kInitialPeriodMs = 100;
constexpr int kStopChecks = 50;
constexpr auto kStopCheckInterval = std::chrono::milliseconds(100);
// Below the synthesizer's renderer, which must never wait for the scheduler; the scheduler's
// output is stamped ahead, so it only needs to run within the output latency.
constexpr int kMidiThreadRealtimePriority = 50;

enum ELowPriorityNotice : int { NOTICE_NONE, NOTICE_PENDING, NOTICE_TAKEN };
// Relaxed: the value carries no other data.
std::atomic<int> g_lowPriorityNotice{NOTICE_NONE};

DWORD s_nQuitTimeoutMs = 2000;
// How long a player given up on waits for a notice under way before its receivers may go.
constexpr std::chrono::milliseconds kBroadcastCloseWait{100};

// The MIDI threads given up on that are still running. Never destroyed: a thread that ends
// after the program's static objects are gone still reports here.
struct AbandonedThreads {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;  // under mutex

    static AbandonedThreads& Get()
    {
        static auto* threads = new AbandonedThreads;
        return *threads;
    }
};

}  // namespace

DWORD CSimplePlayer::GetQuitTimeout() { return s_nQuitTimeoutMs; }
void CSimplePlayer::SetQuitTimeout(DWORD milliseconds) { s_nQuitTimeoutMs = milliseconds; }

int CSimplePlayer::CountAbandonedThreads()
{
    AbandonedThreads& threads = AbandonedThreads::Get();
    std::lock_guard lock(threads.mutex);
    return threads.count;
}

bool CSimplePlayer::JoinAbandonedThreads(std::chrono::milliseconds wait)
{
    AbandonedThreads& threads = AbandonedThreads::Get();
    std::unique_lock lock(threads.mutex);
    return threads.ended.wait_for(lock, wait, [&] { return threads.count == 0; });
}

void CSimplePlayer::GiveSong(std::unique_ptr<CSong> song) { m_pGivenSong = std::move(song); }

CSimplePlayer::CSimplePlayer(CSong* song, CNotifyTarget* listener, CPlaybackClock& clock) : m_pSong(song)
{
    CSyncEvent ready(false, false);
    m_pMidiThread = std::make_unique<CMidiThread>(ready, kInitialPeriodMs, clock);
    if (listener)
        m_pMidiThread->AddListener(listener);
    m_pMidiThread->SetSong(song);
    m_pThread = new CSyncThread(*m_pMidiThread);
    // Without the right to raise it the thread runs at the normal priority, which is never a
    // failure: the output is stamped ahead and holds on all but a crowded machine.
    if (m_pThread->RaiseForTiming(kMidiThreadRealtimePriority) == kiv::TimingPriority::kNormal) {
        int none = NOTICE_NONE;
        g_lowPriorityNotice.compare_exchange_strong(none, NOTICE_PENDING, std::memory_order_relaxed);
    }
    m_pMidiThread->SetThreadId(m_pThread->GetThreadId());
    ready.Wait(INFINITE);
}

CSimplePlayer::~CSimplePlayer()
{
    // A failed post means the thread has no queue any more: it has ended already.
    kiv::PostThreadMessage(m_pThread->GetThreadId(), WM_QUIT, 0, 0);
    if (!m_pThread->GetHandle()->WaitForExit(s_nQuitTimeoutMs)) {
        ShowMidiAlert("MIDI 线程没有响应，未能正常结束。", EMidiAlert::Error);
        // The receivers go with their owners after this.
        m_pMidiThread->GetCore().Close(kBroadcastCloseWait);
        // The thread object must outlive the thread that runs on it, and so must the song it
        // reads: they go together once it has ended, on a thread of their own (or never, when no
        // thread can be had for that).
        CSyncThread* thread = m_pThread.release();
        CMidiThread* handler = m_pMidiThread.release();
        CSong* song = m_pGivenSong.release();
        AbandonedThreads& threads = AbandonedThreads::Get();
        {
            std::lock_guard lock(threads.mutex);
            ++threads.count;
        }
        try {
            std::thread([thread, handler, song, &threads] {
                delete thread;  // joins
                delete handler;
                delete song;
                std::lock_guard lock(threads.mutex);
                --threads.count;
                threads.ended.notify_all();
            }).detach();
        } catch (const std::system_error&) {
        }
        return;
    }
    m_pThread = nullptr;
    m_pMidiThread.reset();
    m_pGivenSong.reset();
}

bool CSimplePlayer::TakeLowPriorityNotice()
{
    int pending = NOTICE_PENDING;
    return g_lowPriorityNotice.compare_exchange_strong(pending, NOTICE_TAKEN, std::memory_order_relaxed);
}

int CSimplePlayer::GetHeardTick() { return m_pMidiThread->GetHeardTick(); }

DWORD CSimplePlayer::GetThreadId() const
{
    return m_pThread->GetThreadId();
}

void CSimplePlayer::AddListener(CNotifyTarget* window)
{
    m_pMidiThread->AddListener(window);
}

void CSimplePlayer::RemoveListener(CNotifyTarget* window)
{
    m_pMidiThread->RemoveListener(window);
}

bool CSimplePlayer::IsPlaying() const
{
    return m_pMidiThread->IsPlaying();
}

void CSimplePlayer::Post(CThreadMessage* message)
{
    if (!message->Post(GetThreadId()))
        delete message;
}

void CSimplePlayer::PostCommand(UINT command, int port, int channel, LONG value)
{
    Post(new CMidiThreadMessage(command, port, channel, value));
}

bool CSimplePlayer::Stop()
{
    Post(new CThreadMessage(WM_KIV_TIMER_COMMAND, TIMER_COMMAND_STOP));
    for (int check = 0; check < kStopChecks && IsPlaying(); ++check)
        std::this_thread::sleep_for(kStopCheckInterval);
    return IsPlaying();
}

void CSimplePlayer::StartTimer()
{
    // Playing from here on: the document refuses edits before the thread has begun.
    m_pMidiThread->StartRequested();
    auto* message = new CThreadMessage(WM_KIV_TIMER_COMMAND, TIMER_COMMAND_START, LONG(m_nPeriod));
    if (!message->Post(GetThreadId())) {
        delete message;
        m_pMidiThread->StartDropped();
    }
}

void CSimplePlayer::Locate(int tick, bool play)
{
    if (IsPlaying())
        return;
    if (m_pSong) {
        m_pSong->SetPosition(CSong::POS_CURRENT, tick);
        if (m_pSong->GetPosition(CSong::POS_RANGE_START) == m_pSong->GetPosition(CSong::POS_RANGE_END)) {
            m_pSong->SetPosition(CSong::POS_RANGE_START, tick);
            m_pSong->SetPosition(CSong::POS_RANGE_END, tick);
            m_pSong->SetNoteRange(-1, -1);
        }
        tick = m_pSong->GetPosition(CSong::POS_CURRENT);
    }
    PostCommand(play ? MIDI_COMMAND_LOCATE_PLAY : MIDI_COMMAND_LOCATE, 0, 0, tick);
}

void CSimplePlayer::SetMasterVolume(int value) { PostCommand(MIDI_COMMAND_MASTER_VOLUME, 0, 0, value); }
void CSimplePlayer::SetReverb(int value) { PostCommand(MIDI_COMMAND_REVERB_ALL, 0, 0, value); }
void CSimplePlayer::SetChorus(int value) { PostCommand(MIDI_COMMAND_CHORUS_ALL, 0, 0, value); }
void CSimplePlayer::SetVariation(int value) { PostCommand(MIDI_COMMAND_VARIATION_ALL, 0, 0, value); }
void CSimplePlayer::SetPanAll(int value) { PostCommand(MIDI_COMMAND_PAN_ALL, 0, 0, value); }
void CSimplePlayer::SetTempoScale(int percent) { PostCommand(MIDI_COMMAND_TEMPO_SCALE, 0, 0, percent); }
void CSimplePlayer::SetTranspose(int semitones) { PostCommand(MIDI_COMMAND_TRANSPOSE, 0, 0, semitones); }

void CSimplePlayer::SetChannelVolume(int port, int channel, int value)
{
    PostCommand(MIDI_COMMAND_CHANNEL_VOLUME, port, channel, value);
}

void CSimplePlayer::SetChannelReverb(int port, int channel, int value)
{
    PostCommand(MIDI_COMMAND_CHANNEL_REVERB, port, channel, value);
}

void CSimplePlayer::SetChannelChorus(int port, int channel, int value)
{
    PostCommand(MIDI_COMMAND_CHANNEL_CHORUS, port, channel, value);
}

void CSimplePlayer::SetChannelVariation(int port, int channel, int value)
{
    PostCommand(MIDI_COMMAND_CHANNEL_VARIATION, port, channel, value);
}

void CSimplePlayer::SetChannelPan(int port, int channel, int value)
{
    PostCommand(MIDI_COMMAND_CHANNEL_PAN, port, channel, value);
}

void CSimplePlayer::SetInputDevice(CMidiDevice* device)
{
    auto* message = new CMidiThreadMessage(MIDI_COMMAND_INPUT_DEVICE, 0, 0);
    message->SetDevice(device);
    Post(message);
}

void CSimplePlayer::SetRecording(bool recording)
{
    PostCommand(MIDI_COMMAND_RECORD_FLAG, 0, 0, recording ? 1 : 0);
}

void CSimplePlayer::AllNotesOff() { PostCommand(MIDI_COMMAND_ALL_NOTES_OFF, 0, 0, 0); }

void CSimplePlayer::ResetDevices(bool resend) { PostCommand(MIDI_COMMAND_RESET_DEVICES, 0, 0, resend ? 1 : 0); }
