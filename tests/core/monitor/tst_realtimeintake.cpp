#include "AsRoot.h"
#include "CurrentRows.h"
#include "FullDisk.h"
#include "FakeAlarmOutputs.h"
#include "IntakeFolder.h"
#include "OpenIntake.h"
#include "RecordAt.h"
#include "SyncCount.h"
#include "TempAppDir.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "TimeZone.h"
#include "core/common/Session.h"

#include "core/common/CommonHelpers.h"
#include "core/common/LogFile.h"
#include "core/common/ResStrings.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/monitor/RealtimeXml.h"
#include "core/registry/FrameStatus.h"
#include "core/registry/StationRecord.h"
#include "core/shell/MainFrameState.h"
#include "core/storage/DataTableWriter.h"
#include "core/storage/DbConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(DbEngine)

namespace {

// Station "North": channel 1 air temperature (code 101) with limits 0 … 30 and
// a sound, channel 2 humidity (code 102) without alarm setting.
CStationRecord North()
{
    CStationRecord r;
    r.FacName = u"North"_s;
    r.FacType = 2;
    r.FacAddress = 1;
    r.ResCmd = CStationRecord::DefaultResCmd();
    int codes[16];
    std::fill(std::begin(codes), std::end(codes), 100);
    codes[0] = 101;
    codes[1] = 102;
    r.SetChannelElements(codes);
    CAlarmConfig alarms[16];
    alarms[0].configured = true;
    alarms[0].enabled = true;
    alarms[0].sound = true;
    alarms[0].duration = 0;
    alarms[0].lower = 0;
    alarms[0].upper = 30;
    alarms[0].wavFile = u"Tools/alarm.wav"_s;
    r.SetAlarmConfigs(alarms);
    return r;
}

COneData Record(int minute, double temp, double hum, int dots = 1)
{
    COneData r = RecordAt(2024, 5, 17, 8, minute);
    r.value[0] = temp;
    r.value[1] = hum;
    r.dots.fill(dots);
    return r;
}

} // namespace

// The intake over the real station registry and real databases, with the
// pop-ups, the sound and the relay recorded.
class TestRealtimeIntake : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void storesInOrder_data();
    void storesInOrder();
    void unknownStationIsOnlyForwarded();
    void storingFailureIsReportedOncePerRun();
    void soundFallsBackAndStopsAtTheTimer();
    void xmlOffLeavesTheFile();
    void xmlOnAFullDiskKeepsTheLastSnapshot();
    void xmlIsReplacedWithoutASync();
    void xmlFromMemoryMatchesTheTable();
    void deletedStationDropsItsCurve();
    void lockedDatabaseDoesNotHoldTheLoop();
    void recordTimes_data();
    void recordTimes();

private:
    void Make(const DbConnectionSettings& data);
    // The snapshot a writer that knows nothing yet reads from dCurrent.
    QByteArray XmlFromTable();

    std::unique_ptr<TempAppDir> m_app;
    std::unique_ptr<TempDatabases> m_dbs;
    std::unique_ptr<MainFrameState> m_frame;
    std::unique_ptr<RealtimeIntake> m_intake;
    FakeAlarmPopups m_popups;
    FakeSound m_sound;
    FakeSms m_sms;
    QList<int> m_forwarded;
    QList<int> m_curveAtForward;   // records in the station's curve when each was forwarded
    DbConnectionSettings m_data;
    DbConnectionSettings m_web;
};

void TestRealtimeIntake::init()
{
    Session::Set(Session::WithLanguage(1));
    m_app = std::make_unique<TempAppDir>();
    QVERIFY(m_app->isValid());
    m_dbs = std::make_unique<TempDatabases>();
    m_frame = std::make_unique<MainFrameState>(m_app->folder(), m_app->log());
    QVERIFY(m_frame->Registry().ConnectDB());
    m_frame->InitEquInfo();
    m_frame->Registry().Catalogue().InitEleInfo(m_app->folder());
    CStationRecord north = North();
    QVERIFY(m_frame->AddStation(north, false));
    m_popups = {};
    m_sound = {};
    m_sms = {};
    m_forwarded.clear();
    m_curveAtForward.clear();
}

void TestRealtimeIntake::cleanup()
{
    DbConnection::SetTimeouts(10, 10000);
    m_intake.reset();
    m_frame.reset();
    m_dbs.reset();
    m_app.reset();
}

