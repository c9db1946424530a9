/*
 * Drives a TCP server channel against a simulated data unit that dials in over the loopback
 * interface, and checks what the channel hands to a ChannelRecorder: status lines, replies and the
 * frames the unit received. init builds a fresh simulator, recorder and channel on an unused port
 * with short timings, and cleanup tears them down, so no case sees another's state. Most cases
 * call StartAndConnect first, send commands through Send, and wait with QTRY macros bounded by
 * kWaitMs. The cases cover history re-reads after a timeout, port scanners and redials arriving
 * while a unit is served, hang-ups, bind failure and stopping.
 */
#include "TestRegistry.h"

#include "core/acquisition/channels/CommTcpSvrDlg.h"
#include "channels/ChannelRecorder.h"
#include "channels/UnusedTcpPort.h"
#include "core/common/ResStrings.h"
#include "sim/SimSocketLink.h"
#include "sim/SimStation.h"
#include "sim/StationSimulator.h"
#include "core/common/Session.h"

#include <QHostAddress>
#include <QPointer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Timings handed to the channel in init; kTimeoutMs is also the base for the unit delays below,
// e.g. kTimeoutMs / 2 = 100 ms keeps a reply late but still inside the 200 ms timeout.
constexpr int kPauseMs = 30;
constexpr int kTimeoutMs = 200;
constexpr int kRereadMs = 250;  // period and wait alike
// Only a ceiling for the QTRY waits; it does not pace anything.
constexpr int kWaitMs = 5000;

// A 16-channel data unit at address 1: its real-time reply is 70 bytes, its
// history reply 1044.
const QByteArray kHistory = QByteArray::fromHex("01030037b00e");
// Both frames go out as commands and are compared in hex through Joined; kRealtime also serves as
// the channel's probe.
const QByteArray kRealtime = QByteArray::fromHex("01030000f1d8");

// Concatenates the frames in order and hex-encodes the result, so request logs compare against
// readable hex literals; an empty list gives an empty array.
QByteArray Joined(const QList<QByteArray>& frames)
{
    QByteArray all;
    for (const QByteArray& frame : frames)
        all += frame;
    return all.toHex();
}

} // namespace

// Each private slot is one test case; QtTest runs init before and cleanup after every one.
class TestTcpServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void waitsAndServes();
    void historyTimeoutRereadsThreeTimes();
    void lateReplyContinuesTheHistoryChain();
    void realtimeTimeoutHasNoReread();
    void portScanKeepsLiveUnit_data();
    void portScanKeepsLiveUnit();
    void redialTakesOverDeadLink_data();
    void redialTakesOverDeadLink();
    void newcomerThatSpeaksFirstIsChallenged();
    void portScanBurstLosesNoReading();
    void servedLinkEndingLetsNewcomerIn();
    void unitLeavesAndComesBack();
    void sendWithoutConnectionFails();
    void bindFailure();
    void stop();

private:
    // Starts listening and lets the data unit dial in.
    void StartAndConnect();
    // Passes no callback object and makes the recorder the receiver, so replies and statuses land
    // in m_station; the result only says whether the channel took the command, and
    // sendWithoutConnectionFails gets true with no client at all.
    bool Send(const QString& caption, const QByteArray& frame, int expected, int type);
    // The suffix the connection status lines end with: the listening port and the loopback
    // address.
    QString Where() const { return u" ["_s + QString::number(m_port) + u",127.0.0.1]"_s; }
    // The status expected whenever the channel listens with no served client, at start and again
    // after the unit hangs up.
    QString Waiting() const { return u"5:The TCP server is waiting for connection ["_s + QString::number(m_port) + u"]..."_s; }
    // Statuses after the first `skip`.
    QStringList After(int skip) const { return m_station->StatusLines().mid(skip); }

    // Chosen anew in each init call.
    quint16 m_port = 0;
    std::unique_ptr<StationSimulator> m_sim;
    // The simulated unit; cases change its behaviour fields (silent, delayMs, chunking) between
    // steps to script its answers.
    SimStation* m_unit = nullptr;
    // The unit's first connection, null until StartAndConnect; some cases delete it to end the
    // connection from the unit's side.
    SimSocketLink* m_link = nullptr;
    std::unique_ptr<ChannelRecorder> m_station;
    std::unique_ptr<CCommTcpSvrDlg> m_channel;
};

