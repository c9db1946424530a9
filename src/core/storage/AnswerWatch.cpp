#include "core/storage/AnswerWatch.h"

#include "core/storage/StorageLog.h"

#include <QMutexLocker>
#include <QTimer>

#include <algorithm>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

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
    if (socket >= 0)
        it->socket = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
}

void AnswerWatch::Await(int id)
{
    const QMutexLocker lock(&m_lock);
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    it->awaiting = true;
    it->since = m_clock.elapsed();
    it->endSeen = -1;
    StartTicking();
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
    if (it != m_entries.end())
        it->awaiting = false;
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
    for (Entry& entry : m_entries) {
        if (!entry.awaiting || entry.cut)
            continue;
        anyAwaiting = true;
        if (entry.ending && entry.ending->load() && entry.endSeen < 0)
            entry.endSeen = now;
        const bool pastBound = now - entry.since >= entry.boundMs;
        const bool pastEnd = entry.endSeen >= 0 && now - std::max(entry.since, entry.endSeen) >= kEndGraceMs;
        if (!pastBound && !pastEnd)
            continue;
        // Both directions: the call waiting to read sees the end of the
        // stream, one waiting to write an error.
        if (entry.socket >= 0)
            ::shutdown(entry.socket, SHUT_RDWR);
        entry.cut = true;
        qCWarning(lcStorage) << "no answer from the server for" << now - entry.since << "ms:"
                             << (pastBound ? "given up" : "given up for the end");
    }
    if (!anyAwaiting) {
        m_timer->stop();
        m_ticking = false;
    }
}
