/*
 * Runs a HostModeThread and several ClientModeThreads in one process over loopback TCP, each with
 * its own FakeWorkModeFrame, and waits on the event loop with QTRY and qWaitFor. HostSide starts
 * listening on a port found free just before. ConnectClient waits until the client is connected
 * and the host counts one more active entry. Cases cover delivery, reuse of freed entries, cutting
 * off a peer that never reads, connect and bind failures with their statuses and boxes, limits on
 * clients overall, per address and by idleness, and the bind and allow settings.
 */
#include "TestRegistry.h"
#include "core/acquisition/AcquisitionIds.h"
#include "core/common/CommonIds.h"

#include "FakeWorkModeFrame.h"
#include "RecordText.h"
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TimeZone.h"

#include "core/acquisition/workmode/ClientModeThread.h"
#include "core/acquisition/workmode/HostModeThread.h"
#include "core/common/ResStrings.h"
#include "core/common/CommonHelpers.h"
#include "core/common/ProgramConfig.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

using namespace Qt::StringLiterals;

// Host and clients in one process over loopback TCP.
class TestWorkModeChannels : public QObject
{
    Q_OBJECT

private slots:
    void oneHostTwoClients();
    void clientGoesAwayAndItsEntryIsReused();
    void stalledClientDoesNotHoldTheHost();
    void clientWithoutHostStartsAgainOnCommand();
    void clientRefusesAPortOutOfRange();
    void hostStopsAndListensAgainOnANewPort();
    void hostCannotListen_data();
    void hostCannotListen();
    void hostGoesAway();
    void clientStoppedByTheOperator();
    void nothingSentOutsideHostMode();
    void hostServesAtMostItsClients();
    void hostOutOfDescriptorsDoesNotSpin();
    void hostLimitsClientsPerAddress();
    void fullHostDropsTheQuietestClient();
    void hostBindAndAllow_data();
    void hostBindAndAllow();

private:
    // Host and clients share this process-wide zone, so times are converted alike on both sides.
    ScopedTimeZone m_zone{"CET-1CEST,M3.5.0,M10.5.0/3"};
    // The folder of the tests that leave the settings as shipped.
    TempAppDir m_app;
};

namespace {

const QString kLoopback = u"127.0.0.1"_s;

int FreePort()
{
    // Listening on port 0 lets the system pick a free port, which is released when probe is
    // destroyed; 0 is returned if listening fails.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::AnyIPv4, 0))
        return 0;
    return probe.serverPort();
}

int ActiveClients(const HostModeThread& host)
{
    int n = 0;
    // Counts only active entries; Clients() keeps entries of clients that have gone, as
    // clientGoesAwayAndItsEntryIsReused shows.
    for (const auto& entry : host.Clients())
        n += entry.active ? 1 : 0;
    return n;
}

// The text of id up to its "%s".
QString Head(unsigned int id)
{
    const QString text = LoadResString(id);
    // If the text has no %s, indexOf gives -1 and left(-1) returns the whole text.
    return text.left(text.indexOf(u"%s"_s));
}

COneData Sample(int i)
{
    // Sample(61) gives day 1 at 01:01:07 with values 76.25, -61 and 1061.5; the day moves on every
    // 1440 samples.
    COneData r;
    r.year = 2024;
    r.month = 5;
    r.day = 1 + i / 1440;
    r.hour = (i / 60) % 24;
    r.minute = i % 60;
    r.second = (i * 7) % 60;
    r.value[0] = i * 1.25;
    r.value[1] = -i;
    r.value[15] = 1000.5 + i;
    return r;
}

QStringList Texts(const QList<FakeWorkModeFrame::Delivered>& list)
{
    QStringList out;
    for (const auto& d : list)
        out << RecordText(d.FacIndex, d.record);
    return out;
}

// The texts of the boxes shown; a box that is not a posted information box
// with the standard caption is marked.
QStringList BoxTexts(const RecordingMessageBox& boxes)
{
    QStringList out;
    for (const auto& box : boxes.boxes()) {
        // Only a posted box of type MB_OK | MB_ICONINFORMATION with the prompt caption counts as
        // plain; any other box gets a prefix, so a comparison with plain texts fails on it.
        const bool plain = box.posted && box.type == (MB_OK | MB_ICONINFORMATION) && box.caption == LoadResString(CommonIds::kStrPrompt);
        out << (plain ? box.text : u"(not a posted information box) "_s + box.text);
    }
    return out;
}

struct ClientSide
{
    // frame is declared before client, so it is built first and exists when client takes the
    // reference; mode 3 is set afterwards in the body.
    explicit ClientSide(CLogFile& log) : client(frame, log) { frame.mode = 3; }
    FakeWorkModeFrame frame;
    ClientModeThread client;
};

// A host listening on a free port.
struct HostSide
{
    // The host is held in a unique_ptr so hostGoesAway can destroy it mid-test. port and started
    // are initialised after host in declaration order, so Start runs during construction on the
    // port just chosen.
    explicit HostSide(const ProgramFolder& folder) : host(std::make_unique<HostModeThread>(frame, folder)) {}
    FakeWorkModeFrame frame;
    std::unique_ptr<HostModeThread> host;
    int port = FreePort();
    bool started = host->Start(port);
};

// Connects the client and waits until it is connected and the host holds one
// more active client.
bool ConnectClient(ClientSide& side, const HostModeThread& host, int port)
{
    const int before = ActiveClients(host);
    // A false Start skips the wait; qWaitFor processes events while polling, up to its default
    // five-second timeout.
    return side.client.Start(kLoopback, port) && QTest::qWaitFor([&] {
        return side.client.IsConnected() && ActiveClients(host) == before + 1;
    });
}

} // namespace

