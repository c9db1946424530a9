#include "TestRegistry.h"

#include "acquisition/channels/CommBkpDlg.h"
#include "channels/ChannelPtyPeer.h"
#include "channels/ChannelRecorder.h"
#include "TempAppDir.h"
#include "common/ProgramConfig.h"
#include "common/ResStrings.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPort = 3;
constexpr int kPauseMs = 80;
constexpr int kWaitMs = 5000;

// A family B real-time request and a 13-byte reply.
const QByteArray kRequest = QByteArray::fromHex("0103000000044409");
const QByteArray kReply = QByteArray::fromHex("010308000100020003000452b7");

SerialLineSettings Line(int baud, int parity, int dataBits, int stopBits, int timeoutMs = 2000)
{
    return SerialLineSettings {baud, parity, dataBits, stopBits, timeoutMs};
}

QStringList Lines(std::initializer_list<QString> lines)
{
    return QStringList(lines);
}

} // namespace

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
    void silenceTimesOutAndClearsTheBuffer();
    void openErrors_data();
    void openErrors();
    void fullQueueRefusesTheFiftieth();
    void bytesNobodyAwaitsAreDropped();
    void deletedStationGetsNothing();
    void portNeverOpened();
    void devicesComeFromTheConfiguration();

private:
    bool Send(ChannelRecorder* station, int type, int expected, const QByteArray& frame,
              const SerialLineSettings& line, const QString& caption = u"Download"_s,
              int port = kPort);

    std::unique_ptr<ChannelPtyPeer> m_peer;
    std::unique_ptr<CCommBkpDlg> m_engine;
    std::unique_ptr<ChannelRecorder> m_station;
};

void TestSerialEngine::init()
{
    g_nLanguage = 1;
    m_peer = std::make_unique<ChannelPtyPeer>();
    QVERIFY(m_peer->IsOpen());
    m_engine = std::make_unique<CCommBkpDlg>();
    const QString slave = m_peer->SlavePath();
    m_engine->SetDeviceResolver([slave](int port) {
        return port == kPort ? slave : u"/nonexistent/corvane-tty"_s;
    });
    ChannelTimings timings;
    timings.pauseMs = kPauseMs;
    m_engine->SetTimings(timings);
    m_engine->OpenPort(kPort, 9600, 0, 8, 0);
    m_station = std::make_unique<ChannelRecorder>();
}

void TestSerialEngine::cleanup()
{
    m_engine.reset();
    m_station.reset();
    m_peer.reset();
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
    QTest::newRow("19200 odd 2") << Line(19200, 1, 8, 2) << int(B19200) << true << false << true;
    QTest::newRow("4800 mark 1") << Line(4800, 3, 7, 0) << int(B4800) << true << true << false;
    QTest::newRow("2400 space 2") << Line(2400, 4, 8, 2) << int(B2400) << false << true << true;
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
    termios before = m_peer->SlaveLine();
    before.c_cflag |= HUPCL;
    m_peer->SetSlaveLine(before);

    QVERIFY(Send(m_station.get(), 1, 13, kRequest, line, u"Download real-time data"_s));
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->Arrivals().size(), 1, kWaitMs);
    const ChannelPtyPeer::Arrival request = m_peer->Arrivals().first();
    QCOMPARE(request.bytes.toHex(), "0103000000044409"_ba);
    QCOMPARE(int(cfgetospeed(&request.line)), speed);
    QCOMPARE(bool(request.line.c_cflag & PARODD), parodd);
    QCOMPARE(bool(request.line.c_cflag & CMSPAR), cmspar);
    QCOMPARE(bool(request.line.c_cflag & CSTOPB), cstopb);
    QVERIFY(!(request.line.c_cflag & HUPCL));

    m_peer->Write(kReply);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    QTest::qWait(3 * kPauseMs);
    const auto replies = m_station->Replies();
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies[0].reply.toHex(), "010308000100020003000452b7"_ba);
    QCOMPARE(replies[0].command.caption, u"Download real-time data"_s);
    QCOMPARE(replies[0].command.type, 1);
    QCOMPARE(m_station->StatusLines(), Lines({u"6:Download real-time data--Communicating now..."_s}));
}

void TestSerialEngine::completion_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QByteArray>("delivered");  // empty: times out

    const QByteArray seventy(70, '\x11');
    QTest::newRow("whole") << 2 << 13 << QList<QByteArray> {kReply} << kReply;
    QTest::newRow("three chunks") << 2 << 13
                                  << QList<QByteArray> {kReply.first(4), kReply.sliced(4, 4), kReply.sliced(8)}
                                  << kReply;
    QTest::newRow("more than expected") << 3 << 8 << QList<QByteArray> {kReply} << kReply;
    QTest::newRow("real-time: 70 of 80") << 1 << 80 << QList<QByteArray> {seventy.first(30), seventy.sliced(30)}
                                         << seventy;
    QTest::newRow("history: 70 of 80 is short") << 2 << 80 << QList<QByteArray> {seventy} << QByteArray();
}

