#include "Event.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kiv {

std::unique_ptr<Event> Event::Create(bool manualReset, bool initiallySet, int& error)
{
    const int fd = eventfd(initiallySet ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    error = 0;
    return std::unique_ptr<Event>(new Event(fd, manualReset));
}

Event::~Event()
{
    close(m_fd);
}

void Event::Set()
{
    const std::uint64_t one = 1;
    // Only a counter at its maximum can refuse the write, and that counter is signalled anyway.
    [[maybe_unused]] const ssize_t n = write(m_fd, &one, sizeof one);
}

void Event::Reset()
{
    std::uint64_t value;
    [[maybe_unused]] const ssize_t n = read(m_fd, &value, sizeof value);
}

bool Event::TryAcquire()
{
    if (m_manualReset)
        return true;
    // Reading zeroes the counter in one step, so exactly one of several waiters gets the signal.
    std::uint64_t value;
    return read(m_fd, &value, sizeof value) == sizeof value;
}

DWORD Event::Wait(DWORD timeoutMs)
{
    Waitable* self = this;
    return WaitForObjects(&self, 1, timeoutMs, false);
}

}  // namespace kiv
