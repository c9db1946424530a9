#include "core/storage/AnswerWatch.h"

#include "core/storage/StorageLog.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QPair>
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

// What the watches of the process know of their sessions, for a cut of a
// session being opened, which must find its socket among all the process
// holds: one that another watched session has, or may have made as it opens
// at the same time (and is not to be cut itself now), is not its own.
class WatchedSessions
{
public:
    using Key = QPair<const void*, int>;

    WatchedSessions() { m_clock.start(); }

    void Own(quint64 inode)
    {
        const QMutexLocker lock(&m_lock);
        ++m_owned[inode];
    }
    void Disown(quint64 inode)
    {
        const QMutexLocker lock(&m_lock);
        if (auto it = m_owned.find(inode); it != m_owned.end() && --*it <= 0)
            m_owned.erase(it);
    }
    void Opening(Key key, const QSet<quint64>& before, qint64 boundMs, const std::atomic<bool>* ending)
    {
        const QMutexLocker lock(&m_lock);
        m_opening.insert(key, {before, m_clock.elapsed() + boundMs, ending});
    }
    void Opened(Key key)
    {
        const QMutexLocker lock(&m_lock);
        m_opening.remove(key);
    }
    // Whether the socket is, or may be, another session's than `key`'s.
    bool Elsewhere(Key key, quint64 inode) const
    {
        const QMutexLocker lock(&m_lock);
        if (m_owned.contains(inode))
            return true;
        const qint64 now = m_clock.elapsed();
        for (auto it = m_opening.cbegin(); it != m_opening.cend(); ++it) {
            const Open& other = it.value();
            const bool due = now >= other.deadline || (other.ending && other.ending->load());
            if (it.key() != key && !due && !other.before.contains(inode))
                return true;
        }
        return false;
    }

private:
    struct Open
    {
        QSet<quint64> before;
        qint64 deadline = 0;
        const std::atomic<bool>* ending = nullptr;
    };

    mutable QMutex m_lock;
    QElapsedTimer m_clock;
    QHash<quint64, int> m_owned;   // the sockets of established sessions, by inode
    QHash<Key, Open> m_opening;
};

// Never destroyed: a watch may still go after the statics at the end.
WatchedSessions& Watched()
{
    static WatchedSessions* const sessions = new WatchedSessions;
    return *sessions;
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
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        Watched().Opened({this, it.key()});
        CloseSocket(*it);
    }
}

void AnswerWatch::CloseSocket(Entry& entry)
{
    if (entry.socket >= 0)
        ::close(entry.socket);
    if (entry.inode != 0)
        Watched().Disown(entry.inode);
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
    Watched().Opened({this, id});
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
    Watched().Opened({this, id});
    if (socket >= 0)
        it->socket = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    it->inode = SocketInode(it->socket);
    if (it->inode != 0)
        Watched().Own(it->inode);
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
    Watched().Opened({this, id});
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
    Watched().Opening({this, id}, before, it->waitBoundMs, it->ending);
    it->before = std::move(before);
    StartTicking();
}

int AnswerWatch::ShutOpening(int id, const Entry& entry) const
{
    int shut = 0;
    for (const ProcessSocket& socket : ProcessSockets()) {
        // One that was there before, or may be another session's: left, to
        // be looked at again at a later tick, when that session has its
        // socket or is cut as well.
        if (entry.before.contains(socket.inode) || Watched().Elsewhere({this, id}, socket.inode))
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
    Watched().Opened({this, id});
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
    QList<QHash<int, Entry>::iterator> due;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        Entry& entry = *it;
        if (!entry.awaiting || entry.cut)
            continue;
        anyAwaiting = true;
        if (entry.ending && entry.ending->load() && entry.endSeen < 0)
            entry.endSeen = now;
        const bool pastBound = now - entry.since >= entry.waitBoundMs;
        const bool pastEnd = entry.endSeen >= 0 && now - std::max(entry.since, entry.endSeen) >= kEndGraceMs;
        if (!pastBound && !pastEnd)
            continue;
        due.append(it);
    }
    for (const auto& it : std::as_const(due)) {
        Entry* entry = &*it;
        const qint64 waited = now - entry->since;
        const bool forEnd = waited < entry->waitBoundMs;
        if (entry->opening && entry->socket < 0) {
            // Tried again at the next tick until the session's socket is found.
            if (ShutOpening(it.key(), *entry) == 0)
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
