#include "CategoryMessages.h"
#include "GsmSimProcess.h"
#include "FakeAlarmOutputs.h"
#include "RecordAt.h"
#include "TempAppDir.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "core/common/Session.h"
#include "core/monitor/SmsIds.h"

#include "core/common/LogFile.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/monitor/AlarmEpisodes.h"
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

QString ReadLog(const TempAppDir& app)
{
    QFile file(app.log().Path());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Records the alarm texts on their way into the service.
class TeeSms : public AlarmSmsSender
{
public:
    explicit TeeSms(SmsService& service) : m_service(service) {}
    QStringList Recipients() const override { return m_service.Recipients(); }
    bool SendAlarmSms(const AlarmMessage& message) override
    {
        if (!texts.contains(message.text))
            texts.append(message.text);
        return m_service.SendAlarmSms(message);
    }
    QStringList texts;

private:
    SmsService& m_service;
};

// A frame with one station, "北山站", whose channel 1 (air temperature)
// alarms outside 0 … 30, and an intake that stores and checks its records at
// the time `now`.
struct AlarmStation
{
    explicit AlarmStation(TempAppDir& folder) : app(folder) {}

    TempAppDir& app;
    TempDatabases dbs;
    MainFrameState frame{app.folder(), app.log()};
    std::unique_ptr<RealtimeIntake> intake;
    std::unique_ptr<AlarmEpisodes> episodes;
    QDateTime now{QDate(2024, 5, 17), QTime(8, 0), Qt::UTC};

    bool Make()
    {
        if (!frame.Registry().ConnectDB())
            return false;
        frame.InitEquInfo();
        frame.Registry().Catalogue().InitEleInfo(app.folder());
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
        if (!frame.AddStation(station, false))
            return false;
        intake = std::make_unique<RealtimeIntake>(frame.Registry(), frame.Status(), app.folder(), app.log());
        QString error;
        intake->SetDBConn(dbs.Fresh(DbEngine::Sqlite, &error));
        intake->Drain();
        return intake->Opened(IntakeWriter::Local);
    }

    // The alarms' messages go to the service as the program sends them:
    // through episodes (made anew from the program folder's file, as at a
    // start) on the settings of the service and booked by its answers.
    void Watch(SmsService& service)
    {
        episodes = std::make_unique<AlarmEpisodes>(AlarmEpisodes::DefaultPath(app.folder()), [this] { return now; });
        episodes->SetRepeatMinutes([&service] { return service.Settings().repeatMinutes; });
        episodes->SetClearMinutes([&service] { return service.Settings().clearMinutes; });
        QObject::disconnect(&service, &SmsService::Finished, intake.get(), nullptr);
        QObject::connect(&service, &SmsService::Finished, intake.get(),
                         [this](const AlarmMessage& message, bool sent) { episodes->Finished(message, sent); });
        intake->SetSmsSender(&service);
        intake->SetAlarmEpisodes(episodes.get());
    }

    // A record every `every` s for `seconds` s from `now` on, each one's
    // messages handled before the next comes.
    void Cycle(SmsService& service, double value, int seconds, int every = 3)
    {
        for (int t = 0; t < seconds; t += every) {
            Record(value, now);
            service.WaitIdle();
            QCoreApplication::processEvents();
            now = now.addSecs(every);
        }
    }

    // A record of the station taken at `at`, stored and checked.
    void Record(double value, const QDateTime& at)
    {
        const QDate day = at.date();
        const QTime clock = at.time();
        COneData record = RecordAt(day.year(), day.month(), day.day(), clock.hour(), clock.minute(), clock.second());
        record.value[0] = value;
        record.dots.fill(1);
        intake->OnRealtimeRecord(1, record);
        intake->Drain();
    }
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
    void failedConnectLeavesTheRetryOn();
    void offOrMissingLibrarySendsNothing();
    void everyCharacterArrivesAsWritten();
    void silentModemIsNoConnection();
    void newerTextTakesThePlaceOfAnUnsentOne();
    void lastingAlarmSendsOncePerNumber();
    void failedMessagesWaitForTheModem();
    void alertsSwitchedOnDuringAnAlarmSend();
    void valueBackAndForthIsOneAlarm();
    void givenUpMessagesAreCounted();

private:
    // A service on the port of the simulator, alerts on, the numbers given.
    std::unique_ptr<SmsService> Service(const GsmSimProcess& sim, const QStringList& phones);

    std::unique_ptr<TempAppDir> m_app;
};

void TestSmsService::init()
{
    Session::Set(Session::WithLanguage(0));
    m_app = std::make_unique<TempAppDir>();
    QVERIFY(m_app->isValid());
}

void TestSmsService::cleanup()
{
    m_app.reset();
}

std::unique_ptr<SmsService> TestSmsService::Service(const GsmSimProcess& sim, const QStringList& phones)
{
    ProgramConfig(m_app->folder()).SetSerialDevice(kPort, sim.device());
    auto service = std::make_unique<SmsService>(m_app->folder(), m_app->log(), LibraryPath());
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
        ProgramConfig(m_app->folder()).SetSerialDevice(kPort, m_app->filePath(u"no-such-tty"));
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

    AlarmStation station{*m_app};
    QVERIFY(station.Make());
    TeeSms tee(*service);
    station.intake->SetSmsSender(&tee);
    // The modem was never connected by hand: the first alarm opens it.
    station.Record(35.2, QDateTime(QDate(2024, 5, 17), QTime(8, 0), Qt::UTC));
    QCOMPARE(tee.texts.size(), 1);
    const QString text = tee.texts.first();
    QVERIFY2(text.contains(u"北山站"_s) && text.contains(u"高于上限值"_s), qPrintable(text));
    service->WaitIdle();

    QCOMPARE(sim.messages(), (QStringList{u"+8613900000001\t1\t"_s + text, u"13900000002\t1\t"_s + text}));
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0), (QVariantList{u"+8613900000001"_s, true}));
    QCOMPARE(sent.at(1), (QVariantList{u"13900000002"_s, true}));
    const QString log = ReadLog(*m_app);
    QVERIFY(log.contains(LoadResString(SmsIds::kStrSmsSent).replace(u"%s"_s, u"13900000002"_s)));
    QVERIFY(log.contains(LoadResString(SmsIds::kStrBadNumber).replace(u"%s"_s, u"139;+CMGD=1,4"_s)));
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
    QVERIFY(service->SendAlarmSms(1, chinese));
    QVERIFY(service->SendAlarmSms(2, ascii));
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
    CategoryMessages warnings("corvane.sms");
    QCOMPARE(service->Connect(), std::optional<int>(1));
    QVERIFY(service->SendAlarmSms(1, u"北山站:温度超上限"_s));
    service->WaitIdle();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0), (QVariantList{u"13900000004"_s, false}));
    QCOMPARE(warnings.Lines().size(), 1);
    QVERIFY(warnings.Lines().constFirst().contains(u"13900000004"_s));
    const QString log = ReadLog(*m_app);
    QVERIFY(log.contains(LoadResString(SmsIds::kStrSmsFailed).replace(u"%s"_s, u"13900000004"_s)));
    QVERIFY(!log.contains(LoadResString(SmsIds::kStrSmsSent).replace(u"%s"_s, u"13900000004"_s)));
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
    QVERIFY(service->SendAlarmSms(1, u"alarm"_s));
    service->WaitIdle();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).at(1).toBool(), false);
    QVERIFY(sim.messages().isEmpty());
    QCOMPARE(service->Waiting(), 1);
    QVERIFY(ReadLog(*m_app).contains(LoadResString(SmsIds::kStrSmsWaitsForConnect).replace(u"%s"_s, u"13900000005"_s)));
    // Connecting again by hand sends what waits, at once.
    QCOMPARE(service->Connect(), std::optional<int>(1));
    service->WaitIdle();
    QCOMPARE(sim.messages(), QStringList{u"13900000005\t1\talarm"_s});
    QCOMPARE(service->Waiting(), 0);
    service->Disconnect();
}