void TestRealtimeIntake::Make(const DbConnectionSettings& data)
{
    m_data = data;
    m_web = RealtimeIntake::WebDataDbSettings(m_app->folder());
    m_intake = std::make_unique<RealtimeIntake>(m_frame->Registry(), m_frame->Status(), m_app->folder(), m_app->log());
    QVERIFY(OpenIntake(*m_intake, m_data, m_web));
    m_intake->SetAlarmPopups(&m_popups);
    m_intake->SetSoundService(&m_sound);
    m_intake->SetSmsSender(&m_sms);
    m_intake->SetForwarder([this](const COneData&, int FacIndex) {
        m_forwarded.append(FacIndex);
        const CurveBuffer* curve = m_intake->Curve(FacIndex);
        m_curveAtForward.append(curve ? curve->count : -1);
    });
}

void TestRealtimeIntake::storesInOrder_data()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::newRow("SQLite") << DbEngine::Sqlite;
    QTest::newRow("PostgreSQL") << DbEngine::Postgres;
}

void TestRealtimeIntake::storesInOrder()
{
    QFETCH(DbEngine, engine);
    if (engine == DbEngine::Postgres && !TempDatabases::HasPostgres())
        QSKIP(TempDatabases::PostgresSkipReason());
    QString error;
    const DbConnectionSettings data = m_dbs->Fresh(engine, &error);
    QVERIFY2(engine == DbEngine::Sqlite || !data.database.isEmpty(), qPrintable(error));
    Make(data);
    const QString xml = m_app->filePath(u"out/data.xml");
    QVERIFY(QDir().mkpath(m_app->filePath(u"out")));
    m_intake->SetXmlOutput(true, xml);
    QSignalSpy map(m_intake.get(), &RealtimeIntake::realtimeValues);
    // The pop-up comes last: the rows and the snapshot are there by then.
    m_popups.onShow = [&](int, int) {
        QVERIFY(ReadFile(xml).contains(u"2024-05-17 08:02:00"_s));
        QCOMPARE(CurrentRows(m_data).size(), 2);
        QCOMPARE(map.size(), 2);
    };

    // Both records in one pass of the event loop: kept for the curve at once,
    // stored together when the loop gets control.
    m_intake->OnRealtimeRecord(1, Record(1, 21.46, 32767.0000004));
    m_intake->OnRealtimeRecord(1, Record(2, 35.0, 87.3));
    QCOMPARE(m_intake->Curve(1)->count, 2);
    QVERIFY(map.isEmpty() && m_popups.hidden.isEmpty());
    QTRY_COMPARE(CurrentRows(m_data).size(), 2);
    // The map and the alarm check follow once the writer is done with them.
    QTRY_COMPARE(map.size(), 2);
    const QStringList rows = {u"1|2024-05-17 08:01:00|21.5|32767|32767"_s, u"1|2024-05-17 08:02:00|35|87.3|32767"_s};
    QCOMPARE(CurrentRows(m_data), rows);
    QCOMPARE(CurrentRows(m_web), rows);
    QCOMPARE(m_forwarded, QList<int>({1, 1}));
    // Forwarding comes before the record is kept or stored.
    QCOMPARE(m_curveAtForward, QList<int>({0, 1}));
    QCOMPARE(map[1][0].toInt(), 1);
    using Values = std::array<double, 16>;
    QCOMPARE(map[1][1].value<Values>()[1], 87.3);

    const CurveBuffer* curve = m_intake->Curve(1);
    QVERIFY(curve && curve->valid);
    QCOMPARE(curve->count, 2);
    QCOMPARE(curve->Value(0, 199), 35.0);
    QCOMPARE(curve->Time(198), u"2024-05-17 08:01:00"_s);
    QCOMPARE(curve->Time(0), QString());

    // The first record within its limits hides channel 1 (channel 2 has no
    // value); the second hides channel 2 (no alarm setting) and raises channel 1.
    QCOMPARE(m_popups.hidden, (QList<std::pair<int, int>>{{1, 0}, {1, 1}}));
    QCOMPARE(m_popups.shown.size(), 1);
    QCOMPARE(m_popups.shown[0].channel, 0);
    QCOMPARE(m_popups.shown[0].texts.value, 35.0);
    QCOMPARE(m_sms.sent.size(), 1);
    QVERIFY2(m_sms.sent[0].startsWith(u"[2024-05-17 08:02:00]North:"_s), qPrintable(m_sms.sent[0]));
    const QString doc = ReadFile(xml);
    QVERIFY2(doc.contains(u"<North Time=\"2024-05-17 08:02:00\""_s), qPrintable(doc));
    QVERIFY2(doc.contains(u"=\"87.3"_s), qPrintable(doc));
}

