#pragma once

#include "core/storage/AnswerWatch.h"

#include <QtGlobal>

#include <atomic>

class DbConnection;

// What one piece of work off the GUI thread shares with whoever started it
// (a window, by std::shared_ptr): the flag that ends the work and the watch
// over the answers its server connections wait for. A connection the work
// opens is guarded from its first statement (the session's own start
// included): a wait for an answer longer than the bound, or one still under
// way a short grace after Cancel, is cut (the session's socket shut), and the
// call returns at once with the "no answer" text. So whoever started the work
// never waits for it: it cancels, forgets it, and the work ends by itself
// within the grace, its result dropped. On a SQLite file a wait for a lock
// ends with Cancel too.
//
// Every call is safe from any thread.
class WorkGuard
{
public:
    // As long as the intake's writer waits for a server's answer.
    static constexpr qint64 kAnswerMs = 10000;

    // `language`: of the texts the work's connections write for their
    // failures (0 Chinese, else English), read where the work is started.
    explicit WorkGuard(int language, qint64 answerMs = DefaultAnswerMs());
    WorkGuard(const WorkGuard&) = delete;
    WorkGuard& operator=(const WorkGuard&) = delete;

    // Before the connection opens.
    void Guard(DbConnection& conn);

    // Waits `ms` on the work's thread, or less once `cancel` is set; whether
    // it was not.
    static bool Pause(int ms, const std::atomic<bool>& cancel);

    void Cancel() { m_cancel = true; }
    bool Cancelled() const { return m_cancel.load(); }
    const std::atomic<bool>& CancelFlag() const { return m_cancel; }
    qint64 AnswerMs() const { return m_answerMs; }

    // The bound of every guard made later without one (kAnswerMs); tests
    // shorten it.
    static void SetDefaultAnswerMs(qint64 answerMs);
    static qint64 DefaultAnswerMs();

private:
    std::atomic<bool> m_cancel{false};
    const int m_language;
    const qint64 m_answerMs;
    AnswerWatch m_watch;
};
