#include "TestRegistry.h"

#include "acquisition/channels/CommTcpClientDlg.h"
#include "channels/ChannelRecorder.h"
#include "channels/ChannelTcpPeer.h"
#include "common/ResStrings.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPauseMs = 30;
constexpr int kReconnectMs = 150;
constexpr int kTimeoutMs = 400;
constexpr int kWaitMs = 5000;

const QByteArray kRequest = QByteArray::fromHex("0103000000044409");
const QByteArray kReply = QByteArray::fromHex("010308000100020003000452b7");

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
    void stopReportsOnceAndForgets();

private:
    // Starts the channel towards `port` and, when `accept`, takes its connection.
    void Start(quint16 port, bool accept = true);
    QString Where() const { return u"["_s + QString::number(m_listener.serverPort()) + u",127.0.0.1]"_s; }

    QTcpServer m_listener;
    std::unique_ptr<ChannelRecorder> m_station;
    std::unique_ptr<CCommTcpClientDlg> m_channel;
    std::unique_ptr<ChannelTcpPeer> m_peer;
};

void TestTcpClient::init()
{
    g_nLanguage = 1;
    QVERIFY(m_listener.listen(QHostAddress::LocalHost, 0));
    m_station = std::make_unique<ChannelRecorder>();
    m_channel = std::make_unique<CCommTcpClientDlg>(m_station.get());
    ChannelTimings timings;
    timings.pauseMs = kPauseMs;
    timings.reconnectMs = kReconnectMs;
    m_channel->SetTimings(timings);
    m_channel->SetHeartbeat(u"heartbeat!"_s);
}

void TestTcpClient::cleanup()
{
    m_channel.reset();
    m_peer.reset();
    m_station.reset();
    m_listener.close();
}

void TestTcpClient::Start(quint16 port, bool accept)
{
    m_channel->SetParams(port, u"127.0.0.1"_s, kTimeoutMs);
    QVERIFY(m_channel->StartSendThread());
    QVERIFY(m_channel->StartConnectThread());
    // Statuses come from the event loop, never inside the start.
    QVERIFY(m_station->Events().isEmpty());
    if (!accept)
        return;
    QTRY_VERIFY_WITH_TIMEOUT(m_listener.hasPendingConnections(), kWaitMs);
    m_peer = std::make_unique<ChannelTcpPeer>(m_listener.nextPendingConnection());
    QTRY_VERIFY_WITH_TIMEOUT(m_channel->IsConnected(), kWaitMs);
}

void TestTcpClient::connectsAndAnswers()
{
    Start(m_listener.serverPort());
    QCOMPARE(m_station->StatusLines(),
             QStringList({u"5:TCP client is setting up a connection"_s + Where() + u"..."_s,
                          u"2:The TCP client establishes a successful connection"_s + Where()}));

    // A heartbeat while nothing is awaited is dropped without a word.
    m_peer->Write("heartbeat!"_ba);
    QTest::qWait(100);
    QCOMPARE(m_station->Events().size(), 2);

    m_station->Clear();
    QVERIFY(m_channel->SendCommand(u"Download real-time data"_s, kRequest, 13, 1, nullptr, m_station.get()));
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->Received().toHex(), "0103000000044409"_ba, kWaitMs);
    m_peer->Write(kReply);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    QCOMPARE(m_station->Replies()[0].reply.toHex(), "010308000100020003000452b7"_ba);
    QCOMPARE(m_station->Replies()[0].command.caption, u"Download real-time data"_s);
    QCOMPARE(m_station->StatusLines(), QStringList({u"5:Download real-time data--Communicating data now..."_s}));
}

void TestTcpClient::heartbeat_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QByteArray>("delivered");

    const QByteArray hb = "heartbeat!"_ba;
    QTest::newRow("before") << QList<QByteArray> {hb + kReply} << kReply;
    QTest::newRow("after") << QList<QByteArray> {kReply + hb} << kReply;
    QTest::newRow("after, on its own") << QList<QByteArray> {kReply, hb} << kReply;
    QTest::newRow("twice") << QList<QByteArray> {hb + kReply.first(6) + hb + kReply.sliced(6)} << kReply;
    QTest::newRow("split across receives")
        << QList<QByteArray> {kReply.first(5) + "heart"_ba, "beat!"_ba + kReply.sliced(5)} << kReply;
    QTest::newRow("start of one past a whole reply")
        << QList<QByteArray> {kReply + "hea"_ba, "rtbeat!"_ba} << kReply;
    const QByteArray endsInH = QByteArray::fromHex("0103080001000200030004aa68");
    QTest::newRow("reply ending in 'h'") << QList<QByteArray> {endsInH} << endsInH;
}

void TestTcpClient::heartbeat()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QByteArray, delivered);

    Start(m_listener.serverPort());
    m_station->Clear();
    QVERIFY(m_channel->SendCommand(u"Poll"_s, kRequest, 13, 2, nullptr, m_station.get()));
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->Received(), kRequest, kWaitMs);
    m_peer->Write(pieces);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    QTest::qWait(kTimeoutMs + 100);
    QCOMPARE(m_station->Replies().size(), 1);
    QCOMPARE(m_station->Replies()[0].reply.toHex(), delivered.toHex());
    QCOMPARE(m_station->Statuses().size(), 1);  // no time-out
}

