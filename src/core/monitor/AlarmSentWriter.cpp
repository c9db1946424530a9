#include "core/monitor/AlarmSentWriter.h"

#include "core/common/AtomicFile.h"
#include "core/common/LogFile.h"
#include "core/common/ResStrings.h"
#include "core/monitor/MonitorLog.h"
#include "core/monitor/SmsIds.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <mutex>
#include <optional>

using namespace Qt::StringLiterals;

// What the GUI thread hands over and the writer takes: the newest content,
// and whether a write of it is on its way to the writer.
struct AlarmSentWriter::Shared
{
    std::mutex lock;
    std::optional<QByteArray> next;
    bool posted = false;
};

class AlarmSentWriter::Worker : public QObject
{
public:
    Worker(QString path, CLogFile* log, int language, std::shared_ptr<Shared> shared)
        : m_path(std::move(path)), m_log(log), m_language(language), m_shared(std::move(shared))
    {
    }

    // Writes the newest content handed over, if any.
    void WriteNewest()
    {
        std::optional<QByteArray> bytes;
        {
            const std::lock_guard guard(m_shared->lock);
            bytes.swap(m_shared->next);
            m_shared->posted = false;
        }
        if (!bytes)
            return;
        QString error;
        const bool saved = AtomicFile::Replace(m_path, *bytes, &error);
        // Not saved, the file keeps the times it had: the next run may send a
        // lasting alarm once more, never lose one.
        if (!saved && !m_failing) {
            qCWarning(lcAlarm) << "alarm episodes" << m_path << "not saved:" << error;
            if (m_log)
                m_log->WriteLog(LoadResString(SmsIds::kStrSentBookNotSaved, m_language).arg(m_path, error));
        }
        m_failing = !saved;
    }

private:
    const QString m_path;
    CLogFile* const m_log;
    const int m_language;
    std::shared_ptr<Shared> m_shared;
    bool m_failing = false;
};

AlarmSentWriter::AlarmSentWriter(QString path, CLogFile* log, int language)
    : m_path(std::move(path)), m_shared(std::make_shared<Shared>()), m_thread(std::make_unique<QThread>()),
      m_worker(std::make_unique<Worker>(m_path, log, language, m_shared))
{
    m_thread->setObjectName(u"alarm-sent-writer"_s);
    m_worker->moveToThread(m_thread.get());
    m_thread->start();
}

AlarmSentWriter::~AlarmSentWriter()
{
    // After everything handed over: the last write, then the thread ends.
    QMetaObject::invokeMethod(
        m_worker.get(),
        [worker = m_worker.get()] {
            worker->WriteNewest();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    if (m_thread->wait(QDeadlineTimer(kEndWaitMs)))
        return;
    // A write that does not come back (a disk that hangs): left to the end of
    // the process with what it works on.
    qCWarning(lcAlarm) << "the end does not wait for the alarm episodes file" << m_path << ", which is still being written";
    (void)m_worker.release();
    (void)m_thread.release();
}

void AlarmSentWriter::Write(QByteArray bytes)
{
    {
        const std::lock_guard guard(m_shared->lock);
        m_shared->next = std::move(bytes);
        if (m_shared->posted)
            return;
        m_shared->posted = true;
    }
    QMetaObject::invokeMethod(
        m_worker.get(), [worker = m_worker.get()] { worker->WriteNewest(); }, Qt::QueuedConnection);
}

bool AlarmSentWriter::WaitIdle(int ms)
{
    // Shared with the write: a wait given up leaves it something to release.
    auto done = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        m_worker.get(),
        [worker = m_worker.get(), done] {
            worker->WriteNewest();
            done->release();
        },
        Qt::QueuedConnection);
    return done->tryAcquire(1, ms);
}
