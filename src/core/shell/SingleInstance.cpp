#include "core/shell/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr QByteArrayView kRaise = "raise\n";

} // namespace

SingleInstance::SingleInstance(QString folder, QString name, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_name(std::move(name))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::RuntimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

QString SingleInstance::LockPath() const
{
    return m_folder + u'/' + m_name + u".lock"_s;
}

QString SingleInstance::SocketPath() const
{
    return m_folder + u'/' + m_name + u".sock"_s;
}

bool SingleInstance::Acquire()
{
    QDir().mkpath(m_folder);
    m_lock = std::make_unique<QLockFile>(LockPath());
    // A lock is stale only when its process is gone, however long it has been held.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return true;
    m_lock.reset();
    return false;
}

bool SingleInstance::AskRunningToRaise(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRaise.data(), kRaise.size());
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return sent;
}

bool SingleInstance::Listen()
{
    if (m_server)
        return m_server->isListening();
    if (!m_lock)
        return false;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the lock holder gets here, so a socket file left by a crash is stale.
    QLocalServer::removeServer(SocketPath());
    if (!m_server->listen(SocketPath()))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            auto received = std::make_shared<QByteArray>();
            connect(client, &QLocalSocket::readyRead, this, [this, client, received] {
                received->append(client->readAll());
                if (received->contains(QByteArray(kRaise.data(), kRaise.size()))) {
                    received->clear();
                    emit raiseRequested();
                    client->disconnectFromServer();
                } else if (received->size() > 64) {
                    client->abort();   // not one of ours
                }
            });
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        }
    });
    return true;
}
