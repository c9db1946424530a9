#include "AsRoot.h"
#include "CategoryMessages.h"
#include "CurrentRows.h"
#include "IntakeFolder.h"
#include "OpenIntake.h"
#include "PgCluster.h"
#include "ServerProxy.h"
#include "ReadOnlyFile.h"
#include "TempAppDir.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "TmpfsMount.h"

#include "core/common/LogFile.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/monitor/HistoryStore.h"
#include "core/monitor/IntakeBacklog.h"
#include "core/monitor/SpoolFile.h"
#include "core/monitor/SpoolRoom.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/registry/FrameStatus.h"
#include "core/shell/MainFrameState.h"
#include "core/common/FileStamp.h"
#include "core/storage/DbConnection.h"
#include "core/storage/backup/DatabaseBackup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// How long a full-disk case may take when it runs again as root of a user
// namespace of its own.
constexpr int kAsRootMs = 120000;

COneData Record(int minute, double temp, int second = 0)
{
    COneData r;
    r.valid = 1;
    r.year = 2024;
    r.month = 5;
    r.day = 17;
    r.hour = 8;
    r.minute = minute;
    r.second = second;
    r.value[0] = temp;
    r.value[1] = 50.0;
    r.dots.fill(1);
    return r;
}

// Every row `sql` reads, its columns joined by '|', column `timeColumn` as a time text.
QStringList QueryRows(const DbConnectionSettings& settings, const QString& sql, int timeColumn)
{
    DbConnection conn;
    if (!conn.Open(settings, u"test-rows", DbKind::None))
        return {u"cannot open: "_s + conn.LastError()};
    QSqlQuery q(conn.Db());
    if (!q.exec(sql))
        return {u"cannot read: "_s + sql};
    QStringList out;
    while (q.next()) {
        QStringList columns;
        for (int c = 0; c < q.record().count(); ++c)
            columns.append(c == timeColumn ? DbTimeText(q.value(c)) : q.value(c).toString());
        out.append(columns.join(u'|'));
    }
    return out;
}

// "idfac|time|e1" of every dHistory row, in time order.
QStringList HistoryRows(const DbConnectionSettings& settings)
{
    return QueryRows(settings, u"SELECT idfac, \"time\", e1 FROM dHistory ORDER BY \"time\", idfac"_s, 1);
}

// The times of dCurrent's rows, in time order.
QStringList CurrentTimes(const DbConnectionSettings& settings)
{
    QStringList times;
    for (const QString& row : CurrentRows(settings))
        times.append(row.section(u'|', 1, 1));
    return times;
}

// "2024-05-17 08:mm:00" for minutes first … last.
QStringList MinuteTimes(int first, int last)
{
    QStringList out;
    for (int m = first; m <= last; ++m)
        out.append(u"2024-05-17 08:%1:00"_s.arg(m, 2, 10, QChar(u'0')));
    return out;
}

QStringList Expected(int idfac, int firstMinute, int count)
{
    QStringList out;
    for (int m = firstMinute; m < firstMinute + count; ++m)
        out.append(u"%1|2024-05-17 08:%2:00|%3"_s.arg(idfac).arg(m, 2, 10, QChar(u'0')).arg(m));
    return out;
}

// The times of dCurrent's rows in the order they were stored.
QStringList CurrentTimesAsStored(const DbConnectionSettings& settings)
{
    return QueryRows(settings, u"SELECT \"time\" FROM dCurrent ORDER BY idm"_s, 0);
}

// The marks of the database's streams of stored items, by writer.
QHash<QString, qint64> Marks(const DbConnectionSettings& settings)
{
    QHash<QString, qint64> marks;
    for (const QString& row : QueryRows(settings, u"SELECT writer, seq FROM dIntakeMark"_s, -1))
        marks.insert(row.section(u'|', 0, 0), row.section(u'|', 1, 1).toLongLong());
    return marks;
}

// The spool files of the folder whose names start with `prefix`.
QFileInfoList SpoolFiles(const QString& dir, const QString& prefix)
{
    return QDir(dir).entryInfoList({prefix + u"*.spool"_s}, QDir::Files, QDir::Name);
}

qint64 SpoolBytes(const QString& dir, const QString& prefix)
{
    qint64 bytes = 0;
    for (const QFileInfo& file : SpoolFiles(dir, prefix))
        bytes += file.size();
    return bytes;
}

// A database that cannot store for a while: a SQLite file another connection
// holds locked, or a server of the test's own that is stopped.
class Outage
{
public:
    Outage(DbEngine engine, const TempDatabases& dbs) : m_engine(engine)
    {
        if (engine == DbEngine::Sqlite) {
            m_settings = dbs.SqliteFile();
            m_ready = true;
            return;
        }
        m_ready = m_cluster.CreateWithDatabase(u"outage"_s);
        m_settings = m_cluster.Settings(u"outage"_s);
    }
    bool Ready() const { return m_ready; }
    QString Error() const { return m_cluster.Error(); }
    const DbConnectionSettings& Settings() const { return m_settings; }

    bool Begin()
    {
        if (m_engine != DbEngine::Sqlite)
            return m_cluster.Stop();
        return m_lock.Open(m_settings, u"test-lock", DbKind::Data) && m_lock.Begin()
            && m_lock.Exec(u"DELETE FROM dCurrent WHERE idfac = 99"_s);
    }
    bool End()
    {
        if (m_engine != DbEngine::Sqlite)
            return m_cluster.Start();
        m_lock.Rollback();
        m_lock.Close();
        return true;
    }

private:
    DbEngine m_engine;
    PgCluster m_cluster;
    DbConnectionSettings m_settings;
    DbConnection m_lock;
    bool m_ready = false;
};

// Flips a byte of the file in place (its header, or the middle of its items),
// cuts off its last bytes ("torn"), or cuts it at a byte ("cut:N").
bool Damage(const QString& path, const QString& how)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 size = file.size();
    if (how == u"torn"_s)
        return file.resize(size - 5);
    if (how.startsWith(u"cut:"_s))
        return file.resize(how.mid(4).toLongLong());
    const qint64 at = how == u"header"_s ? 0 : (SpoolFile::kHeaderBytes + size) / 2;
    char byte = 0;
    return file.seek(at) && file.getChar(&byte) && file.seek(at) && file.putChar(char(byte ^ 0x5a));
}

// Writes the spool file again with the readings of its second item made
// unreadable (another format), its checksums whole.
bool SpoilSecondItem(const QString& path)
{
    SpoolFile old;
    if (old.Load(path) != SpoolFile::Loaded::Ok)
        return false;
    const QString writer = old.Writer();
    const SpoolFile::Header header{writer, old.Database(), old.RowsBefore().value_or(0)};
    QList<SpoolFile::Item> items;
    while (std::optional<SpoolFile::Item> item = old.ReadNext())
        items.append(*item);
    old.Remove();
    if (items.size() < 2)
        return false;
    items[1].bytes[0] = char(0x7f);
    SpoolFile file;
    if (!file.Create(path, header))
        return false;
    for (const SpoolFile::Item& item : items) {
        if (!file.Append(item.seq, item.rows, item.bytes))
            return false;
    }
    return true;
}

} // namespace

