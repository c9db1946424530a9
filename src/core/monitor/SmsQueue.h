#pragma once

#include "core/monitor/AlarmMessage.h"
#include "core/monitor/SmsWaitingFile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

// The alarm messages that wait for the modem, and the file that keeps them
// (SmsWaitingFile). A message of an alarm joins the one of its station and
// number that waits, carrying its lines too (AlarmMessage::JoinedWith), so
// that the queue keeps one message per station and number and a newer alarm
// never hides an older one; only the message on its way to the modem is not
// joined, nor one of another station name or of a deleted station (number
// 0: it goes alone, under its own name). Messages of this run are tried
// before those kept from the last one,
// so that a new alarm never waits behind them. One that failed waits until
// the next retry (ClearFailed). Plain logic, of one thread (the sender's)
// once made.
class SmsQueue
{
public:
    struct Job
    {
        quint64 serial = 0;
        AlarmMessage message;
        QDateTime queuedAt;      // when its alarm first waited (UTC)
        bool kept = false;       // from the last run's file
        bool failed = false;     // failed: tried again only after ClearFailed
        bool told = false;       // its failure was told
    };

    // What the file of the last run gave.
    struct Restored
    {
        std::vector<AlarmMessage> messages;   // joined by station and number
        qsizetype entries = 0;                // the file's messages read
        QString problem;                      // why the file could not be read whole, if not
        QString aside;                        // where it was then kept
        QString asideError;                   // or why it could not be
    };

    explicit SmsQueue(QString path) : m_file(std::move(path)) {}
    const QString& Path() const { return m_file.Path(); }

    // Takes in what the last run left in the file (entries without a time
    // waited since `now`); a file that cannot be read whole is kept aside,
    // and what could be read of it is written anew at the next Save.
    Restored Restore(const QDateTime& now);

    // Queues the message: joined with the one of its station and number that
    // waits (true), else at the end.
    bool Add(const AlarmMessage& message, const QDateTime& queuedAt);

    // The message to try next, now on its way; none while one is on its way
    // or when every message waiting failed.
    std::optional<Job> Take();
    bool HasNext() const;
    // Those that failed may be tried again.
    void ClearFailed();
    // The message on its way is done: taken by the modem or given up.
    void Remove(quint64 serial);
    // It failed and waits again: when a newer one of its station and number
    // came meanwhile, that one carries it from now on and it leaves the
    // queue. True when this is the first failure of what it carries.
    bool Failed(quint64 serial);

    // Station FacIndex was deleted: its messages (the one on its way too) go
    // under number 0, never joined again, and those of the later stations
    // move down by one, as the stored rows do.
    void StationDeleted(int FacIndex);

    // Takes out the messages (not the one on its way) whose number is not
    // among `numbers`, and gives them.
    std::vector<AlarmMessage> DropAllBut(const QStringList& numbers);
    // The message on its way, when its number is not among `numbers`, is
    // taken out and given.
    std::optional<AlarmMessage> DropIfNotFor(quint64 serial, const QStringList& numbers);

    bool Empty() const { return m_jobs.empty(); }
    int Size() const { return int(m_jobs.size()); }
    // The number of each message, in queue order.
    QStringList Numbers() const;
    QDateTime OldestQueuedAt() const;

    // Whether the queue changed since the last Save.
    bool Dirty() const { return m_dirty; }
    // Writes the queue to the file; false, and why, when it cannot.
    bool Save(QString* error);
    // The number of each message the file holds now, as the last Save (or
    // the file of the last run) left it: what the next start sends.
    const QStringList& OnDisk() const { return m_onDisk; }

private:
    std::deque<Job>::iterator Find(quint64 serial);
    std::deque<Job>::const_iterator FindNext() const;
    bool Join(Job job);

    SmsWaitingFile m_file;
    std::deque<Job> m_jobs;
    quint64 m_serial = 0;
    quint64 m_onItsWay = 0;   // serial of the message with the modem; 0: none
    bool m_dirty = false;
    QStringList m_onDisk;
};
