#include "InstanceChannel.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <list>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "CException.h"

namespace kiv {

namespace {

constexpr char kAck = 'k';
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

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Waits for the descriptor to be ready for the events; false when the time ran out first.
bool WaitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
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

}  // namespace

// The listening end: the socket and its connections, each watched by a notifier on the
// user-interface thread's event loop.
class InstanceChannel::Listener : public QObject {
public:
    Listener(int fd, std::function<void(std::vector<std::string>)> receiver)
        : m_fd(fd), m_receiver(std::move(receiver)), m_notifier(fd, QSocketNotifier::Read)
    {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, this, [this] { Accept(); });
        m_sweep.setInterval(kIdleMs / 3);
        QObject::connect(&m_sweep, &QTimer::timeout, this, [this] { DropIdle(); });
    }
    ~Listener() override
    {
        m_notifier.setEnabled(false);
        for (Connection& c : m_connections)
            Close(c);
        ::close(m_fd);
    }

private:
    struct Connection {
        int fd = -1;
        QSocketNotifier* notifier = nullptr;  // a child; goes with deleteLater, as it may be mid-signal
        std::string bytes;
        Clock::time_point since;
    };

    void Accept()
    {
        for (;;) {
            const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
                    continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK) {
                    // No descriptor or memory for it now: the listener stays, and tries again
                    // once some may have been freed.
                    m_notifier.setEnabled(false);
                    QTimer::singleShot(kAcceptPauseMs, this, [this] { m_notifier.setEnabled(true); });
                }
                return;
            }
            // Another user's connection, or one more than are served at once, is closed at
            // once: a flood holds no more descriptors than the few being served.
            if (!PeerIsThisUser(fd) || int(m_connections.size()) >= kMaxConnections) {
                ::close(fd);
                continue;
            }
            m_connections.push_back({fd, new QSocketNotifier(fd, QSocketNotifier::Read, this), {}, Clock::now()});
            auto it = std::prev(m_connections.end());
            QObject::connect(it->notifier, &QSocketNotifier::activated, this, [this, it] { Read(it); });
            if (!m_sweep.isActive())
                m_sweep.start();
        }
    }

    void Read(std::list<Connection>::iterator it)
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(it->fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                it->bytes.append(buffer, std::size_t(n));
                if (it->bytes.size() > 4 + kMaxBytes)
                    return Drop(it);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            // Closed, or failed: a start that gave up waiting (and told its user so) is not
            // acted on later.
            return Drop(it);
        }
        if (it->bytes.size() < 4)
            return;
        const auto* b = reinterpret_cast<const unsigned char*>(it->bytes.data());
        const std::uint32_t length = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
        if (length > kMaxBytes || it->bytes.size() > 4 + std::size_t(length))
            return Drop(it);
        if (it->bytes.size() < 4 + std::size_t(length))
            return;  // the rest has not arrived yet
        ::send(it->fd, &kAck, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        std::vector<std::string> arguments = SplitArguments(it->bytes.data() + 4, length);
        Drop(it);
        // Last: the receiver may open a song or a modal dialog, whose loop may serve other
        // connections (or end the program); nothing of this one is used after it.
        if (m_receiver) {
            const auto receiver = m_receiver;
            receiver(std::move(arguments));
        }
    }

    void DropIdle()
    {
        const Clock::time_point limit = Clock::now() - std::chrono::milliseconds(kIdleMs);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            auto next = std::next(it);
            if (it->since < limit)
                Drop(it);
            it = next;
        }
    }

    void Drop(std::list<Connection>::iterator it)
    {
        Close(*it);
        m_connections.erase(it);
        if (m_connections.empty())
            m_sweep.stop();
    }

    static void Close(Connection& c)
    {
        c.notifier->setEnabled(false);
        c.notifier->deleteLater();
        ::close(c.fd);
    }

    int m_fd;
    std::function<void(std::vector<std::string>)> m_receiver;
    QSocketNotifier m_notifier;
    QTimer m_sweep;  // runs while connections are open
    std::list<Connection> m_connections;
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

InstanceChannel::EStart InstanceChannel::Start(const std::vector<std::string>& arguments, int timeoutMs)
{
    if (m_name.empty())
        return EStart::First;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (m_lock.TryLock(m_name + ".lock"))
            return EStart::First;
        switch (TryHandOff(arguments, MillisecondsLeft(deadline))) {
        case EAttempt::Taken: return EStart::HandedOff;
        case EAttempt::Unanswered: return EStart::NoAnswer;
        case EAttempt::NotConnected: break;
        }
        if (MillisecondsLeft(deadline) == 0)
            return EStart::NoAnswer;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kRetryMs, MillisecondsLeft(deadline))));
    }
}

bool InstanceChannel::HandOff(const std::vector<std::string>& arguments, int timeoutMs)
{
    return TryHandOff(arguments, timeoutMs) == EAttempt::Taken;
}

InstanceChannel::EAttempt InstanceChannel::TryHandOff(const std::vector<std::string>& arguments, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string payload;
    for (const std::string& a : arguments) {
        payload += a;
        payload += '\0';
    }
    sockaddr_un address;
    if (payload.size() > kMaxBytes || !MakeAddress(m_name, address))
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
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || !PeerIsThisUser(fd))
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
    for (;;) {
        if (!WaitFor(fd, POLLIN, deadline))
            return EAttempt::Unanswered;
        char answer = 0;
        const ssize_t n = ::recv(fd, &answer, 1, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // Closed without an answer: the listener turned the connection away (it serves a few
        // at a time) before reading it.
        return n == 1 && answer == kAck ? EAttempt::Taken : EAttempt::NotConnected;
    }
}

bool InstanceChannel::Listen(std::function<void(std::vector<std::string>)> receiver)
{
    m_pListener.reset();
    sockaddr_un address;
    if (!MakeAddress(m_name, address) || !m_lock.TryLock(m_name + ".lock"))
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
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return false;
    }
    m_pListener = std::make_unique<Listener>(fd, std::move(receiver));
    return true;
}

bool InstanceChannel::IsListening() const
{
    return m_pListener != nullptr;
}

}  // namespace kiv