void TestTcpServer::init()
{
    Session::Set(Session::WithLanguage(1));
    m_port = UnusedTcpPort();
    m_sim = std::make_unique<StationSimulator>();
    m_unit = m_sim->AddStation(2, 1);
    m_link = nullptr;
    m_station = std::make_unique<ChannelRecorder>();
    m_channel = std::make_unique<CCommTcpSvrDlg>(m_station.get());
    // Short timings keep each case fast; the cases wait multiples of these values, such as 3 * 250
    // ms, to show that nothing more happens.
    ChannelTimings timings;
    timings.pauseMs = kPauseMs;
    timings.rereadPeriodMs = kRereadMs;
    timings.rereadWaitMs = kRereadMs;
    m_channel->SetTimings(timings);
    m_channel->SetParams(m_port, kTimeoutMs);
    // The text the channel treats as a keep-alive; newcomerThatSpeaksFirstIsChallenged sends it
    // from a foreign socket.
    m_channel->SetHeartbeat(u"heartbeat!"_s);
    // The probe is the real-time frame with its 70-byte reply, which is why a probe's answer shows
    // up among the recorded replies as a type 1 reading.
    m_channel->SetProbe(kRealtime, 70);
}

void TestTcpServer::cleanup()
{
    // The channel goes first because it was built with a pointer to the recorder; the simulator,
    // which made the unit's links, goes last.
    m_channel.reset();
    m_station.reset();
    m_sim.reset();
}

