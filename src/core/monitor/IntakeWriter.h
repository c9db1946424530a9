#pragma once

#include "core/monitor/FaultSummary.h"
#include "core/monitor/HistoryStore.h"
#include "core/monitor/IntakeOutcome.h"
#include "core/monitor/RealtimeXml.h"
#include "core/common/ProgramFolder.h"
#include "core/registry/StationRemoval.h"
#include "core/storage/DataRecord.h"
#include "core/storage/DbConnection.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <array>
#include <memory>

class CLogFile;

// Stores the intake's real-time rows in the data database and its web copy and
// rebuilds the XML snapshot from them, on a thread of its own: each commit
// waits for the disk (synchronous=FULL), and that wait must not hold up the
// windows. The connections are opened, used and closed on that thread only.
//
// Rows handed over while the thread is still busy are stored together in its
// next pass, one transaction per database, so a slow disk lowers the rate of
// commits instead of lengthening a queue. History batches are stored here too,
// each in a transaction of its own, so that the windows never wait for a
// locked or slow file.
//
// What a database cannot take (the file locked, the disk full, the server
// stopped) waits, per database, in a spool on the disk that outlives the
// program, and is stored in order, once, when the database works again - in
// this run or the next. Only what the disk will not take either waits in
// memory; a history batch counts as kept once it is stored or on the disk.
// The spool is bounded: past the bound the oldest real-time rows go; history
// batches never do. A station is asked for history only while its batch is
// sure to be kept (Taken::historyMayBeAsked): the first batch that needs the
// room set aside for history pauses the downloads.
// The writer tries again on its own every retry period while anything waits.
// A server that stops answering without closing the connection is given up
// after Bounds::answerMs and then tried only once a probe off the writer's
// thread finds it answering: the web copy goes on storing meanwhile.
//
// A station delete is an item of the stream too (RemoveStation): it is carried
// out once everything handed over before it is stored, on the writer's own
// connections, so that every reading is stored under the number its station
// has then.
//
// No call of the GUI thread waits for the writer: each hands its work over and
// returns at once, and what comes of it is collected for TakeResults, which
// passDone announces. What waits in a spool is stored in passes of bounded
// length, between which new hand-overs are taken and the end is served. Only
// the end waits for the writer, and not for a connection attempt or a slice
// of the spool more (see the destructor).
class IntakeWriter : public QObject
{
    Q_OBJECT

public:
    enum Target { Local = 0, Web = 1 };

    // What the snapshot needs, made on the GUI thread and then only read.
    struct XmlView
    {
        QList<RealtimeXml::StationInfo> stations;
        struct Element
        {
            bool found = false;
            QString name;
            QString unit;
        };
        QHash<quint64, Element> elements;   // by ElementKey
        RealtimeXml::Writer::Texts texts;

        static quint64 ElementKey(int code, int FacIndex);
    };

    // The outcome of one pass for one database.
    struct Result : IntakeOutcome
    {
        Target target = Local;
    };

    // How much may wait while a database fails, and how often it is tried.
    struct Bounds
    {
        qint64 spoolBytes = qint64(1024) << 20;       // the spool files together (config.ini [DB] SpoolMB)
        qint64 keepFreeBytes = qint64(64) << 20;      // free space the spool never takes
        qint64 historyReserveBytes = qint64(4) << 20; // per database, set aside while there is room,
                                                      // for history batches on a full disk
        qint64 segmentBytes = qint64(16) << 20;       // at most; less under a small bound
        qint64 memoryRows = 2'000'000;            // per database, when the disk takes nothing
        int retryMs = 2000;
        qint64 answerMs = 10000;                  // a server statement without an answer this long is
                                                  // given up, its readings kept, and the server taken
                                                  // as down until it answers again (at most 30 s)
        int replaySliceMs = 250;                  // what waits is stored for this long per pass (at least
                                                  // a transaction of each kind), then new work goes first
        qint64 faultSummaryMs = FaultSummary::kDefaultPeriodMs;   // a long fault is told at most this often
        QString spoolDir;                         // empty: Data/Spool of the writer's program folder
    };

    // How an opening went.
    struct Opened
    {
        Target target = Local;
        bool ok = false;
        QString error;   // the database's text
        // What the target's spool keeps for databases other than this one:
        // it waits there until one of them is opened again.
        QList<KeptForOther> keptForOthers;
    };

