#include "core/shell/SingleInstance.h"


#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr QByteArrayView kRaise = "raise\n";
constexpr QByteArrayView kRaised = "raised\n";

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
    return Folder() + u'/' + m_name + u".lock"_s;
}

QString SingleInstance::SocketPath() const
{
    // A socket path is short (108 bytes), a program folder need not be: the
    // socket lives in the runtime folder under a name made from the folder's
    // real path, which every start on that folder computes alike.
    const QString real = QFileInfo(Folder()).canonicalFilePath();
    const QByteArray key = (real.isEmpty() ? Folder() : real).toUtf8() + '\0' + m_name.toUtf8();
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(20);
    return RuntimeFolder() + u"/corvane-"_s + QString::fromLatin1(digest) + u".sock"_s;
}

bool SingleInstance::Acquire()
{
    QDir().mkpath(Folder());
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
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // Only the answer proves that an instance which still runs got the request.
    QByteArray answer;
    while (!answer.contains(QByteArray(kRaised.data(), kRaised.size())) && answer.size() <= 64) {
        if (!socket.waitForReadyRead(timeoutMs))
            break;
        answer += socket.readAll();
    }
    socket.abort();
    return answer.contains(QByteArray(kRaised.data(), kRaised.size()));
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
                    client->write(kRaised.data(), kRaised.size());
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

void SingleInstance::StopListening()
{
    if (!m_server)
        return;
    m_server->close();
    delete m_server;
    m_server = nullptr;
}
