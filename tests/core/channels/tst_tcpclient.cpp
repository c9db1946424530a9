/*
 * Tests a TCP client channel against a simulated station on loopback, with one fresh setup per
 * test. init builds a simulator with one station, a recorder that captures statuses, replies and
 * their times, and the channel aimed at the simulator's port with short timings and a heartbeat
 * text. Start launches the channel's threads and waits until both sides see the link. Tests then
 * send commands and compare the recorded lines, replies and time gaps. Failure paths use an unused
 * port for refusals and a listener with a full queue for a connect that hangs.
 */
#include "TestRegistry.h"

#include "core/acquisition/channels/CommTcpClientDlg.h"
#include "channels/ChannelRecorder.h"
#include "channels/UnusedTcpPort.h"
#include "core/common/ResStrings.h"
#include "sim/SimSocketLink.h"
#include "sim/SimStation.h"
#include "sim/StationSimulator.h"
#include "core/common/Session.h"

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The pause and reconnect delay are short so that retries fit inside kWaitMs; kTimeoutMs bounds
// both a connect attempt and the wait for a reply.
constexpr int kPauseMs = 30;
constexpr int kReconnectMs = 150;
constexpr int kTimeoutMs = 400;
constexpr int kWaitMs = 5000;

// The real-time request of a 4-channel station at address 1; its reply is 13 bytes.
const QByteArray kRealtime = QByteArray::fromHex("0103000000044409");

// A loopback port whose listen queue is full: the listener never accepts and
// one connection already fills its queue, so the system drops the SYN of every
// further attempt and a connect hangs until it gives up (about two minutes).
class FullBacklog
{
public:
    // Binds with port 0 so the system picks a free one, reads it back with getsockname, then fills
    // the zero-length queue with one connection. m_port is set only when every step succeeded, so
    // any failure leaves Port() at 0.
    FullBacklog()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), len) != 0
            || ::listen(m_listener, 0) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_filler >= 0 && ::connect(m_filler, reinterpret_cast<sockaddr*>(&addr), len) == 0)
            m_port = ntohs(addr.sin_port);
    }
    // Closes only the descriptors that were opened; -1 marks one never created.
    ~FullBacklog()
    {
        if (m_filler >= 0)
            ::close(m_filler);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    // A copy would close the same descriptors a second time.
    FullBacklog(const FullBacklog&) = delete;
    FullBacklog& operator=(const FullBacklog&) = delete;

    quint16 Port() const { return m_port; }  // 0 when it could not be set up

private:
    // Listens but never accepts, so the filler's connection stays queued.
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};

} // namespace

class TestTcpClient : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void connectsAndAnswers();
    void heartbeat_data();
    void heartbeat();
    void commandWithoutReply();
    void refusedConnectionRetriesAndCommandsTimeOut();
    void linkLossReconnects();
    void connectAttemptEndsAtTheTimeout();
    void stopReportsOnceAndForgets();

private:
    // Starts the channel towards the simulated station and waits for the link.
    void Start();
    SimSocketLink* Link() const;
    QString Where(quint16 port) const { return u" ["_s + QString::number(port) + u",127.0.0.1]"_s; }

    std::unique_ptr<StationSimulator> m_sim;
    SimStation* m_unit = nullptr;
    quint16 m_port = 0;
    std::unique_ptr<ChannelRecorder> m_station;
    std::unique_ptr<CCommTcpClientDlg> m_channel;
};

void TestTcpClient::init()
{
    // Set before the channel is built, since tests compare status texts word for word.
    Session::Set(Session::WithLanguage(1));
    m_sim = std::make_unique<StationSimulator>();
    m_unit = m_sim->AddStation(3, 1);
    m_port = m_sim->ListenTcp(0, {m_unit});
    QVERIFY(m_port != 0);
    m_station = std::make_unique<ChannelRecorder>();
    m_channel = std::make_unique<CCommTcpClientDlg>(m_station.get());
    // The reconnect delay really used is 150 ms, though the status texts speak of 3 seconds; the
    // tests measure the 150.
    ChannelTimings timings;
    timings.pauseMs = kPauseMs;
    timings.reconnectMs = kReconnectMs;
    m_channel->SetTimings(timings);
    m_channel->SetHeartbeat(u"heartbeat!"_s);
    // Every test starts from these parameters; some tests repoint the port before starting.
    m_channel->SetParams(m_port, u"127.0.0.1"_s, kTimeoutMs);
}

