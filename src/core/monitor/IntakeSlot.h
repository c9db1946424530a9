#pragma once

#include "core/monitor/FaultSummary.h"
#include "core/monitor/HistoryStore.h"
#include "core/monitor/IntakeBacklog.h"
#include "core/monitor/IntakeOutcome.h"
#include "core/monitor/RealtimeXml.h"
#include "core/storage/CommitMark.h"
#include "core/storage/DataRecord.h"
#include "core/storage/DataTableWriter.h"
#include "core/storage/DbConnection.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class AnswerWatch;
class CLogFile;

class SpoolRoom;

// One database the intake's writer stores in, the data database or its web
// copy: the connection and the writers on it, what waits for it, and the
// database's marks, by which it tells the waiting items it has from those it
// lacks. What it cannot take waits in its spool, on the disk, before anything
// counts as kept; only what the disk will not take waits in memory.
// Writer thread of the intake only.
class IntakeSlot
{
public:
    // Where and how much it may spool; `tag` names the spool folder and `run`
    // this run in the streams' names, `database` the database its segments
    // keep readings for.
    struct Spool
    {
        QString dir;
        QString base;   // "intake-data" or "intake-web"
        QString tag;
        QString run;
        QString database;
        const std::atomic<bool>* ending = nullptr;   // set once the program ends
        SpoolRoom* room = nullptr;
        qint64 segmentBytes = 0;
        qint64 historyReserveBytes = 0;
        qint64 memoryRows = 0;
        qint64 faultSummaryMs = FaultSummary::kDefaultPeriodMs;   // a long fault is told at most this often
    };

    // What the spool finds, keeps and loses is written to `log`, in `language`
    // (0 Chinese, else English), as are the failures it reports.
    IntakeSlot(CLogFile& log, int language);
    ~IntakeSlot();
    IntakeSlot(const IntakeSlot&) = delete;
    IntakeSlot& operator=(const IntakeSlot&) = delete;

    // Before the first Open: a server statement without an answer for
    // `answerMs` is given up as in an outage, and so is any wait once
    // `ending` turns true (DbConnection::GuardAnswers).
    void GuardAnswers(AnswerWatch& watch, qint64 answerMs, const std::atomic<bool>* ending)
    {
        m_conn.GuardAnswers(watch, answerMs, ending);
    }
    // The first call makes the spool; `local` stores the evaporation status
    // too. A call for another database ends the spool of the one before,
    // whose readings then wait for it, and takes up that of the new one.
    void Configure(const DbConnectionSettings& settings, DbKind kind, const QString& role, bool local,
                   const Spool& spool);
    bool IsConfigured() const { return m_rows != nullptr; }
    // Opens (or opens again) the connection and its writers; once the
    // program ends, only reads what waits and connects no more.
    bool Open();
    QString LastError() const { return m_conn.LastError(); }
    bool HasWriter() const { return m_writer != nullptr; }
    RealtimeXml::Writer* Xml() { return m_xml.get(); }

    // Closed on purpose: everything that comes waits until Release.
    void Hold();
    void Release();

    // How much of what waits one pass may store: what it can until the
    // deadline, at least a transaction of each kind. Once the program ends,
    // nothing of it, and no connection is tried that is not known to work.
    struct Slice
    {
        QDeadlineTimer deadline;
        const std::atomic<bool>* ending = nullptr;

        bool Ending() const { return ending && ending->load(); }
        // Whether a replay that has stored `done` transactions stops here.
        bool Spent(int done) const { return Ending() || (done > 0 && deadline.hasExpired()); }
    };

    // Stores what waits and then the pass's rows (made as item `seq`) and
    // batches, in order, as far as the database and the slice let it; the
    // rest waits.
    IntakeOutcome Store(const QList<DataRecord>& rows, qint64 seq, const QList<HistoryBatch>& batches,
                        const Slice& slice);
    // Whether the last Store stopped at its slice's deadline with more to
    // store: the next pass is to go on at once.
    bool Replaying() const { return m_cut; }
    // Whether a pass must run for the slot even with nothing new.
    bool NeedsPass() const { return !m_loaded || Waiting() > 0; }
    qint64 Waiting() const;
    // What the spool keeps for other databases, as the first opening found it.
    QList<KeptForOther> KeptForOthers() const;
    // Whether this run's batch waits in memory only: not kept.
    bool HistoryInMemory(quint64 ticket) const;
    // Whether a station may be asked for its next history batch: the batch
    // will be kept whatever happens (the whole reserve is set aside for it),
    // or the database stores and nothing waits. The logger moves on with
    // every request, so a batch must never be asked for that could end up in
    // memory only.
    bool HistoryMayBeAsked() const;

