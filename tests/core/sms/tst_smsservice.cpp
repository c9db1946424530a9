#include "AsRoot.h"
#include "CategoryMessages.h"
#include "FullDisk.h"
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
#include "core/monitor/SmsWaitingFile.h"
#include "core/registry/StationRecord.h"
#include "core/shell/MainFrameState.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Connects and waits for the answer: the library's result (-1: not even
// tried, -2: no answer) and the model name.
std::pair<int, QString> ConnectNow(SmsService& service)
{
    QSignalSpy answer(&service, &SmsService::ConnectFinished);
    if (!service.Connect())
        return {-1, {}};
    if (answer.isEmpty() && !answer.wait(30000))
        return {-2, {}};
    return {answer.at(0).at(0).toInt(), answer.at(0).at(1).toString()};
}

// Disconnects and waits until the modem is closed.
bool DisconnectNow(SmsService& service)
{
    QSignalSpy closed(&service, &SmsService::DisconnectFinished);
    return service.Disconnect() && (!closed.isEmpty() || closed.wait(30000));
}

// A message of station 1 as the alarm check makes it, of the given lines by
// channel (0 … 15).
AlarmMessage Alarm(const QString& number, const QString& time, const std::map<int, QString>& lines)
{
    std::array<AlarmMessage::Line, 16> byChannel;
    for (const auto& [channel, line] : lines)
        byChannel[size_t(channel)].text = line;
    return AlarmMessage::Compose(0, 1, number, time, u"北山站"_s, byChannel);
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
// alarms outside 0 … 30 and channel 2 (humidity) above 90, and an intake that
// stores and checks its records at the time `now`.
struct AlarmStation
{
    explicit AlarmStation(TempAppDir& folder) : app(folder) {}
    ~AlarmStation()
    {
        if (served)
            served->Serve(nullptr);
    }

    TempAppDir& app;
    TempDatabases dbs;
    MainFrameState frame{app.folder(), app.log()};
    std::unique_ptr<RealtimeIntake> intake;
    std::unique_ptr<AlarmEpisodes> episodes;
    std::vector<std::unique_ptr<StationNumberKeepers::Registration>> keepers;
    SmsService* served = nullptr;
    QDateTime now{QDate(2024, 5, 17), QTime(8, 0), Qt::UTC};

    bool Make()
    {
        if (!frame.Registry().ConnectDB())
            return false;
        frame.InitEquInfo();
        frame.Registry().Catalogue().InitEleInfo(app.folder());
        if (!Add(u"北山站"_s))
            return false;
        intake = std::make_unique<RealtimeIntake>(frame.Registry(), frame.Status(), app.folder(), app.log());
        QString error;
        intake->SetDBConn(dbs.Fresh(DbEngine::Sqlite, &error));
        intake->WaitForWriter();
        return intake->Opened(IntakeWriter::Local);
    }

    // Another station of the same settings, numbered after the others.
    bool Add(const QString& name)
    {
        CStationRecord station;
        station.FacName = name;
        station.FacType = 2;
        station.FacAddress = 1;
        station.ResCmd = CStationRecord::DefaultResCmd();
        int codes[16];
        std::fill(std::begin(codes), std::end(codes), 100);
        codes[0] = 101;
        codes[1] = 102;
        station.SetChannelElements(codes);
        CAlarmConfig alarms[16];
        alarms[0].configured = true;
        alarms[0].enabled = true;
        alarms[0].lower = 0;
        alarms[0].upper = 30;
        alarms[1] = alarms[0];
        alarms[1].upper = 90;
        station.SetAlarmConfigs(alarms);
        return frame.AddStation(station, false);
    }

    // Deletes station FacIndex (its stored rows kept under 0) as the program
    // does: the intake's writer first, then the frame's list.
    bool Delete(int FacIndex)
    {
        bool removed = false;
        const bool asked = intake->DeleteStation(frame.DeleteRequest(FacIndex, false),
                                                 [&](const StationRemoval::Outcome&, bool moved) {
                                                     removed = removed || (moved && frame.StationRemoved(FacIndex));
                                                 });
        intake->WaitForWriter();
        return asked && removed;
    }

    // The alarms' messages go to the service as the program sends them:
    // through episodes (made anew from the program folder's file, as at a
    // start) that the service serves, both following station deletes.
    void Watch(SmsService& service)
    {
        keepers.clear();
        if (served)
            served->Serve(nullptr);
        served = &service;
        episodes = std::make_unique<AlarmEpisodes>(AlarmEpisodes::DefaultPath(app.folder()), [this] { return now; },
                                                   &app.log());
        service.Serve(episodes.get());
        for (StationNumberKeeper* keeper : std::initializer_list<StationNumberKeeper*>{episodes.get(), &service})
            keepers.push_back(std::make_unique<StationNumberKeepers::Registration>(frame.Registry().NumberKeepers(), *keeper));
        intake->SetSmsSender(&service);
        intake->SetAlarmEpisodes(episodes.get());
    }

    // A record every `every` s for `seconds` s from `now` on, each one's
    // messages handled before the next comes; channel 2 has no value unless given.
    void Cycle(SmsService& service, double value, int seconds, int every = 3, double second = 32767)
    {
        for (int t = 0; t < seconds; t += every) {
            Record(value, now, second);
            service.WaitIdle();
            QCoreApplication::processEvents();
            now = now.addSecs(every);
        }
    }

    // A record of station FacIndex taken at `at`, stored and checked.
    void Record(double value, const QDateTime& at, double second = 32767, int FacIndex = 1)
    {
        const QDate day = at.date();
        const QTime clock = at.time();
        COneData record = RecordAt(day.year(), day.month(), day.day(), clock.hour(), clock.minute(), clock.second());
        record.value[0] = value;
        record.value[1] = second;
        record.dots.fill(1);
        intake->OnRealtimeRecord(FacIndex, record);
        intake->WaitForWriter();
    }
};

// The lines of the log of the numbered text, whatever they say of numbers.
qsizetype LogCount(const QString& log, unsigned id)
{
    const QStringList pieces = LoadResString(id).split(QRegularExpression(u"%[0-9s]"_s), Qt::SkipEmptyParts);
    const QStringList lines = log.split(u'\n');
    return std::count_if(lines.begin(), lines.end(), [&pieces](const QString& line) {
        return std::all_of(pieces.begin(), pieces.end(), [&line](const QString& piece) { return line.contains(piece); });
    });
}

// "number text" of each message the modem took, in order of number, whether
// it went in one part or in several.
QStringList Texts(const GsmSimProcess& sim)
{
    QStringList texts;
    for (const QString& message : sim.messages())
        texts.append(message.section(u'\t', 0, 0) + u' ' + message.section(u'\t', 2));
    texts.sort();
    return texts;
}

bool LogHas(const QString& log, unsigned id)
{
    return LogCount(log, id) > 0;
}

// How many messages the log tells failed: one a line of its own, or several
// that failed at once in one line with their count.
qsizetype FailuresTold(const QString& log)
{
    // The text with its count (%1) caught and anything in its other fields.
    const auto pattern = [](unsigned id) {
        const QString text = LoadResString(id);
        QString expression;
        qsizetype at = 0;
        for (QRegularExpressionMatchIterator it = QRegularExpression(u"%([0-9s])"_s).globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch field = it.next();
            expression += QRegularExpression::escape(text.mid(at, field.capturedStart() - at));
            expression += field.captured(1) == u"1"_s ? u"([0-9]+)"_s : u".*"_s;
            at = field.capturedEnd();
        }
        return QRegularExpression(expression + QRegularExpression::escape(text.mid(at)));
    };
    const QRegularExpression alone = pattern(SmsIds::kStrSmsFailed);
    const QRegularExpression many = pattern(SmsIds::kStrSmsFailedMany);
    qsizetype told = 0;
    for (const QString& line : log.split(u'\n')) {
        if (const QRegularExpressionMatch m = many.match(line); m.hasMatch())
            told += m.captured(1).toInt();
        else if (alone.match(line).hasMatch())
            ++told;
    }
    return told;
}

const QString kNorth = u"空气温度=35.2℃ 高于上限值!"_s;
const QString kSouth = u"相对湿度=95.0%RH 高于上限值!"_s;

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
    void newerAlarmsJoinTheOneThatWaits();
    void lastingAlarmSendsOncePerNumber();
    void failedMessagesWaitForTheModem();
    void alertsSwitchedOnDuringAnAlarmSend();
    void valueBackAndForthIsOneAlarm();
    void givenUpMessagesAreCounted();
    void newerAlarmCarriesTheOneThatWaits_data();
    void newerAlarmCarriesTheOneThatWaits();
    void lastingAlarmAcrossARestartSendsOnce_data();
    void lastingAlarmAcrossARestartSendsOnce();
    void newAlarmAfterARestartHasItsOwnMessage_data();
    void newAlarmAfterARestartHasItsOwnMessage();
    void stationDeleteKeepsAlarmsAndMessagesWithTheirStation();
    void manyFailuresAreToldInOneLine();
    void badWaitingFileIsKeptAside_data();
    void badWaitingFileIsKeptAside();
    void keptMessagesAreJoined();
    void messageRefusedForGoodIsGivenUp();
    void endIsBoundedBehindAHungSend();
    void fullDiskEndSaysNothingIsKept();
    void waitingMessagesOutliveTheProgram_data();
    void waitingMessagesOutliveTheProgram();
    void waitingMessagesAreToldEveryHour();
    void lostAnswerIsSentAgain();
    void connectAndDisconnectNeverWaitForASend();
    void messageLeftUntriedByADisconnectIsRetried();
    void logsInTheLanguageItWasMadeIn_data();
    void logsInTheLanguageItWasMadeIn();

private:
    // A service on the port of the simulator, alerts on, the numbers given.
    std::unique_ptr<SmsService> Service(const GsmSimProcess& sim, const QStringList& phones);
    // The same with the modem not plugged in (its port names a device that is
    // not there yet), tried again every 200 ms; and plugging it in. It logs
    // in `language`, Chinese unless told.
    std::unique_ptr<SmsService> Unplugged(const QStringList& phones, int language = 0);
    bool PlugIn(const GsmSimProcess& sim);
    // A first run, the modem absent: channel 1 of station 1 above its limit
    // at 08:00:00, its message to each number fails and waits; the run then
    // ends, or it is killed (in a child process, as a power cut would).
    void LeaveWaiting(const QStringList& numbers, bool killed);
    // LeaveWaiting, then a start with the modem plugged in; none when that failed.
    std::unique_ptr<SmsService> StartAgainWithModem(const GsmSimProcess& sim, const QStringList& numbers, bool killed);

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
    auto service = std::make_unique<SmsService>(m_app->folder(), m_app->log(), Session::Current().language, LibraryPath());
    service->LoadLibrary();
    service->SetSettings(SmsSettings{true, kPort, 9600, phones});
    return service;
}

