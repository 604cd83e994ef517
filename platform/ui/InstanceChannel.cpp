#include "InstanceChannel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "CException.h"
#include "Event.h"

namespace kiv {

namespace {

// The answers a start hears: its hand-off is queued, then taken; or the queue is full.
constexpr char kQueued = 'q';
constexpr char kTaken = 'k';
constexpr char kBusy = 'b';
// A hand-off is a 32-bit length (most significant byte first) and that many bytes: the
// arguments in UTF-8, each ended by a null. Anything longer is not a command line of ours.
constexpr std::uint32_t kMaxBytes = 64 * 1024;
// How long accepting pauses when the process has no descriptor (or memory) for a connection.
constexpr int kAcceptPauseMs = 200;
// How often a start that finds a program running but not listening yet tries again.
constexpr int kRetryMs = 50;

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

bool PeerIsThisUser(int fd)
{
    ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

// A socket's address. A local socket's name holds at most 107 bytes, which a deep runtime folder
// (a long home) passes: the folder is then opened and named through its descriptor
// (/proc/self/fd/N/...), a short name for the same file, in the same private folder. The
// descriptor is held until the bind or the connect is done.
class SocketAddress {
public:
    SocketAddress() = default;
    ~SocketAddress()
    {
        if (m_folder >= 0)
            ::close(m_folder);
    }
    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;

    // False when the path cannot be named (no folder that opens).
    bool Set(const std::string& path)
    {
        m_address = {};
        m_address.sun_family = AF_UNIX;
        if (path.empty())
            return false;
        if (path.size() < sizeof m_address.sun_path) {
            std::memcpy(m_address.sun_path, path.data(), path.size());
            return true;
        }
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return false;
        m_folder = ::open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (m_folder < 0)
            return false;
        const int length = std::snprintf(m_address.sun_path, sizeof m_address.sun_path, "/proc/self/fd/%d/%s", m_folder,
                                         path.c_str() + slash + 1);
        return length > 0 && std::size_t(length) < sizeof m_address.sun_path;
    }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&m_address); }
    static constexpr socklen_t kSize = sizeof(sockaddr_un);

private:
    sockaddr_un m_address{};
    int m_folder = -1;
};

// Waits for the descriptor to be ready for the events (without a deadline at the clock's end);
// false when the time ran out first.
bool WaitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, deadline == Clock::time_point::max() ? -1 : MillisecondsLeft(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

std::vector<std::string> SplitArguments(const char* data, std::size_t size)
{
    std::vector<std::string> arguments;
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\0') {
            arguments.emplace_back(data + start, i - start);
            start = i + 1;
        }
    }
    return arguments;  // what follows the last null is not an argument
}

// The answers the user-interface thread gives the queued hand-offs, read by the listener's thread,
// which the event wakes. Shared with the tickets, which may outlive the listener.
struct HandOffAnswers {
    std::mutex lock;
    std::vector<std::pair<std::uint64_t, bool>> given;  // under lock: (hand-off, taken)
    std::unique_ptr<Event> wake;

    void Give(std::uint64_t id, bool taken)
    {
        {
            std::lock_guard guard(lock);
            given.emplace_back(id, taken);
        }
        wake->Set();
    }
    std::vector<std::pair<std::uint64_t, bool>> TakeGiven()
    {
        std::lock_guard guard(lock);
        wake->Reset();
        return std::exchange(given, {});
    }
};

}  // namespace

// One queued hand-off: its answer is given once, by Take() or, untaken, when the last ticket goes.
struct HandOffTicket::Pending {
    Pending(std::shared_ptr<HandOffAnswers> answers, std::uint64_t id) : answers(std::move(answers)), id(id) {}
    ~Pending()
    {
        if (!answered)
            answers->Give(id, false);
    }
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;

    const std::shared_ptr<HandOffAnswers> answers;
    const std::uint64_t id;
    bool answered = false;  // user-interface thread
};

void HandOffTicket::Take()
{
    if (!m_pPending || std::exchange(m_pPending->answered, true))
        return;
    m_pPending->answers->Give(m_pPending->id, true);
}

// The listening end: the socket and its connections, served on a thread of the listener's own,
// so that a start is answered at once whatever the window loop is doing (opening a song, running
// a dialog or a print job); what it hands over is posted to the user-interface thread, and the
// start's connection stays open until the program takes the hand-off or drops it.
class InstanceChannel::Listener {
private:
    using Receiver = std::function<void(std::vector<std::string>, HandOffTicket)>;