void TestWorkModeChannels::oneHostTwoClients()
{
    RecordingMessageBox boxes;
    HostSide hs{m_app.folder()};
    HostModeThread& host = *hs.host;
    QVERIFY(hs.started);
    QVERIFY(host.IsRunning());
    QCOMPARE(host.ListeningPort(), hs.port);
    // Starting the host posts exactly one plain box, the host-started text.
    QCOMPARE(BoxTexts(boxes), QStringList{LoadResString(AcquisitionIds::kStrHostStarted)});

    ClientSide a{m_app.log()}, b{m_app.log()};
    QVERIFY(ConnectClient(a, host, hs.port));
    QVERIFY(ConnectClient(b, host, hs.port));
    QCOMPARE(host.Clients().size(), 2);

    // The client's statuses are connecting, then connected on station 1.
    QCOMPARE(a.frame.statuses.size(), 2);
    QCOMPARE(a.frame.statuses[0].text, LoadResString(AcquisitionIds::kStrClientConnecting));
    QCOMPARE(a.frame.statuses[1].text, LoadResString(AcquisitionIds::kStrClientConnected));
    QCOMPARE(a.frame.statuses[1].FacIndex, 1);
    // Each client's connection posts one connected box, two in all.
    QCOMPARE(BoxTexts(boxes).count(LoadResString(AcquisitionIds::kStrClientConnected)), 2);

    QList<FakeWorkModeFrame::Delivered> sent;
    for (int i = 0; i < 60; ++i) {
        const COneData r = Sample(i);
        // Stations cycle through 1..8, so among 60 records station 1 comes 8 times (i = 0, 8, ...,
        // 56), which is the shown count below.
        const int FacIndex = 1 + i % 8;
        host.ForwardRecordFrame(r, FacIndex);
        sent.append({FacIndex, r});
    }
    QTRY_COMPARE(a.frame.stored.size(), sent.size());
    QTRY_COMPARE(b.frame.stored.size(), sent.size());
    // Both clients receive all 60 records in send order.
    QCOMPARE(Texts(a.frame.stored), Texts(sent));
    QCOMPARE(Texts(b.frame.stored), Texts(sent));
    // Only records of the current station reach the real-time view.
    QCOMPARE(a.frame.shown.size(), 8);
    for (const auto& d : std::as_const(a.frame.shown))
        QCOMPARE(d.FacIndex, 1);
}

