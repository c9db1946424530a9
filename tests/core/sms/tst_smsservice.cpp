#include "GsmSimProcess.h"
#include "FakeAlarmOutputs.h"
#include "TempAppDir.h"
#include "TempDatabases.h"
#include "TestRegistry.h"

#include "core/common/LogFile.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/monitor/SmsService.h"
#include "core/registry/StationRecord.h"
#include "core/shell/MainFrameState.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPort = 5;

QString LibraryPath()
{
    return QCoreApplication::applicationDirPath() + u"/libsms.so"_s;
}

QString ReadLog()
{
    QFile file(CLogFile::Path());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Records the alarm texts on their way into the service.
class TeeSms : public AlarmSmsSender
{
public:
    explicit TeeSms(SmsService& service) : m_service(service) {}
    bool SendAlarmSms(const QString& text) override
    {
        texts.append(text);
        return m_service.SendAlarmSms(text);
    }
    QStringList texts;

private:
    SmsService& m_service;
};

} // namespace

// The SMS library against a simulated modem on a pseudo-terminal, driven by
// the service the running program uses.
class TestSmsService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void connectReportsModelOrFailure();
    void alarmSendsOneChineseMessageToEachNumber();
    void longTextGoesInLinkedParts();
    void refusedSendIsLoggedAsFailure();
    void operatorDisconnectIsRespected();
    void offOrMissingLibrarySendsNothing();

private:
    // A service on the port of the simulator, alerts on, the numbers given.
    std::unique_ptr<SmsService> Service(const GsmSimProcess& sim, const QStringList& phones);

    std::unique_ptr<TempAppDir> m_app;
};

void TestSmsService::init()
{
    g_nLanguage = 0;
    m_app = std::make_unique<TempAppDir>();
    QVERIFY(m_app->isValid());
}

void TestSmsService::cleanup()
{
    m_app.reset();
}

std::unique_ptr<SmsService> TestSmsService::Service(const GsmSimProcess& sim, const QStringList& phones)
{
    ProgramConfig().SetSerialDevice(kPort, sim.device());
    auto service = std::make_unique<SmsService>(LibraryPath());
    service->LoadLibrary();
    service->SetSettings(SmsSettings{true, kPort, 9600, phones});
    return service;
}

void TestSmsService::connectReportsModelOrFailure()
{
    {
        GsmSimProcess sim({u"--model"_s, u"Harbour GSM-2"_s});
        QVERIFY(sim.isValid());
        auto service = Service(sim, {});
        QVERIFY(service->LibraryLoaded());
        QString model;
        QCOMPARE(service->Connect(&model), std::optional<int>(1));
        QCOMPARE(model, u"Harbour GSM-2"_s);
        QVERIFY(service->Disconnect());
    }
    {
        // A SIM card that waits for its PIN cannot send.
        GsmSimProcess sim({u"--pin"_s});
        QVERIFY(sim.isValid());
        auto service = Service(sim, {});
        QCOMPARE(service->Connect(), std::optional<int>(0));
    }
    {
        // A port with nothing behind it.
        GsmSimProcess sim;
        auto service = Service(sim, {});
        ProgramConfig().SetSerialDevice(kPort, m_app->filePath(u"no-such-tty"));
        QCOMPARE(service->Connect(), std::optional<int>(0));
    }
}

void TestSmsService::alarmSendsOneChineseMessageToEachNumber()
{
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    // The empty entry and the one that is no number never reach the modem.
    auto service = Service(sim, {u"+8613900000001"_s, QString(), u"139;+CMGD=1,4"_s, u"13900000002"_s});
    QSignalSpy sent(service.get(), &SmsService::Sent);

    TempDatabases dbs;
    MainFrameState frame;
    QVERIFY(frame.ConnectDB());
    frame.InitEquInfo();
    frame.InitEleInfo();
    CStationRecord station;
    station.FacName = u"北山站"_s;
    station.FacType = 2;
    station.FacAddress = 1;
    station.ResCmd = CStationRecord::DefaultResCmd();
    int codes[16];
    std::fill(std::begin(codes), std::end(codes), 100);
    codes[0] = 101;
    station.SetChannelElements(codes);
    CAlarmConfig alarms[16];
    alarms[0].configured = true;
    alarms[0].enabled = true;
    alarms[0].lower = 0;
    alarms[0].upper = 30;
    station.SetAlarmConfigs(alarms);
    QVERIFY(frame.AddStation(station, false));

    RealtimeIntake intake(frame.Registry(), frame.Status());
    QString error;
    QVERIFY(intake.SetDBConn(dbs.Fresh(DbEngine::Sqlite, &error)));
    TeeSms tee(*service);
    intake.SetSmsSender(&tee);
    COneData record;
    record.year = 2024;
    record.month = 5;
    record.day = 17;
    record.hour = 8;
    record.value[0] = 35.2;
    record.dots.fill(1);
    // The modem was never connected by hand: the first alarm opens it.
    intake.OnRealtimeRecord(1, record);
    intake.Flush();
    QCOMPARE(tee.texts.size(), 1);
    const QString text = tee.texts.first();
    QVERIFY2(text.contains(u"北山站"_s) && text.contains(u"高于上限值"_s), qPrintable(text));
    service->WaitIdle();

    QCOMPARE(sim.messages(), (QStringList{u"+8613900000001\t1\t"_s + text, u"13900000002\t1\t"_s + text}));
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0), (QVariantList{u"+8613900000001"_s, true}));
    QCOMPARE(sent.at(1), (QVariantList{u"13900000002"_s, true}));
    const QString log = ReadLog();
    QVERIFY(log.contains(LoadResString(10001).replace(u"%s"_s, u"13900000002"_s)));
    QVERIFY(log.contains(LoadResString(10003).replace(u"%s"_s, u"139;+CMGD=1,4"_s)));
    service->Disconnect();
}