void TestTcpClient::cleanup()
{
    // The channel goes first because it reports into m_station.
    m_channel.reset();
    m_station.reset();
    m_sim.reset();
}

void TestTcpClient::Start()
{
    // The send thread is started before the connect thread.
    QVERIFY(m_channel->StartSendThread());
    QVERIFY(m_channel->StartConnectThread());
    // Statuses come from the event loop, never inside the start.
    QVERIFY(m_station->Events().isEmpty());
    // Waits for both ends: the channel reports a connection and the simulator has accepted a link.
    QTRY_VERIFY_WITH_TIMEOUT(m_channel->IsConnected() && Link(), kWaitMs);
}

SimSocketLink* TestTcpClient::Link() const
{
    const auto links = m_sim->AcceptedLinks(m_port);
    // The last accepted link, so after a reconnection this follows the new one.
    return links.isEmpty() ? nullptr : links.last();
}

void TestTcpClient::connectsAndAnswers()
{
    Start();
    QCOMPARE(m_station->StatusLines(),
             QStringList({u"5:TCP client is setting up a connection"_s + Where(m_port) + u"..."_s,
                          u"2:The TCP client is connected"_s + Where(m_port)}));

    // A heartbeat while nothing is awaited is dropped without a word.
    Link()->SendRaw("heartbeat!"_ba);
    // After 100 ms the recorder still holds only the two connection statuses.
    QTest::qWait(100);
    QCOMPARE(m_station->Events().size(), 2);

    // Clearing leaves only the command's own events for the checks below.
    m_station->Clear();
    // The command waits for a 13-byte reply.
    QVERIFY(m_channel->SendCommand(u"Download real-time data"_s, kRealtime, 13, 1, nullptr, m_station.get()));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    QCOMPARE(Link()->Requests(), QList<QByteArray>({QByteArray::fromHex("0103000000044409")}));
    QCOMPARE(m_station->Replies()[0].reply.toHex(), "010308000a0014001e00286fcc"_ba);
    QCOMPARE(m_station->Replies()[0].command.caption, u"Download real-time data"_s);
    QCOMPARE(m_station->StatusLines(), QStringList({u"5:Download real-time data--Communicating data now..."_s}));
}

void TestTcpClient::heartbeat_data()
{
    // heartbeat picks where the station puts the heartbeat, chunkSize how many bytes each send
    // carries, oneMoreBefore adds an extra heartbeat per request, endsInH makes the reply's last
    // byte 'h'.
    QTest::addColumn<int>("heartbeat");
    QTest::addColumn<int>("chunkSize");
    QTest::addColumn<bool>("oneMoreBefore");
    QTest::addColumn<bool>("endsInH");

    using HB = SimBehaviour::Heartbeat;
    // The reply is 13 bytes; a heartbeat inside stands after its sixth byte.
    QTest::newRow("before") << int(HB::Before) << 0 << false << false;
    QTest::newRow("after") << int(HB::After) << 0 << false << false;
    QTest::newRow("after, on its own") << int(HB::After) << 13 << false << false;
    QTest::newRow("twice") << int(HB::Inside) << 0 << true << false;
    // With the heartbeat after the sixth byte, an 11-byte chunk holds six reply bytes and the
    // first five of the heartbeat's ten, so it is split over two reads.
    QTest::newRow("split across receives") << int(HB::Inside) << 11 << false << false;
    QTest::newRow("start of one past a whole reply") << int(HB::After) << 16 << false << false;
    // A reply whose last byte is the heartbeat's first letter must still be delivered at once, not
    // held as a possible heartbeat start.
    QTest::newRow("reply ending in 'h'") << int(HB::None) << 0 << false << true;
}

