/*
 * Drives the serial command engine CCommBkpDlg against simulated stations on a pseudo-terminal.
 * init puts two stations on one pty and records every request frame with the slave's termios and
 * the elapsed time at arrival. It also points port 3 of the engine at the slave through a device
 * resolver, sends other ports to a path that does not exist, and opens port 3. Each test sends
 * commands through Send and reads a ChannelRecorder's replies and status lines. In those lines, 6
 * marks sending, 5 a time-out and 3 a failed send. cleanup tears down the engine first, then the
 * recorder and the simulator.
 */
#include "TestRegistry.h"

#include "TempAppDir.h"
#include "core/acquisition/channels/CommBkpDlg.h"
#include "channels/ChannelRecorder.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "sim/SimPtyLink.h"
#include "sim/SimStation.h"
#include "sim/StationSimulator.h"
#include "core/common/Session.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

#include <termios.h>

using namespace Qt::StringLiterals;

namespace {

// The only port the resolver maps to the pty; error texts name it COM3.
constexpr int kPort = 3;
// Set as the engine's pause between commands. stationsOnOnePortTakeTurns expects at least 90% of
// it between one reply and the next request.
constexpr int kPauseMs = 80;
// Upper bound for every QTRY wait. It only slows a failing test, not a passing one.
constexpr int kWaitMs = 5000;

// A 4-channel station (13-byte real-time reply) at address 1 and a
// 16-channel one (70 bytes) at address 2.
const QByteArray kRealtime1 = QByteArray::fromHex("0103000000044409");
// Sent to the 16-channel station. The tests compare arrivals against it byte for byte and never
// look inside it.
const QByteArray kRealtime2 = QByteArray::fromHex("02030000f19c");

// As the data rows use them: parity 0 is none, 1 odd, 3 mark and 4 space; stop bits 0 mean one, 2
// mean two and 1 means one and a half. The default 2000 ms is the reply time-out.
SerialLineSettings Line(int baud, int parity, int dataBits, int stopBits, int timeoutMs = 2000)
{
    return SerialLineSettings {baud, parity, dataBits, stopBits, timeoutMs};
}

// What the simulated stations were asked, with the line settings in force at
// that moment.
struct Arrival
{
    QByteArray frame;
    // Read by SlaveLine when the frame arrives, so it shows the settings the engine had set while
    // writing that frame.
    termios line {};
    // Milliseconds from m_clock, the same clock onReply handlers read, so arrival and reply times
    // can be subtracted.
    qint64 atMs = 0;
};

} // namespace

// Every test starts from init's fresh simulator, engine and recorder.
class TestSerialEngine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writesWithTheStationsSettings_data();
    void writesWithTheStationsSettings();
    void completion_data();
    void completion();
    void stationsOnOnePortTakeTurns();
    void lateReplyTimesOutAndIsDropped();
    void openErrors_data();
    void openErrors();
    void fullQueueRefusesTheFiftieth();
    void waitingRealtimeRequestIsNotQueuedTwice();
    void bytesNobodyAwaitsAreDropped();
    void deletedStationGetsNothing();
    void portNeverOpened();
    void devicesComeFromTheConfiguration();

private:
    // Returns SendCommand's result: false means the command was refused at once, for example with
    // a full queue or an unusable port number.
    bool Send(ChannelRecorder* station, int type, int expected, const QByteArray& frame,
              const SerialLineSettings& line, const QString& caption = u"Download"_s, int port = kPort);
    // A failing tcgetattr leaves the zeroed struct, which then fails the comparisons.
    termios SlaveLine() const;

    QElapsedTimer m_clock;
    std::unique_ptr<StationSimulator> m_sim;
    SimStation* m_four = nullptr;     // type 3, address 1
    SimStation* m_sixteen = nullptr;  // type 2, address 2
    SimPtyLink* m_link = nullptr;
    // Cleared in init so each test counts its own requests from zero.
    QList<Arrival> m_arrivals;
    TempAppDir m_app{TempAppDir::Contents::Empty};
    // Reset explicitly in cleanup before m_station and m_sim, rather than left to member
    // destruction order.
    std::unique_ptr<CCommBkpDlg> m_engine;
    std::unique_ptr<ChannelRecorder> m_station;
};

