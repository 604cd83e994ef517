#pragma once
// The owner of a CMultimediaTimer. All three hooks run on the thread that owns the timer.
class CMultimediaTimerCallback {
public:
    virtual ~CMultimediaTimerCallback() = default;
    // Once per period; false stops the timer at the next period.
    virtual bool OnTick() = 0;
    // The timer started; runs before the first OnTick.
    virtual void OnStarted() = 0;
    // The timer stopped; no OnTick follows until the next OnStarted.
    virtual void OnStopped() = 0;
};
