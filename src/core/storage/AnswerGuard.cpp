#include "core/storage/AnswerGuard.h"

#include "core/storage/AnswerWatch.h"
#include "core/storage/ServerProbe.h"
#include "core/storage/StorageLog.h"

#include <algorithm>

namespace {

constexpr qint64 kLongestQuietMs = 300000;
// A connection attempt that failed after this long met a path or a server
// that did not answer, not one that refused.
constexpr qint64 kSlowConnectMs = 1000;

} // namespace

AnswerGuard::AnswerGuard(AnswerWatch& watch, qint64 boundMs, const std::atomic<bool>* ending)
    : m_watch(watch), m_id(watch.Add(boundMs, ending)), m_boundMs(boundMs), m_ending(ending)
{
}

AnswerGuard::~AnswerGuard()
{
    // The probe first: it stops within a few milliseconds.
    m_probe.reset();
    m_watch.Remove(m_id);
}

void AnswerGuard::Opened(int socket, int backend)
{
    m_watch.SetSocket(m_id, socket);
    m_backend = backend;
}

void AnswerGuard::Closing()
{
    m_watch.SetSocket(m_id, -1);
    m_backend = 0;
}

void AnswerGuard::Await()
{
    ++m_depth;
    m_watch.Await(m_id);
}

void AnswerGuard::Done()
{
    if (m_depth == 0)
        return;
    // An inner wait was answered: what the outer one still waits for (a
    // statement released, rows read) has its whole bound from here.
    if (--m_depth > 0)
        m_watch.Await(m_id);
    else
        m_watch.Done(m_id);
}

void AnswerGuard::Connecting(int port, int connectSeconds)
{
    ++m_depth;
    m_watch.AwaitOpening(m_id, port, OpeningMs(connectSeconds));
}

void AnswerGuard::Answered()
{
    if (m_depth > 0)
        m_watch.Await(m_id);
}

bool AnswerGuard::Cut() const
{
    return m_watch.Cut(m_id);
}

void AnswerGuard::GiveUp(const DbConnectionSettings& settings, const QString& why)
{
    if (m_backend == 0 && m_silent)
        return;
    Silent(settings, why);
    if (m_backend > 0 && !m_givenUp.contains(m_backend))
        m_givenUp.append(m_backend);
    m_backend = 0;
    // The first is tried again as soon as the server answers; one that
    // answers and then holds the next session as long waits a while first.
    if (++m_givenUpInARow > 1)
        m_quietUntil = QDeadlineTimer(std::min(m_boundMs << std::min(m_givenUpInARow - 1, 16), kLongestQuietMs));
}

void AnswerGuard::ConnectFailed(const DbConnectionSettings& settings, const QString& why, qint64 tookMs)
{
    if (tookMs >= kSlowConnectMs)
        Silent(settings, why);
}

void AnswerGuard::Silent(const DbConnectionSettings& settings, const QString& why)
{
    if (m_silent && !settings.SameServer(m_server)) {
        m_probe.reset();
        m_givenUp.clear();
    }
    m_silent = true;
    m_server = settings;
    m_why = why;
}

bool AnswerGuard::MayConnect(const DbConnectionSettings& settings, int connectSeconds, QString* why)
{
    if (!m_silent)
        return true;
    // Another server is another matter; what was given up on the last one
    // stays with it.
    if (!settings.SameServer(m_server)) {
        m_probe.reset();
        m_givenUp.clear();
        m_silent = false;
        return true;
    }
    if (m_probe) {
        if (const std::optional<ServerProbe::Outcome> outcome = m_probe->Take()) {
            // The others are ended, or never held anything.
            m_givenUp = outcome->holding;
            if (outcome->answered) {
                qCInfo(lcStorage) << "server" << settings.Describe() << "answers again";
                m_silent = false;
                return true;
            }
        }
    } else {
        m_probe = std::make_unique<ServerProbe>(settings, connectSeconds, m_boundMs, m_ending);
    }
    if (!m_probe->Running() && m_quietUntil.hasExpired())
        m_probe->Start(m_givenUp);
    if (why)
        *why = m_why;
    return false;
}