std::unique_ptr<SmsService> TestSmsService::Unplugged(const QStringList& phones, int language)
{
    ProgramConfig(m_app->folder()).SetSerialDevice(kPort, m_app->filePath(u"ttyModem"));
    auto service = std::make_unique<SmsService>(m_app->folder(), m_app->log(), language, LibraryPath());
    service->LoadLibrary();
    service->SetSettings(SmsSettings{true, kPort, 9600, phones});
    service->SetRetryInterval(200);
    return service;
}

bool TestSmsService::PlugIn(const GsmSimProcess& sim)
{
    return QFile::link(sim.device(), m_app->filePath(u"ttyModem"));
}

void TestSmsService::LeaveWaiting(const QStringList& numbers, bool killed)
{
    const auto run = [&] {
        auto first = Unplugged(numbers);
        for (const QString& number : numbers)
            first->SendAlarmSms(Alarm(number, u"2024-05-17 08:00:00"_s, {{0, kNorth}}));
        first->WaitIdle();
        // Once the log says that they wait, with no end of the service.
        if (killed)
            ::kill(::getpid(), SIGKILL);
    };
    if (!killed) {
        run();
        return;
    }
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        run();
        ::_exit(1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

std::unique_ptr<SmsService> TestSmsService::StartAgainWithModem(const GsmSimProcess& sim, const QStringList& numbers,
                                                                bool killed)
{
    LeaveWaiting(numbers, killed);
    if (QTest::currentTestFailed() || !PlugIn(sim))
        return nullptr;
    return Unplugged(numbers);
}

void TestSmsService::connectReportsModelOrFailure()
{
    {
        GsmSimProcess sim({u"--model"_s, u"Harbour GSM-2"_s});
        QVERIFY(sim.isValid());
        auto service = Service(sim, {});
        QVERIFY(service->LibraryLoaded());
        QCOMPARE(ConnectNow(*service), (std::pair<int, QString>{1, u"Harbour GSM-2"_s}));
        QVERIFY(DisconnectNow(*service));
    }
    {
        // A SIM card that waits for its PIN cannot send.
        GsmSimProcess sim({u"--pin"_s});
        QVERIFY(sim.isValid());
        auto service = Service(sim, {});
        QCOMPARE(ConnectNow(*service).first, 0);
    }
    {
        // A port with nothing behind it.
        GsmSimProcess sim;
        auto service = Service(sim, {});
        ProgramConfig(m_app->folder()).SetSerialDevice(kPort, m_app->filePath(u"no-such-tty"));
        QCOMPARE(ConnectNow(*service).first, 0);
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
    QVERIFY(DisconnectNow(*service));
}

void TestSmsService::longTextGoesInLinkedParts()
{
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    auto service = Service(sim, {u"13900000003"_s});
    QCOMPARE(ConnectNow(*service).first, 1);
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
    QVERIFY(DisconnectNow(*service));
}

void TestSmsService::refusedSendIsLoggedAsFailure()
{
    GsmSimProcess sim({u"--refuse-send"_s});
    QVERIFY(sim.isValid());
    auto service = Service(sim, {u"13900000004"_s});
    QSignalSpy sent(service.get(), &SmsService::Sent);
    CategoryMessages warnings("corvane.sms");
    QCOMPARE(ConnectNow(*service).first, 1);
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
    QVERIFY(DisconnectNow(*service));
}

void TestSmsService::operatorDisconnectIsRespected()
{
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    auto service = Service(sim, {u"13900000005"_s});
    QSignalSpy sent(service.get(), &SmsService::Sent);
    QCOMPARE(ConnectNow(*service).first, 1);
    QVERIFY(DisconnectNow(*service));
    QVERIFY(service->SendAlarmSms(1, u"alarm"_s));
    service->WaitIdle();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).at(1).toBool(), false);
    QVERIFY(sim.messages().isEmpty());
    QCOMPARE(service->Waiting(), 1);
    QVERIFY(ReadLog(*m_app).contains(LoadResString(SmsIds::kStrSmsWaitsForConnect).replace(u"%s"_s, u"13900000005"_s)));
    // Connecting again by hand sends what waits, at once.
    QCOMPARE(ConnectNow(*service).first, 1);
    service->WaitIdle();
    QCOMPARE(sim.messages(), QStringList{u"13900000005\t1\talarm"_s});
    QCOMPARE(service->Waiting(), 0);
    QVERIFY(DisconnectNow(*service));
}

void TestSmsService::failedConnectLeavesTheRetryOn()
{
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    auto service = Service(sim, {u"13900000006"_s});
    service->SetRetryInterval(200);
    // Closed by the operator, the message waits for Connect; the modem has
    // been unplugged meanwhile, so that Connect fails.
    QVERIFY(DisconnectNow(*service));
    QVERIFY(service->SendAlarmSms(1, u"alarm"_s));
    service->WaitIdle();
    const QString device = m_app->filePath(u"ttyModem");
    QVERIFY(ProgramConfig(m_app->folder()).SetSerialDevice(kPort, device));
    QCOMPARE(ConnectNow(*service).first, 0);
    QVERIFY(!service->ClosedByOperator());
    // Plugged in again: the message goes at a retry, not only at the next Connect.
    QVERIFY(QFile::link(sim.device(), device));
    QTRY_COMPARE_WITH_TIMEOUT(sim.messages(), QStringList{u"13900000006\t1\talarm"_s}, 30000);
    service->WaitIdle();
    QCOMPARE(service->Waiting(), 0);
    QVERIFY(DisconnectNow(*service));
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

    SmsService missing(m_app->folder(), m_app->log(), Session::Current().language, m_app->filePath(u"lib/libsms.so"));
    missing.SetSettings(SmsSettings{true, kPort, 9600, {u"13900000006"_s}});
    QVERIFY(!missing.LoadLibrary());
    QVERIFY(!missing.LibraryLoaded());
    QVERIFY(!missing.Connect());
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
    QCOMPARE(ConnectNow(*service).first, 1);
    for (qsizetype i = 0; i < texts.size(); ++i)
        QVERIFY(service->SendAlarmSms(int(i) + 1, texts[i]));
    service->WaitIdle();
    QStringList got;
    for (const QString& message : sim.messages())
        got.append(message.section(u'\t', 2));
    QCOMPARE(got, texts);
    QVERIFY(DisconnectNow(*service));
}

void TestSmsService::silentModemIsNoConnection()
{
    // The modem answers up to the SIM check and then nothing more.
    GsmSimProcess sim({u"--mute-after-pin"_s});
    QVERIFY(sim.isValid());
    auto service = Service(sim, {});
    const auto [result, why] = ConnectNow(*service);
    QCOMPARE(result, 0);
    QVERIFY(!why.isEmpty());
}

void TestSmsService::newerAlarmsJoinTheOneThatWaits()
{
    // A modem that answers each message only when the test lets it.
    GsmSimProcess sim({u"--hold-answer"_s});
    QVERIFY(sim.isValid());
    const QString number = u"13900000009"_s;
    auto service = Service(sim, {number});
    QSignalSpy finished(service.get(), &SmsService::Finished);
    QCOMPARE(ConnectNow(*service).first, 1);
    // Nine alarms of station 1, of channels 1, 2 and 3 in turn, the first in
    // the modem's hands while the others come; three plain texts of station 2.
    const auto alarm = [&number](int i) {
        const int channel = (i - 1) % 3;
        return Alarm(number, u"08:00:0%1"_s.arg(i), {{channel, u"c%1=%2!"_s.arg(channel + 1).arg(i)}});
    };
    QVERIFY(service->SendAlarmSms(alarm(1)));
    QTRY_COMPARE(sim.messages().size(), 1);
    for (int i = 2; i <= 9; ++i)
        QVERIFY(service->SendAlarmSms(alarm(i)));
    for (int i = 1; i <= 3; ++i)
        QVERIFY(service->SendAlarmSms(2, u"south %1"_s.arg(i)));
    for (int answered = 1; answered <= 5; ++answered) {
        QTRY_COMPARE_WITH_TIMEOUT(sim.messages().size(), answered, 30000);
        sim.releaseAnswers();
    }
    service->WaitIdle();
    // One text carries the last reading of every channel, each at its time;
    // plain texts are never joined.
    const QString prefix = number + u"\t1\t"_s;
    QCOMPARE(sim.messages(), (QStringList{prefix + u"[08:00:01]北山站:c1=1!"_s,
                                          prefix + u"[08:00:09]北山站:c3=9![08:00:08]c2=8![08:00:07]c1=7!"_s,
                                          prefix + u"south 1"_s, prefix + u"south 2"_s, prefix + u"south 3"_s}));
    // The joined text counts for all three channels.
    QCOMPARE(finished.size(), 5);
    QCOMPARE(finished.at(1).at(0).value<AlarmMessage>().channels, quint16(0b111));
    QVERIFY(finished.at(1).at(1).toBool());
    QCOMPARE(service->Waiting(), 0);
    QVERIFY(!LogHas(ReadLog(*m_app), SmsIds::kStrSmsDropped));
    QVERIFY(DisconnectNow(*service));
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
    QVERIFY(DisconnectNow(*service));
}

void TestSmsService::failedMessagesWaitForTheModem()
{
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    auto unplugged = Unplugged({u"13900000021"_s, u"13900000022"_s});
    SmsService& service = *unplugged;
    QSignalSpy sent(&service, &SmsService::Sent);
    AlarmStation station{*m_app};
    QVERIFY(station.Make());
    station.Watch(service);

    station.Cycle(service, 35.2, 6);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0), (QVariantList{u"13900000021"_s, false}));
    QCOMPARE(sent.at(1), (QVariantList{u"13900000022"_s, false}));
    const QString log = ReadLog(*m_app);
    QCOMPARE(FailuresTold(log), 2);
    QCOMPARE(service.Waiting(), 2);

    // Plugged in: what waits goes at the next try, and the alarm is then booked.
    QVERIFY(PlugIn(sim));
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
    QVERIFY(DisconnectNow(service));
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
    QVERIFY(DisconnectNow(*service));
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
    QVERIFY(DisconnectNow(*service));
}

