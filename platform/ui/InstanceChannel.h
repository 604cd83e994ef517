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
// answered as soon as its command line has arrived, whatever the program's window loop is doing
// (a song opening, a dialog, a print job), and the command line reaches the program later, on
// the user-interface thread. It serves a few silent connections at a time, drops idle ones and
// keeps listening when the process runs out of descriptors, so a flood of connections neither
// stops later hand-offs nor exhausts the program.
//
// User-interface thread (Start and HandOff block it for at most their time-out).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RuntimeDirectory.h"

namespace kiv {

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
        NoAnswer,   // a program runs but did not take them within the time
    };
    // Decides what this start is; waits, while a program holds the lock, for it to take the
    // arguments (it may be starting up and not listen yet).
    EStart Start(const std::vector<std::string>& arguments, int timeoutMs);
    // One attempt: true once the listening program has taken the arguments.
    bool HandOff(const std::vector<std::string>& arguments, int timeoutMs);
    // Takes the lock (unless Start took it) and listens, removing a socket a program that ended
    // left; every hand-off then calls the receiver with its arguments, at a later turn of the
    // user-interface thread's loop, in the order they came (one that comes while this object goes
    // is dropped). False when another program holds the lock or the socket cannot be made.
    bool Listen(std::function<void(std::vector<std::string>)> receiver);
    bool IsListening() const;

    // The listener's limits: silent connections served at once, and how long one may stay
    // without delivering its hand-off.
    static constexpr int kMaxConnections = 8;
    static constexpr int kIdleMs = 3000;

private:
    class Listener;

    enum class EAttempt { Taken, Unanswered, NotConnected };
    EAttempt TryHandOff(const std::vector<std::string>& arguments, int timeoutMs);

    std::string m_name;
    CFileLock m_lock;
    std::unique_ptr<Listener> m_pListener;
};

}  // namespace kiv