    // The program ends: what waits in memory goes to the spool, and the log
    // says what is kept there and what is lost.
    void End();

private:
    // How a pass goes: once a store fails, the rest waits.
    struct Attempt
    {
        bool failing = false;
        QString error;
        void Fail(const QString& why);
    };
    // The readings of earlier runs that the spool held at the start.
    struct Earlier
    {
        bool pending = false;
        qint64 stored = 0;
        qint64 skipped = 0;
    };

    void Close();
    void EnsureLoaded();
    bool EnsureMarks(Attempt& attempt);
    void ForgetEndedRuns();
    bool Stored(const IntakeBacklog::Item& item) const;
    // Whether the last pass stored all it tried on an open connection.
    bool Working() const { return m_writer && m_marks && m_storing; }
    void StoreBatches(const QList<HistoryBatch>& batches, Attempt& attempt, IntakeOutcome& out, const Slice& slice);
    void ReplayBatches(Attempt& attempt, IntakeOutcome& out, const Slice& slice);
    bool StoreBatch(const HistoryBatch& batch, const QString& writer, qint64 seq, bool fromSpool, Attempt& attempt);
    void StoreRows(const QList<DataRecord>& rows, qint64 seq, Attempt& attempt, IntakeOutcome& out,
                   const Slice& slice);
    void ReplayRows(Attempt& attempt, IntakeOutcome& out, const Slice& slice);
    bool InsertRows(const QList<DataRecord>& rows, const QString& writer, qint64 seq, bool fromSpool,
                    Attempt& attempt);
    template <typename Sink, typename Run>
    bool Commit(Sink* store, const QString& writer, qint64 seq, bool fromSpool, Attempt& attempt, Run run);
    // Arms the mark where the transaction needs one: always on the server (a
    // lost commit answer), and for items of the spool everywhere.
    void ArmMark(const QString& writer, qint64 seq, bool fromSpool);
    void Landed(bool stored, bool commitUnknown);
    // Whether items of `writer` were made in this run.
    bool OfThisRun(const QString& writer) const;
    // An item of the spool leaves it: stored now, or found stored already by
    // the database's mark.
    void Replayed(const IntakeBacklog::Item& item, bool alreadyStored, IntakeOutcome& out);
    void Tidy(IntakeOutcome& out);
    void LogDamaged();
    // The long faults: readings dropped past the bound, history batches the
    // database refuses, spool files that cannot be written; told in the log
    // and on standard error.
    void TellDropped(qint64 dropped, qint64 waiting);
    void TellHistoryFailed(const QString& error);
    void TellHistoryStored();
    void TellSpoolWrites();
    void TellDroppedInAll();

    CLogFile& m_log;
    const int m_language;
    DbConnectionSettings m_settings;
    DbKind m_kind = DbKind::Data;
    QString m_role;
    QString m_description;
    bool m_local = false;
    bool m_held = false;
    // Whether the last pass that tried stored everything (or the opening worked).
    bool m_storing = false;
    bool m_cut = false;       // the last pass stopped at its slice's deadline
    DbConnection m_conn;
    std::unique_ptr<DataTableWriter> m_writer;
    std::unique_ptr<RealtimeXml::Writer> m_xml;
    std::unique_ptr<HistoryStore> m_history;
    CommitMark m_mark;
    // The database's marks by writer, while they are known.
    std::optional<QHash<QString, qint64>> m_marks;
    bool m_marksTidied = false;

    Spool m_spool;
    QString m_rowsWriter;
    QString m_historyWriter;
    std::unique_ptr<IntakeBacklog> m_rows;      // waiting real-time rows, a pass an item
    std::unique_ptr<IntakeBacklog> m_batches;   // waiting history batches, one an item
    bool m_loaded = false;
    Earlier m_earlier;

    QElapsedTimer m_clock;
    FaultSummary m_dropped;
    FaultSummary m_historyFailing;
    FaultSummary m_spoolFailing;
};
