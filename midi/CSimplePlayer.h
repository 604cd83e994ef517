#pragma once
// The user-interface side of the MIDI engine: the object the document, the editors and the tools
// call to play, stop, locate, record and change mixer values. It owns one MIDI thread and turns
// every request into a message posted to it, so the caller never waits for MIDI output (Stop
// alone waits, briefly, to see playback end).
//
// Threads: every operation runs on the user-interface thread. A posted message belongs to the
// MIDI thread; a message that cannot be posted is dropped.
#include <chrono>
#include <memory>

#include "CPlaybackClock.h"
#include "WinTypes.h"
#include "sync/CSyncKernelAutoPtr.h"

class CMidiDevice;
class CMidiThread;
class CNotifyTarget;
class CSong;
class CSyncThread;
class CThreadMessage;

class CSimplePlayer {
public:
    // Starts the MIDI thread (at the highest priority the system grants: real-time scheduling
    // where the user may have it, else the best nice value allowed), binds it to the song and
    // registers the listener (null: none); returns once the thread takes commands. Throws the
    // thread library's error code (unsigned long) when the thread cannot start. The song and the
    // clock must outlive the player.
    CSimplePlayer(CSong* song, CNotifyTarget* listener, CPlaybackClock& clock = CPlaybackClock::Steady());
    // Ends the MIDI thread (stopping the timer): the thread wakes on its quit message at once and
    // is waited for at most GetQuitTimeout. A thread still running then (blocked in a device or a
    // receiver) is reported through the MIDI alert and left to end by itself, so the user-
    // interface thread never hangs on it: its receivers get no further notice, and its thread
    // object and the song given to the player (GiveSong) go when it has ended. What else it uses
    // (the port table, the devices) must stay until JoinAbandonedThreads says it has.
    virtual ~CSimplePlayer();
    CSimplePlayer(const CSimplePlayer&) = delete;
    CSimplePlayer& operator=(const CSimplePlayer&) = delete;

    void AddListener(CNotifyTarget* window);
    void RemoveListener(CNotifyTarget* window);
    // From StartTimer (before the thread has taken it) through the count-in and playback until
    // it has stopped.
    bool IsPlaying() const;

    // Asks the timer to stop and waits up to five seconds for playback to end; answers whether
    // it still plays.
    bool Stop();
    // Starts the timer; the scheduler then plays from the song's current position.
    void StartTimer();
    // Nothing while playing. Otherwise the song's current position becomes the tick (and with an
    // empty range, the range too, the note range cleared); the thread is located there.
    void Locate(int tick, bool play);

    void SetMasterVolume(int value);
    void SetReverb(int value);
    void SetChorus(int value);
    void SetVariation(int value);
    void SetPanAll(int value);
    void SetTempoScale(int percent);
    void SetTranspose(int semitones);
    void SetChannelVolume(int port, int channel, int value);
    void SetChannelReverb(int port, int channel, int value);
    void SetChannelChorus(int port, int channel, int value);
    void SetChannelVariation(int port, int channel, int value);
    void SetChannelPan(int port, int channel, int value);
    void SetInputDevice(CMidiDevice* device);
    void SetRecording(bool recording);
    void AllNotesOff();
    void ResetDevices(bool resend);

    DWORD GetThreadId() const;
    // The song tick that sounds at this moment while playing, the position otherwise: the tick
    // recorded MIDI input is stamped with, for notes played on the program's own tools. Takes
    // the song lock.
    int GetHeardTick();

    // How long (ms) the destructor waits for the MIDI thread to end; 2000 unless set. Tests
    // shorten it. User-interface thread.
    static DWORD GetQuitTimeout();
    static void SetQuitTimeout(DWORD milliseconds);
    // The MIDI threads given up on that have not ended yet (with their thread objects). Any thread.
    static int CountAbandonedThreads();
    // Where the program ends, before it frees what a MIDI thread may use: waits at most the time
    // for every thread given up on to end; true when none is left.
    static bool JoinAbandonedThreads(std::chrono::milliseconds wait);

    // The owner of the song hands it over as it goes: the song is freed after the MIDI thread
    // that reads it has ended (with the player, or later when the thread is given up on).
    void GiveSong(std::unique_ptr<CSong> song);

    // Any thread: true once in the process, for the first player whose MIDI thread could be
    // given neither real-time scheduling nor a raised nice value, so that the user hears why
    // playback stumbles on a busy machine (the main frame shows it in its status bar); false
    // before that and ever after.
    static bool TakeLowPriorityNotice();

private:
    // Posts the message to the MIDI thread, which then owns it; deletes it when posting fails.
    void Post(CThreadMessage* message);
    void PostCommand(UINT command, int port, int channel, LONG value);

    std::unique_ptr<CMidiThread> m_pMidiThread;
    // Declared after the thread object: the thread ends before the object it runs on goes.
    CSyncDerivedAutoPtr<CSyncThread> m_pThread;
    UINT m_nPeriod = 10;  // ms
    CSong* m_pSong;
    std::unique_ptr<CSong> m_pGivenSong;  // GiveSong's; goes after the thread
};