// The Events check runs right after both threads start, before the channel has reported anything;
// dialing waits for IsListening so the connect cannot be refused.
void TestTcpServer::StartAndConnect()
{
    QVERIFY(m_channel->StartSendThread());
    QVERIFY(m_channel->StartAcceptThread());
    QVERIFY(m_station->Events().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(m_channel->IsListening(), kWaitMs);
    m_link = m_sim->ConnectTcp(QHostAddress::LocalHost, m_port, {m_unit}, -1);
    // Both ends must see the connection: the channel needs a client to send to, and the link must
    // be up to answer.
    QTRY_VERIFY_WITH_TIMEOUT(m_channel->IsConnected() && m_link->IsConnected(), kWaitMs);
}

bool TestTcpServer::Send(const QString& caption, const QByteArray& frame, int expected, int type)
{
    return m_channel->SendCommand(caption, frame, expected, type, nullptr, m_station.get());
}

void TestTcpServer::waitsAndServes()
{
    StartAndConnect();
    QCOMPARE(m_station->StatusLines(),
             QStringList({Waiting(), u"2:TCP server connection successful"_s + Where()}));
    QVERIFY(m_channel->HasKeepAlive());

    // The 70-byte reply comes in 20-byte chunks 20 ms apart (20, 20, 20, 10), with the heartbeat
    // sent as the Inside setting makes it; the recorded reply must still equal the plain real-time
    // reply, so the chunks are joined and nothing of the heartbeat shows in it.
    m_unit->behaviour.heartbeat = SimBehaviour::Heartbeat::Inside;
    m_unit->behaviour.chunkSize = 20;
    m_unit->behaviour.chunkGapMs = 20;
    QVERIFY(Send(u"Download real-time data"_s, kRealtime, 70, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    // Exactly one request reached the unit.
    QCOMPARE(Joined(m_link->Requests()), "01030000f1d8"_ba);
    QCOMPARE(m_station->Replies()[0].reply, m_unit->RealtimeReply());
    // After(2) skips the waiting and success lines.
    QCOMPARE(After(2), QStringList({u"5:Download real-time data--Communicating data now..."_s}));
}

void TestTcpServer::historyTimeoutRereadsThreeTimes()
{
    // A silent unit never answers, so the history command times out and the re-read cycle runs to
    // its end.
    m_unit->behaviour.silent = true;
    StartAndConnect();
    QVERIFY(Send(u"Download history data"_s, kHistory, 1044, 2));
    QVERIFY(m_channel->HistoryPending());
    // 11 statuses are the 2 connection lines plus the 9 below; the extra wait of 3 * 250 = 750 ms
    // then shows that no fourth attempt follows.
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 11, kWaitMs);
    QTest::qWait(3 * kRereadMs);  // nothing more follows

    // The captions are those of the command in flight, and none is.
    QCOMPARE(After(2), QStringList({u"5:Download history data--Communicating data now..."_s,
                                    u"4:Download history data--Data return timeout"_s,
                                    u"4:--Data return timeout, preparing to reread..."_s,
                                    u"4:--Reading history data again, attempt 1..."_s,
                                    u"4:--History data reread timeout"_s,
                                    u"4:--Reading history data again, attempt 2..."_s,
                                    u"4:--History data reread timeout"_s,
                                    u"4:--Reading history data again, attempt 3..."_s,
                                    u"4:--History data reread timeout"_s}));
    // The history frame once, then the re-read frame three times, matching the three attempts in
    // the statuses and the unit's count.
    QCOMPARE(Joined(m_link->Requests()), "01030037b00e"
                                         "00030038f1f6"
                                         "00030038f1f6"
                                         "00030038f1f6"_ba);
    QCOMPARE(m_unit->rereadRequests, 3);
    // RereadCount stays 1 although three attempts went out, and the re-read state is off once they
    // are spent.
    QCOMPARE(m_channel->RereadCount(), 1);
    QVERIFY(!m_channel->RereadState());
}

void TestTcpServer::lateReplyContinuesTheHistoryChain()
{
    m_unit->behaviour.silent = true;
    StartAndConnect();
    // The unit wakes up in time to answer the first re-read.
    connect(m_link, &SimLink::requestReceived, m_link, [this](int, const QByteArray& frame) {
        if (frame == SimStation::RereadRequest())
            m_unit->behaviour.silent = false;
    });
    // Sends the next history request after the first reply only; the size check keeps the second
    // reply from starting a third.
    m_station->onReply = [this](const QByteArray&, const CCmdHeaderData&) {
        // As the station's communication object does after a non-empty batch.
        if (m_station->Replies().size() == 1)
            Send(u"Download history data"_s, kHistory, 1044, 2);
    };
    // The 1044 bytes arrive as 400, 400 and 244 with 20 ms gaps, so the channel must wait for the
    // whole reply before recording it.
    m_unit->behaviour.chunkSize = 400;
    m_unit->behaviour.chunkGapMs = 20;
    QVERIFY(Send(u"Download history data"_s, kHistory, 1044, 2));

    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    const auto first = m_station->Replies()[0];
    QCOMPARE(first.reply.size(), 1044);
    // The late reply is filed under the original command, with its caption, type and frame, not
    // under the re-read.
    QCOMPARE(first.command.type, 2);
    QCOMPARE(first.command.caption, u"Download history data"_s);
    QCOMPARE(first.command.frame, kHistory);
    QVERIFY(!m_channel->RereadState());

    // The chain goes on with the next request, and the re-reads are over.
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 2, kWaitMs);
    // Another 750 ms shows no leftover re-read fires: the unit saw the history frame, one re-read,
    // then the new history request only.
    QTest::qWait(3 * kRereadMs);
    QCOMPARE(Joined(m_link->Requests()), "01030037b00e"
                                         "00030038f1f6"
                                         "01030037b00e"_ba);
    QCOMPARE(After(2), QStringList({u"5:Download history data--Communicating data now..."_s,
                                    u"4:Download history data--Data return timeout"_s,
                                    u"4:--Data return timeout, preparing to reread..."_s,
                                    u"4:--Reading history data again, attempt 1..."_s,
                                    u"5:Download history data--Communicating data now..."_s}));
}

void TestTcpServer::realtimeTimeoutHasNoReread()
{
    m_unit->behaviour.silent = true;
    StartAndConnect();
    QVERIFY(Send(u"Download real-time data"_s, kRealtime, 70, 1));
    // The two connection lines, the communicating line and one timeout; a type 1 command gets no
    // re-read, which the 750 ms wait and the single request confirm.
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 4, kWaitMs);
    QTest::qWait(3 * kRereadMs);
    QCOMPARE(After(2), QStringList({u"5:Download real-time data--Communicating data now..."_s,
                                    u"4:Download real-time data--Data return timeout"_s}));
    QCOMPARE(Joined(m_link->Requests()), "01030000f1d8"_ba);
}