    // What the passes since the last TakeResults did.
    struct Taken
    {
        QList<Result> results;
        quint64 stored = 0;              // the last hand-over a pass has finished
        QList<quint64> historyKept;      // batches stored or on the disk, in hand-over order
        QList<quint64> historyPaused;    // batches that waited in memory after a pass
        QList<Opened> opened;            // openings done, in the order asked
        QList<Target> held;              // holds whose connection is closed, in the order asked
        // Whether a station may be asked for a history batch now: every
        // database named will keep it (IntakeSlot::HistoryMayBeAsked).
        bool historyMayBeAsked = true;
        // Station deletes decided, in the order handed over.
        QList<StationRemoval::Outcome> removals;
    };

    // A record as the intake takes it: the row with the values as they came
    // and each channel's decimals, to which the writer rounds them.
    struct Reading
    {
        DataRecord row;
        std::array<int, 16> decimals{};
    };

    // What waits is spooled in the folder (unless the bounds say elsewhere);
    // what is found, kept, refused or lost is written to `log`, in `language`
    // (0 Chinese, else English): the writer's thread never reads the session,
    // which the GUI thread may change meanwhile.
    IntakeWriter(const ProgramFolder& folder, CLogFile& log, int language, QObject* parent = nullptr);
    // The end, which waits for the writer for a bounded time: it finishes the
    // step it is in, then tries no connection and stores no slice of the spool
    // more; what was handed over and is not stored goes to the spool.
    ~IntakeWriter() override;

    // Every call below returns at once; the writer takes them in order.

    // Before the first Open.
    void SetBounds(const Bounds& bounds);

    // Opens (or re-opens) the target's connection; the outcome is reported
    // (Taken::opened) with the database's text on failure.
    void Open(Target target, const DbConnectionSettings& settings, DbKind kind);

    // Hands the rows over and returns the hand-over's number (counting up
    // from 1), which TakeResults reports once a pass has stored or kept them
    // and everything handed over before. With a view and a path, the snapshot
    // is rebuilt after the rows were stored.
    quint64 Store(QList<Reading> readings, std::shared_ptr<const XmlView> xml, const QString& xmlPath);
    // Hands a history batch over and returns its number (counting up from 1,
    // apart from the real-time hand-overs). The batch counts as kept once
    // every database that was opened has it stored or in its spool.
    quint64 StoreHistory(HistoryBatch batch);
    // Rebuilds the snapshot in the next pass.
    void WriteXml(std::shared_ptr<const XmlView> xml, const QString& xmlPath);
    // The next snapshot reads dCurrent again.
    void ForgetXmlRows();

    // For a while in which the target's file is replaced (a restore): Hold
    // closes the target's connection, reported (Taken::held) once it is
    // closed; what comes meanwhile is kept, in order, and does not count as a
    // failure. Release opens the connection again, on the file then in place,
    // and stores what was kept.
    void Hold(Target target);
    void Release(Target target);

    // A station delete, after everything handed over so far: once that is all
    // stored (the spools included, in their slices, between which the end is
    // served), the databases take the delete (StationRemoval) and its outcome
    // is reported (Taken::removals). When what waits cannot be stored now (a
    // database that fails or is held), nothing changes and the outcome says
    // how many readings wait. The caller hands nothing more over until then:
    // what comes after the delete carries the numbers after it. An end first
    // drops it.
    void RemoveStation(const StationRemoval::Request& request);

    // The outcomes collected since the last call.
    Taken TakeResults();

    // The end's first half, for a caller that must know what came of a
    // station delete before it hands over its last readings: the writer ends
    // the step it is in and starts no other; the outcomes so far are
    // returned. The destructor then stores or spools what is handed over.
    Taken Stop();

    // Waits until everything handed over so far is stored or kept and the
    // spools are stored as far as the databases take them. For tests and
    // benchmarks: while the program runs, nothing waits for the writer.
    void Drain();

signals:
    // Emitted on the writer's thread when TakeResults has news: after each
    // pass, opening and hold.
    void passDone();

private:
    class Worker;

    const ProgramFolder m_folder;
    CLogFile& m_log;
    const int m_language;
    QThread m_thread;
    Worker* m_worker = nullptr;   // lives on m_thread, deleted there
};
