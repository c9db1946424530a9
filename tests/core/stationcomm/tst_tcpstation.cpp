/*
 * Tests of TCP stations driven through the real client and server channels over loopback, with a
 * simulated data unit on the other end. Each test gets a fresh CommFixture from init, holding one
 * simulated unit of type 2 at address 1, and cleanup destroys it. Start builds a station record on
 * the chosen port and channel kind, starts it and makes it current. For the server kind,
 * StartServerAndDial also waits until the channel listens, has the unit dial in and waits for the
 * link. Tests then request real-time or history data through the fixture and check the recorded
 * link states, status texts, log lines, intake records and the frames the unit received.
 */
#include "CommFixture.h"
#include "TestRegistry.h"

#include "channels/UnusedTcpPort.h"
#include "sim/SimSocketLink.h"
#include "sim/SimStation.h"

#include "core/acquisition/CommDlg.h"
#include "core/acquisition/channels/CommTcpClientDlg.h"
#include "core/acquisition/channels/CommTcpSvrDlg.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Channel kinds passed to Start: with kClient the simulator listens and the station connects to
// it; with kServer the station listens and the unit dials in.
constexpr int kClient = 2;
constexpr int kServer = 3;

// Turns each frame into lowercase hex and joins the frames with spaces, so a whole request
// sequence compares as one string; an empty list gives an empty string.
QString Hex(const QList<QByteArray>& frames)
{
    QStringList out;
    for (const QByteArray& frame : frames)
        out.append(QString::fromLatin1(frame.toHex()));
    return out.join(u' ');
}

} // namespace

// TCP stations through the real client and server channels on loopback.
class TestTcpStation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void clientConnectsAndServes();
    void clientLosesTheLinkAndReconnects();
    void clientTimeoutIsLogged();
    void historyDownload_data();
    void historyDownload();
    void serverWaitsAndServes();
    void serverRereadsHistoryThreeTimes();
    void lateReplyContinuesTheChain();
    void secondUnitReplacesDeadLink();
    void portScanKeepsUnitOnline();

private:
    // A station of the kind on `port`, added, started and made current.
    CCommDlg* Start(int kind, quint16 port, const QString& name = u"S1"_s);
    // For a server station: the data unit dials in.
    SimSocketLink* Dial(quint16 port);
    // Starts a server station, lets the unit dial in and waits for the link.
    SimSocketLink* StartServerAndDial(quint16 port);

    // Held by pointer so that init and cleanup can build and destroy a whole fixture around each
    // test, and no link states, statuses or stored records carry over between tests.
    std::unique_ptr<CommFixture> f;
    SimStation* m_unit = nullptr;
};

void TestTcpStation::init()
{
    f = std::make_unique<CommFixture>();
    QVERIFY(f->app.isValid());
    // Type 2 at address 1 matches the CommFixture::Station(name, 2, 1, kind) record that Start
    // builds, so requests from the station reach this unit.
    m_unit = f->sim->AddStation(2, 1);
}

void TestTcpStation::cleanup()
{
    f.reset();
}

CCommDlg* TestTcpStation::Start(int kind, quint16 port, const QString& name)
{
    CStationRecord record = CommFixture::Station(name, 2, 1, kind);
    // For a client this is the port it connects to; for a server it is the port it listens on.
    record.NetRPort = port;
    CCommDlg* dlg = f->AddAndStart(record);
    // Only a started station is made current; a null dialog is returned as is, so callers can
    // QVERIFY it.
    if (dlg)
        f->MakeCurrent(dlg->FacIndex);
    return dlg;
}

SimSocketLink* TestTcpStation::Dial(quint16 port)
{
    return f->sim->ConnectTcp(QHostAddress::LocalHost, port, {m_unit}, -1);
}