void TestSmsService::givenUpMessagesAreCounted()
{
    auto service = Unplugged({u"13900000051"_s, u"13900000052"_s});
    QSignalSpy finished(service.get(), &SmsService::Finished);
    QVERIFY(service->SendAlarmSms(1, u"north"_s));
    QVERIFY(service->SendAlarmSms(2, u"south"_s));
    service->WaitIdle();
    QCOMPARE(service->Waiting(), 4);
    QVERIFY(finished.isEmpty());
    // A number taken off the list: what waits for it is given up, and counted.
    service->SetSettings(SmsSettings{true, kPort, 9600, {u"13900000051"_s}});
    service->WaitIdle();
    QCOMPARE(service->Waiting(), 2);
    QCOMPARE(finished.size(), 2);
    QCOMPARE(finished.at(0).at(1).toBool(), false);
    QVERIFY(ReadLog(*m_app).contains(
        LoadResString(SmsIds::kStrSmsDropped).arg(2).arg(u"13900000052"_s)));
    // So is what still waits when the program ends.
    service.reset();
    QVERIFY(ReadLog(*m_app).contains(LoadResString(SmsIds::kStrSmsLeftAtEnd).arg(2).arg(u"13900000051"_s)));
}

void TestSmsService::newerAlarmCarriesTheOneThatWaits_data()
{
    QTest::addColumn<int>("clearMinutes");
    QTest::addColumn<int>("backSeconds");
    // Channel 1 back within for 81 s, long enough for its alarm to end.
    QTest::newRow("first alarm over") << 1 << 81;
    QTest::newRow("first alarm lasting") << 10 << 6;
}

