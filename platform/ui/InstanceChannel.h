#pragma once
// One copy of the program runs per user profile. The first start holds a lock (a file beside the
// socket) for as long as it runs and listens on a local socket; a later start finds the lock held
// and hands its command line to the first over the socket. The lock, not an answer within some
// time, says whether a program runs: a busy or stopped program is never taken over, and its
// socket is never removed; only a lock that is free (its program ended, even by a crash) lets the
// next start remove a socket left behind and listen itself.
//
// Both live in the user's private runtime directory (RuntimeDirectory.h), and both ends check
// that the other is the same user (the peer's credentials), so no other user can take the
// hand-offs or send any. The listener serves its connections on a thread of its own: a start is
// told at once that its command line is queued, whatever the program's window loop is doing (a
// song opening, a dialog, a print job), and the command line reaches the program later, on the
// user-interface thread. The start goes on waiting until the program takes its song for opening;
// when the program ends first (closing, or killed), the start is told nothing more and, once the
// program is gone, opens the song itself, so that no handed song is dropped. The queue holds a
// bounded number of hand-offs (a start beyond it is told the program is busy). The listener
// serves a few silent connections at a time, drops idle ones and keeps listening when the
// process runs out of descriptors, so a flood of connections neither stops later hand-offs nor
// exhausts the program.
//
// User-interface thread (Start and HandOff block it until their hand-off is taken or refused).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RuntimeDirectory.h"

namespace kiv {

// The answer a hand-off still owes the start that sent it. Take() tells that start that its
// command line is being acted on, and it ends; a ticket whose last copy goes untaken (the program
// ends first) lets the start act on it itself. Copies share one answer. User-interface thread.
class HandOffTicket {
public:
    HandOffTicket() = default;
    void Take();

private:
    friend class InstanceChannel;
    struct Pending;
    explicit HandOffTicket(std::shared_ptr<Pending> pending) : m_pPending(std::move(pending)) {}
    std::shared_ptr<Pending> m_pPending;
};

class InstanceChannel {
public:
    // The socket path for the profile directory (the configuration directory of the user), in
    // the private runtime directory; empty when there is none, and each start then runs on its own.
    static std::string NameFor(const std::string& profileDirectory);

    explicit InstanceChannel(std::string name);
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    enum class EStart {
        First,      // no program of the profile runs: this one now holds the lock
        HandedOff,  // the running program took the arguments
        NoAnswer,   // a program runs but did not queue them within the time
        Busy,       // a program runs with its queue of hand-offs full
        Dropped,    // the program queued them, then ended, and was still ending after the time
    };
    // Decides what this start is; waits, while a program holds the lock, for it to queue the
    // arguments (it may be starting up and not listen yet), then for as long as they wait in its
    // queue. A program that ends before it takes them is waited for (up to the time again), and
    // this start is then the first.
    // queued, when given, is called (on this thread) as soon as they wait in the program's queue.
    EStart Start(const std::vector<std::string>& arguments, int timeoutMs, const std::function<void()>& queued = {});
    // One attempt: true once the listening program has taken the arguments; queued as for Start.
    bool HandOff(const std::vector<std::string>& arguments, int timeoutMs, const std::function<void()>& queued = {});
    // Takes the lock (unless Start took it) and listens, removing a socket a program that ended
    // left; every hand-off then calls the receiver with its arguments and its ticket, at a later
    // turn of the user-interface thread's loop, in the order they came. Hand-offs whose tickets
    // are not taken when this object goes are dropped, and their starts act on them themselves.
    // False when another program holds the lock, or when the socket cannot be made: this program
    // then lets the lock go (it cannot take hand-offs), and each later start runs on its own.
    bool Listen(std::function<void(std::vector<std::string>, HandOffTicket)> receiver);
    // The same for a receiver that acts on each hand-off as it comes.
    bool Listen(std::function<void(std::vector<std::string>)> receiver);
    bool IsListening() const;

    // The listener's limits: silent connections served at once, how long one may stay without
    // delivering its hand-off, and how many hand-offs wait untaken (a burst of starts, as a
    // desktop's open of many files makes, fits).
    static constexpr int kMaxConnections = 8;
    static constexpr int kIdleMs = 3000;
    static constexpr int kMaxQueued = 128;

private:
    class Listener;

    enum class EAttempt { Taken, Unanswered, NotConnected, Busy, Dropped };
    EAttempt TryHandOff(const std::vector<std::string>& arguments, int timeoutMs, const std::function<void()>& queued);
    // Listen with the lock held.
    bool ListenLocked(std::function<void(std::vector<std::string>, HandOffTicket)> receiver);

    std::string m_name;
    CFileLock m_lock;
    std::unique_ptr<Listener> m_pListener;
};

}  // namespace kiv