void TestSerialEngine::completion()
{
    QFETCH(int, type);
    QFETCH(int, expected);
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QByteArray, delivered);

    QVERIFY(Send(m_station.get(), type, expected, kRequest, Line(9600, 0, 8, 0, 400)));
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->Arrivals().size(), 1, kWaitMs);
    for (const QByteArray& chunk : chunks) {
        m_peer->Write(chunk);
        QTest::qWait(30);
    }
    if (delivered.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 2, kWaitMs);
        QCOMPARE(m_station->Statuses().last().code, 5);
        QVERIFY(m_station->Replies().isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    QTest::qWait(500);  // past the time-out: nothing more comes
    QCOMPARE(m_station->Replies().size(), 1);
    QCOMPARE(m_station->Replies()[0].reply, delivered);
    QCOMPARE(m_station->Statuses().size(), 1);
}

void TestSerialEngine::stationsOnOnePortTakeTurns()
{
    ChannelRecorder second;
    const QByteArray secondRequest = QByteArray::fromHex("0203000000044409");
    const QByteArray secondReply = QByteArray::fromHex("0203020007aabb");
    qint64 firstReplyAt = -1;
    m_station->onReply = [&](const QByteArray&, const CCmdHeaderData&) { firstReplyAt = m_peer->ElapsedMs(); };

    QVERIFY(Send(m_station.get(), 1, 13, kRequest, Line(9600, 0, 8, 0), u"A"_s));
    QVERIFY(Send(&second, 3, 7, secondRequest, Line(19200, 1, 8, 2), u"B"_s));

    QTRY_COMPARE_WITH_TIMEOUT(m_peer->Arrivals().size(), 1, kWaitMs);
    QTest::qWait(200);  // the second station waits while the first one's reply is awaited
    QCOMPARE(m_peer->Arrivals().size(), 1);
    m_peer->Write(kReply);

    QTRY_COMPARE_WITH_TIMEOUT(m_peer->Arrivals().size(), 2, kWaitMs);
    m_peer->Write(secondReply);
    QTRY_COMPARE_WITH_TIMEOUT(second.Replies().size(), 1, kWaitMs);

    const auto arrivals = m_peer->Arrivals();
    QCOMPARE(arrivals[0].bytes, kRequest);
    QCOMPARE(arrivals[1].bytes, secondRequest);
    QVERIFY(firstReplyAt >= 0);
    QVERIFY2(arrivals[1].atMs - firstReplyAt >= kPauseMs * 9 / 10, "no pause between the stations");
    // Each written with its own station's settings.
    QCOMPARE(int(cfgetospeed(&arrivals[0].line)), int(B9600));
    QVERIFY(!(arrivals[0].line.c_cflag & CSTOPB));
    QCOMPARE(int(cfgetospeed(&arrivals[1].line)), int(B19200));
    QVERIFY(arrivals[1].line.c_cflag & CSTOPB);

    QCOMPARE(m_station->Replies().size(), 1);
    QCOMPARE(m_station->Replies()[0].reply, kReply);
    QCOMPARE(second.Replies()[0].reply, secondReply);
    QCOMPARE(second.StatusLines(), Lines({u"6:B--Communicating now..."_s}));
}

void TestSerialEngine::silenceTimesOutAndClearsTheBuffer()
{
    QVERIFY(Send(m_station.get(), 2, 13, kRequest, Line(9600, 0, 8, 0, 300), u"Download history data"_s));
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->Arrivals().size(), 1, kWaitMs);
    m_peer->Write(kReply.first(5));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 2, kWaitMs);
    QCOMPARE(m_station->StatusLines(), Lines({u"6:Download history data--Communicating now..."_s,
                                              u"5:Download history data--Data return timeout"_s}));
    // The rest of the late reply belongs to no command.
    m_peer->Write(kReply.sliced(5));
    QTest::qWait(2 * kPauseMs);

    QVERIFY(Send(m_station.get(), 2, 13, kRequest, Line(9600, 0, 8, 0, 300)));
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->Arrivals().size(), 2, kWaitMs);
    m_peer->Write(kReply);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    QCOMPARE(m_station->Replies()[0].reply, kReply);
}

void TestSerialEngine::openErrors_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<SerialLineSettings>("line");
    QTest::addColumn<QString>("status");
    QTest::newRow("missing device") << 5 << Line(9600, 0, 8, 0)
                                    << u"3:Poll--Fail in send[COM5--No such file or directory]"_s;
    QTest::newRow("1.5 stop bits") << kPort << Line(9600, 0, 8, 1)
                                   << u"3:Poll--Fail in send[COM3--1.5 stop bits are not supported on this system]"_s;
    QTest::newRow("9 data bits") << kPort << Line(9600, 0, 9, 0)
                                 << u"3:Poll--Fail in send[COM3--Unsupported data bits: 9]"_s;
}