void TestTcpClient::heartbeat()
{
    QFETCH(int, heartbeat);
    QFETCH(int, chunkSize);
    QFETCH(bool, oneMoreBefore);
    QFETCH(bool, endsInH);

    QByteArray expected = m_unit->RealtimeReply();
    if (endsInH)
        expected.back() = 'h';
    // The behaviour is set before Start so the first request already meets it.
    m_unit->behaviour.heartbeat = SimBehaviour::Heartbeat(heartbeat);
    m_unit->behaviour.chunkSize = chunkSize;
    m_unit->behaviour.chunkGapMs = 40;
    // A silent station leaves the answer to the handler below, which sends the altered reply.
    m_unit->behaviour.silent = endsInH;
    Start();
    // The connection lives only as long as scope, because the handler captures this function's
    // locals by reference.
    QObject scope;
    connect(Link(), &SimLink::requestReceived, &scope, [&] {
        if (oneMoreBefore)
            Link()->SendRaw("heartbeat!"_ba);
        if (endsInH)
            Link()->SendRaw(expected);
    });
    m_station->Clear();

    QVERIFY(m_channel->SendCommand(u"Poll"_s, kRealtime, 13, 2, nullptr, m_station.get()));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    // Waiting past the reply time-out shows that no second reply or time-out status follows.
    QTest::qWait(kTimeoutMs + 100);
    QCOMPARE(m_station->Replies().size(), 1);
    QCOMPARE(m_station->Replies()[0].reply.toHex(), expected.toHex());
    QCOMPARE(m_station->Statuses().size(), 1);  // no time-out
}

void TestTcpClient::commandWithoutReply()
{
    Start();
    m_station->Clear();
    // The station answers, but nobody waits for it.
    QVERIFY(m_channel->SendCommand(u"Reset"_s, kRealtime, 0, 5, nullptr, m_station.get()));
    QTRY_COMPARE_WITH_TIMEOUT(Link()->Requests().size(), 1, kWaitMs);
    QTest::qWait(kTimeoutMs + 100);
    QCOMPARE(m_station->StatusLines(), QStringList({u"5:Reset--Communicating data now..."_s,
                                                    u"5:Reset--Command sent!"_s}));
    QVERIFY(m_station->Replies().isEmpty());
}

void TestTcpClient::refusedConnectionRetriesAndCommandsTimeOut()
{
    // Nothing listens there, so every connect is refused.
    const quint16 closed = UnusedTcpPort();
    const QString where = Where(closed);
    m_channel->SetParams(closed, u"127.0.0.1"_s, kTimeoutMs);
    QVERIFY(m_channel->StartSendThread());
    QVERIFY(m_channel->StartConnectThread());
    QVERIFY(m_channel->SendCommand(u"Poll"_s, kRealtime, 13, 1, nullptr, m_station.get()));
    // Seven statuses with at most three command lines leave at least four connection lines, two
    // full attempts.
    QTRY_VERIFY_WITH_TIMEOUT(m_station->StatusLines().contains(u"4:Poll--Data return timeout"_s)
                                 && m_station->Statuses().size() >= 7,
                             kWaitMs);

    QStringList connecting;
    QStringList command;
    // Lines naming the command or a send failure go to command, all others to connecting.
    for (const QString& line : m_station->StatusLines())
        (line.contains(u"Poll"_s) || line.contains(u"send failed"_s) ? command : connecting).append(line);
    // Every attempt fails with the system's reason and is tried again.
    QVERIFY(connecting.size() >= 4);
    for (qsizetype i = 0; i + 1 < connecting.size(); i += 2) {
        QCOMPARE(connecting[i], u"5:TCP client is setting up a connection"_s + where + u"..."_s);
        QCOMPARE(connecting[i + 1],
                 u"1:The TCP client could not connect; it tries again in 3 seconds"_s
                     + where + u": Connection refused"_s);
    }
    // A command without a connection fails and then times out.
    QCOMPARE(command.mid(0, 3),
             QStringList({u"5:Poll--Communicating data now..."_s,
                          u"1:TCP client send failed"_s + where + u": Transport endpoint is not connected"_s,
                          u"4:Poll--Data return timeout"_s}));
}