    // A hand-off posted from the listener's thread to the user-interface thread.
    struct HandOffEvent : QEvent {
        static QEvent::Type Type()
        {
            static const auto type = QEvent::Type(QEvent::registerEventType());
            return type;
        }
        HandOffEvent(std::vector<std::string> handed, std::shared_ptr<HandOffTicket::Pending> pending)
            : QEvent(Type()), arguments(std::move(handed)), ticket(std::move(pending))
        {
        }
        std::vector<std::string> arguments;
        std::shared_ptr<HandOffTicket::Pending> ticket;
    };

    // The user-interface thread's end: calls the program's receiver with each hand-off, in the
    // order they were posted. Qt's queue hands an event over under a lock that an uninstrumented
    // Qt hides from ThreadSanitizer, so each event is also published through an atomic count
    // that the receiving end reads before it touches an event.
    class HandOffReceiver : public QObject {
    public:
        explicit HandOffReceiver(Receiver receiver) : m_receiver(std::move(receiver)) {}
        // Events not delivered yet go with this object (their hand-offs dropped).
        ~HandOffReceiver() override { (void)m_posted.load(std::memory_order_acquire); }
        // The listener's thread.
        void Post(std::vector<std::string> arguments, std::shared_ptr<HandOffTicket::Pending> pending)
        {
            auto* handOff = new HandOffEvent(std::move(arguments), std::move(pending));
            m_posted.fetch_add(1, std::memory_order_release);
            QCoreApplication::postEvent(this, handOff);
        }
        bool event(QEvent* e) override
        {
            (void)m_posted.load(std::memory_order_acquire);
            if (e->type() != HandOffEvent::Type())
                return QObject::event(e);
            auto* handOff = static_cast<HandOffEvent*>(e);
            if (m_receiver)
                m_receiver(std::move(handOff->arguments), HandOffTicket(std::move(handOff->ticket)));
            return true;
        }

    private:
        const Receiver m_receiver;
        std::atomic<unsigned> m_posted{0};
    };

public:
    // Takes the socket and the wake events; the thread starts at once.
    Listener(int fd, std::unique_ptr<Event> stop, std::unique_ptr<Event> answered, Receiver receiver)
        : m_fd(fd), m_pStop(std::move(stop)), m_pAnswers(std::make_shared<HandOffAnswers>()),
          m_pReceiver(std::make_unique<HandOffReceiver>(std::move(receiver)))
    {
        m_pAnswers->wake = std::move(answered);
        m_thread = std::thread([this] { Serve(); });
    }
    ~Listener()
    {
        m_pStop->Set();
        m_thread.join();
        ::close(m_fd);
        // Hand-offs posted but not delivered yet go with their receiver; their starts, like those
        // of the hand-offs still untaken, hear their connection close and act on them themselves.
        m_pReceiver.reset();
        for (const auto& [id, fd] : m_waiting)
            ::close(fd);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

private:
    struct Connection {
        int fd = -1;
        std::string bytes;
        Clock::time_point since;
    };

    // The listener's thread: until the stop event is set.
    void Serve()
    {
        std::list<Connection> connections;
        Clock::time_point acceptPausedUntil{};
        std::vector<pollfd> watched;
        for (;;) {
            const Clock::time_point now = Clock::now();
            const bool accepting = now >= acceptPausedUntil;
            watched.assign({{m_pStop->PollFd(), POLLIN, 0},
                            {accepting ? m_fd : -1, POLLIN, 0},
                            {m_pAnswers->wake->PollFd(), POLLIN, 0}});
            Clock::time_point wakeAt = Clock::time_point::max();
            if (!accepting)
                wakeAt = acceptPausedUntil;
            for (const Connection& c : connections) {
                watched.push_back({c.fd, POLLIN, 0});
                wakeAt = std::min(wakeAt, c.since + std::chrono::milliseconds(kIdleMs));
            }
            const int timeout = wakeAt == Clock::time_point::max() ? -1 : std::max(1, MillisecondsLeft(wakeAt));
            if (::poll(watched.data(), nfds_t(watched.size()), timeout) < 0 && errno != EINTR)
                return;
            if (watched[0].revents)
                return;
            // The connections first: the ones accepted below are read at once.
            std::size_t index = 3;
            for (auto it = connections.begin(); it != connections.end(); ++index) {
                auto next = std::next(it);
                if (watched[index].revents && !Read(*it))
                    Close(connections, it);
                it = next;
            }
            if (watched[2].revents)
                for (const auto& [id, taken] : m_pAnswers->TakeGiven())
                    Answer(id, taken);
            if (watched[1].revents && !Accept(connections))
                acceptPausedUntil = Clock::now() + std::chrono::milliseconds(kAcceptPauseMs);
            // A connection that stays silent too long is dropped: a flood of them holds no place
            // for good.
            const Clock::time_point limit = Clock::now() - std::chrono::milliseconds(kIdleMs);
            for (auto it = connections.begin(); it != connections.end();) {
                auto next = std::next(it);
                if (it->since <= limit)
                    Close(connections, it);
                it = next;
            }
        }
    }

    // Takes every connection waiting. False when the process has no descriptor (or memory) for
    // one now: accepting pauses, the listener stays.
    bool Accept(std::list<Connection>& connections)
    {
        for (;;) {
            const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
                    continue;
                return errno == EAGAIN || errno == EWOULDBLOCK;
            }
            // Another user's connection is closed at once.
            if (!PeerIsThisUser(fd)) {
                ::close(fd);
                continue;
            }
            connections.push_back({fd, {}, Clock::now()});
            // A start sends its command line as it connects: served now, it frees its place at
            // once, and a burst of starts is served as it comes.
            auto it = std::prev(connections.end());
            if (!Read(*it)) {
                Close(connections, it);
                continue;
            }
            // One more silent connection than are served at once is closed: a flood holds no
            // more descriptors than the few being served.
            if (int(connections.size()) > kMaxConnections)
                Close(connections, it);
        }
    }