void TestSmsService::failedConnectLeavesTheRetryOn()
{
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    auto service = Service(sim, {u"13900000006"_s});
    service->SetRetryInterval(200);
    // Closed by the operator, the message waits for Connect; the modem has
    // been unplugged meanwhile, so that Connect fails.
    QVERIFY(service->Disconnect());
    QVERIFY(service->SendAlarmSms(1, u"alarm"_s));
    service->WaitIdle();
    const QString device = m_app->filePath(u"ttyModem");
    QVERIFY(ProgramConfig(m_app->folder()).SetSerialDevice(kPort, device));
    QCOMPARE(service->Connect(), std::optional<int>(0));
    QVERIFY(!service->ClosedByOperator());
    // Plugged in again: the message goes at a retry, not only at the next Connect.
    QVERIFY(QFile::link(sim.device(), device));
    QTRY_COMPARE_WITH_TIMEOUT(sim.messages(), QStringList{u"13900000006\t1\talarm"_s}, 30000);
    service->WaitIdle();
    QCOMPARE(service->Waiting(), 0);
    service->Disconnect();
}

void TestSmsService::offOrMissingLibrarySendsNothing()
{
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    auto service = Service(sim, {u"13900000006"_s});
    service->SetSettings(SmsSettings{false, kPort, 9600, {u"13900000006"_s}});
    QVERIFY(!service->SendAlarmSms(1, u"alarm"_s));
    // Alerts on but not one valid number.
    service->SetSettings(SmsSettings{true, kPort, 9600, {QString(), u"12"_s}});
    QVERIFY(!service->SendAlarmSms(1, u"alarm"_s));
    service->WaitIdle();
    QVERIFY(sim.messages().isEmpty());

    SmsService missing(m_app->folder(), m_app->log(), m_app->filePath(u"lib/libsms.so"));
    missing.SetSettings(SmsSettings{true, kPort, 9600, {u"13900000006"_s}});
    QVERIFY(!missing.LoadLibrary());
    QVERIFY(!missing.LibraryLoaded());
    QCOMPARE(missing.Connect(), std::nullopt);
    QVERIFY(!missing.Disconnect());
    QVERIFY(!missing.SendAlarmSms(1, u"alarm"_s));
}