// The intake while its database cannot store: what it is given is kept, in
// memory and past a bound in a spool file, and stored in order, once each,
// when the database works again; the history download waits meanwhile.
class TestIntakeOutage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void backlogKeepsOrderAndDropsTheOldestSegments();
    void backlogSetsAsideAFileThatChanged();
    void endStopsTheCheckOfTheSpool();
    void lockedFileKeepsRealtimeRows();
    void boundDropsTheOldestAndSaysHowMany();
    void postgresRestartLosesNothing();
    void lostCommitAnswerStoresOnce();
    void fullDiskKeepsEverything();
    void fullDiskPausesTheDownloadOnTheReserve();
    void batchAskedForIsKeptWithLittleRoom();
    void downloadPausesUntilABatchCanBeKept();
    void batchBeforeAnyDatabaseWaitsForOne();
    void historyFailuresAreToldWithoutAFlood();
    void spoolThatCannotBeWrittenIsToldInTheLog_data();
    void spoolThatCannotBeWrittenIsToldInTheLog();
    void copiedSpoolFolderLeavesTheFirstOnesMarks();
    void spoolItemsOfThisVersionStillLoad_data();
    void spoolItemsOfThisVersionStillLoad();
    void heldDataFileIsReplacedByARestore();
    void outageEndLeavesASpoolTheNextRunStores_data();
    void outageEndLeavesASpoolTheNextRunStores();
    void spoolStoredBeforeAKillIsNotStoredAgain_data();
    void spoolStoredBeforeAKillIsNotStoredAgain();
    void damagedSpoolIsKeptAside_data();
    void damagedSpoolIsKeptAside();
    void unreadableSpoolItemIsNotCountedStored();
    void readingsKeptForADatabaseAreStoredOnlyThere_data();
    void readingsKeptForADatabaseAreStoredOnlyThere();

private:
    std::unique_ptr<RealtimeIntake> MakeIntake(const DbConnectionSettings& data, IntakeWriter::Bounds bounds = {});
    // Every record of minutes [first, first + count) of station 1, each in a pass of its own.
    void Feed(RealtimeIntake& intake, int first, int count);
    // The same, each stored or kept before the next comes (an item of the spool each).
    void FeedEach(RealtimeIntake& intake, int first, int count);
    // The spool files of real-time rows left by a run that kept passes of
    // `passes` readings each during an outage of `data` (minutes 1, 2, …),
    // an item each (and, with `bounds` saying so, a segment each). `killed`:
    // the files as they were before the run's orderly end, as a kill leaves them.
    QFileInfoList SpoolItems(const DbConnectionSettings& data, const QList<int>& passes,
                             const IntakeWriter::Bounds& bounds = {}, bool killed = false);

    std::unique_ptr<TempAppDir> m_app;
    std::unique_ptr<TempDatabases> m_dbs;
    std::unique_ptr<MainFrameState> m_frame;
};

void TestIntakeOutage::init()
{
    QVERIFY(MakeIntakeFolder(m_app, m_dbs, m_frame));
    QVERIFY(AddIntakeStation(*m_frame, u"North"_s));
}

void TestIntakeOutage::cleanup()
{
    DbConnection::SetTimeouts(10, 10000);
    m_frame.reset();
    m_dbs.reset();
    m_app.reset();
}

std::unique_ptr<RealtimeIntake> TestIntakeOutage::MakeIntake(const DbConnectionSettings& data,
                                                             IntakeWriter::Bounds bounds)
{
    auto intake =
        std::make_unique<RealtimeIntake>(m_frame->Registry(), m_frame->Status(), m_app->folder(), m_app->log());
    bounds.retryMs = 50;
    if (bounds.spoolDir.isEmpty())
        bounds.spoolDir = m_dbs->folder();
    intake->SetBounds(bounds);
    // The data database may be out of order; the web copy is not.
    OpenIntake(*intake, data, m_dbs->SqliteFile(u"web.db"_s));
    if (!intake->Opened(IntakeWriter::Web))
        return nullptr;
    return intake;
}

void TestIntakeOutage::Feed(RealtimeIntake& intake, int first, int count)
{
    for (int m = first; m < first + count; ++m) {
        intake.OnRealtimeRecord(1, Record(m, m));
        QCoreApplication::processEvents();
    }
}

void TestIntakeOutage::FeedEach(RealtimeIntake& intake, int first, int count)
{
    for (int m = first; m < first + count; ++m) {
        intake.OnRealtimeRecord(1, Record(m, m));
        intake.WaitForWriter();
    }
}

QFileInfoList TestIntakeOutage::SpoolItems(const DbConnectionSettings& data, const QList<int>& passes,
                                           const IntakeWriter::Bounds& bounds, bool killed)
{
    Outage outage(DbEngine::Sqlite, *m_dbs);
    auto intake = MakeIntake(data, bounds);
    if (!intake || !outage.Begin())
        return {};
    int minute = 1;
    for (int readings : passes) {
        for (int i = 0; i < readings; ++i, ++minute)
            intake->OnRealtimeRecord(1, Record(minute, minute));
        intake->WaitForWriter();
    }
    const QString dir = m_dbs->folder();
    QTemporaryDir atKill;
    const QFileInfoList before = SpoolFiles(dir, u"intake-"_s);
    for (const QFileInfo& file : before)
        QFile::copy(file.filePath(), atKill.filePath(file.fileName()));
    intake.reset();
    outage.End();
    if (killed) {
        for (const QFileInfo& file : SpoolFiles(dir, u"intake-"_s))
            QFile::remove(file.filePath());
        for (const QFileInfo& file : before)
            QFile::copy(atKill.filePath(file.fileName()), file.filePath());
    }
    // The segments that hold items, not the seal an orderly end leaves after them.
    QFileInfoList segments = SpoolFiles(dir, u"intake-data-rows-"_s);
    segments.removeIf([](const QFileInfo& file) {
        SpoolFile segment;
        segment.Load(file.filePath());
        return segment.Sealed();
    });
    return segments;
}

void TestIntakeOutage::backlogKeepsOrderAndDropsTheOldestSegments()
{
    // Room for three segments of one item each: past it the oldest segment
    // of real-time rows goes; a history item, asked for already, goes past
    // the bound instead, and no rows give way for it.
    const QString dir = m_dbs->folder() + u"/spool"_s;
    const qint64 segment = SpoolFile::kHeaderBytes + SpoolFile::kItemHeaderBytes + 9;
    SpoolRoom room(dir, 3 * segment, 0);
    IntakeBacklog rows(dir, u"test-rows"_s, u"run/r"_s, u"db"_s, room, 1, true);
    IntakeBacklog history(dir, u"test-history"_s, u"run/h"_s, u"db"_s, room, 1, false);
    QCOMPARE(rows.Load() + history.Load(), 0);
    for (int i = 1; i <= 5; ++i)
        QVERIFY(rows.Push(i, 1, QByteArray(9, char('0' + i))));
    QCOMPARE(rows.TakeDropped(), 2);
    QCOMPARE(rows.Rows(), 3);
    QCOMPARE(SpoolFiles(dir, u"test-rows-"_s).size(), 3);
    QVERIFY(history.Push(1, 2, QByteArray(9, 'h')));
    QVERIFY(!history.InMemory(1));
    QCOMPARE(SpoolFiles(dir, u"test-history-"_s).size(), 1);
    QCOMPARE(rows.TakeDropped(), 0);
    QCOMPARE(rows.Rows(), 3);

    // Another run finds them, in order, under the writer that made them.
    SpoolRoom again(dir, 3 * segment, 0);
    IntakeBacklog next(dir, u"test-rows"_s, u"next/r"_s, u"db"_s, again, 1, true);
    QCOMPARE(next.Load(), 3);
    const QList<IntakeBacklog::Item> front = next.Front(10, 10);
    QCOMPARE(front.size(), 3);
    QByteArray order;
    for (const IntakeBacklog::Item& item : front) {
        QCOMPARE(item.writer, u"run/r"_s);
        order += item.bytes.left(1);
    }
    QCOMPARE(order, QByteArray("345"));
    next.PopFront(3);
    QVERIFY(next.IsEmpty());
    QCOMPARE(SpoolFiles(dir, u"test-rows-"_s).size(), 0);
}