void TestRealtimeIntake::unknownStationIsOnlyForwarded()
{
    Make(m_dbs->SqliteFile());
    m_intake->OnRealtimeRecord(2, Record(1, 99.0, 1.0));
    m_intake->WaitForWriter();
    QCOMPARE(m_forwarded, QList<int>({2}));
    QVERIFY(CurrentRows(m_data).isEmpty());
    QVERIFY(CurrentRows(m_web).isEmpty());
    QVERIFY(m_popups.shown.isEmpty() && m_popups.hidden.isEmpty());
    QVERIFY(!m_intake->Curve(2)->valid);
    QVERIFY(!m_intake->Curve(RealtimeIntake::kCurveBuffers + 1));
}

void TestRealtimeIntake::storingFailureIsReportedOncePerRun()
{
    // Another writer holds the data file: the intake's writes time out soon.
    DbConnection::SetTimeouts(10, 100);
    Make(m_dbs->SqliteFile());
    QStringList status;
    connect(&m_frame->Status(), &FrameStatus::statusTextChanged, this, [&](const QString& t) { status.append(t); });
    DbConnection other;
    QVERIFY(other.Open(m_data, u"test-lock", DbKind::Data));
    const auto lock = [&] { return other.Begin() && other.Exec(u"DELETE FROM dCurrent WHERE idfac = 99"_s); };

    QVERIFY(lock());
    for (int minute = 1; minute <= 3; ++minute) {
        m_intake->OnRealtimeRecord(1, Record(minute, 40.0, 1.0));
        if (minute == 2)
            m_intake->WaitForWriter();
    }
    m_intake->WaitForWriter();
    QCOMPARE(status.size(), 1);
    QVERIFY2(status[0].startsWith(u"Database file "_s) && status[0].contains(u"cannot store"_s),
             qPrintable(status[0]));
    const QString log = ReadFile(m_app->log().Path());
    QCOMPARE(log.count(u"cannot store"_s), 1);
    // Everything after the failing step still ran.
    QCOMPARE(CurrentRows(m_web).size(), 3);
    QCOMPARE(m_popups.shown.size(), 3);

    // Back in order, the kept rows go first; then failing again: a new run,
    // reported again.
    other.Rollback();
    m_intake->OnRealtimeRecord(1, Record(4, 20.0, 1.0));
    m_intake->WaitForWriter();
    QCOMPARE(CurrentRows(m_data).size(), 4);
    QCOMPARE(status.size(), 1);
    QVERIFY(lock());
    m_intake->OnRealtimeRecord(1, Record(5, 20.0, 1.0));
    m_intake->WaitForWriter();
    other.Rollback();
    QCOMPARE(status.size(), 2);
}

void TestRealtimeIntake::soundFallsBackAndStopsAtTheTimer()
{
    Make(m_dbs->SqliteFile());
    const QString wav = m_app->filePath(u"Tools/alarm.wav");
    m_sound.unplayable = {wav};
    m_intake->OnRealtimeRecord(1, Record(1, -5.0, 1.0));
    m_intake->WaitForWriter();
    QCOMPARE(m_sound.played, QStringList({u"built-in"_s}));
    QVERIFY(m_intake->AlarmSoundTimer().isActive());
    // Duration 0: the shortest period, and the timer goes on after it expired.
    QTRY_VERIFY(m_sound.stops >= 1);
    QVERIFY(!m_sound.playing);
    QVERIFY(m_intake->AlarmSoundTimer().isActive());

    m_sound.unplayable.clear();
    m_intake->OnRealtimeRecord(1, Record(2, 45.0, 1.0));
    m_intake->WaitForWriter();
    QCOMPARE(m_sound.played.last(), wav);
    // Back within the limits: the pop-up hides, no new sound.
    m_intake->OnRealtimeRecord(1, Record(3, 20.0, 1.0));
    m_intake->WaitForWriter();
    QCOMPARE(m_sound.played.size(), 2);
    QVERIFY(!m_popups.IsVisible(1, 0));
}

