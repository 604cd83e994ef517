#pragma once
// Kernel objects a thread can wait on, alone or together with its message queue. Every waitable
// object is a file descriptor that polls readable while the object is signalled, so one poll()
// covers events, timers and the thread's queue at once.
#include "WinTypes.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

namespace kiv {

// Root of the objects a kernel-handle wrapper owns.
class KernelObject {
public:
    virtual ~KernelObject() = default;
};

class Waitable : public KernelObject {
public:
    // Polls readable (POLLIN) while the object is signalled.
    virtual int PollFd() const = 0;
    // Called after the descriptor polled readable: consumes the signal of an auto-reset object and
    // answers false when another waiter consumed it first (the waiter then waits again).
    virtual bool TryAcquire() = 0;
};

// The stand-in of MsgWaitForMultipleObjects: waits until one of the objects (at most
// MAXIMUM_WAIT_OBJECTS) is signalled, or (with wakeOnMessages) until the calling thread's message
// queue holds a message, or the timeout (ms) passes. Answers the index of the first signalled
// object, count when a message is waiting, WAIT_TIMEOUT, or WAIT_FAILED. Objects win over
// messages, lower indexes over higher ones.
DWORD WaitForObjects(Waitable* const* objects, DWORD count, DWORD timeoutMs, bool wakeOnMessages);

}  // namespace kiv