// A segment that stops checking out while its items are read back (the disk
// changed it) is set aside with what is left in it, counted; the items read
// before stay, and new ones go to a segment of their own.
void TestIntakeOutage::backlogSetsAsideAFileThatChanged()
{
    const QString dir = m_dbs->folder() + u"/spool"_s;
    SpoolRoom room(dir, 1 << 20, 0);
    IntakeBacklog rows(dir, u"test-rows"_s, u"run/r"_s, u"db"_s, room, 1 << 20, true);
    QCOMPARE(rows.Load(), 0);
    for (int i = 1; i <= 3; ++i)
        QVERIFY(rows.Push(i, 10, QByteArray(100, char('0' + i))));
    const QFileInfoList files = SpoolFiles(dir, u"test-rows-"_s);
    QCOMPARE(files.size(), 1);
    const qint64 size = files.constFirst().size();
    QCOMPARE(room.Used(), size);
    QVERIFY(Damage(files.constFirst().filePath(), u"middle"_s));

    const QList<IntakeBacklog::Item> front = rows.Front(10, 100);
    QCOMPARE(front.size(), 1);
    QCOMPARE(front.constFirst().seq, 1);
    const QList<IntakeBacklog::Damage> damaged = rows.TakeDamaged();
    QCOMPARE(damaged.size(), 1);
    QCOMPARE(damaged.constFirst().name, files.constFirst().fileName());
    QCOMPARE(damaged.constFirst().bytes, size);
    QCOMPARE(damaged.constFirst().lostRows, 20);
    QVERIFY(QFile::exists(dir + u'/' + damaged.constFirst().keptAs));
    QCOMPARE(room.Used(), 0);

    QVERIFY(rows.Push(4, 10, QByteArray(100, '4')));
    rows.PopFront(1);
    const QList<IntakeBacklog::Item> next = rows.Front(10, 100);
    QCOMPARE(next.size(), 1);
    QCOMPARE(next.constFirst().seq, 4);
    QCOMPARE(rows.Rows(), 10);
}

// An end while the segments are checked stops the check: the rest stay as
// they are, counted unread, and what the end spools goes after every segment
// found; the next run takes them all up, in order.
void TestIntakeOutage::endStopsTheCheckOfTheSpool()
{
    const QString dir = m_dbs->folder() + u"/spool"_s;
    SpoolRoom room(dir, 1 << 20, 0);
    {
        IntakeBacklog earlier(dir, u"test-rows"_s, u"earlier/r"_s, u"db"_s, room, 1, true);
        QCOMPARE(earlier.Load(), 0);
        for (int i = 1; i <= 3; ++i)
            QVERIFY(earlier.Push(i, 10, QByteArray(100, char('0' + i))));
    }
    const QFileInfoList files = SpoolFiles(dir, u"test-rows-"_s);
    QCOMPARE(files.size(), 3);
    {
        const std::atomic<bool> ending{true};
        SpoolRoom again(dir, 1 << 20, 0);
        IntakeBacklog ended(dir, u"test-rows"_s, u"ended/r"_s, u"db"_s, again, 1, true);
        QCOMPARE(ended.Load(&ending), 0);
        QCOMPARE(ended.Unread(), 3);
        QVERIFY(ended.Push(1, 5, QByteArray(100, 'e')));
        QCOMPARE(again.Used(), SpoolFiles(dir, u"test-rows-"_s).last().size());
    }
    for (const QFileInfo& file : files)
        QCOMPARE(QFileInfo(file.filePath()).size(), file.size());

    SpoolRoom next(dir, 1 << 20, 0);
    IntakeBacklog later(dir, u"test-rows"_s, u"later/r"_s, u"db"_s, next, 1, true);
    QCOMPARE(later.Load(), 35);
    QCOMPARE(later.Unread(), 0);
    QStringList order;
    for (QList<IntakeBacklog::Item> front; !(front = later.Front(1, 100)).isEmpty(); later.PopFront(1))
        order.append(front.constFirst().writer + u':' + QString::fromLatin1(front.constFirst().bytes.left(1)));
    QCOMPARE(order, (QStringList{u"earlier/r:1"_s, u"earlier/r:2"_s, u"earlier/r:3"_s, u"ended/r:e"_s}));
}

void TestIntakeOutage::lockedFileKeepsRealtimeRows()
{
    DbConnection::SetTimeouts(10, 100);
    const DbConnectionSettings data = m_dbs->SqliteFile();
    auto intake = MakeIntake(data);
    QVERIFY(intake);
    Feed(*intake, 1, 2);
    intake->WaitForWriter();
    QCOMPARE(CurrentRows(data).size(), 2);

    DbConnection other;
    QVERIFY(other.Open(data, u"test-lock", DbKind::Data));
    QVERIFY(other.Begin() && other.Exec(u"DELETE FROM dCurrent WHERE idfac = 99"_s));
    Feed(*intake, 3, 20);
    intake->WaitForWriter();
    QCOMPARE(CurrentRows(data).size(), 2);
    QCOMPARE(intake->WaitingRows(), 20);
    QVERIFY2(m_frame->Status().StoreStatus().contains(u"20 readings are waiting"_s),
             qPrintable(m_frame->Status().StoreStatus()));
    QVERIFY(SpoolBytes(m_dbs->folder(), u"intake-data-rows-"_s) > 0);
    // The web copy is another file and stores on.
    QCOMPARE(CurrentRows(m_dbs->SqliteFile(u"web.db"_s)).size(), 22);

    other.Rollback();
    QTRY_COMPARE(CurrentRows(data).size(), 22);
    QCOMPARE(CurrentTimes(data), MinuteTimes(1, 22));
    QTRY_VERIFY(m_frame->Status().StoreStatus().isEmpty());
    const QString log = ReadFile(m_app->log().Path());
    QCOMPARE(log.count(u"cannot store (database is locked)"_s), 1);
    QCOMPARE(log.count(u"stores again: 20 waiting readings were written"_s), 1);
}

// Past the spool's bound the oldest real-time rows go, and the log says how
// many: once when it starts and, however many passes drop some, once more with
// the count in all when the database stores again. A history batch never
// goes: it was asked for already, so it is kept past the bound, but its
// download pauses (once in the log) until the database stores again.
void TestIntakeOutage::boundDropsTheOldestAndSaysHowMany()
{
    DbConnection::SetTimeouts(10, 100);
    Outage outage(DbEngine::Sqlite, *m_dbs);
    const DbConnectionSettings data = outage.Settings();
    IntakeWriter::Bounds bounds;
    bounds.spoolBytes = 4000;   // a few passes of one row
    bounds.segmentBytes = 1;    // a pass a segment
    bounds.keepFreeBytes = 0;
    bounds.historyReserveBytes = 0;
    auto intake = MakeIntake(data, bounds);
    QVERIFY(intake);
    QVERIFY(outage.Begin());
    FeedEach(*intake, 1, 12);
    const qint64 kept = intake->WaitingRows();
    QVERIFY2(kept > 1 && kept < 12, qPrintable(QString::number(kept)));
    int batchesKept = 0;
    intake->StoreHistoryBatch(1, {Record(1, 1), Record(2, 2)}, [&] { ++batchesKept; });
    FeedEach(*intake, 13, 2);
    QCOMPARE(batchesKept, 0);
    QCOMPARE(SpoolFiles(m_dbs->folder(), u"intake-data-history-"_s).size(), 1);

    outage.End();
    QTRY_COMPARE(batchesKept, 1);
    QTRY_COMPARE(intake->WaitingRows(), 0);
    QCOMPARE(HistoryRows(data), Expected(1, 1, 2));
    const int stored = int(CurrentTimes(data).size());
    QVERIFY2(stored > 1 && stored < 14, qPrintable(QString::number(stored)));
    QCOMPARE(CurrentTimes(data), MinuteTimes(15 - stored, 14));
    const QString log = ReadFile(m_app->log().Path());
    QCOMPARE(log.count(u"the oldest"_s), 1);
    const QRegularExpression inAll(u"Database %1: (\\d+) waiting readings were dropped in all"_s
                                       .arg(QRegularExpression::escape(data.Describe())));
    const QRegularExpressionMatch end = inAll.match(log);
    QVERIFY2(end.hasMatch(), qPrintable(log));
    QCOMPARE(end.captured(1).toInt(), 14 - stored);
    QCOMPARE(log.count(u"were dropped in all"_s), 1);
    QCOMPARE(log.count(u"[North] The history download pauses"_s), 1);
    QCOMPARE(log.count(u"[North] The history download goes on"_s), 1);
}