void TestRealtimeIntake::xmlOffLeavesTheFile()
{
    Make(m_dbs->SqliteFile());
    const QString xml = m_app->filePath(u"data.xml");
    QFile file(xml);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("old");
    file.close();
    m_intake->SetXmlOutput(false, xml);
    m_intake->OnRealtimeRecord(1, Record(1, 20.0, 1.0));
    m_intake->WaitForWriter();
    QCOMPARE(ReadFile(xml), u"old"_s);
    // A path that cannot be written keeps acquisition going.
    m_intake->SetXmlOutput(true, m_app->filePath(u"missing/folder/data.xml"));
    m_intake->OnRealtimeRecord(1, Record(2, 20.0, 1.0));
    m_intake->WaitForWriter();
    QCOMPARE(CurrentRows(m_data).size(), 2);
}

void TestRealtimeIntake::xmlOnAFullDiskKeepsTheLastSnapshot()
{
    CORVANE_AS_ROOT(60000);
    // Mounted before the writer's thread starts, which sees it then.
    FullDisk disk;
    QString error;
    const QByteArray last = "<?xml version=\"1.0\"?><Root><North Time=\"2024-05-17 08:00:00\"/></Root>";
    QVERIFY2(disk.Prepare({{u"data.xml"_s, last}}, &error), qPrintable(error));
    Make(m_dbs->SqliteFile());
    const QString path = disk.Path(u"data.xml"_s);
    m_intake->SetXmlOutput(true, path);
    for (int minute = 1; minute <= 3; ++minute) {
        m_intake->OnRealtimeRecord(1, Record(minute, 20.0, 1.0));
        m_intake->WaitForWriter();
    }
    QCOMPARE(CurrentRows(m_data).size(), 3);
    QCOMPARE(disk.ChangedFiles(), QStringList());
    QCOMPARE(disk.Leftovers(), QStringList());
    // Told once, with the system's reason, not at every rebuild.
    const QString cannot = u"The XML file %1 cannot be written: %2"_s.arg(path, SystemErrorText(ENOSPC));
    QCOMPARE(ReadFile(m_app->log().Path()).count(cannot), 1);
    QCOMPARE(ReadFile(m_app->log().Path()).count(u"The XML file"_s), 1);

    // Room again: the next rebuild writes it, and the log says so.
    QVERIFY(disk.MakeRoom());
    m_intake->OnRealtimeRecord(1, Record(4, 20.0, 1.0));
    m_intake->WaitForWriter();
    QVERIFY(ReadFile(path).contains(u"2024-05-17 08:04:00"_s));
    QCOMPARE(ReadFile(m_app->log().Path()).count(u"The XML file %1 is written again after 3 failed rebuilds"_s.arg(path)), 1);
}

void TestRealtimeIntake::xmlIsReplacedWithoutASync()
{
    // The snapshot is built again from the table after every poll round: it
    // is replaced whole, and nothing waits for the disk to hold it.
    Make(m_dbs->SqliteFile());
    const QString folder = m_app->filePath(u"out"_s);
    QVERIFY(QDir().mkpath(folder));
    const QString xml = folder + u"/data.xml"_s;
    m_intake->SetXmlOutput(true, xml);
    SyncCount::Take();
    m_intake->OnRealtimeRecord(1, Record(1, 21.5, 87.3));
    m_intake->WaitForWriter();
    m_intake->OnRealtimeRecord(1, Record(2, 22.5, 86.0));
    m_intake->WaitForWriter();
    QVERIFY(ReadFile(xml).contains(u"2024-05-17 08:02:00"_s));
    const QStringList synced = SyncCount::Take();
    // The rows themselves are synced by the database.
    QVERIFY(!SyncCount::Within(synced, QFileInfo(m_data.path).absolutePath()).isEmpty());
    QCOMPARE(SyncCount::Within(synced, folder), QStringList());
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"data.xml"_s});
}

