#pragma once
// The MIDI thread of one player: a timer thread that owns the scheduler, carries out the
// player's commands (WM_KIV_MIDI_COMMAND with a CMidiThreadMessage) and wakes for MIDI input.
// The timer's periods run on this thread between its messages, so the scheduler's commands and
// its periods never overlap, and MIDI input is filed at the tick sounding when it is read.
#include <atomic>
#include <memory>

#include "CMidiInputHost.h"
#include "CPlaybackClock.h"
#include "CTimerThread.h"

class CMidiDevice;
class CMidiInputPath;
class CMidiThreadCore;
class CMidiThreadMessage;
class CNotifyTarget;
class CSong;

class CMidiThread : public CTimerThread, private CMidiInputHost {
public:
    // readyEvent and periodMs as for CTimerThread; the clock must outlive the thread object.
    CMidiThread(CSyncEvent& readyEvent, UINT periodMs, CPlaybackClock& clock = CPlaybackClock::Steady());
    // After the thread has ended. The input port stops notifying the thread's input event.
    ~CMidiThread() override;

    // MIDI thread.
    bool OnTick() override;
    void OnStarted() override;
    void OnStopped() override;
    void OnMessage(const kiv::ThreadMessage& message) override;
    DWORD Run() override;

    // Any thread: from the request to start (StartRequested) through the count-in and playback
    // to its stop.
    bool IsPlaying() const;
    // User-interface thread, before it posts a start command: the player counts as playing from
    // then on, before this thread has taken the command, so that nothing edits the song the
    // scheduler is about to read. StartDropped when the command could not be posted.
    void StartRequested();
    void StartDropped();
    // User-interface thread.
    void AddListener(CNotifyTarget* window);
    void RemoveListener(CNotifyTarget* window);
    // Before the thread runs.
    void SetSong(CSong* song);
    void SetThreadId(DWORD threadId);

    CMidiThreadCore& GetCore() { return *m_pCore; }
    // MIDI thread: the port-table index of the input device, -1 when none.
    int GetInputPort() const;
    // The tick a message arriving now was played against (CMidiThreadCore::GetHeardTick); any
    // thread, under the song lock it takes.
    int GetHeardTick();

protected:
    void DiscardMessage(const kiv::ThreadMessage& message) override;

private:
    void Command(const CMidiThreadMessage& command);
    void SetInputDevice(CMidiDevice* device);
    // The input event joins the wait while the INPUT entry has a device with input on.
    void UpdateWaitHandle();
    // The input port has data: the input path parses every waiting message and routes it to the
    // record track.
    void ReadInput();
    // The record track's take: emptied when recording starts, announced when it ends.
    void BeginRecording();
    void EndRecording();
    void Notify(WPARAM code, LPARAM value);

    // What the input path asks of its thread; MIDI thread.
    CSong* GetInputSong() override { return m_pSong; }
    int GetInputTick() override;
    int GetEndLimit() override;
    void NotifyInput(WPARAM code, LPARAM value) override { Notify(code, value); }

    std::unique_ptr<CMidiThreadCore> m_pCore;
    std::unique_ptr<CSyncEvent> m_pInputEvent;  // auto-reset, set by the input port
    // Declared after the input event, which the device's port may still signal until the path
    // lets the device go.
    std::unique_ptr<CMidiInputPath> m_pInputPath;
    CSong* m_pSong = nullptr;
    kiv::Waitable* m_pWaitHandle = nullptr;
    DWORD m_nHandleCount = 0;
    DWORD m_nThreadId = 0;
    // Start commands posted and not yet taken. Released after the scheduler has marked itself
    // active, so that a reader that sees the count fall also sees the scheduler active.
    std::atomic<int> m_nStartsPending{0};
};