void TestWorkModeChannels::clientGoesAwayAndItsEntryIsReused()
{
    RecordingMessageBox boxes;
    HostSide hs{m_app.folder()};
    HostModeThread& host = *hs.host;
    QVERIFY(hs.started);
    ClientSide a{m_app.log()}, b{m_app.log()}, c{m_app.log()};
    QVERIFY(ConnectClient(a, host, hs.port));
    QVERIFY(ConnectClient(b, host, hs.port));

    // Stopping a leaves entry 0 in the list but inactive.
    a.client.Stop();
    QTRY_COMPARE(ActiveClients(host), 1);
    QVERIFY(!host.Clients()[0].active);

    host.ForwardRecordFrame(Sample(1), 2);
    QTRY_COMPARE(b.frame.stored.size(), 1);

    // c takes the freed entry 0 instead of adding a third, so the list stays at two.
    QVERIFY(ConnectClient(c, host, hs.port));
    QCOMPARE(host.Clients().size(), 2);
    QVERIFY(host.Clients()[0].active);

    host.ForwardRecordFrame(Sample(2), 3);
    QTRY_COMPARE(b.frame.stored.size(), 2);
    QTRY_COMPARE(c.frame.stored.size(), 1);
    QCOMPARE(RecordText(c.frame.stored[0].FacIndex, c.frame.stored[0].record), RecordText(3, Sample(2)));
    // a, once stopped, received none of the later frames.
    QVERIFY(a.frame.stored.isEmpty());
}

void TestWorkModeChannels::stalledClientDoesNotHoldTheHost()
{
    RecordingMessageBox boxes;
    HostSide hs{m_app.folder()};
    HostModeThread& host = *hs.host;
    QVERIFY(hs.started);
    // Lowers the host's cap on unsent bytes to 64 KiB.
    host.SetUnsentCap(64 * 1024);

    // A peer that connects and never reads.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    // Small buffers on the peer's receive side and the host's send side leave little room in the
    // kernel, so unread bytes soon pile up at the host.
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<quint16>(hs.port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    // The raw peer connects first, so Clients()[0] is it and Clients()[1] is the good client.
    QTRY_COMPARE(host.Clients().size(), 1);
    host.Clients()[0].socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, small);

    ClientSide good{m_app.log()};
    QVERIFY(ConnectClient(good, host, hs.port));

    // Bulk without markers, which the reading client drops, fills the stalled
    // peer fast; one real frame per round checks nothing is lost on the way.
    const QByteArray filler(16 * 1024, 'x');
    int rounds = 0;
    // The loop ends once the stalled entry goes inactive, or after 4000 rounds, so a peer never
    // cut off fails the check below instead of looping forever.
    for (; rounds < 4000 && host.Clients()[0].active; ++rounds) {
        host.ForwardRecordFrame(Sample(rounds), 1);
        host.SendToClients(filler);
        // Processing events lets the host write and the good client read between rounds.
        QCoreApplication::processEvents();
    }
    ::close(fd);
    QVERIFY2(!host.Clients()[0].active, "the stalled client was never cut off");
    QVERIFY(host.Clients()[1].active);
    // The good client must hold one frame per round, in order, with none lost.
    QTRY_COMPARE(good.frame.stored.size(), rounds);
    for (int i = 0; i < rounds; ++i)
        QCOMPARE(good.frame.stored[i].record.value[0], Sample(i).value[0]);
}