void TestSmsService::newerAlarmCarriesTheOneThatWaits()
{
    QFETCH(int, clearMinutes);
    QFETCH(int, backSeconds);
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    const QStringList numbers{u"13900000061"_s, u"13900000062"_s};
    auto unplugged = Unplugged(numbers);
    SmsService& service = *unplugged;
    SmsSettings settings = service.Settings();
    settings.clearMinutes = clearMinutes;
    service.SetSettings(settings);
    AlarmStation station{*m_app};
    QVERIFY(station.Make());
    station.Watch(service);

    // Channel 1 above its limit at 08:00:00: its message waits.
    station.Cycle(service, 35.2, 3);
    QCOMPARE(service.Waiting(), 2);
    // Channel 1 back within, then channel 2 above its limit.
    station.Cycle(service, 20.0, backSeconds);
    const QString later = station.now.toString(u"HH:mm:ss"_s);
    station.Cycle(service, 20.0, 3, 3, 95.0);
    QCOMPARE(service.Waiting(), 2);
    // Plugged in: each number gets one text with both alarms, each line
    // dated by its own reading.
    QVERIFY(PlugIn(sim));
    QTRY_COMPARE_WITH_TIMEOUT(sim.messages().size(), 2, 30000);
    const QString text = u"[2024-05-17 "_s + later + u"]北山站:"_s + kSouth + u"[08:00:00]"_s + kNorth;
    QCOMPARE(Texts(sim), (QStringList{numbers[0] + u' ' + text, numbers[1] + u' ' + text}));
    QVERIFY(!LogHas(ReadLog(*m_app), SmsIds::kStrSmsDropped));
    // Channel 2's alarm is booked, and channel 1's when it lasts: beyond its
    // limit again in the same alarm sends nothing more.
    station.Cycle(service, clearMinutes == 10 ? 35.6 : 20.0, 30, 3, 95.0);
    QCOMPARE(sim.messages().size(), 2);
    QCOMPARE(service.Waiting(), 0);
    QVERIFY(DisconnectNow(service));
}

void TestSmsService::lastingAlarmAcrossARestartSendsOnce_data()
{
    waitingMessagesOutliveTheProgram_data();
}

void TestSmsService::lastingAlarmAcrossARestartSendsOnce()
{
    QFETCH(bool, killed);
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    const QStringList numbers{u"13900000065"_s, u"13900000066"_s};
    // Started again with the modem there, while the alarm lasts: one text per
    // number in all.
    auto second = StartAgainWithModem(sim, numbers, killed);
    QVERIFY(second);
    AlarmStation station{*m_app};
    QVERIFY(station.Make());
    station.now = station.now.addSecs(30);
    station.Watch(*second);
    station.Cycle(*second, 35.2, 60);
    QTRY_COMPARE_WITH_TIMEOUT(sim.messages().size(), 2, 30000);
    station.Cycle(*second, 35.2, 60);
    // The message kept from the first run, as it was: no new one was made
    // for the lasting alarm (one joined into it would have a newer head).
    QCOMPARE(Texts(sim), (QStringList{numbers[0] + u" [2024-05-17 08:00:00]北山站:"_s + kNorth,
                                      numbers[1] + u" [2024-05-17 08:00:00]北山站:"_s + kNorth}));
    QCOMPARE(second->Waiting(), 0);
    QVERIFY(DisconnectNow(*second));
}

void TestSmsService::newAlarmAfterARestartHasItsOwnMessage_data()
{
    QTest::addColumn<int>("clearMinutes");
    QTest::addColumn<int>("downSeconds");
    QTest::addColumn<bool>("newAlarm");
    // The first reading of the new run is within the limits: the restored
    // alarm has ended when its own last reading is older than the clear
    // minutes, the time the program was down counted.
    QTest::newRow("down 90 s, clear 1 min") << 1 << 90 << true;
    QTest::newRow("down 10 min, clear 10 min") << 10 << 600 << true;
    QTest::newRow("down 90 s, clear 10 min: the same alarm") << 10 << 90 << false;
}