void TestTcpServer::portScanKeepsLiveUnit_data()
{
    QTest::addColumn<bool>("inFlight");      // a command awaits its reply when the scan comes
    QTest::addColumn<bool>("scannerStays");  // the scanner keeps its connection open
    QTest::newRow("idle, scanner stays") << false << true;
    QTest::newRow("idle, scanner leaves") << false << false;
    QTest::newRow("in flight, scanner stays") << true << true;
    QTest::newRow("in flight, scanner leaves") << true << false;
}

void TestTcpServer::portScanKeepsLiveUnit()
{
    QFETCH(bool, inFlight);
    QFETCH(bool, scannerStays);
    StartAndConnect();
    if (inFlight) {
        // A 100 ms delay, half the timeout, keeps the poll unanswered while the scanner connects.
        m_unit->behaviour.delayMs = kTimeoutMs / 2;
        QVERIFY(Send(u"Poll"_s, kRealtime, 70, 1));
        // Waits until the unit holds the request, so the command is really in flight before the
        // scan.
        QTRY_COMPARE_WITH_TIMEOUT(m_link->Requests().size(), 1, kWaitMs);
    }
    // Marks where the scan begins, so only the statuses after it are checked at the end.
    const int before = m_station->Statuses().size();

    QTcpSocket scanner;
    scanner.connectToHost(QHostAddress::LocalHost, m_port);
    QVERIFY(scanner.waitForConnected(kWaitMs));
    // Aborting right after connecting covers a scanner that is gone before the channel decides
    // about it.
    if (!scannerStays)
        scanner.abort();
    // The unit answers (the command in flight, else the probe) and the scanner is shown the door.
    QTRY_VERIFY_WITH_TIMEOUT(!m_channel->HasNewcomer(), kWaitMs);
    if (scannerStays)
        QTRY_COMPARE_WITH_TIMEOUT(scanner.state(), QAbstractSocket::UnconnectedState, kWaitMs);
    // Twice the timeout gives a stray probe, a second request or a timeout time to show.
    QTest::qWait(2 * kTimeoutMs);
    // One real-time frame in all rows: the probe in the idle rows, the poll in the in-flight rows,
    // with no probe added beside it.
    QCOMPARE(Joined(m_link->Requests()), "01030000f1d8"_ba);
    // The poll's reply, or the probe's: either is a reading of the station.
    QCOMPARE(m_station->Replies().size(), 1);
    QCOMPARE(m_station->Replies()[0].reply, m_unit->RealtimeReply());
    QCOMPARE(m_station->Replies()[0].command.type, 1);

    // A later poll still goes over the original link, so the scanner took nothing over.
    QVERIFY(Send(u"Poll"_s, kRealtime, 70, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 2, kWaitMs);
    QVERIFY(m_link->IsConnected());
    QCOMPARE(m_station->Replies().last().reply, m_unit->RealtimeReply());
    const QStringList statuses = After(before);
    for (const QString& line : statuses)
        QVERIFY2(line.startsWith(u"5:Poll--"_s), qPrintable(line));  // no loss, no take-over, no time-out
}

void TestTcpServer::redialTakesOverDeadLink_data()
{
    QTest::addColumn<bool>("inFlight");
    QTest::newRow("idle: the probe goes unanswered") << false;
    QTest::newRow("the command in flight goes unanswered") << true;
}

void TestTcpServer::redialTakesOverDeadLink()
{
    QFETCH(bool, inFlight);
    StartAndConnect();
    // The first link died without the host noticing; the unit dials in again
    // and, as a unit that speaks only when asked, says nothing.
    m_link->SetDead(true);
    if (inFlight) {
        QVERIFY(Send(u"Poll"_s, kRealtime, 70, 1));
        // Three statuses: the two connection lines and the poll's communicating line, so the poll
        // sits on the dead link before the redial.
        QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 3, kWaitMs);
    }
    // Cleared so that the status count below starts from zero.
    m_station->Clear();
    // The clock starts with the redial; the take-over must finish under 2 * 200 = 400 ms.
    QElapsedTimer clock;
    clock.start();
    SimSocketLink* again = m_sim->ConnectTcp(QHostAddress::LocalHost, m_port, {m_unit}, -1);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 2, kWaitMs);
    // Within one time-out (timers of a busy machine may run a little late).
    QVERIFY2(clock.elapsed() < 2 * kTimeoutMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_station->StatusLines(), QStringList({u"3:The server is disconnected from the client"_s + Where(),
                                                    u"2:TCP server connection successful"_s + Where()}));
    // The old link ends up closed as well.
    QTRY_VERIFY_WITH_TIMEOUT(!m_link->IsConnected(), kWaitMs);
    QVERIFY(m_channel->HasKeepAlive());

    if (inFlight) {
        // The unanswered command went to the newcomer, which answered it: no time-out.
        QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
        QCOMPARE(m_station->Replies()[0].command.caption, u"Poll"_s);
    }
    QVERIFY(Send(u"Poll"_s, kRealtime, 70, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), inFlight ? 2 : 1, kWaitMs);
    // In flight, the newcomer received the unanswered poll and the new one, two real-time frames;
    // idle, only the new poll, since the unanswered probe went to the dead link.
    QCOMPARE(Joined(again->Requests()), inFlight ? "01030000f1d8" "01030000f1d8"_ba : "01030000f1d8"_ba);
    QCOMPARE(m_station->Replies().last().reply, m_unit->RealtimeReply());
    // No status may carry the 4: prefix that the timeout lines carry in these cases.
    for (const QString& line : m_station->StatusLines())
        QVERIFY2(!line.startsWith(u"4:"_s), qPrintable(line));
}