void TestWorkModeChannels::clientWithoutHostStartsAgainOnCommand()
{
    RecordingMessageBox boxes;
    const int port = FreePort();
    ClientSide side{m_app.log()};
    // No one listens on this port, yet Start succeeds while the connect is still pending.
    QVERIFY(side.client.Start(kLoopback, port));
    QVERIFY(side.client.IsRunning());
    // A second Start while the first is still running returns false.
    QVERIFY(!side.client.Start(kLoopback, port));
    QTRY_VERIFY(!side.client.IsRunning());

    QCOMPARE(side.frame.statuses.size(), 2);
    QCOMPARE(side.frame.statuses[0].text, LoadResString(AcquisitionIds::kStrClientConnecting));
    const QString failure = side.frame.statuses[1].text;
    QCOMPARE(side.frame.statuses[1].FacIndex, 1);
    // The failure status begins with the connect-failed text and contains the system text for a
    // refused connection.
    QVERIFY2(failure.startsWith(Head(AcquisitionIds::kStrClientConnectFailed)) && failure.contains(SystemErrorText(ECONNREFUSED)), qPrintable(failure));
    // That same text is the only box posted.
    QCOMPARE(BoxTexts(boxes), QStringList{failure});

    FakeWorkModeFrame hostFrame;
    // A host now listens on the same port, and the same client object starts again and connects.
    HostModeThread host(hostFrame, m_app.folder());
    QVERIFY(host.Start(port));
    QVERIFY(ConnectClient(side, host, port));
    QCOMPARE(side.frame.statuses.last().text, LoadResString(AcquisitionIds::kStrClientConnected));
    host.ForwardRecordFrame(Sample(3), 4);
    QTRY_COMPARE(side.frame.stored.size(), 1);
}

void TestWorkModeChannels::clientRefusesAPortOutOfRange()
{
    RecordingMessageBox boxes;
    ClientSide side{m_app.log()};
    // Port 0 fails at once: Start returns false, nothing runs, and the failure carries EINVAL's
    // text.
    QVERIFY(!side.client.Start(kLoopback, 0));
    QVERIFY(!side.client.IsRunning());
    const QString failure = side.frame.statuses.last().text;
    QVERIFY2(failure.startsWith(Head(AcquisitionIds::kStrClientConnectFailed)) && failure.contains(SystemErrorText(EINVAL)), qPrintable(failure));
    QCOMPARE(BoxTexts(boxes), QStringList{failure});
}

void TestWorkModeChannels::hostStopsAndListensAgainOnANewPort()
{
    RecordingMessageBox boxes;
    HostSide hs{m_app.folder()};
    HostModeThread& host = *hs.host;
    QVERIFY(hs.started);
    ClientSide early{m_app.log()};
    QVERIFY(ConnectClient(early, host, hs.port));

    // Cleared so that only the boxes caused by the stop are counted.
    boxes.clear();
    // Stopping ends listening, makes ListeningPort 0 and posts one box that starts with the
    // wait-failed text and ends with the restart prompt.
    host.Stop();
    QVERIFY(!host.IsRunning());
    QCOMPARE(host.ListeningPort(), 0);
    QCOMPARE(BoxTexts(boxes).size(), 1);
    QVERIFY(BoxTexts(boxes)[0].startsWith(Head(AcquisitionIds::kStrHostWaitFailed)));
    QVERIFY(BoxTexts(boxes)[0].endsWith(LoadResString(AcquisitionIds::kStrRestartHostMode)));

    ClientSide refused{m_app.log()};
    // Start still returns true on the closed port; the refusal arrives later as the client
    // stopping with a connect-failed status.
    QVERIFY(refused.client.Start(kLoopback, hs.port));
    QTRY_VERIFY(!refused.client.IsRunning());
    QVERIFY(refused.frame.statuses.last().text.startsWith(Head(AcquisitionIds::kStrClientConnectFailed)));

    const int newPort = FreePort();
    QVERIFY(host.Start(newPort));
    QCOMPARE(BoxTexts(boxes).last(), LoadResString(AcquisitionIds::kStrHostStarted));
    ClientSide late{m_app.log()};
    QVERIFY(ConnectClient(late, host, newPort));

    // A client connected before the stop keeps receiving.
    host.ForwardRecordFrame(Sample(5), 6);
    QTRY_COMPARE(early.frame.stored.size(), 1);
    QTRY_COMPARE(late.frame.stored.size(), 1);
}

