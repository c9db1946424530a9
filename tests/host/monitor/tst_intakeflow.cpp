/*
 * Runs one realtime record end to end on each database engine: a simulated unit listens on TCP,
 * the fixture adds and starts a station for it, and a realtime request makes the intake store,
 * relay, write and check the record. The intake is wired up before the station starts, with the
 * data and web databases, the pop-up table, a recording sound service, a forwarder into the
 * shell's host server and an XML file. Each destination is then awaited with a timeout, since the
 * writer, the relay and the alarm check finish after the request returns.
 */
#include "CommFixture.h"
#include "CurrentRows.h"
#include "FakeAlarmOutputs.h"
#include "OpenIntake.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "channels/UnusedTcpPort.h"
#include "sim/SimStation.h"

#include "host/monitor/AlarmPopupTable.h"
#include "host/monitor/DlgPopAlarmNew.h"
#include "core/acquisition/CommDlg.h"
#include "core/acquisition/StationComms.h"
#include "core/acquisition/workmode/HostModeThread.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ShellFrameState.h"

#include <QFile>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;

// Lets DbEngine be a test data column and be read back with QFETCH.
Q_DECLARE_METATYPE(DbEngine)

// From the simulated data unit to every place a record goes: a TCP client
// station is polled, its record is stored on SQLite or PostgreSQL and in the
// web copy, relayed to a connected client, written to the XML snapshot, and
// its value beyond the limit opens the pop-up and starts the sound.
class TestIntakeFlow : public QObject
{
    Q_OBJECT

private slots:
    void recordReachesEveryPlace_data();
    void recordReachesEveryPlace();
};

void TestIntakeFlow::recordReachesEveryPlace_data()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::newRow("SQLite") << DbEngine::Sqlite;
    QTest::newRow("PostgreSQL") << DbEngine::Postgres;
}

void TestIntakeFlow::recordReachesEveryPlace()
{
    QFETCH(DbEngine, engine);
    if (engine == DbEngine::Postgres && !TempDatabases::HasPostgres())
        QSKIP(TempDatabases::PostgresSkipReason());
    CommFixture f(CommFixture::Setup::Frame);
    QVERIFY(f.app.isValid());
    TempDatabases dbs;
    QString error;
    const DbConnectionSettings data = dbs.Fresh(engine, &error);
    // A PostgreSQL database that could not be made comes back with an empty name, and the error
    // text says why; SQLite is not checked this way.
    QVERIFY2(engine == DbEngine::Sqlite || !data.database.isEmpty(), qPrintable(error));

    // Host mode with one client.
    ShellFrameState shell(f.frame->Status(), f.frame->Registry(), f.frame->Comms(), f.frame->DataDb(), f.app.folder(), f.app.log());
    const quint16 relayPort = UnusedTcpPort();
    // The relay server listens on a free local port so the client below can connect to it.
    shell.SetWorkModeSettings(2, relayPort, u"127.0.0.1"_s);
    shell.OnStartServer();
    QVERIFY(shell.HostRunning());
    QTcpSocket client;
    client.connectToHost(u"127.0.0.1"_s, relayPort);
    QVERIFY(client.waitForConnected(CommFixture::kWaitMs));
    // Waits until the host has registered the client, so the record frame is sent to it.
    QTRY_COMPARE_WITH_TIMEOUT(shell.Host()->Clients().size(), 1, CommFixture::kWaitMs);

    RealtimeIntake intake(f.frame->Registry(), f.frame->Status(), f.app.folder(), f.app.log());
    QVERIFY(OpenIntake(intake, data, RealtimeIntake::WebDataDbSettings(f.app.folder())));
    AlarmPopupTable popups(nullptr);
    FakeSound sound;
    intake.SetAlarmPopups(&popups);
    intake.SetSoundService(&sound);
    intake.SetForwarder([&shell](const COneData& r, int FacIndex) { shell.ForwardRecordFrame(r, FacIndex); });
    const QString xml = f.app.filePath(u"data.xml");
    intake.SetXmlOutput(true, xml);
    f.comms->SetRecordIntake(&intake);

    SimStation* unit = f.sim->AddStation(2, 1);
    const quint16 port = f.sim->ListenTcp(0, {unit});
    QVERIFY(port);
    CStationRecord record = CommFixture::Station(u"Hill"_s, 2, 1, 2);
    record.NetRPort = port;
    CAlarmConfig alarms[16];
    alarms[0].configured = true;
    alarms[0].enabled = true;
    alarms[0].sound = true;
    alarms[0].duration = 60;
    alarms[0].lower = -10;
    alarms[0].upper = 30;
    // Channel 0 alarms outside -10..30 with sound for 60 s; the unit's first value, 41.5, is above
    // 30, so the alarm must fire.
    record.SetAlarmConfigs(alarms);
    QVERIFY(f.AddAndStart(record));
    f.MakeCurrent(1);
    QTRY_COMPARE_WITH_TIMEOUT(f.commStates.size(), 1, CommFixture::kWaitMs);

    // Words 415 and 873 are expected back as 41.5 and 87.3 in the stored row, the relayed frame
    // and the XML.
    unit->SetWords({415, 873});
    QVERIFY(f.RequestRealtime(1));
    QTRY_COMPARE_WITH_TIMEOUT(CurrentRows(data).size(), 1, CommFixture::kWaitMs);
    const QString row = CurrentRows(data).first();
    QVERIFY2(row.startsWith(u"1|"_s) && row.contains(u"|41.5|87.3|"_s), qPrintable(row));
    // The web copy is written just after the data file.
    QTRY_COMPARE_WITH_TIMEOUT(CurrentRows(RealtimeIntake::WebDataDbSettings(f.app.folder())), CurrentRows(data),
                              CommFixture::kWaitMs);

    // Polls in 50 ms reads until the relayed frame arrives.
    QTRY_VERIFY_WITH_TIMEOUT(client.bytesAvailable() > 0 || client.waitForReadyRead(50), CommFixture::kWaitMs);
    const QByteArray frame = client.readAll();
    QVERIFY2(frame.startsWith("C|1,") && frame.contains(",41.500,87.300,") && frame.endsWith("|C"),
             frame.constData());

    // The alarm check follows once the writer is done with the record.
    QTRY_VERIFY_WITH_TIMEOUT(popups.PopUp(1, 0), CommFixture::kWaitMs);
    CDlgPopAlarmNew* popup = popups.PopUp(1, 0);
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->ControlText(CDlgPopAlarmNew::kStation), u"Hill"_s);
    QCOMPARE(sound.played.size(), 1);
    QVERIFY(intake.AlarmSoundTimer().isActive());
    // The sound timer's interval is the alarm duration of 60 s in milliseconds.
    QCOMPARE(intake.AlarmSoundTimer().interval(), 60000);

    QFile file(xml);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString doc = QString::fromUtf8(file.readAll());
    // The XML element is named after the station, and its Time attribute equals the second field
    // of the stored row.
    QVERIFY2(doc.contains(u"<Hill Time=\""_s + row.section(u'|', 1, 1) + u'"') && doc.contains(u"=\"41.5"_s),
             qPrintable(doc));
    // Detaches the local intake from comms before it goes out of scope.
    f.comms->SetRecordIntake(nullptr);
}

CORVANE_TEST(TestIntakeFlow)
#include "tst_intakeflow.moc"