void TestSmsService::longTextGoesInLinkedParts()
{
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    auto service = Service(sim, {u"13900000003"_s});
    QCOMPARE(service->Connect(), std::optional<int>(1));
    QString chinese;
    for (int i = 0; i < 22; ++i)
        chinese += u"北山站气温超上限;"_s;   // 198 characters, three UCS-2 parts
    QString ascii;
    for (int i = 0; i < 40; ++i)
        ascii += u"Temp high! "_s;                   // 440 characters, three 7-bit parts
    QVERIFY(service->SendAlarmSms(chinese));
    QVERIFY(service->SendAlarmSms(ascii));
    service->WaitIdle();
    QCOMPARE(sim.messages(), (QStringList{u"13900000003\t3\t"_s + chinese, u"13900000003\t3\t"_s + ascii}));
    service->Disconnect();
}

void TestSmsService::refusedSendIsLoggedAsFailure()
{
    GsmSimProcess sim({u"--refuse-send"_s});
    QVERIFY(sim.isValid());
    auto service = Service(sim, {u"13900000004"_s});
    QSignalSpy sent(service.get(), &SmsService::Sent);
    QCOMPARE(service->Connect(), std::optional<int>(1));
    QVERIFY(service->SendAlarmSms(u"北山站:温度超上限"_s));
    service->WaitIdle();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0), (QVariantList{u"13900000004"_s, false}));
    const QString log = ReadLog();
    QVERIFY(log.contains(LoadResString(10002).replace(u"%s"_s, u"13900000004"_s)));
    QVERIFY(!log.contains(LoadResString(10001).replace(u"%s"_s, u"13900000004"_s)));
    QVERIFY(sim.messages().isEmpty());
    service->Disconnect();
}

void TestSmsService::operatorDisconnectIsRespected()
{
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    auto service = Service(sim, {u"13900000005"_s});
    QSignalSpy sent(service.get(), &SmsService::Sent);
    QCOMPARE(service->Connect(), std::optional<int>(1));
    QVERIFY(service->Disconnect());
    QVERIFY(service->SendAlarmSms(u"alarm"_s));
    service->WaitIdle();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).at(1).toBool(), false);
    QVERIFY(sim.messages().isEmpty());
    // Connecting again by hand lets the messages through.
    QCOMPARE(service->Connect(), std::optional<int>(1));
    QVERIFY(service->SendAlarmSms(u"alarm"_s));
    service->WaitIdle();
    QCOMPARE(sim.messages(), QStringList{u"13900000005\t1\talarm"_s});
    service->Disconnect();
}

void TestSmsService::offOrMissingLibrarySendsNothing()
{
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    auto service = Service(sim, {u"13900000006"_s});
    service->SetSettings(SmsSettings{false, kPort, 9600, {u"13900000006"_s}});
    QVERIFY(!service->SendAlarmSms(u"alarm"_s));
    // Alerts on but not one valid number.
    service->SetSettings(SmsSettings{true, kPort, 9600, {QString(), u"12"_s}});
    QVERIFY(!service->SendAlarmSms(u"alarm"_s));
    service->WaitIdle();
    QVERIFY(sim.messages().isEmpty());

    SmsService missing(m_app->filePath(u"lib/libsms.so"));
    missing.SetSettings(SmsSettings{true, kPort, 9600, {u"13900000006"_s}});
    QVERIFY(!missing.LoadLibrary());
    QVERIFY(!missing.LibraryLoaded());
    QCOMPARE(missing.Connect(), std::nullopt);
    QVERIFY(!missing.Disconnect());
    QVERIFY(!missing.SendAlarmSms(u"alarm"_s));
}

CORVANE_TEST(TestSmsService)
#include "tst_smsservice.moc"