SimSocketLink* TestTcpStation::StartServerAndDial(quint16 port)
{
    CCommDlg* dlg = Start(kServer, port);
    // Dialing before the server channel listens would find the port closed, so the dial waits for
    // IsListening; on timeout the helper returns null.
    if (!dlg || !QTest::qWaitFor([dlg] { return dlg->ServerChannel()->IsListening(); }, CommFixture::kWaitMs))
        return nullptr;
    SimSocketLink* link = Dial(port);
    // The link is returned only once the station has reported a link state, meaning it has taken
    // the connection; otherwise the result is null.
    return QTest::qWaitFor([this] { return !f->commStates.isEmpty(); }, CommFixture::kWaitMs) ? link : nullptr;
}

void TestTcpStation::clientConnectsAndServes()
{
    // Port 0 lets the simulator choose a free port; a zero result means it could not listen, and
    // the test fails.
    const quint16 port = f->sim->ListenTcp(0, {m_unit});
    QVERIFY(port);
    CCommDlg* dlg = Start(kClient, port);
    QVERIFY(dlg);
    QTRY_COMPARE_WITH_TIMEOUT(f->commStates.size(), 1, CommFixture::kWaitMs);
    // Each entry pairs the station index (1 here) with whether the link is up.
    QCOMPARE(f->commStates[0], qMakePair(1, true));
    QVERIFY(dlg->commState);
    const QString where = u" ["_s + QString::number(port) + u",127.0.0.1]"_s;
    QCOMPARE(f->statusTexts, QStringList({u"[S1] TCP client is setting up a connection"_s + where + u"..."_s,
                                          u"[S1] The TCP client is connected"_s + where}));

    // The data unit's heartbeat in the middle of the reply is no part of it.
    m_unit->behaviour.heartbeat = SimBehaviour::Heartbeat::Inside;
    m_unit->SetWords({215, 873});
    QVERIFY(f->RequestRealtime(1));
    QTRY_COMPARE_WITH_TIMEOUT(f->intake.realtime.size(), 1, CommFixture::kWaitMs);
    // The unit's words 215 and 873 reach the intake divided by ten, as 21.5 and 87.3.
    QCOMPARE(f->intake.realtime[0].record.value[0], 21.5);
    QCOMPARE(f->intake.realtime[0].record.value[1], 87.3);
    QCOMPARE(f->statusTexts.mid(2), QStringList({u"[S1] Download real-time data--Communicating data now..."_s,
                                                 u"[S1] Download real-time data: Download finished!"_s}));
}

void TestTcpStation::clientLosesTheLinkAndReconnects()
{
    const quint16 port = f->sim->ListenTcp(0, {m_unit});
    QVERIFY(port);
    CCommDlg* dlg = Start(kClient, port);
    QVERIFY(dlg);
    QTRY_COMPARE_WITH_TIMEOUT(f->commStates.size(), 1, CommFixture::kWaitMs);
    // Filled with junk so the test can check that losing the link clears the real-time buffer.
    dlg->realtimeBuffer = "stale"_ba;

    f->sim->CloseTcp(port);
    QTRY_COMPARE_WITH_TIMEOUT(f->commStates.size(), 2, CommFixture::kWaitMs);
    QCOMPARE(f->commStates[1], qMakePair(1, false));
    QVERIFY(!dlg->commState);
    QVERIFY(dlg->realtimeBuffer.isEmpty());
    const QString where = u" ["_s + QString::number(port) + u",127.0.0.1]"_s;
    QVERIFY(f->statusTexts.contains(
        u"[S1] The client lost its connection to the server; it tries again in 3 seconds"_s + where));

    // The station comes back on the same port; the channel finds it again.
    QCOMPARE(f->sim->ListenTcp(port, {m_unit}), port);
    QTRY_COMPARE_WITH_TIMEOUT(f->commStates.size(), 3, CommFixture::kWaitMs);
    QCOMPARE(f->commStates[2], qMakePair(1, true));
    QVERIFY(f->RequestRealtime(1));
    QTRY_COMPARE_WITH_TIMEOUT(f->intake.realtime.size(), 1, CommFixture::kWaitMs);

    // Stopped, it stays away.
    QVERIFY(dlg->CloseChannel());
    QCOMPARE(f->commStates.last(), qMakePair(1, false));
    QCOMPARE(f->LastStatus(), u"[S1] TCP client disconnected"_s + where);
    const qsizetype links = f->sim->AcceptedLinks(port).size();
    // Three reconnect periods would be long enough for a retry; an unchanged count of accepted
    // links shows that a closed client does not dial again.
    QTest::qWait(3 * f->timings.reconnectMs);
    QCOMPARE(f->sim->AcceptedLinks(port).size(), links);
    QVERIFY(!dlg->ClientChannel()->IsConnected());
}