// A message kept from the last run silences no new alarm of its channel:
// the restored alarm's clear time runs from its own reading, not from the
// new start.
void TestSmsService::newAlarmAfterARestartHasItsOwnMessage()
{
    QFETCH(int, clearMinutes);
    QFETCH(int, downSeconds);
    QFETCH(bool, newAlarm);
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    const QStringList numbers{u"13900000067"_s, u"13900000068"_s};
    auto second = StartAgainWithModem(sim, numbers, false);
    QVERIFY(second);
    SmsSettings settings = second->Settings();
    settings.clearMinutes = clearMinutes;
    second->SetSettings(settings);
    AlarmStation station{*m_app};
    QVERIFY(station.Make());
    station.now = station.now.addSecs(downSeconds);
    station.Watch(*second);
    // Back within at the start, then beyond the limit again 3 s later.
    station.Cycle(*second, 20.0, 3);
    const QString at = station.now.toString(u"HH:mm:ss"_s);
    QElapsedTimer since;
    since.start();
    station.Cycle(*second, 35.6, 30);
    // The kept messages go in any case; the new alarm's within 90 s.
    QTRY_COMPARE_WITH_TIMEOUT(sim.messages().size(), newAlarm ? 4 : 2, 90000);
    if (newAlarm)
        qInfo() << "the new alarm's message reached both numbers" << since.elapsed() << "ms after its first reading";
    station.Cycle(*second, 35.6, 30);
    QCOMPARE(sim.messages().size(), newAlarm ? 4 : 2);
    const QString kept = u" [2024-05-17 08:00:00]北山站:"_s + kNorth;
    const QString fresh = u" [2024-05-17 "_s + at + u"]北山站:空气温度=35.6℃ 高于上限值!"_s;
    QStringList expected;
    for (const QString& number : numbers) {
        expected.append(number + kept);
        if (newAlarm)
            expected.append(number + fresh);
    }
    expected.sort();
    QCOMPARE(Texts(sim), expected);
    QVERIFY(DisconnectNow(*second));
}

// Station numbers held in memory and in the files follow a delete: an
// acknowledged alarm stays with its station, each waiting message goes under
// its own station's name and joins only its own station's, and the deleted
// station's message still goes.
void TestSmsService::stationDeleteKeepsAlarmsAndMessagesWithTheirStation()
{
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    const QString number = u"13900000161"_s;
    auto service = Unplugged({number});
    AlarmStation station{*m_app};
    QVERIFY(station.Make());
    QVERIFY(station.Add(u"南湖站"_s));
    QVERIFY(station.Add(u"西岭站"_s));
    FakeAlarmPopups popups;
    station.intake->SetAlarmPopups(&popups);
    station.Watch(*service);
    // Each station's air temperature above its limit at 08:00:00, the modem
    // absent: a message of each waits.
    const double values[] = {35.2, 35.5, 35.8};
    for (int f = 1; f <= 3; ++f)
        station.Record(values[f - 1], station.now, 32767, f);
    service->WaitIdle();
    QCOMPARE(service->Waiting(), 3);
    // The operator closes 西岭站's pop-up.
    QVERIFY(station.episodes->Acknowledge(3, 0));

    QVERIFY(station.Delete(1));
    popups.shown.clear();
    station.now = station.now.addSecs(3);
    // 西岭站, now number 2: its alarm lasts, acknowledged; its humidity goes
    // beyond its limit too, and that message takes the place of its own
    // waiting one (it carries the newer reading of the same channel).
    station.Record(35.9, station.now, 95.0, 2);
    // 南湖站, now number 1: its alarm lasts.
    station.Record(35.6, station.now, 32767, 1);
    service->WaitIdle();
    QCOMPARE(service->Waiting(), 3);
    QStringList shown;
    for (const FakeAlarmPopups::Shown& s : std::as_const(popups.shown))
        shown.append(u"%1/%2 %3"_s.arg(s.FacIndex).arg(s.channel).arg(s.texts.stationName));
    QCOMPARE(shown, (QStringList{u"2/1 西岭站"_s, u"1/0 南湖站"_s}));

    QVERIFY(PlugIn(sim));
    QTRY_COMPARE_WITH_TIMEOUT(sim.messages().size(), 3, 30000);
    QCOMPARE(Texts(sim), (QStringList{number + u" [2024-05-17 08:00:00]北山站:"_s + kNorth,
                                      number + u" [2024-05-17 08:00:00]南湖站:空气温度=35.5℃ 高于上限值!"_s,
                                      number + u" [2024-05-17 08:00:03]西岭站:空气温度=35.9℃ 高于上限值!"_s + kSouth}));
    // Booked to the stations they went for: while the alarms last only
    // 南湖站's humidity, beyond its limit for the first time, sends.
    station.now = station.now.addSecs(3);
    for (int f = 1; f <= 2; ++f)
        station.Record(35.6, station.now, 95.0, f);
    QTRY_COMPARE_WITH_TIMEOUT(sim.messages().size(), 4, 30000);
    service->WaitIdle();
    QCOMPARE(sim.messages().size(), 4);
    QVERIFY(sim.messages().last().contains(u"]南湖站:"_s));
    QVERIFY(sim.messages().last().contains(u"相对湿度=95.0%RH"_s));
    QVERIFY(DisconnectNow(*service));
}