void TestSerialEngine::init()
{
    // Sets language 1 for the session; the status texts compared below are English.
    Session::Set(Session::WithLanguage(1));
    m_clock.start();
    m_sim = std::make_unique<StationSimulator>();
    m_four = m_sim->AddStation(3, 1);
    m_sixteen = m_sim->AddStation(2, 2);
    m_link = m_sim->OpenPty({m_four, m_sixteen});
    QVERIFY(m_link);
    m_arrivals.clear();
    // Records inside the signal, so SlaveLine reads the line settings at the moment the request
    // arrives.
    connect(m_link, &SimLink::requestReceived, this, [this](int, const QByteArray& frame) {
        m_arrivals.append({frame, SlaveLine(), m_clock.elapsed()});
    });

    m_engine = std::make_unique<CCommBkpDlg>(m_app.folder());
    const QString slave = m_link->SlavePath();
    // Only kPort resolves to the pty. Any other port gets a device path that does not exist, which
    // openErrors uses for its missing-device case.
    m_engine->SetDeviceResolver([slave](int port) {
        return port == kPort ? slave : u"/nonexistent/corvane-tty"_s;
    });
    ChannelTimings timings;
    timings.pauseMs = kPauseMs;
    m_engine->SetTimings(timings);
    // Opened before any command. Individual tests may open, close or reopen ports after this.
    m_engine->OpenPort(kPort, 9600, 0, 8, 0);
    m_station = std::make_unique<ChannelRecorder>();
}

void TestSerialEngine::cleanup()
{
    // The engine goes first, while the recorder and the pty it uses still exist.
    m_engine.reset();
    m_station.reset();
    m_sim.reset();
}

termios TestSerialEngine::SlaveLine() const
{
    termios line {};
    tcgetattr(m_link->SlaveDescriptor(), &line);
    return line;
}

bool TestSerialEngine::Send(ChannelRecorder* station, int type, int expected, const QByteArray& frame,
                            const SerialLineSettings& line, const QString& caption, int port)
{
    return m_engine->SendCommand(caption, frame, expected, type, nullptr, station, port, line);
}

void TestSerialEngine::writesWithTheStationsSettings_data()
{
    QTest::addColumn<SerialLineSettings>("line");
    QTest::addColumn<int>("speed");
    QTest::addColumn<bool>("parodd");
    QTest::addColumn<bool>("cmspar");
    QTest::addColumn<bool>("cstopb");
    // A pseudo-terminal keeps the speed, the stop bits and the parity kind;
    // it always reports 8 data bits and no parity enable.
    QTest::newRow("9600 none 1") << Line(9600, 0, 8, 0) << int(B9600) << false << false << false;
    // Odd parity with two stop bits sets PARODD and CSTOPB.
    QTest::newRow("19200 odd 2") << Line(19200, 1, 8, 2) << int(B19200) << true << false << true;
    // Mark parity shows as PARODD together with CMSPAR.
    QTest::newRow("4800 mark 1") << Line(4800, 3, 7, 0) << int(B4800) << true << true << false;
    // Space parity shows as CMSPAR without PARODD.
    QTest::newRow("2400 space 2") << Line(2400, 4, 8, 2) << int(B2400) << false << true << true;
    // Codes outside the named ones: parity 6 is written as odd and stop bits 5 as one.
    QTest::newRow("parity 6 is odd, stop 5 is one") << Line(9600, 6, 8, 5) << int(B9600) << true
                                                    << false << false;
}