void TestSmsService::everyCharacterArrivesAsWritten()
{
    const QStringList texts{
        // Plain ASCII goes in the 7-bit alphabet, where these take an escape each.
        u"North@5 $_ ^{}\\[~]| ok"_s,
        u"Temp high {~} [x|y] ^\\ "_s.repeated(12),
        // Anything else goes in UCS-2, where the modem library takes '~' for an escape.
        u"北山站~温度^{}\\[~]|€ ~~ end~"_s,
        u"气温~"_s,
        u"北山站气温超上限"_s.repeated(8) + u"~~~~~~~~~"_s + u"雨量"_s.repeated(20),
        // '`' has no place in the 7-bit alphabet.
        u"a`b~c"_s,
    };
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    auto service = Service(sim, {u"13900000007"_s});
    QCOMPARE(service->Connect(), std::optional<int>(1));
    for (qsizetype i = 0; i < texts.size(); ++i)
        QVERIFY(service->SendAlarmSms(int(i) + 1, texts[i]));
    service->WaitIdle();
    QStringList got;
    for (const QString& message : sim.messages())
        got.append(message.section(u'\t', 2));
    QCOMPARE(got, texts);
    service->Disconnect();
}

void TestSmsService::silentModemIsNoConnection()
{
    // The modem answers up to the SIM check and then nothing more.
    GsmSimProcess sim({u"--mute-after-pin"_s});
    QVERIFY(sim.isValid());
    auto service = Service(sim, {});
    QString why;
    QCOMPARE(service->Connect(&why), std::optional<int>(0));
    QVERIFY(!why.isEmpty());
}

void TestSmsService::newerTextTakesThePlaceOfAnUnsentOne()
{
    // A modem that takes 300 ms for each message.
    GsmSimProcess sim({u"--send-delay"_s, u"300"_s});
    QVERIFY(sim.isValid());
    auto service = Service(sim, {u"13900000009"_s});
    QSignalSpy sent(service.get(), &SmsService::Sent);
    QCOMPARE(service->Connect(), std::optional<int>(1));
    for (int i = 1; i <= 10; ++i)
        QVERIFY(service->SendAlarmSms(1, u"north %1"_s.arg(i)));
    for (int i = 1; i <= 3; ++i)
        QVERIFY(service->SendAlarmSms(2, u"south %1"_s.arg(i)));
    service->WaitIdle();
    // Only a text already in the modem's hands goes besides the newest of each station.
    QStringList got = sim.messages();
    const QString prefix = u"13900000009\t1\t"_s;
    if (got.size() == 3) {
        const QString first = got.takeFirst();
        QVERIFY2(first.startsWith(prefix + u"north "_s) && first != prefix + u"north 10"_s, qPrintable(first));
    }
    QCOMPARE(got, (QStringList{prefix + u"north 10"_s, prefix + u"south 3"_s}));
    QCOMPARE(sent.size(), sim.messages().size());
    QVERIFY(ReadLog(*m_app).contains(LoadResString(SmsIds::kStrSmsReplaced).replace(u"%s"_s, u"13900000009"_s)));
    service->Disconnect();
}