void TestTcpStation::clientTimeoutIsLogged()
{
    m_unit->behaviour.silent = true;
    const quint16 port = f->sim->ListenTcp(0, {m_unit});
    CCommDlg* dlg = Start(kClient, port);
    QVERIFY(dlg);
    QTRY_COMPARE_WITH_TIMEOUT(f->commStates.size(), 1, CommFixture::kWaitMs);
    // Filled with junk so the test can check that the timeout clears the parameter buffer.
    dlg->paramBuffer = "stale"_ba;

    QVERIFY(f->RequestRealtime(1));
    const QString timeout = u"[S1] Download real-time data--Data return timeout"_s;
    QTRY_COMPARE_WITH_TIMEOUT(f->LastStatus(), timeout, CommFixture::kWaitMs);
    // The real-time request itself writes no log line; only its timeout does.
    QCOMPARE(f->LogLines(), QStringList({timeout}));
    QVERIFY(dlg->paramBuffer.isEmpty());
}

void TestTcpStation::historyDownload_data()
{
    // Runs the same download once over each channel kind.
    QTest::addColumn<int>("kind");
    QTest::newRow("TCP client") << kClient;
    QTest::newRow("TCP server") << kServer;
}

void TestTcpStation::historyDownload()
{
    QFETCH(int, kind);
    // Batches of 5, 1 and 3 records starting at minutes 0, 10 and 20 give the nine minutes checked
    // below.
    m_unit->AddHistoryBatch(CommFixture::HistoryBatch(5, 0));
    m_unit->AddHistoryBatch(CommFixture::HistoryBatch(1, 10));
    m_unit->AddHistoryBatch(CommFixture::HistoryBatch(3, 20));
    m_unit->behaviour.chunkSize = 300;   // a 1044-byte reply in four pieces

    if (kind == kServer) {
        QVERIFY(StartServerAndDial(UnusedTcpPort()));
    } else {
        const quint16 port = f->sim->ListenTcp(0, {m_unit});
        QVERIFY(port);
        QVERIFY(Start(kClient, port));
        QTRY_COMPARE_WITH_TIMEOUT(f->commStates.size(), 1, CommFixture::kWaitMs);
    }

    QVERIFY(f->RequestHistory(1));
    // Asked again while it is on its way: one request, one line in the log.
    QVERIFY(f->RequestHistory(1));
    const QString finished = u"[S1] Download history data: Download finished!"_s;
    QTRY_COMPARE_WITH_TIMEOUT(f->LastStatus(), finished, CommFixture::kWaitMs);
    // Extra waiting, so that a stray request after the end would still be counted.
    QTest::qWait(3 * CommFixture::kPauseMs);

    // Three batches plus the empty end make 4 requests, even though history was requested twice at
    // the start.
    QCOMPARE(m_unit->historyRequests, 4);
    QCOMPARE(f->LogLines().count(u"[S1] Download history data"_s), 4);
    QCOMPARE(CommFixture::Minutes(f->intake.StoredOf(1)), QList<int>({0, 1, 2, 3, 4, 10, 20, 21, 22}));
    // Index 6 is minute 20, the first record of the third batch.
    QCOMPARE(f->intake.StoredOf(1)[6].value[1], 50.0);
    QCOMPARE(f->LogLines().last(), finished);
}