void TestSerialEngine::writesWithTheStationsSettings()
{
    QFETCH(SerialLineSettings, line);
    QFETCH(int, speed);
    QFETCH(bool, parodd);
    QFETCH(bool, cmspar);
    QFETCH(bool, cstopb);

    // With HUPCL set every close of the reopened port would drop DTR and RTS.
    termios before = SlaveLine();
    before.c_cflag |= HUPCL;
    tcsetattr(m_link->SlaveDescriptor(), TCSANOW, &before);

    // Type 1 with 13 expected bytes, the 4-channel station's whole real-time reply.
    QVERIFY(Send(m_station.get(), 1, 13, kRealtime1, line, u"Download real-time data"_s));
    QTRY_COMPARE_WITH_TIMEOUT(m_arrivals.size(), 1, kWaitMs);
    const Arrival request = m_arrivals.first();
    QCOMPARE(request.frame.toHex(), "0103000000044409"_ba);
    QCOMPARE(int(cfgetospeed(&request.line)), speed);
    QCOMPARE(bool(request.line.c_cflag & PARODD), parodd);
    QCOMPARE(bool(request.line.c_cflag & CMSPAR), cmspar);
    QCOMPARE(bool(request.line.c_cflag & CSTOPB), cstopb);
    // The engine must clear HUPCL even though the test set it on the slave just before.
    QVERIFY(!(request.line.c_cflag & HUPCL));

    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    // Three pauses later there must still be one reply, so the reply was delivered once.
    QTest::qWait(3 * kPauseMs);
    const auto replies = m_station->Replies();
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies[0].reply.toHex(), "010308000a0014001e00286fcc"_ba);
    QCOMPARE(replies[0].command.caption, u"Download real-time data"_s);
    QCOMPARE(replies[0].command.type, 1);
    // One status line only: the "6" sending line, with no time-out after the reply.
    QCOMPARE(m_station->StatusLines(), QStringList({u"6:Download real-time data--Communicating now..."_s}));
}

// chunkSize 0 sends the reply at once; other sizes send pieces of that many bytes, 25 ms apart.
void TestSerialEngine::completion_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("chunkSize");
    QTest::addColumn<bool>("delivered");  // else times out

    // The 16-channel station's real-time reply is 70 bytes.
    QTest::newRow("whole") << 1 << 70 << 0 << true;
    QTest::newRow("in pieces") << 1 << 70 << 9 << true;
    // What lies past the expected length belongs to no reply and is cut off.
    QTest::newRow("more than expected") << 3 << 40 << 0 << true;
    // A real-time command expecting 80 still takes the 70 bytes that come. A history command with
    // the same short reply reports a time-out instead.
    QTest::newRow("real-time: 70 of 80") << 1 << 80 << 30 << true;
    QTest::newRow("history: 70 of 80 is short") << 2 << 80 << 0 << false;
}

