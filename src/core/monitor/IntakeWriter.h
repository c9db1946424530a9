#pragma once

// The intake has two sides, named apart. The GUI thread (RealtimeIntake) hands work over
// (HandOver...) and collects the writer's reports (CollectReports, announced by reportsReady); it
// opens no database. The writer (this class, on a thread of its own) stores, spools and gives up.
// A report guarantees what its row below says and no more. "Finished" and "kept" (RecordIntake's
// `kept`) are not "stored": a reading only spooled still carries the station number it was handed
// over with, so whatever renumbers stored rows (a station delete) waits until it is stored.
//
// report         what it guarantees                         carried by                  who may act on it
// -------------  -----------------------------------------  --------------------------  -----------------------------
// handed over    The GUI thread gave it to the writer,      the number HandOver and     nobody. The GUI thread keeps
//                which holds it in memory. Nothing is safe  HandOverHistory return      a record's values until its
//                yet: a kill loses it. An end stores or                                 hand-over is finished.
//                spools it, or counts it lost.
//
// finished       A pass has been through every hand-over    Reports::lastFinished       the GUI thread: the map
//                up to the number: each reading is stored                               (realtimeValues) and the
//                in each database, or waits for it                                      alarm check, which must not
//                (spooled or in memory), or is given up.                                wait for an outage to end.
//                Which of them it does not say.                                         Nothing that needs the
//                                                                                       reading stored.
//
// spooled        Written to the database's spool and        a batch:                    the GUI thread: the station's
//                synced: survives a kill and a power cut,   Reports::historyKept, once  logger may move past a kept
//                and is stored in order and once (the       every database named has    batch (RecordIntake's `kept`,
//                commit mark) when the database works       it stored or spooled        run once history may be
//                again, in this run or the next. NOT        ("kept"); real-time rows    asked). Nobody may take it as
//                stored: it carries the station number it   only as a count:            stored.
//                was handed over with. Past the spool's     Result::waiting
//                bound real-time rows still go, oldest
//                first; history batches do not.
//
// in memory      The disk took nothing: it waits in the     Reports::historyInMemory    the GUI thread: the batch's
//                writer's memory only, real-time rows up    (batches), Result::waiting  download pauses (told in the
//                to Bounds::memoryRows (then the oldest     (a count)                   log).
//                are given up). A kill loses it; an end
//                spools it or counts it lost.
//
// stored         Committed in that database, once: a        no report per reading. A    the writer: its snapshot
//                transaction that could be tried twice      Result with waiting 0:      (XML) is made from stored
//                (from the spool, or on a server whose      everything up to            rows, and a station delete
//                answer may be lost) moves the commit mark  lastFinished is stored in   runs only once nothing waits
//                with it. It carries the station number it  that database or given up.  in any database. The GUI
//                was handed over with.                      Result::recovered: the      thread: the log's "stored
//                                                           spool's rows stored in the  again".
//                                                           pass
//
// given up       Gone for good, never tried again:          Result::dropped (the        the operator, who reads the
//                real-time rows past the spool's or the     bounds); the rest only in   log. Nothing in the program.
//                memory's bound, spool items that cannot    the log
//                be read back, damaged or cut segments,
//                what still waits in memory at the end,
//                rows for a database never named. Each is
//                told in the log (most on standard error
//                too), with its count where it is known.
//
// kept for       Spool segments naming a database other     Opened::keptForOthers       the GUI thread: the status
// another        than the one in use: stored in none and                                pane's count. A station
//                left as they are until that database is                                delete is refused while any
//                opened again, then stored there only,                                  wait: they carry the old
//                once.                                                                  numbers.
//
// opened         The target's connection is open, or its    Reports::opened, in the     the GUI thread: Opened(), the
//                opening failed with the database's text;   order asked                 status pane, a message box
//                a failed one is tried again with every                                 when it failed.
//                pass. What earlier runs spooled goes
//                first.
//
// held           The target's connection is closed, after   Reports::held, in the       the GUI thread: a restore may
//                every hand-over before the Hold. What      order asked                 replace the file.
//                comes meanwhile waits (no failure) until
//                Release opens the file in place.
//
// may be asked   Every database named will keep the next    Reports::historyMayBeAsked  the GUI thread: a station may
//                history batch whatever the disk does: its                              be asked for its next batch;
//                reserve is whole, or it stores with                                    paused downloads go on.
//                nothing waiting.
//
// removal        A station delete handed over               Reports::removals, in the   the GUI thread, by outcome:
//                (HandOverRemoval) is decided, once          order handed over, then     removed: the numbers after
//                everything handed over before it was        each change of a delete     it hold - it moves what it
//                stored (or given up) - stored, not          not settled everywhere      holds and its station list
//                spooled. Each outcome is one of:                                        (the delete's `done`, moved
//                removed: committed in the data database,                                once), then hands over
//                in every other one too when `unfinished`                                what waited. While
//                is empty; else those take it later, from                                `unfinished` is not empty,
//                its record, in this run or the next, and                                station changes wait.
//                the web copy stores nothing until it has.                               refused / ended: nothing
//                refused: nothing changed anywhere, with                                 changed; what waited goes
//                the count that waits and why, or the                                    over under the numbers it
//                database's words. ended: the end came                                   was taken with.
//                before the first commit, nothing changed.                               unknown: nothing yet - the
//                unknown (under way): the data database                                  numbers are not settled;
//                did not answer whether it committed; it                                 what comes waits here, and
//                is asked again until it answers (this run                               at an end is kept for the
//                or the next start), then removed or                                     next start (HeldReadings).
//                refused follows.                                                        Station changes wait.
//
// pass result    For one database and one pass: whether it  Reports::results            the GUI thread: the log's
//                stored all it tried and why not, how many                              lines of a store that fails
//                readings wait for it, how many were given                              and comes back, the status
//                up at its bounds and how many of its                                   pane's count.
//                spool it stored.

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
// sure to be kept (Reports::historyMayBeAsked): the first batch that needs the
// room set aside for history pauses the downloads.
// The writer tries again on its own every retry period while anything waits.
// A server that stops answering without closing the connection is given up
// after Bounds::answerMs and then tried only once a probe off the writer's
// thread finds it answering: the web copy goes on storing meanwhile.
//
// A station delete is an item of the stream too (HandOverRemoval): it is carried
// out once everything handed over before it is stored, on the writer's own
// connections, so that every reading is stored under the number its station
// has then.
//
// No call of the GUI thread waits for the writer: each hands its work over and
// returns at once, and what comes of it is collected as the reports of the
// table above (CollectReports), which reportsReady announces. What waits in a
// spool is stored in passes of bounded length, between which new hand-overs
// are taken and the end is served. Only the end waits for the writer, and not
// for a connection attempt or a slice of the spool more (see the destructor).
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

    // What the writer did since the last CollectReports (the table at the top).
    struct Reports
    {
        QList<Result> results;
        // Every hand-over up to this one has been through a pass: stored, or
        // waiting (spooled or in memory), or given up. Not "stored".
        quint64 lastFinished = 0;
        QList<quint64> historyKept;      // batches stored or spooled in every database, in hand-over order
        QList<quint64> historyInMemory;  // batches that waited in memory only after a pass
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
    // (Reports::opened) with the database's text on failure.
    void Open(Target target, const DbConnectionSettings& settings, DbKind kind);

    // Hands the rows over and returns the hand-over's number (counting up
    // from 1), which Reports::lastFinished reaches once a pass has been
    // through them and everything handed over before. With a view and a
    // path, the snapshot is rebuilt after the rows were stored.
    quint64 HandOver(QList<Reading> readings, std::shared_ptr<const XmlView> xml, const QString& xmlPath);
    // Hands a history batch over and returns its number (counting up from 1,
    // apart from the real-time hand-overs). The batch counts as kept
    // (Reports::historyKept) once every database that was opened has it
    // stored or in its spool.
    quint64 HandOverHistory(HistoryBatch batch);
    // Rebuilds the snapshot in the next pass.
    void HandOverXml(std::shared_ptr<const XmlView> xml, const QString& xmlPath);
    // The next snapshot reads dCurrent again.
    void ForgetXmlRows();

    // For a while in which the target's file is replaced (a restore): Hold
    // closes the target's connection, reported (Reports::held) once it is
    // closed; what comes meanwhile is kept, in order, and does not count as a
    // failure. Release opens the connection again, on the file then in place,
    // and stores what was kept.
    void Hold(Target target);
    void Release(Target target);

    // A station delete, after everything handed over so far: once that is all
    // stored (the spools included, in their slices, between which the end is
    // served), the databases take the delete (StationRemoval) and its outcome
    // is reported (Reports::removals). When what waits cannot be stored now (a
    // database that fails or is held), nothing changes and the outcome says
    // how many readings wait. The caller hands nothing more over until the
    // numbers after it are settled (removed, or refused): what comes after
    // the delete carries the numbers after it. A delete that a database has
    // yet to take, or whose commit the data database has not confirmed, is
    // carried on at every retry, and from its record at the next start (the
    // writer looks for it before it opens anything), until it is settled;
    // meanwhile the web copy keeps what comes in its spool. An end first drops
    // a delete not begun.
    void HandOverRemoval(const StationRemoval::Request& request);

    // The reports since the last call.
    Reports CollectReports();

    // The end's first half, for a caller that must know what came of a
    // station delete before it hands over its last readings: the writer ends
    // the step it is in and starts no other; the reports so far are
    // returned. The destructor then stores or spools what is handed over.
    Reports Stop();

    // Waits until the writer is idle: every hand-over so far finished and the
    // spools stored as far as the databases take them - which, while one
    // fails, is not stored. For tests and benchmarks: while the program runs,
    // nothing waits for the writer.
    void WaitIdle();

signals:
    // Emitted on the writer's thread when CollectReports has news: after each
    // pass, opening and hold.
    void reportsReady();

private:
    class Worker;

    const ProgramFolder m_folder;
    CLogFile& m_log;
    const int m_language;
    QThread m_thread;
    Worker* m_worker = nullptr;   // lives on m_thread, deleted there
};
