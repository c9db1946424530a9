/*
 * Keeps the process-wide default answer bound and hands each guarded connection its text language,
 * its bound and the shared cancel flag.
 */
#include "core/storage/WorkGuard.h"

#include "core/storage/DbConnection.h"

#include <QThread>

namespace {

std::atomic<qint64> g_defaultAnswerMs{WorkGuard::kAnswerMs};

} // namespace

void WorkGuard::SetDefaultAnswerMs(qint64 answerMs)
{
    g_defaultAnswerMs = answerMs;
}

qint64 WorkGuard::DefaultAnswerMs()
{
    return g_defaultAnswerMs;
}

WorkGuard::WorkGuard(int language, qint64 answerMs) : m_language(language), m_answerMs(answerMs)
{
}

void WorkGuard::Guard(DbConnection& conn)
{
    conn.SetTextLanguage(m_language);
    conn.GuardAnswers(m_watch, m_answerMs, &m_cancel);
}

bool WorkGuard::Pause(int ms, const std::atomic<bool>& cancel)
{
    // Sleeps in 50 ms steps so a cancel is seen within one step; a wait of 120 ms sleeps 150,
    // rounding up to a multiple of 50.
    for (int waited = 0; waited < ms && !cancel.load(); waited += 50)
        QThread::msleep(50);
    return !cancel.load();
}
