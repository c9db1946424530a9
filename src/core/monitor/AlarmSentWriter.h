#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class CLogFile;
class QThread;

// Writes the alarm episodes' file (Data/Log/AlarmSent.txt) on a thread of its
// own, so that the GUI thread never waits for a sync: it hands over the
// file's whole new content and returns; contents handed over while a write
// is under way are coalesced into the newest. Each write goes through
// AtomicFile, so the file holds one whole state or the one before. A failure
// is told once while it lasts, in the program's log (with the system's
// reason) and on standard error, as the log may be on the full disk.
class AlarmSentWriter
{
public:
    // How long the end waits for the last write.
    static constexpr int kEndWaitMs = 1000;

    // Logs in `language` (0 Chinese, else English) to `log`, when given.
    AlarmSentWriter(QString path, CLogFile* log, int language);
    // Writes what was handed over last, waiting kEndWaitMs at most; a write
    // that hangs longer is left to the end of the process.
    ~AlarmSentWriter();
    AlarmSentWriter(const AlarmSentWriter&) = delete;
    AlarmSentWriter& operator=(const AlarmSentWriter&) = delete;

    const QString& Path() const { return m_path; }

    // The file's new content; GUI thread.
    void Write(QByteArray bytes);
    // Returns once everything handed over is written or failed, true; false
    // when that took longer than `ms` (tests).
    bool WaitIdle(int ms = 10000);

private:
    class Worker;
    struct Shared;

    const QString m_path;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<Worker> m_worker;
};
