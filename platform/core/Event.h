#pragma once
// An event object over eventfd: signalled or not, reset by hand or by the one waiter it releases.
#include <memory>

#include "Waitable.h"

namespace kiv {

class Event : public Waitable {
public:
    // nullptr when the descriptor cannot be had; error then holds errno.
    static std::unique_ptr<Event> Create(bool manualReset, bool initiallySet, int& error);
    ~Event() override;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED; an auto-reset event is reset by the wait it ends.
    DWORD Wait(DWORD timeoutMs);

    int PollFd() const override { return m_fd; }
    bool TryAcquire() override;

private:
    Event(int fd, bool manualReset) : m_fd(fd), m_manualReset(manualReset) {}

    // The eventfd counter is non-zero exactly while the event is signalled.
    int m_fd;
    bool m_manualReset;
};

}  // namespace kiv