void TestTcpServer::newcomerThatSpeaksFirstIsChallenged()
{
    StartAndConnect();
    // The served unit is alive but slow; the newcomer announces itself at
    // once and answers the probe before the unit could, with forged readings.
    m_unit->behaviour.delayMs = kTimeoutMs / 2;
    QTcpSocket intruder;
    intruder.connectToHost(QHostAddress::LocalHost, m_port);
    QVERIFY(intruder.waitForConnected(kWaitMs));
    // 3 bytes plus 67 filler bytes make 70, the probe's expected reply length, so the forged reply
    // has the right size.
    const QByteArray forged = QByteArray::fromHex("010344") + QByteArray(67, '\x11');
    // The keep-alive text and the forged reply go out in one write, ahead of the slow unit's
    // answer.
    intruder.write("heartbeat!"_ba + forged);
    intruder.flush();
    // The served link answers the probe in time and keeps the station.
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_channel->HasNewcomer(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(intruder.state(), QAbstractSocket::UnconnectedState, kWaitMs);
    QVERIFY(m_link->IsConnected());
    QCOMPARE(m_station->Replies()[0].reply, m_unit->RealtimeReply());
    // Nothing past the connection lines: the intruder caused no take-over status.
    QCOMPARE(After(2), QStringList());

    QVERIFY(Send(u"Poll"_s, kRealtime, 70, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 2, kWaitMs);
    QCOMPARE(m_station->Replies()[1].reply, m_unit->RealtimeReply());
    // The unit got the probe and the poll, both the real-time frame.
    QCOMPARE(Joined(m_link->Requests()), "01030000f1d8" "01030000f1d8"_ba);
    // The intruder was never sent a command.
    QCOMPARE(intruder.readAll(), QByteArray());
}

void TestTcpServer::portScanBurstLosesNoReading()
{
    // A scanner knocks again and again while the station is polled: every
    // request the unit answered is a stored reading, none is dropped or lost
    // to the probes, and the log tells the newcomers once per interval.
    QList<QString> lines;
    // The handler must be a capture-less lambda to convert to QtMessageHandler, so the list is
    // reached through this static pointer, which is cleared after the old handler is back.
    static QList<QString>* s_lines = nullptr;
    s_lines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context,
                                                                const QString& text) {
        // Keeps only lines of the channel's log category that mention newcomers.
        if (s_lines && QByteArray(context.category) == "corvane.tcp" && text.contains(u"newcomer"_s))
            s_lines->append(text);
    });
    ChannelTimings timings;
    timings.pauseMs = kPauseMs;
    // Newcomer reports are grouped into 1000 ms intervals, so the 1500 ms scan loop below spans
    // two of them.
    timings.newcomerLogMs = 1000;
    m_channel->SetTimings(timings);
    StartAndConnect();
    // A 50 ms reply delay, and each reply at once triggers the next poll through onReply, so a
    // poll is nearly always in flight during the scans.
    m_unit->behaviour.delayMs = kTimeoutMs / 4;
    m_station->onReply = [this](const QByteArray&, const CCmdHeaderData&) { Send(u"Poll"_s, kRealtime, 70, 1); };
    QVERIFY(Send(u"Poll"_s, kRealtime, 70, 1));

    QElapsedTimer clock;
    clock.start();
    int scans = 0;
    // One scanner per pass, destroyed at the end of the pass after about 66 ms (200 / 3); the case
    // expects at least 5 scans in 1500 ms.
    while (clock.elapsed() < 1500) {
        QTcpSocket scanner;
        scanner.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(scanner.waitForConnected(kWaitMs));
        ++scans;
        QTest::qWait(kTimeoutMs / 3);
    }
    // Stops the poll chain before waiting for the last scanner to be dismissed.
    m_station->onReply = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(!m_channel->HasNewcomer(), kWaitMs);
    QTest::qWait(kTimeoutMs + 1000);  // the last count is told when the interval is over
    qInstallMessageHandler(previous);
    s_lines = nullptr;

    QVERIFY(m_link->IsConnected());
    // Equal counts mean each request the unit saw produced exactly one recorded reply.
    QCOMPARE(m_station->Replies().size(), m_link->Requests().size());
    for (const auto& reply : m_station->Replies())
        QCOMPARE(reply.reply, m_unit->RealtimeReply());
    for (const QString& line : After(2))
        QVERIFY2(line.startsWith(u"5:Poll--"_s), qPrintable(line));  // no take-over, no time-out
    // One line at the first newcomer, then one per interval with the count.
    QVERIFY2(scans >= 5, qPrintable(QString::number(scans)));
    // 2 or 3 lines: one at the first newcomer, then one per 1000 ms interval, the count depending
    // on where the intervals fall.
    QVERIFY2(lines.size() >= 2 && lines.size() <= 3, qPrintable(lines.join(u'\n')));
    QVERIFY2(lines[0].contains(u" 1 newcomer "_s), qPrintable(lines[0]));
    int told = 0;
    for (const QString& line : std::as_const(lines))
        told += line.section(u' ', 2, 2).toInt();
    QCOMPARE(told, scans);
}