QByteArray TestRealtimeIntake::XmlFromTable()
{
    DbConnection conn;
    if (!conn.Open(m_data, u"test-xml", DbKind::Data))
        return {};
    RealtimeXml::Writer writer(conn);
    QList<RealtimeXml::StationInfo> stations;
    const COperateEqu& equ = m_frame->Registry().Stations();
    for (int i = 1; i <= equ.count(); ++i) {
        RealtimeXml::StationInfo info;
        info.FacIndex = i;
        info.name = equ.Station(i)->FacName;
        equ.Station(i)->GetChannelElements(info.codes.data());
        stations.append(info);
    }
    const auto find = [this](int code, int, QString& name, QString& unit) {
        CEleProInfo e;
        if (!m_frame->Registry().FindBaseElement(code, e))
            return false;
        name = e.name;
        unit = e.unit;
        return true;
    };
    const QString path = m_app->filePath(u"from-table.xml");
    QFile file(path);
    return writer.Write(stations, find, path) && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestRealtimeIntake::xmlFromMemoryMatchesTheTable()
{
    // After its first rebuild the intake keeps the newest rows itself; every
    // snapshot must still be the one the table gives.
    Make(m_dbs->SqliteFile());
    CStationRecord south = North();
    south.FacName = u"South"_s;
    QVERIFY(m_frame->AddStation(south, false));
    const QString xml = m_app->filePath(u"data.xml");
    m_intake->SetXmlOutput(true, xml);
    const auto snapshot = [&] {
        QFile file(xml);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    m_intake->OnRealtimeRecord(1, Record(1, 21.46, 87.3));
    m_intake->WaitForWriter();
    QCOMPARE(snapshot(), XmlFromTable());

    // Values whose stored texts are easy to get wrong (a negative zero, sums
    // that are not exact, a missing value), and a late record older than the
    // newest one.
    m_intake->OnRealtimeRecord(2, Record(5, -0.0004, 0.1 + 0.2, 3));
    m_intake->OnRealtimeRecord(1, Record(3, 123456.789, 32767.0, 3));
    m_intake->OnRealtimeRecord(1, Record(2, 1.0, 2.0));
    m_intake->WaitForWriter();
    QByteArray doc = snapshot();
    QVERIFY2(doc.contains("<North Time=\"2024-05-17 08:03:00\""), doc.constData());
    QCOMPARE(doc, XmlFromTable());

    // A second row of the same time: the one stored last.
    m_intake->OnRealtimeRecord(2, Record(5, 7.25, 1e-4, 4));
    m_intake->WaitForWriter();
    QVERIFY2(snapshot().contains("7.25"), snapshot().constData());
    QCOMPARE(snapshot(), XmlFromTable());

    // A row written by another connection is seen, as reading the table sees it.
    {
        DbConnection other;
        QVERIFY(other.Open(m_data, u"test-other", DbKind::Data));
        DataRecord row;
        row.idfac = 1;
        row.time = QDateTime(QDate(2024, 5, 17), QTime(8, 9));
        row.values.fill(32767.0);
        row.values[0] = 1.5;
        QVERIFY(DataTableWriter(other).Insert(DataTableWriter::Table::Current, {row}));
    }
    m_intake->OnRealtimeRecord(2, Record(6, 3.0, 4.0));
    m_intake->WaitForWriter();
    doc = snapshot();
    QVERIFY2(doc.contains("<North Time=\"2024-05-17 08:09:00\""), doc.constData());
    QCOMPARE(doc, XmlFromTable());
}

void TestRealtimeIntake::deletedStationDropsItsCurve()
{
    Make(m_dbs->SqliteFile());
    CStationRecord south = North();
    south.FacName = u"South"_s;
    QVERIFY(m_frame->AddStation(south, false));
    m_intake->OnRealtimeRecord(2, Record(1, 20.0, 1.0));
    QVERIFY(!m_intake->Curve(1)->valid);
    QVERIFY(m_intake->DeleteStation(m_frame->DeleteRequest(1, false), [this](const StationRemoval::Outcome& out, bool moved) {
        QVERIFY(out.Finished());
        QVERIFY(moved);
        QVERIFY(m_frame->StationRemoved(1));
    }));
    m_intake->WaitForWriter();
    QVERIFY(m_intake->Curve(1)->valid);
    QCOMPARE(m_intake->Curve(1)->Value(0, 199), 20.0);
    QVERIFY(!m_intake->Curve(RealtimeIntake::kCurveBuffers)->valid);
}

void TestRealtimeIntake::lockedDatabaseDoesNotHoldTheLoop()
{
    // The writer waits up to 5 s for the lock; the event loop must not wait at all.
    DbConnection::SetTimeouts(10, 5000);
    Make(m_dbs->SqliteFile());
    QStringList status;
    connect(&m_frame->Status(), &FrameStatus::statusTextChanged, this, [&](const QString& t) { status.append(t); });
    QSignalSpy map(m_intake.get(), &RealtimeIntake::realtimeValues);
    DbConnection other;
    QVERIFY(other.Open(m_data, u"test-lock", DbKind::Data));
    QVERIFY(other.Begin() && other.Exec(u"DELETE FROM dCurrent WHERE idfac = 99"_s));

    for (int minute = 1; minute <= 3; ++minute) {
        m_intake->OnRealtimeRecord(1, Record(minute, 40.0, 1.0));
        QCoreApplication::processEvents();
    }
    // Three passes handed over while the file is locked: nothing stored yet,
    // nothing announced or checked before it is.
    QCOMPARE(CurrentRows(m_data).size(), 0);
    QVERIFY(map.isEmpty() && m_popups.shown.isEmpty());

    other.Rollback();
    QTRY_COMPARE(map.size(), 3);
    QCOMPARE(CurrentRows(m_data).size(), 3);
    QCOMPARE(CurrentRows(m_web).size(), 3);
    QCOMPARE(m_popups.shown.size(), 3);
    QVERIFY2(status.isEmpty(), qPrintable(status.join(u'\n')));

    // Closing stores what was handed over and what was still in its pass.
    m_intake->OnRealtimeRecord(1, Record(4, 20.0, 1.0));
    QCoreApplication::processEvents();
    m_intake->OnRealtimeRecord(1, Record(5, 20.0, 1.0));
    m_intake.reset();
    QCOMPARE(CurrentRows(m_data).size(), 5);
    QCOMPARE(CurrentRows(m_web).size(), 5);
}

void TestRealtimeIntake::recordTimes_data()
{
    QTest::addColumn<QList<int>>("fields");   // year, month, day, hour, minute, second
    QTest::addColumn<QString>("stored");      // the stored time; empty: not stored
    QTest::newRow("ordinary") << QList<int>{2024, 5, 17, 8, 1, 59} << u"2024-05-17 08:01:59"_s;
    QTest::newRow("leap day") << QList<int>{2024, 2, 29, 23, 59, 0} << u"2024-02-29 23:59:00"_s;
    // A wall-clock time a daylight-saving zone skips is still the station's time.
    QTest::newRow("clocks go forward") << QList<int>{2024, 3, 31, 2, 30, 0} << u"2024-03-31 02:30:00"_s;
    QTest::newRow("no leap day") << QList<int>{2023, 2, 29, 8, 0, 0} << QString();
    QTest::newRow("31 April") << QList<int>{2024, 4, 31, 8, 0, 0} << QString();
    QTest::newRow("month 13") << QList<int>{2024, 13, 1, 8, 0, 0} << QString();
    QTest::newRow("hour 24") << QList<int>{2024, 5, 17, 24, 0, 0} << QString();
    QTest::newRow("second 60") << QList<int>{2024, 5, 17, 8, 0, 60} << QString();
    QTest::newRow("negative minute") << QList<int>{2024, 5, 17, 8, -1, 0} << QString();
    QTest::newRow("five-digit year") << QList<int>{12024, 5, 17, 8, 0, 0} << QString();
}

void TestRealtimeIntake::recordTimes()
{
    QFETCH(QList<int>, fields);
    QFETCH(QString, stored);
    ScopedTimeZone zone("Europe/Berlin");
    Make(m_dbs->SqliteFile());
    COneData r = Record(0, 40.0, 1.0);
    r.year = fields[0];
    r.month = fields[1];
    r.day = fields[2];
    r.hour = fields[3];
    r.minute = fields[4];
    r.second = fields[5];
    m_intake->OnRealtimeRecord(1, r);
    m_intake->WaitForWriter();
    const QStringList rows = CurrentRows(m_data);
    QCOMPARE(rows.size(), stored.isEmpty() ? 0 : 1);
    if (!stored.isEmpty())
        QVERIFY2(rows[0].startsWith(u"1|"_s + stored + u"|"_s), qPrintable(rows[0]));
    // Stored or not, the record is kept for the curve and checked.
    QCOMPARE(m_intake->Curve(1)->count, 1);
    QCOMPARE(m_popups.shown.size(), 1);
}

CORVANE_TEST(TestRealtimeIntake)
#include "tst_realtimeintake.moc"