void TestIntakeOutage::postgresRestartLosesNothing()
{
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    PgCluster cluster;
    QVERIFY2(cluster.CreateWithDatabase(u"outage"_s), qPrintable(cluster.Error()));
    const DbConnectionSettings data = cluster.Settings(u"outage"_s);
    auto intake = MakeIntake(data);
    QVERIFY(intake);
    int batchesStored = 0;
    const auto batch = [&](int first) {
        QList<COneData> records;
        for (int m = first; m < first + 3; ++m)
            records.append(Record(m, m));
        intake->StoreHistoryBatch(1, records, [&] { ++batchesStored; });
    };
    Feed(*intake, 1, 3);
    batch(1);
    intake->WaitForWriter();
    QCOMPARE(batchesStored, 1);

    QVERIFY2(cluster.Stop(), qPrintable(cluster.Error()));
    Feed(*intake, 4, 5);
    batch(4);
    intake->WaitForWriter();
    QCOMPARE(batchesStored, 2);   // kept in the spool: the download goes on
    QCOMPARE(intake->WaitingRows(), 8);
    batch(7);                     // and waits behind it
    intake->WaitForWriter();

    QVERIFY2(cluster.Start(), qPrintable(cluster.Error()));
    QTRY_COMPARE_WITH_TIMEOUT(batchesStored, 3, 15000);
    Feed(*intake, 9, 2);
    intake->WaitForWriter();
    QCOMPARE(CurrentRows(data).size(), 10);
    QStringList current;
    for (const QString& row : CurrentRows(data))
        current.append(row.section(u'|', 0, 2));
    QStringList expected;
    for (int m = 1; m <= 10; ++m)
        expected.append(u"1|2024-05-17 08:%1:00|%2"_s.arg(m, 2, 10, QChar(u'0')).arg(m));
    QCOMPARE(current, expected);
    QCOMPARE(HistoryRows(data), Expected(1, 1, 9));
    QCOMPARE(intake->WaitingRows(), 0);
}