void TestTcpStation::serverWaitsAndServes()
{
    const quint16 port = UnusedTcpPort();
    CCommDlg* dlg = Start(kServer, port);
    QVERIFY(dlg);
    const QString waiting = u"[S1] The TCP server is waiting for connection ["_s + QString::number(port) + u"]..."_s;
    QTRY_COMPARE_WITH_TIMEOUT(f->statusTexts, QStringList({waiting}), CommFixture::kWaitMs);
    QVERIFY(f->commStates.isEmpty());

    Dial(port);
    QTRY_COMPARE_WITH_TIMEOUT(f->commStates.size(), 1, CommFixture::kWaitMs);
    QCOMPARE(f->commStates[0], qMakePair(1, true));
    QCOMPARE(f->LastStatus(),
             u"[S1] TCP server connection successful ["_s + QString::number(port) + u",127.0.0.1]"_s);

    QVERIFY(f->RequestRealtime(1));
    QTRY_COMPARE_WITH_TIMEOUT(f->intake.realtime.size(), 1, CommFixture::kWaitMs);
    QCOMPARE(f->intake.realtime[0].record.value[0], 1.0);

    QVERIFY(dlg->CloseChannel());
    QCOMPARE(f->LastStatus(), u"[S1] The TCP server is closed"_s);
    QCOMPARE(f->commStates.last(), qMakePair(1, false));
}

void TestTcpStation::serverRereadsHistoryThreeTimes()
{
    m_unit->behaviour.silent = true;
    m_unit->AddHistoryBatch(CommFixture::HistoryBatch(2, 0));
    const quint16 port = UnusedTcpPort();
    SimSocketLink* link = StartServerAndDial(port);
    QVERIFY(link);

    QVERIFY(f->RequestHistory(1));
    QTRY_COMPARE_WITH_TIMEOUT(m_unit->rereadRequests, 3, CommFixture::kWaitMs);
    // Waits three more re-read periods so that a fourth re-read would show up in the frames and
    // the count.
    QTest::qWait(3 * f->timings.rereadPeriodMs);
    // One history request frame, then three identical re-read frames, and nothing more.
    QCOMPARE(Hex(link->Requests()), u"01030037b00e 00030038f1f6 00030038f1f6 00030038f1f6"_s);
    QVERIFY(f->intake.history.isEmpty());

    // Every step of it is in the log. The re-read texts carry the caption of
    // the command in flight, and there is none while the channel re-reads.
    QCOMPARE(f->LogLines(), QStringList({u"[S1] Download history data"_s,
                                         u"[S1] Download history data--Data return timeout"_s,
                                         u"[S1] --Data return timeout, preparing to reread..."_s,
                                         u"[S1] --Reading history data again, attempt 1..."_s,
                                         u"[S1] --History data reread timeout"_s,
                                         u"[S1] --Reading history data again, attempt 2..."_s,
                                         u"[S1] --History data reread timeout"_s,
                                         u"[S1] --Reading history data again, attempt 3..."_s,
                                         u"[S1] --History data reread timeout"_s}));
}

void TestTcpStation::lateReplyContinuesTheChain()
{
    m_unit->behaviour.silent = true;
    m_unit->AddHistoryBatch(CommFixture::HistoryBatch(4, 0));
    m_unit->AddHistoryBatch(CommFixture::HistoryBatch(2, 30));
    // The unit wakes up in time to answer the first re-read.
    connect(f->sim.get(), &StationSimulator::requestReceived, this, [this](int, const QByteArray& frame) {
        if (frame == SimStation::RereadRequest())
            m_unit->behaviour.silent = false;
    });
    const quint16 port = UnusedTcpPort();
    QVERIFY(StartServerAndDial(port));

    QVERIFY(f->RequestHistory(1));
    const QString finished = u"[S1] Download history data: Download finished!"_s;
    QTRY_COMPARE_WITH_TIMEOUT(f->LastStatus(), finished, CommFixture::kWaitMs);
    // A further re-read after the late answer would appear in the count checked below.
    QTest::qWait(2 * f->timings.rereadPeriodMs);

    QCOMPARE(m_unit->rereadRequests, 1);
    // The first request (unanswered), the request for the second batch and the empty end make 3;
    // the re-read is counted apart from these.
    QCOMPARE(m_unit->historyRequests, 3);
    QCOMPARE(CommFixture::Minutes(f->intake.StoredOf(1)), QList<int>({0, 1, 2, 3, 30, 31}));
}

