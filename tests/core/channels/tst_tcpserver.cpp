#include "TestRegistry.h"

#include "acquisition/channels/CommTcpSvrDlg.h"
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
constexpr int kTimeoutMs = 200;
constexpr int kRereadMs = 250;  // period and wait alike
constexpr int kWaitMs = 5000;

const QByteArray kHistoryRequest = QByteArray::fromHex("01030037b00e");
const QByteArray kRealtimeRequest = QByteArray::fromHex("0103000000044409");
const QByteArray kReply = QByteArray::fromHex("010308000100020003000452b7");

} // namespace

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
    void newUnitReplacesDeadLink();
    void unitLeavesAndComesBack();
    void sendWithoutConnectionFails();
    void bindFailure();
    void stop();

private:
    // Starts listening and takes one unit's connection.
    void StartAndConnect();
    QString Where() const { return u"["_s + QString::number(m_port) + u",127.0.0.1]"_s; }
    // Statuses after the connection was made.
    QStringList After(int skip) const { return m_station->StatusLines().mid(skip); }

    quint16 m_port = 0;
    std::unique_ptr<ChannelRecorder> m_station;
    std::unique_ptr<CCommTcpSvrDlg> m_channel;
    std::unique_ptr<ChannelTcpPeer> m_unit;
};

void TestTcpServer::init()
{
    g_nLanguage = 1;
    m_port = ChannelTcpPeer::FreePort();
    m_station = std::make_unique<ChannelRecorder>();
    m_channel = std::make_unique<CCommTcpSvrDlg>(m_station.get());
    ChannelTimings timings;
    timings.pauseMs = kPauseMs;
    timings.rereadPeriodMs = kRereadMs;
    timings.rereadWaitMs = kRereadMs;
    m_channel->SetTimings(timings);
    m_channel->SetParams(m_port, kTimeoutMs);
    m_channel->SetHeartbeat(u"heartbeat!"_s);
}

void TestTcpServer::cleanup()
{
    m_channel.reset();
    m_unit.reset();
    m_station.reset();
}

void TestTcpServer::StartAndConnect()
{
    QVERIFY(m_channel->StartSendThread());
    QVERIFY(m_channel->StartAcceptThread());
    QVERIFY(m_station->Events().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(m_channel->IsListening(), kWaitMs);
    m_unit = std::make_unique<ChannelTcpPeer>(m_port);
    QTRY_VERIFY_WITH_TIMEOUT(m_channel->IsConnected(), kWaitMs);
}

void TestTcpServer::waitsAndServes()
{
    StartAndConnect();
    QCOMPARE(m_station->StatusLines(),
             QStringList({u"5:The TCP server is waiting for connection ["_s + QString::number(m_port) + u"]..."_s,
                          u"2:TCP server connection successful"_s + Where()}));
    QVERIFY(m_channel->HasKeepAlive());

    QVERIFY(m_channel->SendCommand(u"Download real-time data"_s, kRealtimeRequest, 13, 1, nullptr,
                                   m_station.get()));
    QTRY_COMPARE_WITH_TIMEOUT(m_unit->Received().toHex(), "0103000000044409"_ba, kWaitMs);
    m_unit->Write({"heartbeat!"_ba + kReply.first(3), kReply.sliced(3) + "heartbeat!"_ba});
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    QCOMPARE(m_station->Replies()[0].reply, kReply);
    QCOMPARE(After(2), QStringList({u"5:Download real-time data--Communicating data now..."_s}));
}

void TestTcpServer::historyTimeoutRereadsThreeTimes()
{
    StartAndConnect();
    QVERIFY(m_channel->SendCommand(u"Download history data"_s, kHistoryRequest, 13, 2, nullptr,
                                   m_station.get()));
    QVERIFY(m_channel->HistoryPending());
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 11, kWaitMs);
    QTest::qWait(3 * kRereadMs);  // nothing more follows

    // The captions are those of the command in flight, and none is.
    QCOMPARE(After(2), QStringList({u"5:Download history data--Communicating data now..."_s,
                                    u"4:Download history data--Data return timeout"_s,
                                    u"4:--Data returned timeout, ready to reread..."_s,
                                    u"4:--Reread historical data 1 times..."_s,
                                    u"4:--History data reread timeout"_s,
                                    u"4:--Reread historical data 2 times..."_s,
                                    u"4:--History data reread timeout"_s,
                                    u"4:--Reread historical data 3 times..."_s,
                                    u"4:--History data reread timeout"_s}));
    QCOMPARE(m_unit->Received().toHex(), "01030037b00e"
                                         "00030038f1f6"
                                         "00030038f1f6"
                                         "00030038f1f6"_ba);
    QCOMPARE(m_channel->RereadCount(), 1);
    QVERIFY(!m_channel->RereadState());
}