void TestIntakeOutage::lostCommitAnswerStoresOnce()
{
    if (!TempDatabases::HasPostgres())
        QSKIP(TempDatabases::PostgresSkipReason());
    QString error;
    DbConnectionSettings data = m_dbs->CreatePostgres(&error);
    QVERIFY2(!data.database.isEmpty(), qPrintable(error));
    DbConnection make;
    QVERIFY(make.Open(data, u"test-make", DbKind::Data));
    make.Close();
    const DbConnectionSettings direct = data;
    ServerProxy proxy(quint16(data.port));
    data.port = proxy.Port();
    auto intake = MakeIntake(data);
    QVERIFY(intake);
    int batchesStored = 0;

    // A real-time pass and a history batch, each losing its commit's answer.
    proxy.LoseNextCommitAnswer();
    Feed(*intake, 1, 3);
    intake->WaitForWriter();
    QCOMPARE(proxy.CommitAnswersLost(), 1);
    proxy.LoseNextCommitAnswer();
    intake->StoreHistoryBatch(1, {Record(1, 1), Record(2, 2)}, [&] { ++batchesStored; });
    intake->WaitForWriter();
    QTRY_COMPARE(proxy.CommitAnswersLost(), 2);
    Feed(*intake, 4, 1);
    QTRY_COMPARE_WITH_TIMEOUT(batchesStored, 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(intake->WaitingRows(), 0, 10000);
    intake->WaitForWriter();
    QCOMPARE(CurrentRows(direct).size(), 4);
    QCOMPARE(HistoryRows(direct), Expected(1, 1, 2));
}

void TestIntakeOutage::fullDiskKeepsEverything()
{
    // The program folder on a small file system of its own, filled up.
    CORVANE_AS_ROOT(kAsRootMs);
    TmpfsMount disk;
    QString error;
    QVERIFY2(disk.Mount(4 << 20, &error), qPrintable(error));
    const QString mount = disk.Path();
    DbConnection::SetTimeouts(10, 100);
    const DbConnectionSettings data = DbConnectionSettings::SqliteFile(mount + u"/data.db"_s);
    IntakeWriter::Bounds bounds;
    bounds.keepFreeBytes = 0;        // spooling is tried, and fails as well
    bounds.historyReserveBytes = 0;  // and nothing is set aside for history
    bounds.spoolDir = mount;
    auto intake = MakeIntake(data, bounds);
    QVERIFY(intake);
    Feed(*intake, 1, 2);
    intake->WaitForWriter();
    QCOMPARE(CurrentRows(data).size(), 2);

    QVERIFY2(disk.Fill(&error), qPrintable(error));
    int batchesStored = 0;
    Feed(*intake, 3, 20);
    intake->StoreHistoryBatch(1, {Record(1, 1), Record(2, 2)}, [&] { ++batchesStored; });
    intake->WaitForWriter();
    QCOMPARE(batchesStored, 0);
    QCOMPARE(intake->WaitingRows(), 22);

    QVERIFY(disk.MakeRoom());
    QTRY_COMPARE_WITH_TIMEOUT(batchesStored, 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(intake->WaitingRows(), 0, 10000);
    QCOMPARE(CurrentTimes(data), MinuteTimes(1, 22));
    QCOMPARE(HistoryRows(data), Expected(1, 1, 2));
    intake.reset();
    // The download paused while the batch could be kept nowhere: once in the log, and once it went on.
    const QString log = ReadFile(m_app->log().Path());
    QCOMPARE(log.count(u"[North] The history download pauses"_s), 1);
    QCOMPARE(log.count(u"[North] The history download goes on"_s), 1);
}

// The disk fills during a download, the data file on it: the batch the
// database cannot take when it comes was asked for already and goes into the
// room set aside for history, and the download pauses there: the reserve
// holds only batches asked for before it was needed. The program ends before
// room is made, and the next start stores the batch. Real-time readings that
// fitted nowhere are lost, and the log says how many.
void TestIntakeOutage::fullDiskPausesTheDownloadOnTheReserve()
{
    CORVANE_AS_ROOT(kAsRootMs);
    TmpfsMount disk;
    QString error;
    QVERIFY2(disk.Mount(8 << 20, &error), qPrintable(error));
    const QString mount = disk.Path();
    DbConnection::SetTimeouts(10, 100);
    const DbConnectionSettings data = DbConnectionSettings::SqliteFile(mount + u"/data.db"_s);
    IntakeWriter::Bounds bounds;
    bounds.keepFreeBytes = 1 << 20;
    bounds.historyReserveBytes = 256 << 10;
    bounds.spoolDir = mount + u"/spool"_s;
    auto intake = MakeIntake(data, bounds);
    QVERIFY(intake);
    FeedEach(*intake, 1, 2);
    QCOMPARE(CurrentRows(data).size(), 2);
    QVERIFY(intake->HistoryMayBeAsked(1));

    QVERIFY2(disk.Fill(&error), qPrintable(error));
    CategoryMessages messages("corvane.intake");
    int batchesKept = 0;
    intake->StoreHistoryBatch(1, {Record(1, 1), Record(2, 2)}, [&] { ++batchesKept; });
    FeedEach(*intake, 3, 3);
    QCOMPARE(batchesKept, 0);
    QVERIFY(!intake->HistoryMayBeAsked(1));
    QCOMPARE(intake->WaitingRows(), 5);
    intake.reset();
    const QString log = ReadFile(m_app->log().Path());
    QCOMPARE(log.count(u"[North] The history download pauses"_s), 1);
    // Also where a full disk cannot keep it from being read.
    QCOMPARE(messages.Lines().filter(u"[North] The history download pauses"_s).size(), 1);
    QVERIFY2(log.contains(u"The program ended with 3 real-time readings for file "_s + data.path),
             qPrintable(log));
    QVERIFY2(log.contains(u"2 readings waiting for file "_s + data.path + u" are kept in the spool"_s),
             qPrintable(log));

    QVERIFY(disk.MakeRoom());
    intake = MakeIntake(data, bounds);
    QVERIFY(intake);
    QTRY_COMPARE_WITH_TIMEOUT(intake->WaitingRows(), 0, 10000);
    intake.reset();
    QCOMPARE(HistoryRows(data), Expected(1, 1, 2));
    QCOMPARE(CurrentTimes(data), MinuteTimes(1, 2));
}

// A folder with less free space than the spool leaves to the rest of the
// system has no room set aside for history; a batch the database cannot take
// when it comes was asked for already, and is kept on the disk all the same,
// across the program's end.
void TestIntakeOutage::batchAskedForIsKeptWithLittleRoom()
{
    DbConnection::SetTimeouts(10, 100);
    Outage outage(DbEngine::Sqlite, *m_dbs);
    const DbConnectionSettings data = outage.Settings();
    IntakeWriter::Bounds bounds;
    bounds.keepFreeBytes = qint64(1) << 50;   // more than any disk has free
    auto intake = MakeIntake(data, bounds);
    QVERIFY(intake);
    QVERIFY(outage.Begin());
    intake->StoreHistoryBatch(1, {Record(1, 1), Record(2, 2)}, {});
    intake->WaitForWriter();
    intake.reset();
    const QString log = ReadFile(m_app->log().Path());
    QVERIFY2(!log.contains(u"could be neither stored nor kept"_s), qPrintable(log));
    QVERIFY2(log.contains(u"2 readings waiting for file "_s + data.path + u" are kept in the spool"_s),
             qPrintable(log));

    QVERIFY(outage.End());
    intake = MakeIntake(data, bounds);
    QVERIFY(intake);
    QTRY_COMPARE_WITH_TIMEOUT(intake->WaitingRows(), 0, 10000);
    intake.reset();
    QCOMPARE(HistoryRows(data), Expected(1, 1, 2));
}

// With no room set aside for history, a station may be asked for its next
// batch only while the database stores and nothing waits: once it fails, the
// batch in flight is kept but its download waits, and so does any other,
// told once per station; when the database stores again they go on.
void TestIntakeOutage::downloadPausesUntilABatchCanBeKept()
{
    DbConnection::SetTimeouts(10, 100);
    Outage outage(DbEngine::Sqlite, *m_dbs);
    const DbConnectionSettings data = outage.Settings();
    IntakeWriter::Bounds bounds;
    bounds.keepFreeBytes = qint64(1) << 50;
    auto intake = MakeIntake(data, bounds);
    QVERIFY(intake);
    intake->WaitForWriter();
    QVERIFY(intake->HistoryMayBeAsked(1));

    QVERIFY(outage.Begin());
    int batchesKept = 0;
    intake->StoreHistoryBatch(1, {Record(1, 1), Record(2, 2)}, [&] { ++batchesKept; });
    intake->WaitForWriter();
    QCOMPARE(SpoolFiles(m_dbs->folder(), u"intake-data-history-"_s).size(), 1);
    QCOMPARE(batchesKept, 0);
    QVERIFY(!intake->HistoryMayBeAsked(1));
    QVERIFY(!intake->HistoryMayBeAsked(1));

    QVERIFY(outage.End());
    QTRY_COMPARE_WITH_TIMEOUT(batchesKept, 1, 10000);
    QVERIFY(intake->HistoryMayBeAsked(1));
    QCOMPARE(HistoryRows(data), Expected(1, 1, 2));
    const QString log = ReadFile(m_app->log().Path());
    QCOMPARE(log.count(u"[North] The history download pauses"_s), 1);
    QCOMPARE(log.count(u"[North] The history download goes on"_s), 1);
}

// History handed over before any database was named is kept by nobody: its
// download waits until a database takes it; at the end, it is told lost.
void TestIntakeOutage::batchBeforeAnyDatabaseWaitsForOne()
{
    const DbConnectionSettings data = m_dbs->SqliteFile();
    IntakeWriter::Bounds bounds;
    bounds.spoolDir = m_dbs->folder();
    const HistoryBatch batch = HistoryBatch::From(1, false, {Record(1, 1), Record(2, 2)}, nullptr);
    {
        IntakeWriter writer(m_app->folder(), m_app->log(), Session::Current().language);
        writer.SetBounds(bounds);
        const quint64 ticket = writer.HandOverHistory(batch);
        writer.WaitIdle();
        QVERIFY(writer.CollectReports().historyKept.isEmpty());
        writer.Open(IntakeWriter::Local, data, DbKind::Data);
        writer.WaitIdle();
        const IntakeWriter::Reports reports = writer.CollectReports();
        QCOMPARE(reports.opened.size(), 1);
        QVERIFY2(reports.opened.constFirst().ok, qPrintable(reports.opened.constFirst().error));
        QCOMPARE(reports.historyKept, QList<quint64>{ticket});
        QCOMPARE(HistoryRows(data), Expected(1, 1, 2));
    }
    {
        IntakeWriter writer(m_app->folder(), m_app->log(), Session::Current().language);
        writer.SetBounds(bounds);
        writer.HandOverHistory(batch);
        writer.WaitIdle();
        QVERIFY(writer.CollectReports().historyKept.isEmpty());
    }
    const QString log = ReadFile(m_app->log().Path());
    QVERIFY2(log.contains(u"The program ended with 2 history records for - that could be neither stored nor kept"_s),
             qPrintable(log));
}

// A database that refuses history batches for a long while (here a trigger
// that cannot run, as a full disk fails a commit) is told on standard error
// and in the log when it starts and when it ends, not at every attempt.
void TestIntakeOutage::historyFailuresAreToldWithoutAFlood()
{
    const DbConnectionSettings data = m_dbs->SqliteFile();
    auto intake = MakeIntake(data);
    QVERIFY(intake);
    DbConnection other;
    QVERIFY(other.Open(data, u"test-fail", DbKind::Data));
    QVERIFY(other.Exec(u"CREATE TRIGGER fail AFTER INSERT ON dHistory BEGIN INSERT INTO nowhere VALUES (1); END"_s));
    CategoryMessages messages("corvane.intake");
    intake->StoreHistoryBatch(1, {Record(1, 1)}, {});
    intake->WaitForWriter();
    // Tried again every 50 ms, each time in vain.
    QTest::qWait(1000);
    QVERIFY(other.Exec(u"DROP TRIGGER fail"_s));
    QTRY_COMPARE_WITH_TIMEOUT(HistoryRows(data), Expected(1, 1, 1), 10000);
    intake.reset();
    const QStringList lines = messages.Lines().filter(data.path);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].contains(u"nowhere"_s), qPrintable(lines[0]));
    const QRegularExpressionMatch again = QRegularExpression(u"again after (\\d+) failed attempts"_s).match(lines[1]);
    QVERIFY2(again.hasMatch(), qPrintable(lines[1]));
    QVERIFY(again.captured(1).toInt() > 2);
    // The operator's log hears of both: the start once, as the database
    // failing, with its cause (not a second time as history), and the end.
    const QString log = ReadFile(m_app->log().Path());
    const QString failing = u"Database %1 cannot store ("_s.arg(data.Describe());
    QCOMPARE(log.count(failing), 1);
    QVERIFY2(log.mid(log.indexOf(failing)).section(u'\n', 0, 0).contains(u"nowhere"_s), qPrintable(log));
    QCOMPARE(log.count(u"History data could not be stored"_s), 0);
    QCOMPARE(log.count(u"History batches are stored in %1 again after %2 failed attempts"_s
                           .arg(data.Describe(), again.captured(1))),
             1);
}

void TestIntakeOutage::spoolThatCannotBeWrittenIsToldInTheLog_data()
{
    QTest::addColumn<bool>("folderIsAFile");
    QTest::newRow("folder cannot be made") << true;
    QTest::newRow("folder made unwritable") << false;
}