void TestWorkModeChannels::hostCannotListen_data()
{
    QTest::addColumn<bool>("portTaken");
    QTest::addColumn<int>("port");
    // The 0 in this row is replaced by the port another server already holds.
    QTest::newRow("port in use") << true << 0;
    // Ports 0 and 70000 are both refused with EINVAL's text; 0 does not ask for any free port
    // here.
    QTest::newRow("port 0 from an empty port box") << false << 0;
    QTest::newRow("port beyond 65535") << false << 70000;
}

void TestWorkModeChannels::hostCannotListen()
{
    QFETCH(bool, portTaken);
    QFETCH(int, port);
    QTcpServer other;
    if (portTaken) {
        QVERIFY(other.listen(QHostAddress::AnyIPv4, 0));
        port = other.serverPort();
    }
    RecordingMessageBox boxes;
    FakeWorkModeFrame hostFrame;
    HostModeThread host(hostFrame, m_app.folder());
    QVERIFY(!host.Start(port));
    QVERIFY(!host.IsRunning());
    // A single status on station 1, whose text is also the only box posted.
    QCOMPARE(hostFrame.statuses.size(), 1);
    QCOMPARE(hostFrame.statuses[0].FacIndex, 1);
    const QString failure = hostFrame.statuses[0].text;
    QVERIFY2(failure.startsWith(Head(AcquisitionIds::kStrHostBindFailed)), qPrintable(failure));
    QVERIFY(failure.contains(SystemErrorText(portTaken ? EADDRINUSE : EINVAL)));
    QCOMPARE(BoxTexts(boxes), QStringList{failure});
}

void TestWorkModeChannels::hostGoesAway()
{
    RecordingMessageBox boxes;
    HostSide hs{m_app.folder()};
    QVERIFY(hs.started);
    ClientSide side{m_app.log()};
    QVERIFY(ConnectClient(side, *hs.host, hs.port));
    hs.host->ForwardRecordFrame(Sample(7), 2);
    // flush writes the frame to the socket before the host is destroyed.
    QVERIFY(hs.host->Clients()[0].socket->flush());
    // Destroying the host closes the connection; the client stops and posts the
    // server-disconnected box.
    hs.host.reset();
    QTRY_VERIFY(!side.client.IsRunning());
    QCOMPARE(BoxTexts(boxes).last(), LoadResString(AcquisitionIds::kStrServerDisconnected));
    // The frame sent just before the close is not lost.
    QCOMPARE(side.frame.stored.size(), 1);
}

void TestWorkModeChannels::clientStoppedByTheOperator()
{
    RecordingMessageBox boxes;
    HostSide hs{m_app.folder()};
    QVERIFY(hs.started);
    ClientSide side{m_app.log()};
    QVERIFY(ConnectClient(side, *hs.host, hs.port));
    side.client.Stop();
    QVERIFY(!side.client.IsRunning());
    // A stop by the operator still posts a box, beginning with the receive-failed text.
    QVERIFY(BoxTexts(boxes).last().startsWith(Head(AcquisitionIds::kStrClientReceiveFailed)));
    // The host sees the close and frees the entry, so the same client can connect again.
    QTRY_COMPARE(ActiveClients(*hs.host), 0);
    QVERIFY(ConnectClient(side, *hs.host, hs.port));
}

void TestWorkModeChannels::nothingSentOutsideHostMode()
{
    RecordingMessageBox boxes;
    HostSide hs{m_app.folder()};
    HostModeThread& host = *hs.host;
    QVERIFY(hs.started);
    ClientSide side{m_app.log()};
    QVERIFY(ConnectClient(side, host, hs.port));

    // In mode 1 the host sends nothing, neither forwarded records nor a well-formed frame through
    // SendToClients.
    hs.frame.mode = 1;
    host.ForwardRecordFrame(Sample(1), 1);
    host.SendToClients("C|1,1700000000,1.000|C"_ba);
    hs.frame.mode = 2;
    host.ForwardRecordFrame(Sample(2), 2);
    // Only the mode-2 record for station 2 arrives.
    QTRY_COMPARE(side.frame.stored.size(), 1);
    QCOMPARE(side.frame.stored[0].FacIndex, 2);
    // A record whose date cannot be converted sends nothing either.
    COneData bad = Sample(3);
    bad.month = 0;
    host.ForwardRecordFrame(bad, 3);
    // The next good record still arrives as the second one, so a bad date does not stop the
    // channel.
    host.ForwardRecordFrame(Sample(4), 4);
    QTRY_COMPARE(side.frame.stored.size(), 2);
    QCOMPARE(side.frame.stored[1].FacIndex, 4);
}