void TestSerialEngine::completion()
{
    QFETCH(int, type);
    QFETCH(int, expected);
    QFETCH(int, chunkSize);
    QFETCH(bool, delivered);

    m_sixteen->behaviour.chunkSize = chunkSize;
    m_sixteen->behaviour.chunkGapMs = 25;
    // The 400 ms time-out is below the 500 ms wait used later to show that nothing more comes.
    QVERIFY(Send(m_station.get(), type, expected, kRealtime2, Line(9600, 0, 8, 0, 400)));
    QTRY_COMPARE_WITH_TIMEOUT(m_arrivals.size(), 1, kWaitMs);
    if (!delivered) {
        QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 2, kWaitMs);
        // The second status is code 5, the time-out, and no reply is delivered.
        QCOMPARE(m_station->Statuses().last().code, 5);
        QVERIFY(m_station->Replies().isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    QTest::qWait(500);  // past the time-out: nothing more comes
    QCOMPARE(m_station->Replies().size(), 1);
    // left(expected) covers both cases: the cut at 40 bytes, and 70 bytes when 80 were expected.
    QCOMPARE(m_station->Replies()[0].reply, m_sixteen->RealtimeReply().left(expected));
    QCOMPARE(m_station->Statuses().size(), 1);
}

void TestSerialEngine::stationsOnOnePortTakeTurns()
{
    ChannelRecorder second;
    qint64 firstReplyAt = -1;
    m_station->onReply = [&](const QByteArray&, const CCmdHeaderData&) { firstReplyAt = m_clock.elapsed(); };
    // The first station answers only after 300 ms, yet the second request must still wait for that
    // reply.
    m_four->behaviour.delayMs = 300;

    QVERIFY(Send(m_station.get(), 1, 13, kRealtime1, Line(9600, 0, 8, 0), u"A"_s));
    QVERIFY(Send(&second, 1, 70, kRealtime2, Line(19200, 1, 8, 2), u"B"_s));

    QTRY_COMPARE_WITH_TIMEOUT(second.Replies().size(), 1, kWaitMs);
    QCOMPARE(m_station->Replies().size(), 1);
    QCOMPARE(m_arrivals.size(), 2);
    QCOMPARE(m_arrivals[0].frame, kRealtime1);
    QCOMPARE(m_arrivals[1].frame, kRealtime2);
    // The second station was asked only after the first one's reply, and a pause later.
    QVERIFY(firstReplyAt >= 0);
    // 90% of the pause leaves room for timer jitter while still catching a missing pause.
    QVERIFY2(m_arrivals[1].atMs - firstReplyAt >= kPauseMs * 9 / 10, "no pause between the stations");
    // Each written with its own station's settings.
    QCOMPARE(int(cfgetospeed(&m_arrivals[0].line)), int(B9600));
    QVERIFY(!(m_arrivals[0].line.c_cflag & CSTOPB));
    QCOMPARE(int(cfgetospeed(&m_arrivals[1].line)), int(B19200));
    QVERIFY(m_arrivals[1].line.c_cflag & CSTOPB);

    QCOMPARE(m_station->Replies()[0].reply, m_four->RealtimeReply());
    QCOMPARE(second.Replies()[0].reply, m_sixteen->RealtimeReply());
    QCOMPARE(second.StatusLines(), QStringList({u"6:B--Communicating now..."_s}));
}

void TestSerialEngine::lateReplyTimesOutAndIsDropped()
{
    // 13 bytes in pieces of 5 arrive at about 0, 500 and 1000 ms. Only the first piece comes
    // inside the 300 ms time-out.
    m_four->behaviour.chunkSize = 5;
    m_four->behaviour.chunkGapMs = 500;  // the rest comes after the time-out
    QVERIFY(Send(m_station.get(), 2, 13, kRealtime1, Line(9600, 0, 8, 0, 300), u"Download history data"_s));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 2, kWaitMs);
    QCOMPARE(m_station->StatusLines(), QStringList({u"6:Download history data--Communicating now..."_s,
                                                    u"5:Download history data--Data return timeout"_s}));
    // 1200 ms lets the late pieces all arrive. The next command's clean reply then shows they were
    // dropped, not joined to it.
    QTest::qWait(1200);  // the late pieces arrive while nothing awaits them

    m_four->behaviour = SimBehaviour();
    QVERIFY(Send(m_station.get(), 2, 13, kRealtime1, Line(9600, 0, 8, 0, 300)));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    QCOMPARE(m_station->Replies()[0].reply, m_four->RealtimeReply());
}

void TestSerialEngine::openErrors_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<SerialLineSettings>("line");
    QTest::addColumn<QString>("status");
    QTest::newRow("missing device") << 5 << Line(9600, 0, 8, 0)
                                    << u"3:Poll--Sending failed [COM5--No such file or directory]"_s;
    // Stop-bit code 1, one and a half, is refused on this system.
    QTest::newRow("1.5 stop bits")
        << kPort << Line(9600, 0, 8, 1)
        << u"3:Poll--Sending failed [COM3--1.5 stop bits are not supported on this system]"_s;
    QTest::newRow("9 data bits") << kPort << Line(9600, 0, 9, 0)
                                 << u"3:Poll--Sending failed [COM3--Unsupported data bits: 9]"_s;
}