// A spool that cannot be written keeps the readings in memory, and the log
// says so when it starts and when the spool is written again.
void TestIntakeOutage::spoolThatCannotBeWrittenIsToldInTheLog()
{
    QFETCH(bool, folderIsAFile);
    DbConnection::SetTimeouts(10, 100);
    Outage outage(DbEngine::Sqlite, *m_dbs);
    IntakeWriter::Bounds bounds;
    bounds.spoolDir = m_dbs->folder() + u"/spool"_s;
    QFile blocker(bounds.spoolDir);
    if (folderIsAFile)
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    else
        QVERIFY(QDir().mkpath(bounds.spoolDir));
    auto intake = MakeIntake(outage.Settings(), bounds);
    QVERIFY(intake);
    {
        std::unique_ptr<ReadOnlyFile> unwritable;
        if (!folderIsAFile) {
            unwritable = std::make_unique<ReadOnlyFile>(bounds.spoolDir);
            if (!unwritable->isReadOnly())
                QSKIP("this file system cannot make a folder unwritable for this process");
        }
        QVERIFY(outage.Begin());
        FeedEach(*intake, 1, 3);
        QCOMPARE(intake->WaitingRows(), 3);
        QVERIFY(SpoolFiles(bounds.spoolDir, u"intake-data-rows-"_s).isEmpty());
        const QString log = ReadFile(m_app->log().Path());
        QVERIFY2(log.count(u"The spool for %1 cannot be written"_s.arg(outage.Settings().Describe())) == 1,
                 qPrintable(log));
    }
    if (folderIsAFile) {
        blocker.close();
        QVERIFY(blocker.remove());
    }
    FeedEach(*intake, 4, 1);
    QVERIFY(!SpoolFiles(bounds.spoolDir, u"intake-data-rows-"_s).isEmpty());
    outage.End();
    QTRY_COMPARE(CurrentTimes(outage.Settings()), MinuteTimes(1, 4));
    const QString log = ReadFile(m_app->log().Path());
    QVERIFY2(QRegularExpression(u"The spool for %1 is written again after \\d+ failed writes"_s
                                    .arg(QRegularExpression::escape(outage.Settings().Describe())))
                 .match(log)
                 .hasMatch(),
             qPrintable(log));
}

// A spool folder copied to another place or machine, whose copy writes to
// the same database, must not forget the marks of the runs of the folder it
// was copied from: it names its streams anew. A folder's name from before the
// machine and folder were kept beside it stays its own.
void TestIntakeOutage::copiedSpoolFolderLeavesTheFirstOnesMarks()
{
    const DbConnectionSettings data = m_dbs->SqliteFile();
    IntakeWriter::Bounds bounds;
    bounds.spoolDir = m_dbs->folder() + u"/first"_s;
    const QString tag = u"0f6c1a53-3d5e-4c1f-9a57-6f0e1f7b2c44"_s;
    QVERIFY(QDir().mkpath(bounds.spoolDir));
    QFile id(bounds.spoolDir + u"/spool.id"_s);
    QVERIFY(id.open(QIODevice::WriteOnly) && id.write(tag.toLatin1()) == tag.size());
    id.close();
    auto intake = MakeIntake(data, bounds);
    QVERIFY(intake);
    intake.reset();
    QVERIFY(id.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLatin1(id.readLine()).trimmed(), tag);
    id.close();
    const QString mark = tag + u"/an-earlier-run/r"_s;
    {
        DbConnection conn;
        QVERIFY(conn.Open(data, u"test-mark", DbKind::Data));
        QVERIFY(conn.Exec(u"INSERT INTO dIntakeMark (writer, seq) VALUES (?, 7)"_s, {mark}));
    }
    const QString copy = m_dbs->folder() + u"/copy"_s;
    QVERIFY(QDir().mkpath(copy));
    QVERIFY(QFile::copy(bounds.spoolDir + u"/spool.id"_s, copy + u"/spool.id"_s));

    // A run of the copy reads the marks and forgets those of its own ended runs.
    IntakeWriter::Bounds copied = bounds;
    copied.spoolDir = copy;
    intake = MakeIntake(data, copied);
    QVERIFY(intake);
    FeedEach(*intake, 1, 1);
    intake.reset();
    QCOMPARE(Marks(data).value(mark), 7);

    // A run of the first folder forgets it: that run ended, with nothing left.
    intake = MakeIntake(data, bounds);
    QVERIFY(intake);
    FeedEach(*intake, 2, 1);
    intake.reset();
    QVERIFY(!Marks(data).contains(mark));
}

void TestIntakeOutage::spoolItemsOfThisVersionStillLoad_data()
{
    QTest::addColumn<bool>("lastVersion");
    QTest::newRow("this version's segment") << false;
    // Its header, writer "tag/run/r", names no database: it is the one in use.
    QTest::newRow("the last version's segment") << true;
}

// A spool item as this version of the program writes it (the real-time rows'
// own format) is read by later versions: the bytes are fixed. A segment the
// last version wrote is read too.
void TestIntakeOutage::spoolItemsOfThisVersionStillLoad()
{
    QFETCH(bool, lastVersion);
    // Format 1, one row: station 1 at 2024-05-17 08:01:00 (day 2460448,
    // 28,860,000 ms), 1.5, 50 and fourteen times 32767.
    const QByteArray item = QByteArray::fromHex(
        "0100000001000000010000000000258b2001b85e603ff8000000000000404900000000000040dfffc00000000040dfff"
        "c00000000040dfffc00000000040dfffc00000000040dfffc00000000040dfffc00000000040dfffc00000000040dfff"
        "c00000000040dfffc00000000040dfffc00000000040dfffc00000000040dfffc00000000040dfffc00000000040dfff"
        "c000000000");
    const DbConnectionSettings data = m_dbs->SqliteFile();
    const QString path = m_dbs->folder() + u"/intake-data-rows-00000001.spool"_s;
    if (lastVersion) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray header = QByteArray::fromHex(
            "435653504f4f4c3109007461672f72756e2f720000000000000000000000000000000000000000000000000000000000"
            "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
            "0000000000000000000000000000000000000000000000000000000075d1ce2f");
        const QByteArray itemHeader =
            QByteArray::fromHex("43564954950000000100000000000000010000000317375c0000000017c66f2d");
        QCOMPARE(file.write(header + itemHeader + item), qint64(128 + 32 + item.size()));
    } else {
        SpoolFile file;
        QVERIFY(file.Create(path, {u"tag/run/r"_s, data.Describe()}));
        QVERIFY(file.Append(1, 1, item));
    }
    auto intake = MakeIntake(data);
    QVERIFY(intake);
    QTRY_COMPARE_WITH_TIMEOUT(CurrentRows(data), QStringList{u"1|2024-05-17 08:01:00|1.5|50|32767"_s}, 10000);
}

