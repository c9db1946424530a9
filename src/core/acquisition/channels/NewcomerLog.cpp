/*
 * Rate-limits the newcomer lines: Note records the latest peer and served name and counts one
 * more, and Flush writes one line with that count and restarts the interval clock. A note flushes
 * at once when no line was written yet or the interval has passed; otherwise a single-shot timer
 * flushes when the interval ends, so the count is told once per interval at most.
 */
#include "core/acquisition/channels/NewcomerLog.h"

#include "core/acquisition/channels/ChannelLog.h"

#include <algorithm>

NewcomerLog::NewcomerLog(QObject* parent)
    : QObject(parent)
{
    m_flush.setSingleShot(true);
    connect(&m_flush, &QTimer::timeout, this, &NewcomerLog::Flush);
}

void NewcomerLog::Note(const QString& peer, const QString& served)
{
    m_lastPeer = peer;
    m_served = served;
    ++m_pending;
    if (!m_sinceLine.isValid() || m_sinceLine.elapsed() >= m_intervalMs) {
        Flush();
        return;
    }
    // The count is told at the end of the interval, even if no newcomer follows.
    if (!m_flush.isActive())
        m_flush.start(int(std::max<qint64>(0, m_intervalMs - m_sinceLine.elapsed())));
}

void NewcomerLog::Flush()
{
    m_flush.stop();
    if (m_pending == 0)
        return;
    qCInfo(lcTcp).noquote() << m_linkName << m_pending << (m_pending == 1 ? "newcomer" : "newcomers")
                            << "while serving" << m_served << "(latest" << m_lastPeer
                            << ") - the served link must prove itself each time";
    m_pending = 0;
    ++m_lines;
    m_sinceLine.start();
}
