#include "core/storage/AnswerWatch.h"

#include "core/storage/StorageLog.h"

#include <QMutexLocker>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct ProcessSocket
{
    int fd;
    quint64 inode;
};

// The sockets the process holds now. A descriptor may be closed and taken
// again meanwhile: whoever acts on one checks the inode on a duplicate.
QList<ProcessSocket> ProcessSockets()
{
    QList<ProcessSocket> sockets;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return sockets;
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own)
            continue;
        struct stat st;
        if (::fstat(int(fd), &st) == 0 && S_ISSOCK(st.st_mode))
            sockets.append({int(fd), quint64(st.st_ino)});
    }
    ::closedir(dir);
    return sockets;
}

quint64 SocketInode(int fd)
{
    struct stat st;
    return fd >= 0 && ::fstat(fd, &st) == 0 ? quint64(st.st_ino) : 0;
}

// Whether the socket is connected to a server at `port`: over the network,
// or the server's own socket file (".s.PGSQL.<port>").
bool PeerOnPort(int fd, int port)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    switch (address.ss_family) {
    case AF_INET:
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port) == port;
    case AF_INET6:
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port) == port;
    case AF_UNIX: {
        const auto& local = reinterpret_cast<const sockaddr_un&>(address);
        const size_t room = length > offsetof(sockaddr_un, sun_path) ? length - offsetof(sockaddr_un, sun_path) : 0;
        const QByteArray path(local.sun_path, qsizetype(::strnlen(local.sun_path, room)));
        const QByteArray file = ".s.PGSQL." + QByteArray::number(port);
        return path.endsWith(file);
    }
    default:
        return false;
    }
}

} // namespace

AnswerWatch::AnswerWatch()
{
    m_clock.start();
    m_thread.setObjectName(u"answer-watch"_s);
    m_ticker = new QObject;
    m_timer = new QTimer(m_ticker);
    m_timer->setInterval(kTickMs);
    QObject::connect(m_timer, &QTimer::timeout, m_ticker, [this] { Tick(); });
    m_ticker->moveToThread(&m_thread);
    m_thread.start();
}

AnswerWatch::~AnswerWatch()
{
    QMetaObject::invokeMethod(m_ticker, [t = m_ticker] { delete t; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    for (Entry& entry : m_entries)
        CloseSocket(entry);
}

void AnswerWatch::CloseSocket(Entry& entry)
{
    if (entry.socket >= 0)
        ::close(entry.socket);
    entry.socket = -1;
    entry.inode = 0;
}

int AnswerWatch::Add(qint64 boundMs, const std::atomic<bool>* ending)
{
    const QMutexLocker lock(&m_lock);
    const int id = ++m_next;
    Entry& entry = m_entries[id];
    entry.boundMs = boundMs;
    entry.ending = ending;
    return id;
}

void AnswerWatch::Remove(int id)
{
    const QMutexLocker lock(&m_lock);
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    CloseSocket(*it);
    m_entries.erase(it);
}

void AnswerWatch::SetSocket(int id, int socket)
{
    const QMutexLocker lock(&m_lock);
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    CloseSocket(*it);
    it->cut = false;
    it->opening = false;
    it->before.clear();
    if (socket >= 0)
        it->socket = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    it->inode = SocketInode(it->socket);
}

void AnswerWatch::Await(int id)
{
    const QMutexLocker lock(&m_lock);
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    it->awaiting = true;
    it->waitBoundMs = it->boundMs;
    it->since = m_clock.elapsed();
    it->endSeen = -1;
    it->opening = false;
    it->before.clear();
    StartTicking();
}

void AnswerWatch::AwaitOpening(int id, int port, qint64 boundMs)
{
    // Taken before the session makes its socket, outside the lock.
    QSet<quint64> before;
    for (const ProcessSocket& socket : ProcessSockets())
        before.insert(socket.inode);
    const QMutexLocker lock(&m_lock);
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    it->awaiting = true;
    it->waitBoundMs = std::max(boundMs, it->boundMs);
    it->since = m_clock.elapsed();
    it->endSeen = -1;
    it->cut = false;
    it->opening = true;
    it->port = port;
    it->before = std::move(before);
    StartTicking();
}

int AnswerWatch::ShutOpening(const Entry& entry, const QList<const Entry*>& due) const
{
    QSet<quint64> owned;
    for (const Entry& other : m_entries) {
        if (other.inode != 0)
            owned.insert(other.inode);
    }
    int shut = 0;
    for (const ProcessSocket& socket : ProcessSockets()) {
        if (entry.before.contains(socket.inode) || owned.contains(socket.inode))
            continue;
        // Made since another session began opening too, which is not cut
        // now: it may be that one's. Left for a later tick, when that one has
        // its socket or is cut as well.
        bool another = false;
        for (const Entry& other : m_entries) {
            if (&other != &entry && other.opening && !other.cut && !due.contains(&other)
                && !other.before.contains(socket.inode))
                another = true;
        }
        if (another)
            continue;
        const int copy = ::fcntl(socket.fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            continue;
        if (SocketInode(copy) == socket.inode && PeerOnPort(copy, entry.port)) {
            ::shutdown(copy, SHUT_RDWR);
            ++shut;
        }
        ::close(copy);
    }
    return shut;
}

bool AnswerWatch::Cut(int id) const
{
    const QMutexLocker lock(&m_lock);
    const auto it = m_entries.constFind(id);
    return it != m_entries.cend() && it->cut;
}

void AnswerWatch::Done(int id)
{
    const QMutexLocker lock(&m_lock);
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    it->awaiting = false;
    it->opening = false;
    it->before.clear();
}

void AnswerWatch::StartTicking()
{
    if (std::exchange(m_ticking, true))
        return;
    QMetaObject::invokeMethod(m_timer, qOverload<>(&QTimer::start));
}

void AnswerWatch::Tick()
{
    const QMutexLocker lock(&m_lock);
    const qint64 now = m_clock.elapsed();
    bool anyAwaiting = false;
    // Which waits are past their bound or the end's grace.
    QList<Entry*> due;
    QList<const Entry*> dueOpening;
    for (Entry& entry : m_entries) {
        if (!entry.awaiting || entry.cut)
            continue;
        anyAwaiting = true;
        if (entry.ending && entry.ending->load() && entry.endSeen < 0)
            entry.endSeen = now;
        const bool pastBound = now - entry.since >= entry.waitBoundMs;
        const bool pastEnd = entry.endSeen >= 0 && now - std::max(entry.since, entry.endSeen) >= kEndGraceMs;
        if (!pastBound && !pastEnd)
            continue;
        due.append(&entry);
        if (entry.opening && entry.socket < 0)
            dueOpening.append(&entry);
    }
    for (Entry* entry : std::as_const(due)) {
        const qint64 waited = now - entry->since;
        const bool forEnd = waited < entry->waitBoundMs;
        if (entry->opening && entry->socket < 0) {
            // Tried again at the next tick until the session's socket is found.
            if (ShutOpening(*entry, dueOpening) == 0)
                continue;
            qCWarning(lcStorage) << "no answer from the server for" << waited << "ms while opening a session:"
                                 << (forEnd ? "given up for the end" : "given up");
        } else {
            // Both directions: the call waiting to read sees the end of the
            // stream, one waiting to write an error.
            if (entry->socket >= 0)
                ::shutdown(entry->socket, SHUT_RDWR);
            qCWarning(lcStorage) << "no answer from the server for" << waited << "ms:"
                                 << (forEnd ? "given up for the end" : "given up");
        }
        entry->cut = true;
    }
    if (!anyAwaiting) {
        m_timer->stop();
        m_ticking = false;
    }
}