// A restore that replaces the data file while the intake holds it: the
// readings of that while are kept, not counted as a failure, and stored in the
// restored file once the intake lets go. Without the hold the file is in use
// and the restore copies the rows into it instead.
void TestIntakeOutage::heldDataFileIsReplacedByARestore()
{
    const DbConnectionSettings data = m_dbs->SqliteFile();
    auto intake = MakeIntake(data);
    QVERIFY(intake);
    QVERIFY(QDir().mkpath(m_app->filePath(u"Backup")));
    const DatabaseBackup::Sources sources{data,
                                          DbConnectionSettings::SqliteFile(m_app->filePath(u"Data/Access/ele.db"))};
    Feed(*intake, 1, 2);
    intake->WaitForWriter();
    QString error;
    QVERIFY2(DatabaseBackup::BackupThread(m_app->folder(), u"b"_s, sources, &error), qPrintable(error));
    Feed(*intake, 3, 2);
    intake->WaitForWriter();
    QCOMPARE(CurrentTimes(data), MinuteTimes(1, 4));

    const std::optional<FileStamp> before = FileStamp::Of(data.path);
    QVERIFY2(DatabaseBackup::RestoreThread(m_app->folder(), u"b"_s, DatabaseBackup::Overwrite, sources, &error),
             qPrintable(error));
    QVERIFY(FileStamp::Of(data.path)->SameFile(*before));
    QCOMPARE(CurrentTimes(data), MinuteTimes(1, 2));

    Feed(*intake, 7, 2);
    intake->WaitForWriter();
    bool closed = false;
    intake->HoldDataDb([&] { closed = true; });
    Feed(*intake, 9, 2);
    intake->WaitForWriter();
    QVERIFY(closed);
    QVERIFY2(DatabaseBackup::RestoreThread(m_app->folder(), u"b"_s, DatabaseBackup::Overwrite, sources, &error),
             qPrintable(error));
    QVERIFY(!FileStamp::Of(data.path)->SameFile(*before));
    QCOMPARE(CurrentTimes(data), MinuteTimes(1, 2));
    QCOMPARE(intake->WaitingRows(), 2);
    QVERIFY(!ReadFile(m_app->log().Path()).contains(u"cannot store"_s));
    intake->ReleaseDataDb();
    QTRY_COMPARE(CurrentTimes(data), MinuteTimes(1, 2) + MinuteTimes(9, 10));
    QTRY_COMPARE(intake->WaitingRows(), 0);
    // The web copy stored on throughout.
    QCOMPARE(CurrentTimes(m_dbs->SqliteFile(u"web.db"_s)), MinuteTimes(1, 4) + MinuteTimes(7, 10));
}

void TestIntakeOutage::outageEndLeavesASpoolTheNextRunStores_data()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::newRow("locked file") << DbEngine::Sqlite;
    QTest::newRow("stopped server") << DbEngine::Postgres;
}

// What waits when the program ends during an outage is on disk, and the next
// run stores it once, in order, before its own readings. A history batch
// counts as kept (its download may go on) once it is on disk.
void TestIntakeOutage::outageEndLeavesASpoolTheNextRunStores()
{
    QFETCH(DbEngine, engine);
    if (engine == DbEngine::Postgres && !PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    DbConnection::SetTimeouts(2, 100);
    Outage outage(engine, *m_dbs);
    QVERIFY2(outage.Ready(), qPrintable(outage.Error()));
    const DbConnectionSettings data = outage.Settings();
    const QString spool = m_dbs->folder();
    auto intake = MakeIntake(data);
    QVERIFY(intake);
    Feed(*intake, 1, 2);
    intake->WaitForWriter();

    QVERIFY(outage.Begin());
    QList<qint64> onDiskWhenKept;
    intake->StoreHistoryBatch(1, {Record(1, 1), Record(2, 2)},
                              [&] { onDiskWhenKept.append(SpoolBytes(spool, u"intake-data-history-"_s)); });
    Feed(*intake, 3, 5);
    intake->WaitForWriter();
    QTRY_COMPARE(onDiskWhenKept.size(), 1);
    QVERIFY(onDiskWhenKept.constFirst() > 0);
    QCOMPARE(intake->WaitingRows(), 7);
    intake.reset();
    QString log = ReadFile(m_app->log().Path());
    QVERIFY2(log.contains(u"7 readings waiting for "_s) && log.contains(u"are kept in the spool"_s), qPrintable(log));
    QVERIFY(!log.contains(u"not yet stored"_s));
    QVERIFY(!SpoolFiles(spool, u"intake-data-"_s).isEmpty());

    QVERIFY2(outage.End(), qPrintable(outage.Error()));
    intake = MakeIntake(data);
    QVERIFY(intake);
    Feed(*intake, 9, 2);
    intake->WaitForWriter();
    QTRY_COMPARE_WITH_TIMEOUT(intake->WaitingRows(), 0, 10000);
    intake.reset();
    QCOMPARE(CurrentTimesAsStored(data), MinuteTimes(1, 7) + MinuteTimes(9, 10));
    QCOMPARE(HistoryRows(data), Expected(1, 1, 2));
    log = ReadFile(m_app->log().Path());
    QVERIFY2(log.contains(u"7 readings kept in the spool for "_s), qPrintable(log));
    QVERIFY(SpoolFiles(spool, u"intake-data-"_s).isEmpty());
}

void TestIntakeOutage::spoolStoredBeforeAKillIsNotStoredAgain_data()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::newRow("sqlite") << DbEngine::Sqlite;
    QTest::newRow("postgres") << DbEngine::Postgres;
}