void TestWorkModeChannels::hostServesAtMostItsClients()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    // The config in this folder limits the host to two clients before the host is started.
    QVERIFY(ProgramConfig(app.folder()).SetWorkModeMaxClients(2));
    RecordingMessageBox boxes;
    HostSide hs{app.folder()};
    HostModeThread& host = *hs.host;
    QVERIFY(hs.started);
    QCOMPARE(host.MaxClients(), 2);
    ClientSide a{app.log()}, b{app.log()};
    QVERIFY(ConnectClient(a, host, hs.port));
    QVERIFY(ConnectClient(b, host, hs.port));

    // Further connections are closed at once, and take no entry.
    std::vector<std::unique_ptr<QTcpSocket>> extra;
    for (int i = 0; i < 3; ++i) {
        extra.push_back(std::make_unique<QTcpSocket>());
        // Three more connections while both places are taken.
        extra.back()->connectToHost(QHostAddress::LocalHost, quint16(hs.port));
    }
    for (const auto& socket : extra)
        QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    // Each of them is counted as refused and closed without taking an entry.
    QCOMPARE(host.RefusedClients(), 3);
    QCOMPARE(host.Clients().size(), 2);
    QCOMPARE(ActiveClients(host), 2);

    // A place that frees up is taken by the next one.
    a.client.Stop();
    QTRY_COMPARE(ActiveClients(host), 1);
    ClientSide c{app.log()};
    QVERIFY(ConnectClient(c, host, hs.port));
    host.ForwardRecordFrame(Sample(3), 4);
    QTRY_COMPARE(c.frame.stored.size(), 1);
    QTRY_COMPARE(b.frame.stored.size(), 1);
}

void TestWorkModeChannels::hostOutOfDescriptorsDoesNotSpin()
{
    RecordingMessageBox boxes;
    HostSide hs{m_app.folder()};
    QVERIFY(hs.started);
    // Created before the descriptors run out, so the test still has a socket to connect with.
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(client >= 0);

    // Use up every descriptor the process may still open.
    rlimit saved {};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &saved) == 0);
    rlimit lowered = saved;
    // The soft limit is lowered to at most 1024, which bounds the number of dup calls needed.
    lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 1024);
    QVERIFY(setrlimit(RLIMIT_NOFILE, &lowered) == 0);
    std::vector<int> filler;
    // Calls dup until it fails; EMFILE confirms that the descriptor limit was reached.
    for (int fd; (fd = ::dup(client)) >= 0;)
        filler.push_back(fd);
    QCOMPARE(errno, EMFILE);

    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(quint16(hs.port));
    // The connection completes in the kernel's backlog, but the host cannot get a descriptor to
    // accept it.
    QCOMPARE(::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    rusage before {};
    // RUSAGE_THREAD counts only the CPU time of the calling thread.
    getrusage(RUSAGE_THREAD, &before);
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(500);
    rusage after {};
    getrusage(RUSAGE_THREAD, &after);
    // User plus system CPU time over the wait, with seconds and microseconds subtracted
    // separately.
    const double cpu = double(after.ru_utime.tv_sec - before.ru_utime.tv_sec + after.ru_stime.tv_sec - before.ru_stime.tv_sec)
                     + double(after.ru_utime.tv_usec - before.ru_utime.tv_usec + after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e6;
    const qint64 elapsedMs = wall.elapsed();

    // Descriptors and the limit are restored before the checks, so a failure does not leave the
    // process without descriptors.
    for (int fd : filler)
        ::close(fd);
    ::close(client);
    QVERIFY(setrlimit(RLIMIT_NOFILE, &saved) == 0);
    // CPU time must stay under a fifth of the wall time, for example under 0.1 s in 500 ms.
    QVERIFY2(cpu < 0.2 * double(elapsedMs) / 1000.0,
             qPrintable(QStringLiteral("%1 s CPU in %2 ms").arg(cpu).arg(elapsedMs)));
    // The failed accept ended listening with the prompt to start server mode again.
    QVERIFY(!hs.host->IsRunning());
    // Two boxes: host started, then wait failed.
    QCOMPARE(BoxTexts(boxes).size(), 2);
    QVERIFY(BoxTexts(boxes).last().startsWith(Head(AcquisitionIds::kStrHostWaitFailed)));
}

namespace {

// A raw connection from `source` (any 127.x.y.z is this machine); answers
// whether the host kept it, that is, still holds it open after a moment.
std::unique_ptr<QTcpSocket> ConnectFrom(const QString& source, int port)
{
    auto socket = std::make_unique<QTcpSocket>();
    // Binding first makes source the address the host sees; null means the bind failed or the
    // connect did not complete within 5 s.
    if (!socket->bind(QHostAddress(source)))
        return nullptr;
    socket->connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket->waitForConnected(5000))
        return nullptr;
    return socket;
}

} // namespace