namespace {

// A message of the waiting file as the program writes it, of a plain text.
QByteArray PlainEntry(const QString& number, const QString& text)
{
    return u"{\"station\": 1, \"number\": \"%1\", \"queued\": \"2024-05-17T07:00:00Z\", \"text\": \"%2\"}"_s
        .arg(number, text)
        .toUtf8();
}

// What sits in the place of the waiting file: its bytes, or a folder when null.
void PutWaitingFile(const TempAppDir& app, const QByteArray& bytes)
{
    const QString path = SmsWaitingFile::DefaultPath(app.folder());
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (bytes.isNull()) {
        QVERIFY(QDir().mkpath(path));
        return;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

void TestSmsService::badWaitingFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("restored");
    const QByteArray good = PlainEntry(u"13900000101"_s, u"kept north"_s);
    QTest::newRow("waiting is no list") << QByteArray("{\"waiting\": " + good + "}") << 1;
    QTest::newRow("a list alone") << QByteArray("[" + good + "]") << 1;
    QTest::newRow("lines are a string")
        << QByteArray("{\"waiting\": [" + good + ", {\"station\": 1, \"number\": \"13900000101\", \"text\": \"x\", "
                      "\"head\": \"[2024-05-17 07:00:00]North:\", \"lines\": \"Temp=35 Above!\"}]}")
        << 1;
    QTest::newRow("an entry of no message") << QByteArray("{\"waiting\": [" + good + ", 17, {\"station\": \"x\"}]}") << 1;
    QTest::newRow("truncated") << QByteArray("{\"waiting\": [" + good + ", " + good.left(30)) << 0;
    QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n\x00\x01garbage") << 0;
    QTest::newRow("a folder") << QByteArray() << 0;
}

// A waiting file the program cannot read whole is kept aside and said so,
// what can be read of it goes out, and so does a new alarm.
void TestSmsService::badWaitingFileIsKeptAside()
{
    QFETCH(QByteArray, file);
    QFETCH(int, restored);
    PutWaitingFile(*m_app, file);
    const QString path = SmsWaitingFile::DefaultPath(m_app->folder());
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    auto service = Service(sim, {u"13900000101"_s});
    // The file as it was, under another name beside it.
    const QStringList aside = QFileInfo(path).dir().entryList({QFileInfo(path).fileName() + u".damaged-*"_s},
                                                               QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(aside.size(), 1);
    if (!file.isNull()) {
        QFile kept(QFileInfo(path).dir().filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), file);
    }
    // One line says what was wrong, where the file is kept and how many of its messages wait again.
    const QStringList lines = ReadLog(*m_app).split(u'\n');
    const QString said = LoadResString(SmsIds::kStrSmsKeptAside).arg(path, u"\x01"_s, QFileInfo(path).dir().filePath(aside.first()), QString::number(restored));
    const qsizetype why = said.indexOf(u'\x01');
    QVERIFY(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
        const qsizetype at = line.indexOf(said.left(why));
        return at >= 0 && line.indexOf(said.mid(why + 1), at + why + 2) > 0;
    }));
    QVERIFY(service->SendAlarmSms(2, u"new south"_s));
    QTRY_COMPARE_WITH_TIMEOUT(sim.messages().size(), restored + 1, 30000);
    QVERIFY(sim.messages().contains(u"13900000101\t1\tnew south"_s));
    QCOMPARE(sim.messages().contains(u"13900000101\t1\tkept north"_s), restored == 1);
    QVERIFY(DisconnectNow(*service));
}

// A thousand messages kept from the last run that all fail at once (no
// modem) are told in one line, not one each.
void TestSmsService::manyFailuresAreToldInOneLine()
{
    const QString number = u"13900000151"_s;
    QByteArray file = "{\"waiting\": [";
    for (int i = 0; i < 1000; ++i)
        file += (i ? ", " : "") + PlainEntry(number, u"kept %1"_s.arg(i));
    file += "]}";
    PutWaitingFile(*m_app, file);
    auto service = Unplugged({number});
    QCOMPARE(service->Waiting(), 1000);
    service->WaitIdle();
    QCOMPARE(service->Waiting(), 1000);
    const QString log = ReadLog(*m_app);
    QCOMPARE(LogCount(log, SmsIds::kStrSmsFailed), 0);
    QCOMPARE(LogCount(log, SmsIds::kStrSmsFailedMany), 1);
    QVERIFY(log.contains(LoadResString(SmsIds::kStrSmsFailedMany).arg(u"1000"_s, number)));
}

// Many messages kept of one station and number go as one text, and a new
// alarm is not held up behind them.
void TestSmsService::keptMessagesAreJoined()
{
    const QString number = u"13900000111"_s;
    QByteArray file = "{\"waiting\": [";
    for (int i = 0; i < 3000; ++i) {
        const int channel = i % 3 + 1;
        const QString time = QTime(7, 0).addSecs(i).toString(u"HH:mm:ss"_s);
        file += u"%1{\"station\": 1, \"number\": \"%2\", \"queued\": \"2024-05-17T07:00:00Z\", "
                "\"text\": \"[2024-05-17 %3]北山站:c%4=%5!\", \"head\": \"[2024-05-17 %3]北山站:\", "
                "\"lines\": {\"%4\": \"c%4=%5!\"}}"_s
                    .arg(i ? u", "_s : QString(), number, time)
                    .arg(channel)
                    .arg(i)
                    .toUtf8();
    }
    file += "]}";
    PutWaitingFile(*m_app, file);
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    auto service = Service(sim, {number});
    QCOMPARE(service->Waiting(), 1);
    QVERIFY(service->SendAlarmSms(2, u"south"_s));
    QTRY_COMPARE_WITH_TIMEOUT(sim.messages().size(), 2, 30000);
    QVERIFY(sim.messages().contains(number + u"\t1\tsouth"_s));
    service->WaitIdle();
    QCOMPARE(service->Waiting(), 0);
    QVERIFY(DisconnectNow(*service));
}

// A text the library can never send (over its length) is given up at its
// first try, with a line in the log; it does not wait, nor outlive the run.
void TestSmsService::messageRefusedForGoodIsGivenUp()
{
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    const QString number = u"13900000121"_s;
    auto service = Service(sim, {number});
    service->SetRetryInterval(200);
    QSignalSpy finished(service.get(), &SmsService::Finished);
    QVERIFY(service->SendAlarmSms(1, u"x"_s.repeated(5000)));
    QVERIFY(service->SendAlarmSms(2, u"south"_s));
    QTRY_COMPARE_WITH_TIMEOUT(sim.messages(), QStringList{number + u"\t1\tsouth"_s}, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 30000);
    QCOMPARE(finished.at(0).at(1).toBool(), false);
    QCOMPARE(service->Waiting(), 0);
    QVERIFY(!QFile::exists(SmsWaitingFile::DefaultPath(m_app->folder())));
    const QString log = ReadLog(*m_app);
    QCOMPARE(LogCount(log, SmsIds::kStrSmsFailed), 0);
    QVERIFY(log.contains(LoadResString(SmsIds::kStrSmsRefused).replace(u"%s"_s, number)));
    QVERIFY(DisconnectNow(*service));
}

// The end waits a few seconds at most for a send that hangs; what waits,
// that message and one handed over meanwhile, goes at the next start.
void TestSmsService::endIsBoundedBehindAHungSend()
{
    const QStringList numbers{u"13900000131"_s, u"13900000132"_s};
    {
        GsmSimProcess held({u"--hold-answer"_s});
        QVERIFY(held.isValid());
        auto service = Service(held, numbers);
        QCOMPARE(ConnectNow(*service).first, 1);
        QVERIFY(service->SendAlarmSms(Alarm(numbers[0], u"2024-05-17 08:00:00"_s, {{0, kNorth}})));
        QTRY_COMPARE_WITH_TIMEOUT(held.messages().size(), 1, 30000);
        QVERIFY(service->SendAlarmSms(Alarm(numbers[1], u"2024-05-17 08:00:03"_s, {{1, kSouth}})));
        QElapsedTimer end;
        end.start();
        service.reset();
        qInfo() << "the end behind a hung send took" << end.elapsed() << "ms";
        QVERIFY2(end.elapsed() < 5000, qPrintable(QString::number(end.elapsed())));
    }
    QVERIFY(LogHas(ReadLog(*m_app), SmsIds::kStrSmsLeftAtEnd));
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    auto next = Service(sim, numbers);
    QTRY_COMPARE_WITH_TIMEOUT(sim.messages().size(), 2, 30000);
    QStringList got = sim.messages();
    got.sort();
    QCOMPARE(got, (QStringList{numbers[0] + u"\t1\t[2024-05-17 08:00:00]北山站:"_s + kNorth,
                                 numbers[1] + u"\t1\t[2024-05-17 08:00:03]北山站:"_s + kSouth}));
    QVERIFY(DisconnectNow(*next));
}

