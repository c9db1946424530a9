#include "CurrentRows.h"
#include "PgCluster.h"
#include "TempAppDir.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "core/common/Session.h"

#include "core/common/LogFile.h"
#include "core/common/ResStrings.h"
#include "core/monitor/IntakeBacklog.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/registry/FrameStatus.h"
#include "core/registry/StationRecord.h"
#include "core/shell/MainFrameState.h"
#include "core/common/FileStamp.h"
#include "core/storage/DbConnection.h"
#include "core/storage/backup/DatabaseBackup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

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

QString ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// "idfac|time|e1" of every dHistory row, in time order.
QStringList HistoryRows(const DbConnectionSettings& settings)
{
    DbConnection conn;
    if (!conn.Open(settings, u"test-history-rows", DbKind::None))
        return {u"cannot open: "_s + conn.LastError()};
    QSqlQuery q(conn.Db());
    if (!q.exec(u"SELECT idfac, \"time\", e1 FROM dHistory ORDER BY \"time\", idfac"_s))
        return {u"cannot read dHistory"_s};
    QStringList out;
    while (q.next())
        out.append(q.value(0).toString() + u'|' + DbTimeText(q.value(1)) + u'|' + q.value(2).toString());
    return out;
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

// Stands between the program and a server, on a thread of its own (the
// writer's waits must not wait for the test's loop): passes everything on,
// and when armed, after passing on the next COMMIT it lets the server work a
// moment and then cuts the connection before the answer gets back - the one
// case where the program cannot know whether its rows were stored.
class CommitCutter : public QObject
{
public:
    explicit CommitCutter(quint16 serverPort) : m_serverPort(serverPort)
    {
        m_thread.start();
        moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_listen = new QTcpServer(this);
                m_listen->listen(QHostAddress::LocalHost, 0);
                m_port = m_listen->serverPort();
                connect(m_listen, &QTcpServer::newConnection, this, [this] {
                    while (QTcpSocket* client = m_listen->nextPendingConnection())
                        Serve(client);
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~CommitCutter() override
    {
        QMetaObject::invokeMethod(this, [this] { qDeleteAll(children()); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 Port() const { return m_port; }
    std::atomic<bool> armed{false};
    std::atomic<int> cuts{0};

private:
    void Serve(QTcpSocket* client)
    {
        client->setParent(this);
        auto* server = new QTcpSocket(client);
        auto cut = std::make_shared<bool>(false);
        server->connectToHost(QHostAddress::LocalHost, m_serverPort);
        connect(client, &QTcpSocket::readyRead, server, [this, client, server, cut] {
            const QByteArray bytes = client->readAll();
            server->write(bytes);
            if (armed && bytes.contains("COMMIT")) {
                armed = false;
                *cut = true;
                ++cuts;
                QTimer::singleShot(300, client, [client, server] {
                    server->abort();
                    client->abort();
                    client->deleteLater();
                });
            }
        });
        connect(server, &QTcpSocket::readyRead, client, [client, server, cut] {
            const QByteArray bytes = server->readAll();
            if (!*cut)
                client->write(bytes);
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(server, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    }

    quint16 m_serverPort;
    quint16 m_port = 0;
    QThread m_thread;
    QTcpServer* m_listen = nullptr;
};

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
    void backlogSpoolsInOrderAndDropsTheOldest();
    void lockedFileKeepsRealtimeRows();
    void boundDropsTheOldestAndSaysHowMany();
    void postgresRestartLosesNothing();
    void lostCommitAnswerStoresOnce();
    void fullDiskKeepsEverything();
    void heldDataFileIsReplacedByARestore();

private:
    std::unique_ptr<RealtimeIntake> MakeIntake(const DbConnectionSettings& data, IntakeWriter::Bounds bounds = {});
    // Every record of minutes [first, first + count) of station 1, each in a pass of its own.
    void Feed(RealtimeIntake& intake, int first, int count);

    std::unique_ptr<TempAppDir> m_app;
    std::unique_ptr<TempDatabases> m_dbs;
    std::unique_ptr<MainFrameState> m_frame;
};

void TestIntakeOutage::init()
{
    Session::Set(Session::WithLanguage(1));
    m_app = std::make_unique<TempAppDir>();
    QVERIFY(m_app->isValid());
    QVERIFY(QDir().mkpath(m_app->filePath(u"Lang")));
    m_dbs = std::make_unique<TempDatabases>();
    m_frame = std::make_unique<MainFrameState>(m_app->folder(), m_app->log());
    QVERIFY(m_frame->Registry().ConnectDB());
    m_frame->InitEquInfo();
    m_frame->Registry().Catalogue().InitEleInfo(m_app->folder());
    CStationRecord r;
    r.FacName = u"North"_s;
    r.FacType = 2;
    r.FacAddress = 1;
    r.ResCmd = CStationRecord::DefaultResCmd();
    QVERIFY(m_frame->AddStation(r, false));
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
    auto intake = std::make_unique<RealtimeIntake>(m_frame->Registry(), m_frame->Status(), m_app->folder(), m_app->log());
    bounds.retryMs = 50;
    if (bounds.spoolDir.isEmpty())
        bounds.spoolDir = m_dbs->folder();
    intake->SetBounds(bounds);
    intake->SetDBConn(data);
    if (!intake->SetWebDBConn(m_dbs->SqliteFile(u"web.db"_s)))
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

void TestIntakeOutage::backlogSpoolsInOrderAndDropsTheOldest()
{
    // Room in memory for about two items: the rest goes to the file and comes
    // back in order; past 6 rows the oldest go first.
    const QString path = m_dbs->folder() + u"/backlog.spool"_s;
    IntakeBacklog backlog(path, 20, 6);
    qint64 dropped = 0;
    for (int i = 1; i <= 8; ++i)
        dropped += backlog.Push(QByteArray(9, char('0' + i)), 1);
    QCOMPARE(dropped, 2);
    QCOMPARE(backlog.Rows(), 6);
    QVERIFY(backlog.SpooledItems() > 0);
    QVERIFY(QFile(path).size() > 0);
    QByteArray order;
    while (!backlog.IsEmpty()) {
        const QList<QByteArray> front = backlog.Front(2);
        QVERIFY(!front.isEmpty());
        for (const QByteArray& item : front)
            order += item.left(1);
        backlog.PopFront(int(front.size()));
        // Items pushed while the file drains go behind it.
        if (order.size() == 2)
            backlog.Push("9xxxxxxxx", 1);
    }
    QCOMPARE(order, QByteArray("3456789"));
    QCOMPARE(QFile(path).size(), 0);
}

void TestIntakeOutage::lockedFileKeepsRealtimeRows()
{
    DbConnection::SetTimeouts(10, 100);
    const DbConnectionSettings data = m_dbs->SqliteFile();
    IntakeWriter::Bounds bounds;
    bounds.memoryBytes = 400;   // a few rows: the rest are spooled
    auto intake = MakeIntake(data, bounds);
    QVERIFY(intake);
    Feed(*intake, 1, 2);
    intake->Flush();
    QCOMPARE(CurrentRows(data).size(), 2);

    DbConnection other;
    QVERIFY(other.Open(data, u"test-lock", DbKind::Data));
    QVERIFY(other.Begin() && other.Exec(u"DELETE FROM dCurrent WHERE idfac = 99"_s));
    Feed(*intake, 3, 20);
    intake->Flush();
    QCOMPARE(CurrentRows(data).size(), 2);
    QCOMPARE(intake->WaitingRows(), 20);
    QVERIFY2(m_frame->Status().StoreStatus().contains(u"20 readings are waiting"_s),
             qPrintable(m_frame->Status().StoreStatus()));
    QVERIFY(QFile(m_dbs->folder() + u"/intake-data-rows.spool"_s).size() > 0);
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

void TestIntakeOutage::boundDropsTheOldestAndSaysHowMany()
{
    DbConnection::SetTimeouts(10, 100);
    const DbConnectionSettings data = m_dbs->SqliteFile();
    IntakeWriter::Bounds bounds;
    bounds.realtimeRows = 5;
    auto intake = MakeIntake(data, bounds);
    QVERIFY(intake);
    DbConnection other;
    QVERIFY(other.Open(data, u"test-lock", DbKind::Data));
    QVERIFY(other.Begin() && other.Exec(u"DELETE FROM dCurrent WHERE idfac = 99"_s));
    Feed(*intake, 1, 12);
    intake->Flush();
    QCOMPARE(intake->WaitingRows(), 5);
    other.Rollback();
    QTRY_COMPARE(CurrentRows(data).size(), 5);
    QVERIFY2(CurrentRows(data).constFirst().startsWith(u"1|2024-05-17 08:08:00|"_s),
             qPrintable(CurrentRows(data).join(u'\n')));
    // A line per pass that dropped, with its count: 7 rows in all.
    const QString log = ReadFile(m_app->log().Path());
    int dropped = 0;
    const QRegularExpression line(u"the oldest (\\d+) were dropped"_s);
    for (auto it = line.globalMatch(log); it.hasNext();)
        dropped += it.next().captured(1).toInt();
    QCOMPARE(dropped, 7);
}

void TestIntakeOutage::postgresRestartLosesNothing()
{
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    PgCluster cluster;
    QVERIFY2(cluster.Create(), qPrintable(cluster.Error()));
    QVERIFY2(cluster.CreateDatabase(u"outage"_s), qPrintable(cluster.Error()));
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
    intake->Flush();
    QCOMPARE(batchesStored, 1);

    QVERIFY2(cluster.Stop(), qPrintable(cluster.Error()));
    Feed(*intake, 4, 5);
    batch(4);
    intake->Flush();
    QCOMPARE(batchesStored, 1);   // the download waits
    QCOMPARE(intake->WaitingRows(), 8);
    batch(7);                     // (a second station's, say) waits behind it
    intake->Flush();

    QVERIFY2(cluster.Start(), qPrintable(cluster.Error()));
    QTRY_COMPARE_WITH_TIMEOUT(batchesStored, 3, 15000);
    Feed(*intake, 9, 2);
    intake->Flush();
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
    CommitCutter cutter(quint16(data.port));
    data.port = cutter.Port();
    auto intake = MakeIntake(data);
    QVERIFY(intake);
    int batchesStored = 0;

    // A real-time pass and a history batch, each losing its commit's answer.
    cutter.armed = true;
    Feed(*intake, 1, 3);
    intake->Flush();
    QCOMPARE(cutter.cuts, 1);
    cutter.armed = true;
    intake->StoreHistoryBatch(1, {Record(1, 1), Record(2, 2)}, [&] { ++batchesStored; });
    intake->Flush();
    QTRY_COMPARE(cutter.cuts, 2);
    Feed(*intake, 4, 1);
    QTRY_COMPARE_WITH_TIMEOUT(batchesStored, 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(intake->WaitingRows(), 0, 10000);
    intake->Flush();
    QCOMPARE(CurrentRows(direct).size(), 4);
    QCOMPARE(HistoryRows(direct), Expected(1, 1, 2));
}

void TestIntakeOutage::fullDiskKeepsEverything()
{
    // The program folder on a small file system of its own, filled up.
    if (geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString mount = dir.path();
    if (QProcess::execute(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=4M"_s, u"tmpfs"_s, mount}) != 0)
        QSKIP("cannot mount a small file system here");
    const auto unmount = qScopeGuard([&] { QProcess::execute(u"umount"_s, {u"-l"_s, mount}); });
    DbConnection::SetTimeouts(10, 100);
    const DbConnectionSettings data = DbConnectionSettings::SqliteFile(mount + u"/data.db"_s);
    IntakeWriter::Bounds bounds;
    bounds.memoryBytes = 400;       // spooling is tried, and fails as well
    bounds.spoolDir = mount;
    auto intake = MakeIntake(data, bounds);
    QVERIFY(intake);
    Feed(*intake, 1, 2);
    intake->Flush();
    QCOMPARE(CurrentRows(data).size(), 2);

    QFile filler(mount + u"/filler"_s);
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(64 * 1024, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    int batchesStored = 0;
    Feed(*intake, 3, 20);
    intake->StoreHistoryBatch(1, {Record(1, 1), Record(2, 2)}, [&] { ++batchesStored; });
    intake->Flush();
    QCOMPARE(batchesStored, 0);
    QCOMPARE(intake->WaitingRows(), 22);

    QVERIFY(filler.remove());
    QTRY_COMPARE_WITH_TIMEOUT(batchesStored, 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(intake->WaitingRows(), 0, 10000);
    QCOMPARE(CurrentTimes(data), MinuteTimes(1, 22));
    QCOMPARE(HistoryRows(data), Expected(1, 1, 2));
    intake.reset();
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
    intake->Flush();
    QString error;
    QVERIFY2(DatabaseBackup::BackupThread(m_app->folder(), u"b"_s, sources, &error), qPrintable(error));
    Feed(*intake, 3, 2);
    intake->Flush();
    QCOMPARE(CurrentTimes(data), MinuteTimes(1, 4));

    const std::optional<FileStamp> before = FileStamp::Of(data.path);
    QVERIFY2(DatabaseBackup::RestoreThread(m_app->folder(), u"b"_s, DatabaseBackup::Overwrite, sources, &error),
             qPrintable(error));
    QVERIFY(FileStamp::Of(data.path)->SameFile(*before));
    QCOMPARE(CurrentTimes(data), MinuteTimes(1, 2));

    Feed(*intake, 7, 2);
    intake->Flush();
    intake->HoldDataDb();
    Feed(*intake, 9, 2);
    intake->Flush();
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

CORVANE_TEST(TestIntakeOutage)
#include "tst_intakeoutage.moc"