void TestWorkModeChannels::hostLimitsClientsPerAddress()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    QVERIFY(ProgramConfig(app.folder()).SetWorkModeMaxPerAddress(2));
    RecordingMessageBox boxes;
    HostSide hs{app.folder()};
    HostModeThread& host = *hs.host;
    QVERIFY(hs.started);
    // Only the per-address limit was set; the overall limit reads 64.
    QCOMPARE(host.MaxClients(), 64);
    QCOMPARE(host.MaxPerAddress(), 2);
    ClientSide a{app.log()}, b{app.log()};
    QVERIFY(ConnectClient(a, host, hs.port));
    QVERIFY(ConnectClient(b, host, hs.port));

    // A third from the same address is closed at once; another address still gets in.
    const auto third = ConnectFrom(kLoopback, hs.port);
    QVERIFY(third);
    QTRY_COMPARE(third->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(host.RefusedClients(), 1);
    const auto elsewhere = ConnectFrom(u"127.0.0.2"_s, hs.port);
    QVERIFY(elsewhere);
    QTRY_COMPARE(ActiveClients(host), 3);
    host.ForwardRecordFrame(Sample(1), 2);
    // The raw socket receives frame bytes like any client and stays connected.
    QTRY_VERIFY(elsewhere->bytesAvailable() > 0);
    QTRY_COMPARE(a.frame.stored.size(), 1);
    QCOMPARE(elsewhere->state(), QAbstractSocket::ConnectedState);
}

void TestWorkModeChannels::fullHostDropsTheQuietestClient()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    QVERIFY(ProgramConfig(app.folder()).SetWorkModeMaxClients(2));
    RecordingMessageBox boxes;
    HostSide hs{app.folder()};
    HostModeThread& host = *hs.host;
    QVERIFY(hs.started);
    constexpr int kIdleMs = 400;
    // Sets the host's idle time to 400 ms.
    host.SetIdleMs(kIdleMs);
    // An idle connection that holds a place and says nothing, and a genuine
    // client that tells the host now and then that it is there.
    const auto idle = ConnectFrom(kLoopback, hs.port);
    QVERIFY(idle);
    QTRY_COMPARE(ActiveClients(host), 1);
    ClientSide genuine{app.log()};
    // The genuine client sends a keep-alive every 100 ms, a quarter of the idle time.
    genuine.client.SetKeepAliveMs(kIdleMs / 4);
    QVERIFY(ConnectClient(genuine, host, hs.port));

    // While both spoke within the idle time, a newcomer finds no place.
    ClientSide early{app.log()};
    // Start returns true; the refusal shows up afterwards as the client stopping.
    QVERIFY(early.client.Start(kLoopback, hs.port));
    QTRY_COMPARE(host.RefusedClients(), 1);
    QTRY_VERIFY(!early.client.IsRunning());

    // Once the idle one has been quiet long enough, the next newcomer takes its place.
    QTest::qWait(kIdleMs + 100);
    ClientSide late{app.log()};
    QVERIFY(late.client.Start(kLoopback, hs.port));
    QTRY_COMPARE(host.DroppedIdleClients(), 1);
    QTRY_VERIFY(late.client.IsConnected());
    QTRY_COMPARE(idle->state(), QAbstractSocket::UnconnectedState);
    // The late client took the idle one's place, so the refused count stays at 1.
    QCOMPARE(host.RefusedClients(), 1);
    QCOMPARE(ActiveClients(host), 2);
    QVERIFY(genuine.client.IsConnected());
    host.ForwardRecordFrame(Sample(2), 3);
    QTRY_COMPARE(genuine.frame.stored.size(), 1);
    QTRY_COMPARE(late.frame.stored.size(), 1);
}