// On a full disk the messages that wait cannot be kept: the waiting file
// stays as it was, and the log says so, at the end too, instead of "kept".
void TestSmsService::fullDiskEndSaysNothingIsKept()
{
    CORVANE_AS_ROOT(60000);
    const QString number = u"13900000141"_s;
    FullDisk disk;
    QString error;
    QVERIFY2(disk.Prepare({{u"Data/Log/AlarmSmsWaiting.json"_s, "{\"waiting\": [" + PlainEntry(number, u"older"_s) + "]}"},
                           {u"Lang/config.ini"_s, "[Serial]\r\nCOM5=/nonexistent/ttyModem\r\n"}},
                          &error),
             qPrintable(error));
    {
        SmsService service(ProgramFolder(disk.Path()), m_app->log(), Session::Current().language, LibraryPath());
        QVERIFY(service.LoadLibrary());
        service.SetSettings(SmsSettings{true, kPort, 9600, {number}});
        QVERIFY(service.SendAlarmSms(1, u"newer"_s));
        service.WaitIdle();
        QCOMPARE(service.Waiting(), 2);
    }
    const QString log = ReadLog(*m_app);
    QVERIFY(LogHas(log, SmsIds::kStrSmsNotKept));
    // The file of before stays, and goes at the next start: the log says so.
    QVERIFY(!LogHas(log, SmsIds::kStrSmsLostAtEnd));
    QVERIFY(!LogHas(log, SmsIds::kStrSmsLeftAtEnd));
    const QString path = SmsWaitingFile::DefaultPath(ProgramFolder(disk.Path()));
    QVERIFY(log.contains(LoadResString(SmsIds::kStrSmsOlderKeptAtEnd).arg(u"2"_s, number, path, u"1"_s, number)));
    // Its reason once, when the file could first not be written.
    QCOMPARE(LogCount(log, SmsIds::kStrSmsNotKept), 1);
    QVERIFY(log.contains(LoadResString(SmsIds::kStrSmsNotKept).arg(path, u"No space left on device"_s)));
    QCOMPARE(disk.ChangedFiles(), QStringList());
    QCOMPARE(disk.Leftovers(), QStringList());
}

void TestSmsService::waitingMessagesOutliveTheProgram_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("program ended") << false;
    QTest::newRow("program killed") << true;
}

void TestSmsService::waitingMessagesOutliveTheProgram()
{
    QFETCH(bool, killed);
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    const QStringList numbers{u"13900000071"_s, u"13900000072"_s};
    const auto start = [&] { return Unplugged(numbers); };
    LeaveWaiting(numbers, killed);
    if (QTest::currentTestFailed())
        return;
    QString log = ReadLog(*m_app);
    // Both failed at once, for want of a modem: one line tells of both.
    QVERIFY(log.contains(LoadResString(SmsIds::kStrSmsFailedMany).arg(u"2"_s, numbers.join(u", "_s))));
    // An orderly end says that they are kept; nothing says that they are lost.
    QCOMPARE(LogHas(log, SmsIds::kStrSmsLeftAtEnd), !killed);
    QVERIFY(!LogHas(log, SmsIds::kStrSmsLostAtEnd));

    {
        // The next start, the modem still absent: they wait again, and a
        // newer alarm of the station to the first number joins its one.
        auto second = start();
        QVERIFY(LogHas(ReadLog(*m_app), SmsIds::kStrSmsRestored));
        QVERIFY(second->SendAlarmSms(Alarm(numbers[0], u"2024-05-17 09:00:00"_s, {{1, kSouth}})));
        second->WaitIdle();
        QCOMPARE(second->Waiting(), 2);
        // Plugged in: each goes once, though the first alarm may be long over.
        QVERIFY(PlugIn(sim));
        QTRY_COMPARE_WITH_TIMEOUT(sim.messages().size(), 2, 30000);
        second->WaitIdle();
        // In either order: the newer alarm may have come while the first run's message was being tried.
        QCOMPARE(Texts(sim), (QStringList{numbers[0] + u" [2024-05-17 09:00:00]北山站:"_s + kSouth + u"[08:00:00]"_s + kNorth,
                                          numbers[1] + u" [2024-05-17 08:00:00]北山站:"_s + kNorth}));
        QCOMPARE(second->Waiting(), 0);
        QVERIFY(!QFile::exists(SmsWaitingFile::DefaultPath(m_app->folder())));
        QVERIFY(DisconnectNow(*second));
    }
    // Never again.
    auto third = start();
    third->WaitIdle();
    QCOMPARE(third->Waiting(), 0);
    QCOMPARE(sim.messages().size(), 2);
}

