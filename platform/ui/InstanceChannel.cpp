#include "InstanceChannel.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>

#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace kiv {

namespace {

constexpr char kAck = 'k';
// A hand-off is a 32-bit length and that many bytes: the arguments in UTF-8, each ended by a
// null. Anything longer is not a command line of ours.
constexpr quint32 kMaxBytes = 64 * 1024;

}  // namespace

std::string InstanceChannel::NameFor(const std::string& profileDirectory)
{
    // A per-user directory when the session has one; the user id keeps /tmp's names apart.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string dir = runtime && runtime[0] == '/' ? std::string(runtime) : std::string("/tmp");
    const std::size_t hash = std::hash<std::string>()(profileDirectory);
    char name[96];
    std::snprintf(name, sizeof name, "/kiv-%u-%zx.sock", unsigned(getuid()), hash);
    return dir + name;
}

InstanceChannel::InstanceChannel(std::string name) : m_name(std::move(name)) {}

InstanceChannel::~InstanceChannel()
{
    if (m_pServer)
        m_pServer->close();  // removes the socket file
}

bool InstanceChannel::HandOff(const std::vector<std::string>& arguments, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(m_name));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray payload;
    for (const std::string& a : arguments) {
        payload.append(a.data(), qsizetype(a.size()));
        payload.append('\0');
    }
    if (quint32(payload.size()) > kMaxBytes)
        return false;
    QByteArray block;
    {
        QDataStream out(&block, QIODevice::WriteOnly);
        out << quint32(payload.size());
    }
    socket.write(block + payload);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    char answer = 0;
    return socket.getChar(&answer) && answer == kAck;
}

bool InstanceChannel::Listen(std::function<void(std::vector<std::string>)> receiver)
{
    m_receiver = std::move(receiver);
    m_pServer = std::make_unique<QLocalServer>();
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QString::fromStdString(m_name);
    if (!m_pServer->listen(name)) {
        // Nobody answered before this start (HandOff failed), so the socket is a crashed run's.
        QLocalServer::removeServer(name);
        if (!m_pServer->listen(name)) {
            m_pServer.reset();
            return false;
        }
    }
    QObject::connect(m_pServer.get(), &QLocalServer::newConnection, m_pServer.get(), [this] {
        while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (socket->bytesAvailable() < 4)
                    return;
                quint32 length = 0;
                {
                    QDataStream in(socket->peek(4));
                    in >> length;
                }
                if (length > kMaxBytes) {
                    socket->abort();
                    return;
                }
                if (socket->bytesAvailable() < qint64(4 + length))
                    return;  // the rest has not arrived yet
                socket->read(4);
                const QByteArray payload = socket->read(length);
                socket->putChar(kAck);
                socket->flush();
                std::vector<std::string> arguments;
                for (const QByteArray& a : payload.split('\0'))
                    arguments.emplace_back(a.constData(), std::size_t(a.size()));
                if (!arguments.empty())
                    arguments.pop_back();  // what follows the last null
                if (m_receiver)
                    m_receiver(std::move(arguments));
            });
        }
    });
    return true;
}

}  // namespace kiv