void TestWorkModeChannels::hostBindAndAllow_data()
{
    QTest::addColumn<QString>("bind");
    QTest::addColumn<QString>("allow");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("listens");
    QTest::addColumn<bool>("served");
    // Empty bind and allow strings are the shipped defaults.
    QTest::newRow("defaults: everyone") << u""_s << u""_s << u"127.0.0.1"_s << true << true;
    QTest::newRow("address not listed") << u""_s << u"127.0.0.2"_s << u"127.0.0.1"_s << true << false;
    QTest::newRow("address listed") << u""_s << u"127.0.0.2"_s << u"127.0.0.2"_s << true << true;
    QTest::newRow("in a listed network") << u""_s << u"10.0.0.0/8, 127.0.0.0/30"_s << u"127.0.0.3"_s << true << true;
    QTest::newRow("outside the network") << u""_s << u"127.0.0.0/31"_s << u"127.0.0.3"_s << true << false;
    // An allow list with no valid entry admits no one rather than everyone.
    QTest::newRow("nothing valid lets nobody in") << u""_s << u"nonsense"_s << u"127.0.0.1"_s << true << false;
    QTest::newRow("bound to loopback") << u"127.0.0.1"_s << u""_s << u"127.0.0.1"_s << true << true;
    // An unparsable bind address makes Start fail with the bind-failed box.
    QTest::newRow("bind address that is none") << u"not-an-address"_s << u""_s << u"127.0.0.1"_s << false << false;
}

void TestWorkModeChannels::hostBindAndAllow()
{
    QFETCH(QString, bind);
    QFETCH(QString, allow);
    QFETCH(QString, source);
    QFETCH(bool, listens);
    QFETCH(bool, served);
    TempAppDir app;
    QVERIFY(app.isValid());
    // Both settings are written before HostSide is built, because its constructor already starts
    // the host.
    QVERIFY(ProgramConfig(app.folder()).SetWorkModeBind(bind));
    QVERIFY(ProgramConfig(app.folder()).SetWorkModeAllow(allow));
    RecordingMessageBox boxes;
    HostSide hs{app.folder()};
    QCOMPARE(hs.started, listens);
    if (!listens) {
        QVERIFY(BoxTexts(boxes).last().startsWith(Head(AcquisitionIds::kStrHostBindFailed)));
        return;
    }
    // An empty bind means listening on any IPv4 address.
    QCOMPARE(hs.host->ListeningAddress(), bind.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(bind));
    const auto client = ConnectFrom(source, hs.port);
    QVERIFY(client);
    if (served) {
        QTRY_COMPARE(ActiveClients(*hs.host), 1);
        QCOMPARE(hs.host->RefusedClients(), 0);
    } else {
        QTRY_COMPARE(client->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(hs.host->RefusedClients(), 1);
        QCOMPARE(ActiveClients(*hs.host), 0);
    }
}

CORVANE_TEST(TestWorkModeChannels)
#include "tst_workmodechannels.moc"