void TestSmsService::waitingMessagesAreToldEveryHour()
{
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    const QString number = u"13900000075"_s;
    // Read by the sender's thread too.
    std::atomic<qint64> now = QDateTime(QDate(2024, 5, 17), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch();
    auto unplugged = Unplugged({number});
    SmsService& service = *unplugged;
    service.SetClock([&now] { return QDateTime::fromMSecsSinceEpoch(now.load(), Qt::UTC); });
    service.SetRetryInterval(50);
    service.SetReportInterval(500);
    QVERIFY(service.SendAlarmSms(1, u"north"_s));
    now += 30 * 60 * 1000;
    QVERIFY(service.SendAlarmSms(2, u"south"_s));
    now += 95 * 60 * 1000;
    // Tried again and again: the log says once per message that it failed,
    // and every "hour" how many wait and for how long the oldest has.
    const QString told = LoadResString(SmsIds::kStrSmsStillWaiting).arg(u"2"_s, u"2"_s, u"5"_s);
    QTRY_VERIFY_WITH_TIMEOUT(ReadLog(*m_app).contains(told), 10000);
    QCOMPARE(FailuresTold(ReadLog(*m_app)), 2);
    // Sent at last: nothing more is told.
    QVERIFY(PlugIn(sim));
    QTRY_COMPARE_WITH_TIMEOUT(sim.messages().size(), 2, 30000);
    service.WaitIdle();
    QTest::qWait(100);
    const qsizetype reports = LogCount(ReadLog(*m_app), SmsIds::kStrSmsStillWaiting);
    QTest::qWait(1500);
    QCOMPARE(LogCount(ReadLog(*m_app), SmsIds::kStrSmsStillWaiting), reports);
    QCOMPARE(FailuresTold(ReadLog(*m_app)), 2);
    QVERIFY(DisconnectNow(service));
}

void TestSmsService::lostAnswerIsSentAgain()
{
    // The modem sends the first message, but its answer never comes.
    GsmSimProcess sim({u"--lose-answer"_s, u"1"_s});
    QVERIFY(sim.isValid());
    const QString number = u"13900000081"_s;
    auto service = Service(sim, {number});
    service->SetSendTimeout(2000);
    service->SetRetryInterval(200);
    QSignalSpy sent(service.get(), &SmsService::Sent);
    QCOMPARE(ConnectNow(*service).first, 1);
    QVERIFY(service->SendAlarmSms(Alarm(number, u"2024-05-17 08:00:00"_s, {{0, kNorth}})));
    // While it waits for the answer, the station's next alarm comes.
    QTRY_COMPARE(sim.messages().size(), 1);
    QVERIFY(service->SendAlarmSms(Alarm(number, u"2024-05-17 08:00:03"_s, {{1, kSouth}})));
    // Sent again, with the newer alarm: a phone that gets a text twice is
    // better than one that never gets it.
    QTRY_COMPARE_WITH_TIMEOUT(sim.messages().size(), 2, 30000);
    service->WaitIdle();
    const QString prefix = number + u" [2024-05-17 08:00:0"_s;
    QCOMPARE(Texts(sim), (QStringList{prefix + u"0]北山站:"_s + kNorth, prefix + u"3]北山站:"_s + kSouth + u"[08:00:00]"_s + kNorth}));
    QCOMPARE(service->Waiting(), 0);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0), (QVariantList{number, false}));
    QCOMPARE(sent.at(1), (QVariantList{number, true}));
    // The log says that the first was not confirmed, not that it failed.
    const QString log = ReadLog(*m_app);
    QVERIFY(log.contains(LoadResString(SmsIds::kStrSmsUnconfirmed).replace(u"%s"_s, number)));
    QVERIFY(!LogHas(log, SmsIds::kStrSmsFailed));
    service->SetSendTimeout(30000);
    QVERIFY(DisconnectNow(*service));
}

void TestSmsService::connectAndDisconnectNeverWaitForASend()
{
    // The modem holds its answer to a message until the test lets it go.
    GsmSimProcess sim({u"--hold-answer"_s});
    QVERIFY(sim.isValid());
    const QString number = u"13900000091"_s;
    auto service = Service(sim, {number});
    QSignalSpy sent(service.get(), &SmsService::Sent);
    QSignalSpy connected(service.get(), &SmsService::ConnectFinished);
    QSignalSpy closed(service.get(), &SmsService::DisconnectFinished);
    // The answer to Connect comes by signal.
    QVERIFY(service->Connect());
    QVERIFY(connected.wait(30000));
    QCOMPARE(connected.takeFirst(), (QVariantList{1, u"CV-GSM 900"_s}));

    QVERIFY(service->SendAlarmSms(1, u"north"_s));
    QTRY_COMPARE(sim.messages().size(), 1);
    // The send waits for the modem's answer and holds the library; Connect
    // and Disconnect return all the same (the answer comes only after them),
    // and nothing is sent from then on.
    QVERIFY(service->Connect());
    QVERIFY(service->Disconnect());
    QVERIFY(service->ClosedByOperator());
    sim.releaseAnswers();
    // The send under way ends, confirmed; then the modem is opened and
    // closed, in the order asked.
    QVERIFY(closed.wait(30000));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0), (QVariantList{number, true}));
    QCOMPARE(connected.size(), 1);
    QVERIFY(service->ClosedByOperator());
    QVERIFY(service->SendAlarmSms(2, u"south"_s));
    service->WaitIdle();
    QCOMPARE(service->Waiting(), 1);
    QCOMPARE(sim.messages().size(), 1);
}

void TestSmsService::messageLeftUntriedByADisconnectIsRetried()
{
    // The modem holds its answer to a message until the test lets it go.
    GsmSimProcess sim({u"--hold-answer"_s});
    QVERIFY(sim.isValid());
    auto service = Service(sim, {u"13900000093"_s, u"13900000094"_s});
    service->SetRetryInterval(200);
    QCOMPARE(ConnectNow(*service).first, 1);
    QVERIFY(service->SendAlarmSms(1, u"north"_s));
    // Closed by the operator while the first number's message is in the
    // modem's hands: the second number's is not tried.
    QTRY_COMPARE(sim.messages().size(), 1);
    QSignalSpy closed(service.get(), &SmsService::DisconnectFinished);
    QVERIFY(service->Disconnect());
    sim.releaseAnswers();
    QVERIFY(closed.wait(30000));
    QCOMPARE(service->Waiting(), 1);
    // Connect fails, the modem having been unplugged meanwhile; plugged in
    // again, the message that waits goes at a retry.
    const QString device = m_app->filePath(u"ttyModem");
    QVERIFY(ProgramConfig(m_app->folder()).SetSerialDevice(kPort, device));
    QCOMPARE(ConnectNow(*service).first, 0);
    QVERIFY(QFile::link(sim.device(), device));
    QTRY_COMPARE_WITH_TIMEOUT(sim.messages().size(), 2, 30000);
    QCOMPARE(sim.messages().at(1), u"13900000094\t1\tnorth"_s);
    sim.releaseAnswers();
    QTRY_COMPARE_WITH_TIMEOUT(service->Waiting(), 0, 30000);
    QVERIFY(DisconnectNow(*service));
}

void TestSmsService::logsInTheLanguageItWasMadeIn_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("kept");   // what an orderly end writes

    QTest::newRow("English") << 1 << u"1 waiting alarm SMS kept; they are sent at the next start (13900000081)"_s;
    QTest::newRow("Chinese") << 0 << u"1 条待发报警短信已保存，将在下次启动时发送（13900000081）"_s;
}

// The sender's thread writes its lines in the language the service was made
// with, whatever session the GUI thread puts in force meanwhile.
void TestSmsService::logsInTheLanguageItWasMadeIn()
{
    QFETCH(int, language);
    QFETCH(QString, kept);

    const Session::Scope later(Session::WithLanguage(language == 0 ? 1 : 0));
    {
        auto service = Unplugged({u"13900000081"_s}, language);
        QVERIFY(service->SendAlarmSms(Alarm(u"13900000081"_s, u"2024-05-17 08:00:00"_s, {{0, kNorth}})));
        service->WaitIdle();
        QCOMPARE(service->Waiting(), 1);
    }
    const QString log = ReadLog(*m_app);
    QVERIFY2(log.contains(kept), qPrintable(log));
}

CORVANE_TEST(TestSmsService)
#include "tst_smsservice.moc"