void TestSerialEngine::openErrors()
{
    QFETCH(int, port);
    QFETCH(SerialLineSettings, line);
    QFETCH(QString, status);

    // For kPort this reopens the pty at default settings; the error appears only when a command is
    // sent.
    m_engine->OpenPort(port, 9600, 0, 8, 0);
    QVERIFY(Send(m_station.get(), 1, 13, kRealtime1, line, u"Poll"_s, port));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 2, kWaitMs);
    QCOMPARE(m_station->StatusLines(), QStringList({u"6:Poll--Communicating now..."_s, status}));
    // A failed open leaves the port closed, so the next command opens it again.
    QVERIFY(!m_engine->IsPortOpen(port));

    // The next command tries again.
    QVERIFY(Send(m_station.get(), 1, 13, kRealtime1, line, u"Poll"_s, port));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 4, kWaitMs);
    QCOMPARE(m_station->StatusLines().last(), status);
    // Neither attempt wrote anything to the pty.
    QVERIFY(m_link->Requests().isEmpty());
}

void TestSerialEngine::fullQueueRefusesTheFiftieth()
{
    // Type 3 is used because repeated real-time requests from one station collapse into one
    // waiting entry. Distinct entries are needed to fill the queue.
    for (int i = 0; i < 49; ++i)
        QVERIFY(Send(m_station.get(), 3, 13, kRealtime1, Line(9600, 0, 8, 0)));
    QVERIFY(!Send(m_station.get(), 3, 13, kRealtime1, Line(9600, 0, 8, 0)));
    QCOMPARE(m_engine->WaitingCommands(kPort), 49);
    // Ports 0 and 33 are refused at once, not reported by a status.
    QVERIFY(!Send(m_station.get(), 1, 13, kRealtime1, Line(9600, 0, 8, 0), u"x"_s, 0));
    QVERIFY(!Send(m_station.get(), 1, 13, kRealtime1, Line(9600, 0, 8, 0), u"x"_s, 33));
}

void TestSerialEngine::waitingRealtimeRequestIsNotQueuedTwice()
{
    // Station A does not answer; its timer keeps asking.
    m_four->behaviour.silent = true;
    ChannelRecorder other;
    const SerialLineSettings line = Line(9600, 0, 8, 0, 300);
    QVERIFY(Send(m_station.get(), 1, 13, kRealtime1, line));
    QTRY_COMPARE_WITH_TIMEOUT(m_arrivals.size(), 1, kWaitMs);
    // In flight is not waiting: the next request waits, further ones are that one.
    for (int i = 0; i < 5; ++i)
        QVERIFY(Send(m_station.get(), 1, 13, kRealtime1, line));
    // Five repeats while one is in flight leave a single waiting request.
    QCOMPARE(m_engine->WaitingCommands(kPort), 1);
    // Another station's request, and another kind of request, still queue.
    QVERIFY(Send(&other, 1, 70, kRealtime2, line));
    QVERIFY(Send(m_station.get(), 3, 13, kRealtime1, line));
    // Three entries wait: A's real-time request, the other station's request and A's type 3
    // request.
    QCOMPARE(m_engine->WaitingCommands(kPort), 3);

    // Once the waiting request is in flight, a new one may wait again.
    QTRY_COMPARE_WITH_TIMEOUT(m_arrivals.size(), 2, kWaitMs);
    QVERIFY(Send(m_station.get(), 1, 13, kRealtime1, line));
    QCOMPARE(m_engine->WaitingCommands(kPort), 3);
    // Five requests in all: A's first, A's repeat, the other station's, A's type 3 and A's latest.
    // A's silence makes each of them time out.
    QTRY_COMPARE_WITH_TIMEOUT(m_arrivals.size(), 5, kWaitMs);
    QCOMPARE(m_arrivals[2].frame, kRealtime2);
    QCOMPARE(m_arrivals[4].frame, kRealtime1);
    // No sixth request follows, so the collapsed repeats were not kept anywhere.
    QTest::qWait(600);
    QCOMPARE(m_arrivals.size(), 5);
}