void TestTcpClient::linkLossReconnects()
{
    Start();
    m_station->Clear();
    // The station hangs up on the next request instead of answering.
    m_unit->behaviour.dropLink = true;  // the station hangs up instead of answering
    QVERIFY(m_channel->SendCommand(u"Poll"_s, kRealtime, 13, 1, nullptr, m_station.get()));
    const QString lost =
        u"3:The client lost its connection to the server; it tries again in 3 seconds"_s
        + Where(m_port);
    const QString connected = u"2:The TCP client is connected"_s + Where(m_port);
    QTRY_VERIFY_WITH_TIMEOUT(m_station->StatusLines().contains(connected), kWaitMs);

    const auto statuses = m_station->Statuses();
    const QStringList lines = m_station->StatusLines();
    const qsizetype lostAt = lines.indexOf(lost);
    QVERIFY(lostAt >= 0);
    const qsizetype retryAt = lines.indexOf(u"5:TCP client is setting up a connection"_s + Where(m_port) + u"..."_s);
    QVERIFY(retryAt > lostAt);
    QVERIFY(lines.indexOf(connected) > retryAt);
    // Allows 10% jitter: the retry must come at least 150 * 9 / 10 = 135 ms after the loss.
    QVERIFY2(statuses[retryAt].atMs - statuses[lostAt].atMs >= kReconnectMs * 9 / 10,
             "reconnected without the delay");

    // And the new link carries commands.
    m_unit->behaviour.dropLink = false;
    QVERIFY(m_channel->SendCommand(u"Poll"_s, kRealtime, 13, 1, nullptr, m_station.get()));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    QCOMPARE(m_station->Replies()[0].reply, m_unit->RealtimeReply());
}

void TestTcpClient::stopReportsOnceAndForgets()
{
    // A silent station keeps the commands waiting, so Stop finds one in flight and more queued.
    m_unit->behaviour.silent = true;
    Start();
    for (int i = 0; i < 3; ++i)
        QVERIFY(m_channel->SendCommand(u"Poll"_s, kRealtime, 13, 1, nullptr, m_station.get()));
    // Waits until the first request has reached the station before stopping.
    QTRY_COMPARE_WITH_TIMEOUT(Link()->Requests().size(), 1, kWaitMs);
    m_station->Clear();

    QVERIFY(m_channel->Stop());
    QCOMPARE(m_station->StatusLines(), QStringList({u"3:TCP client disconnected"_s + Where(m_port)}));
    // Stop drops the queued commands instead of keeping them for later.
    QCOMPARE(m_channel->WaitingCommands(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!Link()->IsConnected(), kWaitMs);

    // Neither the time-out of the command in flight nor a reconnection follows.
    QTest::qWait(kTimeoutMs + 2 * kReconnectMs);
    QCOMPARE(m_station->Events().size(), 1);
    // Still the one link accepted at Start: no reconnection was made.
    QCOMPARE(m_sim->AcceptedLinks(m_port).size(), 1);

    // A second stop has nothing more to say.
    QVERIFY(m_channel->Stop());
    QCOMPARE(m_station->Events().size(), 1);
}

void TestTcpClient::connectAttemptEndsAtTheTimeout()
{
    FullBacklog full;
    // Port 0 means the full queue could not be set up.
    QVERIFY(full.Port() != 0);
    m_channel->SetParams(full.Port(), u"127.0.0.1"_s, kTimeoutMs);
    QVERIFY(m_channel->StartSendThread());
    QVERIFY(m_channel->StartConnectThread());
    // Three statuses: the attempt, its failure at the time-out, and the next attempt.
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 3, kWaitMs);

    const QString where = Where(full.Port());
    QCOMPARE(m_station->StatusLines(),
             QStringList({u"5:TCP client is setting up a connection"_s + where + u"..."_s,
                          u"1:The TCP client could not connect; it tries again in 3 seconds"_s
                              + where + u": Connection timed out"_s,
                          u"5:TCP client is setting up a connection"_s + where + u"..."_s}));
    const QList<ChannelRecorder::Event> events = m_station->Statuses();
    // The attempt lasted the time-out, and the next one came after the reconnect delay.
    QVERIFY(events[1].atMs - events[0].atMs >= kTimeoutMs - 20);
    QVERIFY(events[2].atMs - events[1].atMs >= kReconnectMs - 20);
    QVERIFY(!m_channel->IsConnected());
}

CORVANE_TEST(TestTcpClient)
#include "tst_tcpclient.moc"