    // Reads what the connection has sent; a whole hand-off is queued and posted to the receiver,
    // or refused when the queue is full. Answers whether the connection stays open among the
    // ones being read.
    bool Read(Connection& c)
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                c.bytes.append(buffer, std::size_t(n));
                if (c.bytes.size() > 4 + kMaxBytes)
                    return false;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            // Closed, or failed: a start that gave up waiting (and told its user so) is not
            // acted on later.
            return false;
        }
        if (c.bytes.size() < 4)
            return true;
        const auto* b = reinterpret_cast<const unsigned char*>(c.bytes.data());
        const std::uint32_t length = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
        if (length > kMaxBytes || c.bytes.size() > 4 + std::size_t(length))
            return false;
        if (c.bytes.size() < 4 + std::size_t(length))
            return true;  // the rest has not arrived yet
        if (int(m_waiting.size()) >= kMaxQueued) {
            ::send(c.fd, &kBusy, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            return false;
        }
        // Posted before the answer goes out: a start that heard it has its hand-off on its way.
        // The receiver runs on the user-interface thread, at a turn of its loop.
        const std::uint64_t id = ++m_nLastId;
        auto pending = std::make_shared<HandOffTicket::Pending>(m_pAnswers, id);
        m_waiting[id] = c.fd;
        m_pReceiver->Post(SplitArguments(c.bytes.data() + 4, length), std::move(pending));
        ::send(c.fd, &kQueued, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        c.fd = -1;  // the queue holds it now
        return false;
    }

    // The program's answer to a queued hand-off: taken, or dropped (the start acts on it itself).
    void Answer(std::uint64_t id, bool taken)
    {
        const auto it = m_waiting.find(id);
        if (it == m_waiting.end())
            return;
        if (taken)
            ::send(it->second, &kTaken, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(it->second);
        m_waiting.erase(it);
    }

    static void Close(std::list<Connection>& connections, std::list<Connection>::iterator it)
    {
        if (it->fd >= 0)
            ::close(it->fd);
        connections.erase(it);
    }

    const int m_fd;
    const std::unique_ptr<Event> m_pStop;  // set once: the thread ends
    const std::shared_ptr<HandOffAnswers> m_pAnswers;
    // Lives on the user-interface thread; the thread posts the hand-offs to it.
    std::unique_ptr<HandOffReceiver> m_pReceiver;
    // The listener's thread (and its destructor, once the thread has ended).
    // The hand-offs in the program's queue: their starts wait on these connections for the answer.
    std::map<std::uint64_t, int> m_waiting;
    std::uint64_t m_nLastId = 0;
    std::thread m_thread;
};

std::string InstanceChannel::NameFor(const std::string& profileDirectory)
{
    std::string dir;
    try {
        dir = GetRuntimeDirectory();
    } catch (const CFileException&) {
        return {};
    }
    char name[32];
    std::snprintf(name, sizeof name, "%zx.sock", std::hash<std::string>()(profileDirectory));
    return dir + name;
}

InstanceChannel::InstanceChannel(std::string name) : m_name(std::move(name)) {}

InstanceChannel::~InstanceChannel()
{
    // The socket goes while the lock is still held, so that no later start listens on a name
    // this one is about to remove.
    if (m_pListener) {
        m_pListener.reset();
        ::unlink(m_name.c_str());
    }
}

InstanceChannel::EStart InstanceChannel::Start(const std::vector<std::string>& arguments, int timeoutMs,
                                               const std::function<void()>& queued)
{
    if (m_name.empty())
        return EStart::First;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool dropped = false;
    for (;;) {
        if (m_lock.TryLock(m_name + ".lock"))
            return EStart::First;
        switch (TryHandOff(arguments, MillisecondsLeft(deadline), queued)) {
        case EAttempt::Taken: return EStart::HandedOff;
        case EAttempt::Unanswered: return dropped ? EStart::Dropped : EStart::NoAnswer;
        case EAttempt::Busy: return EStart::Busy;
        case EAttempt::Dropped:
            // The program ended (or is ending) before it took them: once it is gone, this start
            // takes its place, or hands them to the start that took it.
            dropped = true;
            deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
            continue;
        case EAttempt::NotConnected: break;
        }
        if (MillisecondsLeft(deadline) == 0)
            return dropped ? EStart::Dropped : EStart::NoAnswer;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kRetryMs, MillisecondsLeft(deadline))));
    }
}