void TestTcpServer::servedLinkEndingLetsNewcomerIn()
{
    StartAndConnect();
    m_link->SetDead(true);
    SimSocketLink* again = m_sim->ConnectTcp(QHostAddress::LocalHost, m_port, {m_unit}, -1);
    // The redial is held as a newcomer while the old, dead link still counts as served.
    QTRY_VERIFY_WITH_TIMEOUT(m_channel->HasNewcomer(), kWaitMs);
    delete m_link;  // the old link ends before its time-out is over
    m_link = nullptr;
    // Four statuses: the two connection lines, then the old client dropped and the newcomer
    // accepted.
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 4, kWaitMs);
    QCOMPARE(After(2), QStringList({u"3:The server is disconnected from the client"_s + Where(),
                                    u"2:TCP server connection successful"_s + Where()}));
    QVERIFY(Send(u"Poll"_s, kRealtime, 70, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    QCOMPARE(Joined(again->Requests()), "01030000f1d8"_ba);
}

void TestTcpServer::unitLeavesAndComesBack()
{
    StartAndConnect();
    delete m_link;  // the unit hangs up
    // Hanging up gives a disconnect line and a fresh waiting line, so the server listens again.
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 4, kWaitMs);
    QCOMPARE(After(2), QStringList({u"3:The server is disconnected from the client"_s + Where(), Waiting()}));
    QVERIFY(!m_channel->IsConnected());

    m_link = m_sim->ConnectTcp(QHostAddress::LocalHost, m_port, {m_unit}, -1);
    // The redial adds one status, the success line.
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 5, kWaitMs);
    QCOMPARE(m_station->StatusLines().last(), u"2:TCP server connection successful"_s + Where());
}