// A run killed after its database took the spool's readings and before the
// spool forgot them: the next run finds them stored and does not store them again.
void TestIntakeOutage::spoolStoredBeforeAKillIsNotStoredAgain()
{
    QFETCH(DbEngine, engine);
    if (engine == DbEngine::Postgres && !PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    DbConnection::SetTimeouts(2, 100);
    // The first run cannot store: a locked file, a stopped server.
    Outage outage(engine, *m_dbs);
    QVERIFY2(outage.Ready(), qPrintable(outage.Error()));
    const DbConnectionSettings data = outage.Settings();
    auto intake = MakeIntake(data);
    QVERIFY(intake);
    QVERIFY(outage.Begin());
    Feed(*intake, 3, 3);
    intake->StoreHistoryBatch(1, {Record(1, 1), Record(2, 2)}, {});
    intake->WaitForWriter();
    intake.reset();
    QVERIFY2(outage.End(), qPrintable(outage.Error()));
    const QString spool = m_dbs->folder();
    QTemporaryDir aside;
    const QFileInfoList files = SpoolFiles(spool, u"intake-data-"_s);
    QVERIFY(!files.isEmpty());
    for (const QFileInfo& file : files)
        QVERIFY(QFile::copy(file.filePath(), aside.filePath(file.fileName())));

    // The next run stores them; then the spool is as it was before it forgot them.
    intake = MakeIntake(data);
    QTRY_COMPARE_WITH_TIMEOUT(intake->WaitingRows(), 0, 10000);
    intake.reset();
    QVERIFY(SpoolFiles(spool, u"intake-data-"_s).isEmpty());
    for (const QFileInfo& file : files)
        QVERIFY(QFile::copy(aside.filePath(file.fileName()), file.filePath()));

    intake = MakeIntake(data);
    QTRY_COMPARE_WITH_TIMEOUT(intake->WaitingRows(), 0, 10000);
    intake->WaitForWriter();
    intake.reset();
    QCOMPARE(CurrentTimes(data), MinuteTimes(3, 5));
    QCOMPARE(HistoryRows(data), Expected(1, 1, 2));
    QVERIFY(SpoolFiles(spool, u"intake-data-"_s).isEmpty());
}

void TestIntakeOutage::damagedSpoolIsKeptAside_data()
{
    QTest::addColumn<bool>("segmentEach");   // an item a segment, else all in one
    QTest::addColumn<int>("file");           // which one is damaged: 0 the first, -1 the last
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("killed");        // the run that left it was killed, else it ended in order
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<bool>("keptAside");
    QTest::addColumn<QString>("givenUp");    // the log's count of what was given up
    // Items of 1, 2 and 3 readings: minutes 1 | 2, 3 | 4, 5, 6.
    const QString inHeader = u"cut:%1"_s.arg(SpoolFile::kHeaderBytes + 10);
    const QString inFirstItem = u"cut:%1"_s.arg(SpoolFile::kHeaderBytes + SpoolFile::kItemHeaderBytes + 20);
    QTest::newRow("bad header") << false << 0 << u"header"_s << false << QStringList() << true
                                << u"6 readings of the spool file %1 are given up"_s;
    QTest::newRow("bad item mid-file") << false << 0 << u"middle"_s << false << MinuteTimes(1, 1) << true
                                       << u"5 readings of the spool file %1 are given up"_s;
    QTest::newRow("older segment cut in an item's header")
        << true << 0 << inHeader << false << MinuteTimes(2, 6) << true
        << u"1 readings of the spool file %1 are given up"_s;
    QTest::newRow("short older segment") << true << 0 << u"torn"_s << false << MinuteTimes(2, 6) << true
                                         << u"1 readings of the spool file %1 are given up"_s;
    // An orderly end leaves nothing half written: a short file was cut by something else.
    QTest::newRow("file cut after an orderly end") << false << 0 << inFirstItem << false << QStringList() << true
                                                   << u"6 readings of the spool file %1 are given up"_s;
    QTest::newRow("newest segment cut after an orderly end")
        << true << -1 << inFirstItem << false << MinuteTimes(1, 3) << true
        << u"3 readings of the spool file %1 are given up"_s;
    // Only a killed run's newest segment can have been cut by its end.
    QTest::newRow("file torn by a kill") << false << 0 << u"torn"_s << true << MinuteTimes(1, 3) << false
                                         << u"3 readings of the spool file %1 are given up"_s;
    QTest::newRow("newest segment torn by a kill") << true << -1 << u"torn"_s << true << MinuteTimes(1, 3) << false
                                                   << u"3 readings of the spool file %1 are given up"_s;
}

// A spool file that cannot be read is kept aside under a name of its own and
// the log says how many bytes it held and how many readings are given up,
// counted as the run that wrote it left them; what came before the damage is
// stored. The newest segment of a killed run that ends inside an item (the
// run was killed while it wrote it) is only cut short, and the log says that
// and what it held.
void TestIntakeOutage::damagedSpoolIsKeptAside()
{
    QFETCH(bool, segmentEach);
    QFETCH(int, file);
    QFETCH(QString, damage);
    QFETCH(bool, killed);
    QFETCH(QStringList, stored);
    QFETCH(bool, keptAside);
    QFETCH(QString, givenUp);
    DbConnection::SetTimeouts(10, 100);
    const DbConnectionSettings data = m_dbs->SqliteFile();
    const QString spool = m_dbs->folder();
    IntakeWriter::Bounds bounds;
    if (segmentEach)
        bounds.segmentBytes = 1;
    const QFileInfoList files = SpoolItems(data, {1, 2, 3}, bounds, killed);
    QCOMPARE(files.size(), segmentEach ? 3 : 1);
    const QFileInfo damaged = files.at(file < 0 ? files.size() + file : file);
    const QString path = damaged.filePath();
    QVERIFY(Damage(path, damage));
    const qint64 size = QFileInfo(path).size();
    auto intake = MakeIntake(data);
    QTRY_COMPARE_WITH_TIMEOUT(intake->WaitingRows(), 0, 10000);
    intake->WaitForWriter();
    intake.reset();
    QCOMPARE(CurrentTimes(data), stored);
    const QFileInfoList aside = QDir(spool).entryInfoList({damaged.fileName() + u".damaged-*"_s});
    const QString log = ReadFile(m_app->log().Path());
    QCOMPARE(aside.size(), keptAside ? 1 : 0);
    QCOMPARE(log.contains(u"cannot be read"_s), keptAside);
    QCOMPARE(log.contains(u"ends inside an item"_s), !keptAside);
    QVERIFY2(log.contains(givenUp.arg(damaged.fileName())), qPrintable(log));
    QVERIFY2(!log.contains(u"cannot be counted"_s), qPrintable(log));
    if (keptAside) {
        QVERIFY(QRegularExpression(u"\\.damaged-\\d{8}-\\d{6}$"_s).match(aside.constFirst().fileName()).hasMatch());
        QCOMPARE(aside.constFirst().size(), size);
        QVERIFY2(log.contains(u"(%1 bytes)"_s.arg(size)) && log.contains(aside.constFirst().fileName()), qPrintable(log));
    }
    QVERIFY(!QFile::exists(path));
}

// An item whose checksums hold but whose readings cannot be read back is
// told lost, and the readings of the spool counted stored are those stored.
void TestIntakeOutage::unreadableSpoolItemIsNotCountedStored()
{
    DbConnection::SetTimeouts(10, 100);
    const DbConnectionSettings data = m_dbs->SqliteFile();
    const QFileInfoList files = SpoolItems(data, {1, 1, 1});
    QCOMPARE(files.size(), 1);
    QVERIFY(SpoilSecondItem(files.constFirst().filePath()));
    auto intake = MakeIntake(data);
    QVERIFY(intake);
    QTRY_COMPARE_WITH_TIMEOUT(intake->WaitingRows(), 0, 10000);
    intake.reset();
    QCOMPARE(CurrentTimes(data), MinuteTimes(1, 1) + MinuteTimes(3, 3));
    const QString log = ReadFile(m_app->log().Path());
    QVERIFY2(log.contains(u"1 readings kept in the spool for "_s) && log.contains(u"cannot be read back"_s),
             qPrintable(log));
    QVERIFY2(log.contains(u"by an earlier run are stored: 2 written, 0 found stored already"_s), qPrintable(log));
}

void TestIntakeOutage::readingsKeptForADatabaseAreStoredOnlyThere_data()
{
    QTest::addColumn<bool>("sameRun");   // the database switched in the run, else by a new one
    QTest::newRow("the next run") << false;
    QTest::newRow("the same run") << true;
}

// Readings kept for one database are stored only there: a run on another
// (the start fell back to the local file while the server was down) leaves
// them in the spool, and the log and the status pane say how many wait for
// which database; the run that uses that database again stores them, once.
void TestIntakeOutage::readingsKeptForADatabaseAreStoredOnlyThere()
{
    QFETCH(bool, sameRun);
    DbConnection::SetTimeouts(10, 100);
    Outage outage(DbEngine::Sqlite, *m_dbs);
    const DbConnectionSettings first = outage.Settings();
    const DbConnectionSettings other = m_dbs->SqliteFile(u"other.db"_s);
    auto intake = MakeIntake(first);
    QVERIFY(intake);
    const auto use = [&](const DbConnectionSettings& data) {
        if (sameRun) {
            intake->SetDBConn(data);
            intake->WaitForWriter();
        } else {
            intake.reset();
            intake = MakeIntake(data);
        }
        return intake && intake->Opened(IntakeWriter::Local);
    };
    QVERIFY(outage.Begin());
    intake->StoreHistoryBatch(1, {Record(1, 1), Record(2, 2)}, {});
    FeedEach(*intake, 1, 3);
    QCOMPARE(intake->WaitingRows(), 5);
    QVERIFY(use(other));
    outage.End();

    FeedEach(*intake, 4, 1);
    intake->StoreHistoryBatch(1, {Record(4, 4)}, {});
    intake->WaitForWriter();
    QCOMPARE(intake->WaitingRows(), 0);
    const QString status = m_frame->Status().StoreStatus();
    QVERIFY2(status.contains(u"5 readings wait for %1"_s.arg(first.Describe())), qPrintable(status));
    QCOMPARE(CurrentTimes(other), MinuteTimes(4, 4));
    QCOMPARE(HistoryRows(other), Expected(1, 4, 1));
    const QString log = ReadFile(m_app->log().Path());
    QVERIFY2(log.contains(u"5 readings in the spool are kept for %1, which is not in use"_s.arg(first.Describe())),
             qPrintable(log));

    QVERIFY(use(first));
    FeedEach(*intake, 5, 1);
    QTRY_COMPARE_WITH_TIMEOUT(intake->WaitingRows(), 0, 10000);
    QVERIFY(m_frame->Status().StoreStatus().isEmpty());
    intake.reset();
    QCOMPARE(CurrentTimesAsStored(first), MinuteTimes(1, 3) + MinuteTimes(5, 5));
    QCOMPARE(HistoryRows(first), Expected(1, 1, 2));
    QCOMPARE(CurrentTimes(other), MinuteTimes(4, 4));
    QVERIFY(SpoolFiles(m_dbs->folder(), u"intake-"_s).isEmpty());
}

CORVANE_TEST(TestIntakeOutage)
#include "tst_intakeoutage.moc"