bool InstanceChannel::HandOff(const std::vector<std::string>& arguments, int timeoutMs, const std::function<void()>& queued)
{
    return TryHandOff(arguments, timeoutMs, queued) == EAttempt::Taken;
}

InstanceChannel::EAttempt InstanceChannel::TryHandOff(const std::vector<std::string>& arguments, int timeoutMs,
                                                      const std::function<void()>& queued)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string payload;
    for (const std::string& a : arguments) {
        payload += a;
        payload += '\0';
    }
    SocketAddress address;
    if (payload.size() > kMaxBytes || !address.Set(m_name))
        return EAttempt::NotConnected;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return EAttempt::NotConnected;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // A local connect completes at once or fails at once (no listener, or its queue is full).
    // Whoever listens must be this user: another user's socket never hears the arguments.
    if (::connect(fd, address.Get(), SocketAddress::kSize) != 0 || !PeerIsThisUser(fd))
        return EAttempt::NotConnected;
    const std::uint32_t length = std::uint32_t(payload.size());
    const char header[4] = {char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
    const std::string message = std::string(header, 4) + payload;
    for (std::size_t sent = 0; sent < message.size();) {
        if (!WaitFor(fd, POLLOUT, deadline))
            return EAttempt::Unanswered;
        const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return EAttempt::NotConnected;
        sent += std::size_t(n);
    }
    // The first answer comes at once from a program that runs; the second once the program takes
    // the hand-off, however long its queue waits (a dialog may be open).
    bool inQueue = false;
    for (;;) {
        if (!WaitFor(fd, POLLIN, inQueue ? Clock::time_point::max() : deadline))
            return EAttempt::Unanswered;
        char answer = 0;
        const ssize_t n = ::recv(fd, &answer, 1, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n == 1 && answer == kQueued && !inQueue) {
            inQueue = true;
            if (queued)
                queued();
            continue;
        }
        if (n == 1 && answer == kTaken && inQueue)
            return EAttempt::Taken;
        if (n == 1 && answer == kBusy && !inQueue)
            return EAttempt::Busy;
        // Closed without an answer: before the hand-off was queued, the listener turned the
        // connection away (it serves a few at a time) before reading it; after, the program
        // ended without taking it.
        return inQueue ? EAttempt::Dropped : EAttempt::NotConnected;
    }
}

bool InstanceChannel::Listen(std::function<void(std::vector<std::string>)> receiver)
{
    return Listen([receiver = std::move(receiver)](std::vector<std::string> arguments, HandOffTicket ticket) {
        ticket.Take();
        receiver(std::move(arguments));
    });
}

bool InstanceChannel::Listen(std::function<void(std::vector<std::string>, HandOffTicket)> receiver)
{
    m_pListener.reset();
    if (m_name.empty() || !m_lock.TryLock(m_name + ".lock"))
        return false;
    // A program that holds the lock but cannot listen would leave every later start waiting for
    // an answer that never comes: it lets the lock go, and each start runs on its own.
    if (!ListenLocked(std::move(receiver))) {
        m_lock.Unlock();
        return false;
    }
    return true;
}

bool InstanceChannel::ListenLocked(std::function<void(std::vector<std::string>, HandOffTicket)> receiver)
{
    SocketAddress address;
    if (!address.Set(m_name))
        return false;
    // The lock is free, so whatever socket has the name was left by a program that ended.
    struct stat st {};
    if (::lstat(m_name.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || ::unlink(m_name.c_str()) != 0)
            return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A burst of starts waits in the queue rather than being refused before the thread takes it.
    int error = 0;
    std::unique_ptr<Event> stop = Event::Create(true, false, error);
    std::unique_ptr<Event> answered = Event::Create(true, false, error);
    if (!stop || !answered || ::bind(fd, address.Get(), SocketAddress::kSize) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return false;
    }
    m_pListener = std::make_unique<Listener>(fd, std::move(stop), std::move(answered), std::move(receiver));
    return true;
}

bool InstanceChannel::IsListening() const
{
    return m_pListener != nullptr;
}

}  // namespace kiv