void TestSmsService::lastingAlarmSendsOncePerNumber()
{
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    auto service = Service(sim, {u"13900000011"_s, u"13900000012"_s});
    // An alarm ends at the first record back within its limits.
    SmsSettings settings = service->Settings();
    settings.clearMinutes = 0;
    service->SetSettings(settings);
    AlarmStation station{*m_app};
    QVERIFY(station.Make());
    station.Watch(*service);
    const auto cycle = [&](double value, int seconds, int every = 3) {
        station.Cycle(*service, value, seconds, every);
    };

    // Ten minutes above the upper limit: one message to each number.
    cycle(35.2, 600);
    QStringList got = sim.messages();
    QCOMPARE(got.size(), 2);
    QVERIFY2(got[0].startsWith(u"13900000011\t1\t[2024-05-17 08:00:00]北山站:"_s), qPrintable(got[0]));
    QVERIFY(got[1].startsWith(u"13900000012\t1\t[2024-05-17 08:00:00]"_s));
    // Back within the limits, then across again: sent again.
    cycle(20.0, 30);
    QCOMPARE(sim.messages().size(), 2);
    cycle(36.0, 60);
    QCOMPARE(sim.messages().size(), 4);
    QVERIFY(sim.messages()[3].contains(u"[2024-05-17 08:10:30]"_s));

    // A restart in the middle of that alarm sends nothing before the repeat is due ...
    station.Watch(*service);
    cycle(36.0, 300);
    QCOMPARE(sim.messages().size(), 4);
    // ... and then, while it lasts, once every 60 minutes.
    cycle(36.0, 3300, 30);
    QCOMPARE(sim.messages().size(), 6);
    QVERIFY(sim.messages()[5].contains(u"[2024-05-17 09:10:30]"_s));
    // RepeatMinutes 0: never again while it lasts.
    settings.repeatMinutes = 0;
    service->SetSettings(settings);
    station.now = station.now.addDays(1);
    cycle(36.0, 30);
    QCOMPARE(sim.messages().size(), 6);
    service->Disconnect();
}

void TestSmsService::failedMessagesWaitForTheModem()
{
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    // The modem is not plugged in: its port names a device that is not there yet.
    const QString device = m_app->filePath(u"ttyModem");
    QVERIFY(ProgramConfig(m_app->folder()).SetSerialDevice(kPort, device));
    SmsService service(m_app->folder(), m_app->log(), LibraryPath());
    QVERIFY(service.LoadLibrary());
    service.SetSettings(SmsSettings{true, kPort, 9600, {u"13900000021"_s, u"13900000022"_s}});
    service.SetRetryInterval(200);
    QSignalSpy sent(&service, &SmsService::Sent);
    AlarmStation station{*m_app};
    QVERIFY(station.Make());
    station.Watch(service);

    station.Cycle(service, 35.2, 6);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0), (QVariantList{u"13900000021"_s, false}));
    QCOMPARE(sent.at(1), (QVariantList{u"13900000022"_s, false}));
    const QString log = ReadLog(*m_app);
    for (const QString& number : {u"13900000021"_s, u"13900000022"_s})
        QVERIFY(log.contains(LoadResString(SmsIds::kStrSmsFailed).replace(u"%s"_s, number)));
    QCOMPARE(service.Waiting(), 2);

    // Plugged in: what waits goes at the next try, and the alarm is then booked.
    QVERIFY(QFile::link(sim.device(), device));
    // Opening the modem takes the library some seconds.
    QTRY_COMPARE_WITH_TIMEOUT(sim.messages().size(), 2, 30000);
    const QString head = u"\t1\t[2024-05-17 08:00:00]北山站:"_s;
    QVERIFY2(sim.messages()[0].startsWith(u"13900000021"_s + head), qPrintable(sim.messages()[0]));
    QVERIFY2(sim.messages()[1].startsWith(u"13900000022"_s + head), qPrintable(sim.messages()[1]));
    station.Cycle(service, 35.2, 120);
    QCOMPARE(sim.messages().size(), 2);
    QCOMPARE(service.Waiting(), 0);
    // Booked for good: a restart during the alarm sends nothing either.
    station.Watch(service);
    station.Cycle(service, 35.2, 30);
    QCOMPARE(sim.messages().size(), 2);
    service.Disconnect();
}