void TestTcpClient::commandWithoutReply()
{
    Start(m_listener.serverPort());
    m_station->Clear();
    QVERIFY(m_channel->SendCommand(u"Reset"_s, QByteArray::fromHex("01050000ff008c3a"), 0, 5, nullptr,
                                   m_station.get()));
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->Received().toHex(), "01050000ff008c3a"_ba, kWaitMs);
    m_peer->Write("ok"_ba);
    QTest::qWait(kTimeoutMs + 100);
    QCOMPARE(m_station->StatusLines(), QStringList({u"5:Reset--Communicating data now..."_s,
                                                    u"5:Reset--Command sent complete!"_s}));
    QVERIFY(m_station->Replies().isEmpty());
}

void TestTcpClient::refusedConnectionRetriesAndCommandsTimeOut()
{
    const quint16 closed = ChannelTcpPeer::FreePort();
    const QString where = u"["_s + QString::number(closed) + u",127.0.0.1]"_s;
    Start(closed, false);
    QVERIFY(m_channel->SendCommand(u"Poll"_s, kRequest, 13, 1, nullptr, m_station.get()));
    QTRY_VERIFY_WITH_TIMEOUT(m_station->StatusLines().contains(u"4:Poll--Data return timeout"_s)
                                 && m_station->Statuses().size() >= 7,
                             kWaitMs);

    QStringList connecting;
    QStringList command;
    for (const auto& status : m_station->Statuses()) {
        const QString line = QString::number(status.code) + u':' + status.text;
        (status.text.startsWith(u"Poll"_s) || status.text.startsWith(u"TCP client send"_s) ? command
                                                                                          : connecting)
            .append(line);
    }
    // Every attempt fails with the system's reason and is tried again.
    QVERIFY(connecting.size() >= 4);
    for (qsizetype i = 0; i + 1 < connecting.size(); i += 2) {
        QCOMPARE(connecting[i], u"5:TCP client is setting up a connection"_s + where + u"..."_s);
        QCOMPARE(connecting[i + 1],
                 u"1:The TCP client failed to establish the connection. Try the next connection after 3 seconds"_s
                     + where + u",Connection refused"_s);
    }
    // A command without a connection fails and then times out.
    QCOMPARE(command.mid(0, 3),
             QStringList({u"5:Poll--Communicating data now..."_s,
                          u"1:TCP client send failed"_s + where + u",Transport endpoint is not connected"_s,
                          u"4:Poll--Data return timeout"_s}));
}

void TestTcpClient::linkLossReconnects()
{
    Start(m_listener.serverPort());
    m_station->Clear();
    m_peer->Close();
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 1, kWaitMs);
    QCOMPARE(m_station->StatusLines().first(),
             u"3:The client disconnects from the server and attempts the next connection after 3 seconds"_s
                 + Where());
    const qint64 lostAt = m_station->Statuses().first().atMs;

    QTRY_VERIFY_WITH_TIMEOUT(m_listener.hasPendingConnections(), kWaitMs);
    m_peer = std::make_unique<ChannelTcpPeer>(m_listener.nextPendingConnection());
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 3, kWaitMs);
    const auto statuses = m_station->Statuses();
    QCOMPARE(statuses[1].text, u"TCP client is setting up a connection"_s + Where() + u"..."_s);
    QVERIFY2(statuses[1].atMs - lostAt >= kReconnectMs * 9 / 10, "reconnected without the delay");
    QCOMPARE(statuses[2].code, 2);

    // And the new link carries commands.
    QVERIFY(m_channel->SendCommand(u"Poll"_s, kRequest, 13, 1, nullptr, m_station.get()));
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->Received(), kRequest, kWaitMs);
    m_peer->Write(kReply);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
}

void TestTcpClient::stopReportsOnceAndForgets()
{
    Start(m_listener.serverPort());
    for (int i = 0; i < 3; ++i)
        QVERIFY(m_channel->SendCommand(u"Poll"_s, kRequest, 13, 1, nullptr, m_station.get()));
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->Received(), kRequest, kWaitMs);
    m_station->Clear();

    QVERIFY(m_channel->Stop());
    QCOMPARE(m_station->StatusLines(), QStringList({u"3:TCP customer disconnected"_s + Where()}));
    QCOMPARE(m_channel->WaitingCommands(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_peer->WasClosed(), kWaitMs);

    // Neither the time-out of the command in flight nor a reconnection follows.
    QTest::qWait(kTimeoutMs + 2 * kReconnectMs);
    QCOMPARE(m_station->Events().size(), 1);
    QVERIFY(!m_listener.hasPendingConnections());

    // A second stop has nothing more to say.
    QVERIFY(m_channel->Stop());
    QCOMPARE(m_station->Events().size(), 1);
}

CORVANE_TEST(TestTcpClient)
#include "tst_tcpclient.moc"
