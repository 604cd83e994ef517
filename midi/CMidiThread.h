#pragma once
// The MIDI thread of one player: a timer thread that owns the scheduler, carries out the
// player's commands (WM_KIV_MIDI_COMMAND with a CMidiThreadMessage) and wakes for MIDI input.
// The timer's periods run on this thread between its messages, so the scheduler's commands and
// its periods never overlap.
#include <memory>

#include "CPlaybackClock.h"
#include "CTimerThread.h"

class CMidiDevice;
class CMidiThreadCore;
class CMidiThreadMessage;
class CNotifyTarget;
class CSong;

class CMidiThread : public CTimerThread {
public:
    // readyEvent and periodMs as for CTimerThread; the clock must outlive the thread object.
    CMidiThread(CSyncEvent& readyEvent, UINT periodMs, CPlaybackClock& clock = CPlaybackClock::Steady());
    // After the thread has ended.
    ~CMidiThread() override;

    // MIDI thread.
    bool OnTick() override;
    void OnStarted() override;
    void OnStopped() override;
    void OnMessage(const kiv::ThreadMessage& message) override;
    DWORD Run() override;

    // Any thread: from the start of playback (count-in included) to its stop.
    bool IsPlaying() const;
    // User-interface thread.
    void AddListener(CNotifyTarget* window);
    void RemoveListener(CNotifyTarget* window);
    // Before the thread runs.
    void SetSong(CSong* song);
    void SetThreadId(DWORD threadId);

    CMidiThreadCore& GetCore() { return *m_pCore; }
    // MIDI thread: the port-table index of the input device, -1 when none.
    int GetInputPort() const { return m_nInputPort; }

private:
    void Command(const CMidiThreadMessage& command);
    void SetInputDevice(CMidiDevice* device);
    // The input event joins the wait while the INPUT entry has a device with input on.
    void UpdateWaitHandle();
    // The input port has data: every waiting message goes to OnInput.
    void ReadInput();
    static void InputCallback(const BYTE* data, DWORD length, void* context);
    // One message from the input port (a whole system-exclusive message at once). The recording
    // path parses it here and routes what it makes to the record track.
    void OnInput(const BYTE* data, DWORD length);
    // The record track's take: emptied when recording starts, announced when it ends.
    void BeginRecording();
    void EndRecording();
    void Notify(WPARAM code, LPARAM value);

    std::unique_ptr<CMidiThreadCore> m_pCore;
    std::unique_ptr<CSyncEvent> m_pInputEvent;  // auto-reset, set by the input port
    CSong* m_pSong = nullptr;
    CMidiDevice* m_pInputDevice = nullptr;
    int m_nInputPort = -1;
    kiv::Waitable* m_pWaitHandle = nullptr;
    DWORD m_nHandleCount = 0;
    DWORD m_nThreadId = 0;
};
