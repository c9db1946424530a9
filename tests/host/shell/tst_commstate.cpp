#include "ShellFixture.h"
#include "TestRegistry.h"
#include "sim/SimStation.h"
#include "sim/StationSimulator.h"
#include "core/common/Session.h"

#include "core/common/ResStrings.h"
#include "host/shell/DevTreeView.h"
#include "host/shell/MainFrame.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ShellGlobals.h"

#include <QHostAddress>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 10000;

} // namespace

// A station's channel, talking to a simulated station over loopback TCP, marks
// its node in the tree and writes its status in the status bar.
class TestCommState : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tcpClientStationComesOnline();
    void tcpServerStationComesOnline();

private:
    // Starts the frame the way the program does.
    void Start(CMainFrame& frame);
    QString StateLine(CMainFrame& frame, int group, int station) const;

    ShellFixture* m_fixture = nullptr;
    StationSimulator* m_sim = nullptr;
};

void TestCommState::init()
{
    Session::Set(Session::WithLanguage(1));
    m_fixture = new ShellFixture;
    QVERIFY(m_fixture->isValid());
    m_sim = new StationSimulator;
}

void TestCommState::cleanup()
{
    delete m_sim;
    delete m_fixture;
    Session::Set(Session::WithLanguage(0));
}

void TestCommState::Start(CMainFrame& frame)
{
    frame.resize(900, 600);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.OnResizeTabView();
    frame.OnStationChanged(frame.State().Status().CurStation(), STATION_MODIFY);
    frame.OnStartAllComm();
}

QString TestCommState::StateLine(CMainFrame& frame, int group, int station) const
{
    return TreeIndex(frame.Tree(), {group, station, 2}).data().toString();
}

void TestCommState::tcpClientStationComesOnline()
{
    SimStation* unit = m_sim->AddStation(2, 7);
    const quint16 port = m_sim->ListenTcp(0, {unit});
    QVERIFY(port != 0);
    QVERIFY(m_fixture->WriteStations({{u"Field"_s, 1, u"Plain"_s, 2, 2, port, 7},
                                      {u"Other"_s, 1, u"Plain"_s, 2, 1}}));
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    Start(frame);
    const QModelIndex station = TreeIndex(frame.Tree(), {0, 0});
    QCOMPARE(StateLine(frame, 0, 0), u"Communication state: Disconnected"_s);
    QVERIFY(!station.data(DevTreeModel::OnlineRole).toInt());

    QTRY_COMPARE_WITH_TIMEOUT(StateLine(frame, 0, 0), u"Communication state: Connected"_s, kWaitMs);
    QCOMPARE(station.data(DevTreeModel::OnlineRole).toInt(), 1);
    QVERIFY(frame.Tree()->Nodes().IsOnline(DevTreeModel::ItemOf(station)));
    // The station is the current one: its channel's text stands in the status bar.
    QVERIFY2(frame.StatusPaneText(0).startsWith(u"[Field] The TCP client is connected"_s),
             qPrintable(frame.StatusPaneText(0)));
    // The serial station beside it stays offline.
    QCOMPARE(TreeIndex(frame.Tree(), {0, 1}).data(DevTreeModel::OnlineRole).toInt(), 0);

    // The unit goes away: the node goes offline again.
    m_sim->CloseTcp(port);
    QTRY_COMPARE_WITH_TIMEOUT(StateLine(frame, 0, 0), u"Communication state: Disconnected"_s, kWaitMs);
    QCOMPARE(station.data(DevTreeModel::OnlineRole).toInt(), 0);
    QVERIFY(frame.StatusPaneText(0).startsWith(u"[Field] The client lost its connection to the server"_s));
}

void TestCommState::tcpServerStationComesOnline()
{
    const QList<FixtureStation> stations = ShellFixture::Stations();
    QVERIFY(m_fixture->WriteStations(stations));
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    Start(frame);
    // The first station, current after the start, listens as a TCP server.
    QCOMPARE(StateLine(frame, 0, 0), u"Communication state: Waiting for connection"_s);
    SimStation* unit = m_sim->AddStation(2, 1);
    // The channel listens once the event loop runs; then the unit dials in.
    QTRY_VERIFY(frame.StatusPaneText(0).contains(u"The TCP server is waiting for connection"_s));
    QVERIFY(m_sim->ConnectTcp(QHostAddress::LocalHost, quint16(stations[0].port), {unit}, -1));
    QTRY_COMPARE_WITH_TIMEOUT(StateLine(frame, 0, 0), u"Communication state: Connected"_s, kWaitMs);
    QVERIFY2(frame.StatusPaneText(0).startsWith(u"[North Ridge] TCP server connection successful"_s),
             qPrintable(frame.StatusPaneText(0)));
    QCOMPARE(TreeIndex(frame.Tree(), {0, 0}).data(DevTreeModel::OnlineRole).toInt(), 1);
    // Another station's line is untouched.
    QCOMPARE(StateLine(frame, 1, 1), u"Communication state: Waiting for connection"_s);
}

CORVANE_TEST(TestCommState)
#include "tst_commstate.moc"