void TestSerialEngine::openErrors()
{
    QFETCH(int, port);
    QFETCH(SerialLineSettings, line);
    QFETCH(QString, status);

    m_engine->OpenPort(port, 9600, 0, 8, 0);
    QVERIFY(Send(m_station.get(), 1, 13, kRequest, line, u"Poll"_s, port));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 2, kWaitMs);
    QCOMPARE(m_station->StatusLines(), Lines({u"6:Poll--Communicating now..."_s, status}));
    QVERIFY(!m_engine->IsPortOpen(port));
    QVERIFY(m_peer->Arrivals().isEmpty());

    // The next command tries again.
    QVERIFY(Send(m_station.get(), 1, 13, kRequest, line, u"Poll"_s, port));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 4, kWaitMs);
    QCOMPARE(m_station->StatusLines().last(), status);
}

void TestSerialEngine::fullQueueRefusesTheFiftieth()
{
    for (int i = 0; i < 49; ++i)
        QVERIFY(Send(m_station.get(), 1, 13, kRequest, Line(9600, 0, 8, 0)));
    QVERIFY(!Send(m_station.get(), 1, 13, kRequest, Line(9600, 0, 8, 0)));
    QCOMPARE(m_engine->WaitingCommands(kPort), 49);
    QVERIFY(!Send(m_station.get(), 1, 13, kRequest, Line(9600, 0, 8, 0), u"x"_s, 0));
    QVERIFY(!Send(m_station.get(), 1, 13, kRequest, Line(9600, 0, 8, 0), u"x"_s, 33));
}

void TestSerialEngine::bytesNobodyAwaitsAreDropped()
{
    // A command without a reply is over once written; what comes back is dropped.
    QVERIFY(Send(m_station.get(), 5, 0, QByteArray::fromHex("01050000ff008c3a"), Line(9600, 0, 8, 0),
                 u"Reset"_s));
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->Arrivals().size(), 1, kWaitMs);
    m_peer->Write("late answer"_ba);
    QTest::qWait(2 * kPauseMs);

    // Bytes while the port is closed wait in the line and are stale at the next open.
    m_engine->ClosePort(kPort);
    QVERIFY(!m_engine->IsPortOpen(kPort));
    m_peer->Write("stale"_ba);

    QVERIFY(Send(m_station.get(), 1, 13, kRequest, Line(9600, 0, 8, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->Arrivals().size(), 2, kWaitMs);
    m_peer->Write(kReply);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    QVERIFY(m_engine->IsPortOpen(kPort));

    // Between commands, with the port open.
    m_peer->Write("noise between commands"_ba);
    QTest::qWait(2 * kPauseMs);
    QVERIFY(Send(m_station.get(), 1, 13, kRequest, Line(9600, 0, 8, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->Arrivals().size(), 3, kWaitMs);
    m_peer->Write(kReply);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 2, kWaitMs);

    for (const auto& reply : m_station->Replies())
        QCOMPARE(reply.reply, kReply);
    QCOMPARE(m_station->StatusLines(), Lines({u"6:Reset--Communicating now..."_s,
                                              u"6:Download--Communicating now..."_s,
                                              u"6:Download--Communicating now..."_s}));
}

void TestSerialEngine::deletedStationGetsNothing()
{
    auto gone = std::make_unique<ChannelRecorder>();
    QVERIFY(Send(gone.get(), 1, 13, kRequest, Line(9600, 0, 8, 0)));
    QVERIFY(Send(m_station.get(), 1, 13, QByteArray::fromHex("0203000000044409"), Line(9600, 0, 8, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->Arrivals().size(), 1, kWaitMs);
    gone.reset();
    m_peer->Write(kReply);

    // The port goes on with the next station.
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->Arrivals().size(), 2, kWaitMs);
    m_peer->Write(kReply);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
    QCOMPARE(m_station->Replies()[0].command.frame.toHex(), "0203000000044409"_ba);
}

void TestSerialEngine::portNeverOpened()
{
    QVERIFY(Send(m_station.get(), 1, 13, kRequest, Line(9600, 0, 8, 0), u"Poll"_s, 7));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Statuses().size(), 1, kWaitMs);
    QCOMPARE(m_station->StatusLines(),
             Lines({u"6:Poll--Serial communication control not created, communication failed!"_s}));
}

void TestSerialEngine::devicesComeFromTheConfiguration()
{
    TempAppDir appDir;
    QVERIFY(appDir.isValid());
    QVERIFY(ProgramConfig().SetSerialDevice(4, m_peer->SlavePath()));
    CCommBkpDlg engine;
    engine.OpenPort(4, 9600, 0, 8, 0);
    QVERIFY(engine.SendCommand(u"Poll"_s, kRequest, 13, 1, nullptr, m_station.get(), 4));
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->Received(), kRequest, kWaitMs);
    m_peer->Write(kReply);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->Replies().size(), 1, kWaitMs);
}

CORVANE_TEST(TestSerialEngine)
#include "tst_serialengine.moc"