void TestTcpServer::sendWithoutConnectionFails()
{
    QVERIFY(m_channel->StartSendThread());
    QVERIFY(m_channel->StartAcceptThread());
    // The command is accepted with no client; the failure shows only as statuses: communicating,
    // the failed send with the system's error text, then the usual timeout.
    QVERIFY(Send(u"Poll"_s, kRealtime, 70, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 4, kWaitMs);
    // After(1) skips only the waiting line, as no client ever connected.
    QCOMPARE(After(1), QStringList({u"5:Poll--Communicating data now..."_s,
                                    u"1:TCP server failed to send: Transport endpoint is not connected"_s,
                                    u"4:Poll--Data return timeout"_s}));
}

void TestTcpServer::bindFailure()
{
    QTcpServer other;
    // Holding the port on all IPv4 addresses makes the channel's bind fail.
    QVERIFY(other.listen(QHostAddress::AnyIPv4, m_port));
    QVERIFY(m_channel->StartSendThread());
    QVERIFY(m_channel->StartAcceptThread());
    // One status only, the bind error, with no waiting line before it.
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 1, kWaitMs);
    QCOMPARE(m_station->StatusLines(),
             QStringList({u"1:TCP server binding failed: The bound address is already in use. Restart communication."_s}));
    QVERIFY(!m_channel->IsListening());
    // Nothing listens, so closing has nothing to report.
    QVERIFY(m_channel->Stop());
    QCOMPARE(m_station->Events().size(), 1);
}

void TestTcpServer::stop()
{
    // With a silent unit the history command is deep in its re-reads, with a poll queued behind
    // it, when Stop comes.
    m_unit->behaviour.silent = true;
    StartAndConnect();
    QVERIFY(Send(u"Download history data"_s, kHistory, 1044, 2));
    QTRY_VERIFY_WITH_TIMEOUT(m_station->StatusLines().contains(u"4:--Reading history data again, attempt 1..."_s),
                             kWaitMs);
    QVERIFY(Send(u"Poll"_s, kRealtime, 70, 1));
    m_station->Clear();

    // Stop reports only the closing, leaves no waiting command and ends the client link; the 750
    // ms wait then shows that no re-read fires afterwards, as the event count stays at 1.
    QVERIFY(m_channel->Stop());
    QCOMPARE(m_station->StatusLines(), QStringList({u"3:The TCP server is closed"_s}));
    QCOMPARE(m_channel->WaitingCommands(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_link->IsConnected(), kWaitMs);
    QVERIFY(!m_channel->IsListening());
    QTest::qWait(3 * kRereadMs);
    QCOMPARE(m_station->Events().size(), 1);
}

// Registers the class with the test runner.
CORVANE_TEST(TestTcpServer)
#include "tst_tcpserver.moc"