void TestSmsService::alertsSwitchedOnDuringAnAlarmSend()
{
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    auto service = Service(sim, {u"13900000031"_s});
    SmsSettings settings = service->Settings();
    settings.on = false;
    service->SetSettings(settings);
    AlarmStation station{*m_app};
    QVERIFY(station.Make());
    station.Watch(*service);
    station.Cycle(*service, 35.2, 30);
    QVERIFY(sim.messages().isEmpty());
    // Switched on (as Save does) while the alarm lasts: its message goes.
    settings.on = true;
    service->SetSettings(settings);
    station.Cycle(*service, 35.2, 30);
    QCOMPARE(sim.messages().size(), 1);
    QVERIFY(sim.messages()[0].contains(u"[2024-05-17 08:00:30]"_s));
    service->Disconnect();
}

void TestSmsService::valueBackAndForthIsOneAlarm()
{
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    auto service = Service(sim, {u"13900000041"_s, u"13900000042"_s});
    AlarmStation station{*m_app};
    QVERIFY(station.Make());
    FakeAlarmPopups popups;
    station.intake->SetAlarmPopups(&popups);
    station.Watch(*service);
    // Above and back within on alternate polls 3 s apart, for 63 s.
    const auto alternate = [&](int polls) {
        for (int i = 0; i < polls; ++i)
            station.Cycle(*service, i % 2 == 0 ? 35.2 : 20.0, 3);
    };
    alternate(22);
    QCOMPARE(sim.messages().size(), 2);
    QVERIFY(popups.hidden.isEmpty());
    QVERIFY(popups.IsVisible(1, 0));
    // Within the limits for the default ten minutes: the alarm is over, and
    // the next crossing is a new one.
    station.Cycle(*service, 20.0, 600);
    QCOMPARE(popups.hidden, (QList<std::pair<int, int>>{{1, 0}}));
    station.Cycle(*service, 35.2, 3);
    QCOMPARE(sim.messages().size(), 4);
    QVERIFY(sim.messages()[3].contains(u"[2024-05-17 08:11:06]"_s));
    // ClearMinutes 0: every crossing is an alarm, as it was.
    SmsSettings settings = service->Settings();
    settings.clearMinutes = 0;
    service->SetSettings(settings);
    alternate(5);
    QCOMPARE(sim.messages().size(), 8);
    QCOMPARE(popups.hidden.size(), 3);
    service->Disconnect();
}

void TestSmsService::givenUpMessagesAreCounted()
{
    auto service = std::make_unique<SmsService>(m_app->folder(), m_app->log(), LibraryPath());
    QVERIFY(service->LoadLibrary());
    QVERIFY(ProgramConfig(m_app->folder()).SetSerialDevice(kPort, m_app->filePath(u"no-such-tty")));
    service->SetSettings(SmsSettings{true, kPort, 9600, {u"13900000051"_s, u"13900000052"_s}});
    QSignalSpy finished(service.get(), &SmsService::Finished);
    QVERIFY(service->SendAlarmSms(1, u"north"_s));
    QVERIFY(service->SendAlarmSms(2, u"south"_s));
    service->WaitIdle();
    QCOMPARE(service->Waiting(), 4);
    QVERIFY(finished.isEmpty());
    // A number taken off the list: what waits for it is given up, and counted.
    service->SetSettings(SmsSettings{true, kPort, 9600, {u"13900000051"_s}});
    QCOMPARE(service->Waiting(), 2);
    QCOMPARE(finished.size(), 2);
    QCOMPARE(finished.at(0).at(1).toBool(), false);
    QVERIFY(ReadLog(*m_app).contains(
        LoadResString(SmsIds::kStrSmsDropped).arg(2).arg(u"13900000052"_s)));
    // So is what still waits when the program ends.
    service.reset();
    QVERIFY(ReadLog(*m_app).contains(LoadResString(SmsIds::kStrSmsLeftAtEnd).arg(2).arg(u"13900000051"_s)));
}

CORVANE_TEST(TestSmsService)
#include "tst_smsservice.moc"