void TestTcpStation::secondUnitReplacesDeadLink()
{
    const quint16 port = UnusedTcpPort();
    SimSocketLink* first = StartServerAndDial(port);
    QVERIFY(first);

    // The unit lost its link without the host noticing and dials in again;
    // the old link does not answer the probe, which then goes to the newcomer
    // and brings a reading.
    first->SetDead(true);
    SimSocketLink* second = Dial(port);
    QTRY_COMPARE_WITH_TIMEOUT(f->commStates.size(), 3, CommFixture::kWaitMs);
    // Up on the first link, down when that link is dropped, up again on the second.
    QCOMPARE(f->commStates, (QList<QPair<int, bool>>{{1, true}, {1, false}, {1, true}}));
    const QString where = u" ["_s + QString::number(port) + u",127.0.0.1]"_s;
    QVERIFY(f->statusTexts.contains(u"[S1] The server is disconnected from the client"_s + where));
    QVERIFY(f->statusTexts.contains(u"[S1] TCP server connection successful"_s + where));
    // This reading comes from the probe answered on the new link, before any request from the
    // test.
    QTRY_COMPARE_WITH_TIMEOUT(f->intake.realtime.size(), 1, CommFixture::kWaitMs);

    QVERIFY(f->RequestRealtime(1));
    QTRY_COMPARE_WITH_TIMEOUT(f->intake.realtime.size(), 2, CommFixture::kWaitMs);
    QCOMPARE(first->Requests().size(), 0);
    // The second link saw the probe and the explicit request; the dead link received nothing.
    QCOMPARE(second->Requests().size(), 2);
}

void TestTcpStation::portScanKeepsUnitOnline()
{
    const quint16 port = UnusedTcpPort();
    SimSocketLink* unit = StartServerAndDial(port);
    QVERIFY(unit);
    const int statuses = f->statusTexts.size();

    // The station object makes its link prove itself with a real-time request,
    // which the unit answers: the scanner is closed, the unit stays.
    QTcpSocket scanner;
    scanner.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(scanner.waitForConnected(CommFixture::kWaitMs));
    // The scanner does not answer the probe, so the station closes its connection.
    QTRY_COMPARE_WITH_TIMEOUT(scanner.state(), QAbstractSocket::UnconnectedState, CommFixture::kWaitMs);
    // The real unit's link received exactly one frame, the real-time probe.
    QCOMPARE(unit->Requests(), QList<QByteArray>{m_unit->RealtimeRequest()});
    // Two request timeouts pass without any change to the unit's link state.
    QTest::qWait(2 * CommFixture::kTimeoutMs);
    QCOMPARE(f->commStates, (QList<QPair<int, bool>>{{1, true}}));
    // The probe's answer is a reading like any other, and the only news.
    QCOMPARE(f->intake.realtime.size(), 1);
    QCOMPARE(f->statusTexts.mid(statuses), QStringList{u"[S1] Download real-time data: Download finished!"_s});

    QVERIFY(f->RequestRealtime(1));
    QTRY_COMPARE_WITH_TIMEOUT(f->intake.realtime.size(), 2, CommFixture::kWaitMs);
    QCOMPARE(unit->Requests().size(), 2);
}

CORVANE_TEST(TestTcpStation)
#include "tst_tcpstation.moc"