void TestSerialEngine::bytesNobodyAwaitsAreDropped()
{
    // A command without a reply is over once written; the answer it gets is dropped.
    QVERIFY(Send(m_station.get(), 5, 0, kRealtime1, Line(9600, 0, 8, 0), u"Reset"_s));
    QTRY_COMPARE_WITH_TIMEOUT(m_arrivals.size(), 1, kWaitMs);
    QTest::qWait(2 * kPauseMs);

    // Bytes while the port is closed wait in the line and are stale at the next open.
    m_engine->ClosePort(kPort);
    QVERIFY(!m_engine->IsPortOpen(kPort));
    // Written while the engine's port is closed, so these bytes wait in the pty until the next
    // open.
    m_link->SendRaw("stale"_ba);
    QTest::qWait(50);

    // Send opens the closed port itself, as IsPortOpen then shows.
    QVERIFY(Send(m_station.get(), 1, 13, kRealtime1, Line(9600, 0, 8, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    QVERIFY(m_engine->IsPortOpen(kPort));

    // Between commands, with the port open.
    m_link->SendRaw("noise between commands"_ba);
    QTest::qWait(2 * kPauseMs);
    QVERIFY(Send(m_station.get(), 1, 13, kRealtime1, Line(9600, 0, 8, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 2, kWaitMs);

    // Every reply equals the station's exact reply, so neither the stale bytes nor the noise
    // reached it.
    for (const auto& reply : m_station->Replies())
        QCOMPARE(reply.reply, m_four->RealtimeReply());
    QCOMPARE(m_station->StatusLines(), QStringList({u"6:Reset--Communicating now..."_s,
                                                    u"6:Download--Communicating now..."_s,
                                                    u"6:Download--Communicating now..."_s}));
}

void TestSerialEngine::deletedStationGetsNothing()
{
    auto gone = std::make_unique<ChannelRecorder>();
    // A 200 ms delay keeps the first command in flight when its recorder is deleted.
    m_four->behaviour.delayMs = 200;
    QVERIFY(Send(gone.get(), 1, 13, kRealtime1, Line(9600, 0, 8, 0)));
    QVERIFY(Send(m_station.get(), 1, 70, kRealtime2, Line(9600, 0, 8, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(m_arrivals.size(), 1, kWaitMs);
    gone.reset();  // deleted while its command is in flight

    // The port goes on with the next station.
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    // The surviving recorder receives only its own command's reply.
    QCOMPARE(m_station->Replies()[0].command.frame, kRealtime2);
    QCOMPARE(m_arrivals.size(), 2);
}

void TestSerialEngine::portNeverOpened()
{
    // Port 7 was never opened: a single status line comes, with no time-out after it.
    QVERIFY(Send(m_station.get(), 1, 13, kRealtime1, Line(9600, 0, 8, 0), u"Poll"_s, 7));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 1, kWaitMs);
    QCOMPARE(m_station->StatusLines(),
             QStringList({u"6:Poll--Serial communication control not created, communication failed!"_s}));
}

void TestSerialEngine::devicesComeFromTheConfiguration()
{
    // A separate app folder and engine without a resolver. Port 4 reaches the pty only through the
    // configured device.
    TempAppDir appDir;
    QVERIFY(appDir.isValid());
    QVERIFY(ProgramConfig(appDir.folder()).SetSerialDevice(4, m_link->SlavePath()));
    CCommBkpDlg engine(appDir.folder());
    engine.OpenPort(4, 9600, 0, 8, 0);
    // Called without line settings, so the engine's defaults for this call apply.
    QVERIFY(engine.SendCommand(u"Poll"_s, kRealtime1, 13, 1, nullptr, m_station.get(), 4));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    QCOMPARE(m_station->Replies()[0].reply, m_four->RealtimeReply());
}

CORVANE_TEST(TestSerialEngine)
#include "tst_serialengine.moc"