void TestTcpServer::lateReplyContinuesTheHistoryChain()
{
    StartAndConnect();
    const QByteArray nextRequest = QByteArray::fromHex("01030037b00e");
    m_station->onReply = [&](const QByteArray&, const CCmdHeaderData& command) {
        // As the station's communication object does after a non-empty batch.
        if (m_station->Replies().size() == 1)
            m_channel->SendCommand(u"Download history data"_s, nextRequest, 13, 2, nullptr, m_station.get());
        Q_UNUSED(command);
    };
    QVERIFY(m_channel->SendCommand(u"Download history data"_s, kHistoryRequest, 13, 2, nullptr,
                                   m_station.get()));

    // The unit answers the first re-read request late.
    QTRY_COMPARE_WITH_TIMEOUT(m_unit->Received().toHex(), "01030037b00e00030038f1f6"_ba, kWaitMs);
    QVERIFY(m_channel->RereadState());
    m_unit->Write({kReply.first(7), kReply.sliced(7)});
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    const auto first = m_station->Replies()[0];
    QCOMPARE(first.reply, kReply);
    QCOMPARE(first.command.type, 2);
    QCOMPARE(first.command.caption, u"Download history data"_s);
    QCOMPARE(first.command.frame, kHistoryRequest);
    QVERIFY(!m_channel->RereadState());

    // The chain goes on with the next request, and the re-reads are over.
    QTRY_COMPARE_WITH_TIMEOUT(m_unit->Received().size(), 6 + 6 + 6, kWaitMs);
    QCOMPARE(m_unit->Received().toHex(), "01030037b00e00030038f1f601030037b00e"_ba);
    m_unit->Write(kReply);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 2, kWaitMs);
    QTest::qWait(3 * kRereadMs);
    QCOMPARE(m_unit->Received().size(), 18);
    QCOMPARE(After(2), QStringList({u"5:Download history data--Communicating data now..."_s,
                                    u"4:Download history data--Data return timeout"_s,
                                    u"4:--Data returned timeout, ready to reread..."_s,
                                    u"4:--Reread historical data 1 times..."_s,
                                    u"5:Download history data--Communicating data now..."_s}));
}

void TestTcpServer::realtimeTimeoutHasNoReread()
{
    StartAndConnect();
    QVERIFY(m_channel->SendCommand(u"Download real-time data"_s, kRealtimeRequest, 13, 1, nullptr,
                                   m_station.get()));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 4, kWaitMs);
    QTest::qWait(3 * kRereadMs);
    QCOMPARE(After(2), QStringList({u"5:Download real-time data--Communicating data now..."_s,
                                    u"4:Download real-time data--Data return timeout"_s}));
    QCOMPARE(m_unit->Received(), kRealtimeRequest);
}

void TestTcpServer::newUnitReplacesDeadLink()
{
    StartAndConnect();
    // The first unit's link died without the host noticing; the unit dials in again.
    ChannelTcpPeer again(m_port);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 4, kWaitMs);
    QCOMPARE(After(2), QStringList({u"3:The server is disconnected from the client"_s + Where(),
                                    u"2:TCP server connection successful"_s + Where()}));
    QTRY_VERIFY_WITH_TIMEOUT(m_unit->WasClosed(), kWaitMs);
    QVERIFY(m_channel->HasKeepAlive());

    QVERIFY(m_channel->SendCommand(u"Poll"_s, kRealtimeRequest, 13, 1, nullptr, m_station.get()));
    QTRY_COMPARE_WITH_TIMEOUT(again.Received(), kRealtimeRequest, kWaitMs);
    again.Write(kReply);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    QVERIFY(m_unit->Received().isEmpty());
}

void TestTcpServer::unitLeavesAndComesBack()
{
    StartAndConnect();
    m_unit->Close();
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 4, kWaitMs);
    QCOMPARE(After(2), QStringList({u"3:The server is disconnected from the client"_s + Where(),
                                    u"5:The TCP server is waiting for connection ["_s + QString::number(m_port)
                                        + u"]..."_s}));
    QVERIFY(!m_channel->IsConnected());
    m_unit = std::make_unique<ChannelTcpPeer>(m_port);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 5, kWaitMs);
    QCOMPARE(m_station->StatusLines().last(), u"2:TCP server connection successful"_s + Where());
}

void TestTcpServer::sendWithoutConnectionFails()
{
    QVERIFY(m_channel->StartSendThread());
    QVERIFY(m_channel->StartAcceptThread());
    QVERIFY(m_channel->SendCommand(u"Poll"_s, kRealtimeRequest, 13, 1, nullptr, m_station.get()));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 4, kWaitMs);
    QCOMPARE(After(1), QStringList({u"5:Poll--Communicating data now..."_s,
                                    u"1:TCP server failed to send,Transport endpoint is not connected"_s,
                                    u"4:Poll--Data return timeout"_s}));
}

void TestTcpServer::bindFailure()
{
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::AnyIPv4, m_port));
    QVERIFY(m_channel->StartSendThread());
    QVERIFY(m_channel->StartAcceptThread());
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 1, kWaitMs);
    const auto status = m_station->Statuses().first();
    QCOMPARE(status.code, 1);
    QVERIFY2(status.text.startsWith(u"TCP server binding failed."_s) && status.text.endsWith(u", restart communication"_s)
                 && status.text.size() > 50,
             qPrintable(status.text));
    QVERIFY(!m_channel->IsListening());
    // Nothing listens, so closing has nothing to report.
    QVERIFY(m_channel->Stop());
    QCOMPARE(m_station->Events().size(), 1);
}

void TestTcpServer::stop()
{
    StartAndConnect();
    QVERIFY(m_channel->SendCommand(u"Download history data"_s, kHistoryRequest, 13, 2, nullptr,
                                   m_station.get()));
    QTRY_VERIFY_WITH_TIMEOUT(m_station->StatusLines().contains(u"4:--Reread historical data 1 times..."_s),
                             kWaitMs);
    QVERIFY(m_channel->SendCommand(u"Poll"_s, kRealtimeRequest, 13, 1, nullptr, m_station.get()));
    m_station->Clear();

    QVERIFY(m_channel->Stop());
    QCOMPARE(m_station->StatusLines(), QStringList({u"3:The TCP service is closed"_s}));
    QCOMPARE(m_channel->WaitingCommands(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_unit->WasClosed(), kWaitMs);
    QVERIFY(!m_channel->IsListening());
    QTest::qWait(3 * kRereadMs);
    QCOMPARE(m_station->Events().size(), 1);
}

CORVANE_TEST(TestTcpServer)
#include "tst_tcpserver.moc"
