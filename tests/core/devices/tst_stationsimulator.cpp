/*
 * Runs simulated stations over a pseudo-terminal or TCP and checks that the DeviceTypeSet parsers
 * accept what they send. HostEnd is the host's side of a link: Write sends a request, and Read
 * polls ReadSome until enough bytes have arrived or a deadline passes, so every exchange is
 * bounded in time. Tests set up SimStation words, history batches and misbehaviours, then open a
 * link either through OpenHostEnd or through a unit that dials in with ConnectTcp. They exchange
 * frames and check both the decoded samples and the request counters each station keeps. init
 * resets m_lookup before every test so station kStation is always registered.
 */
#include "TestRegistry.h"

#include "FakeStationLookup.h"
#include "SampleCheck.h"
#include "sim/SimCrc.h"
#include "sim/SimPtyLink.h"
#include "sim/SimSocketLink.h"
#include "sim/SimStation.h"
#include "sim/StationSimulator.h"

#include "core/acquisition/DeviceType.h"
#include "core/acquisition/devices/DeviceTypeSet.h"

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <fcntl.h>
#include <functional>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStation = 1;
// Default upper bound in milliseconds for reads and TCP connects.
constexpr int kWaitMs = 5000;

// The host's side of one transport: writes requests, collects what comes back.
class HostEnd
{
public:
    // Subclasses supply Write and ReadSome; ReadSome returns whatever is available at once,
    // possibly nothing, and never waits.
    virtual ~HostEnd() = default;
    virtual void Write(const QByteArray& bytes) = 0;
    virtual QByteArray ReadSome() = 0;

    // Everything that arrives until `wanted` bytes are there (or the wait ends).
    QByteArray Read(qsizetype wanted, int waitMs = kWaitMs)
    {
        QByteArray got;
        // Read polls in 2 ms steps; QTest::qWait processes events in between, so event-driven
        // sockets in this thread can move data. It can return more than `wanted`, or fewer when
        // the deadline passes, so callers compare sizes.
        QDeadlineTimer deadline(waitMs);
        while (got.size() < wanted && !deadline.hasExpired()) {
            QTest::qWait(2);
            got += ReadSome();
        }
        return got;
    }

    // Write and Read in one call; the reply length the caller expects bounds the wait.
    QByteArray Exchange(const QByteArray& request, qsizetype wanted)
    {
        Write(request);
        return Read(wanted);
    }
};

class PtyEnd : public HostEnd
{
public:
    // Opened non-blocking and without becoming a controlling terminal; if the open fails, m_fd is
    // -1 and IsOpen reports it.
    explicit PtyEnd(const QString& path)
        : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
    }
    ~PtyEnd() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool IsOpen() const { return m_fd >= 0; }
    void Write(const QByteArray& bytes) override
    {
        // A failed or short write records a test failure and returns from Write only.
        QVERIFY(::write(m_fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size());
    }
    QByteArray ReadSome() override
    {
        char buffer[2048];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        // With a non-blocking descriptor, "no data yet" and errors both give n <= 0, which becomes
        // an empty array so Read keeps polling.
        return n > 0 ? QByteArray(buffer, n) : QByteArray();
    }

private:
    int m_fd;
};

class SocketEnd : public HostEnd
{
public:
    // The socket is not owned and must outlive this object.
    explicit SocketEnd(QTcpSocket* socket) : m_socket(socket) {}
    void Write(const QByteArray& bytes) override { m_socket->write(bytes); }
    QByteArray ReadSome() override { return m_socket->readAll(); }

private:
    QTcpSocket* m_socket;
};

// For type 6 only the first decoded word is compared; other types compare as many words as a
// one-address SimStation of that type reports.
int DecodedWords(int type)
{
    return type == 6 ? 1 : SimStation(type, 1).WordCount();
}

// Record i is at minute firstMinute + i and its words are 100 × i + k + 1, so record 2's first
// word is 201; answersEveryType checks this per record.
QList<SimRecord> Batch(int records, int firstMinute)
{
    QList<SimRecord> batch;
    for (int i = 0; i < records; ++i) {
        SimRecord r;
        r.year = 2024;
        r.month = 6;
        r.day = 15;
        r.hour = 12;
        r.minute = firstMinute + i;
        for (int k = 0; k < 16; ++k)
            r.words.append(static_cast<quint16>(100 * i + k + 1));
        batch.append(r);
    }
    return batch;
}

} // namespace

class TestStationSimulator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void answersEveryType_data();
    void answersEveryType();
    void sharedSerialBus();
    void misbehaviour_data();
    void misbehaviour();
    void silentThenReread();
    void dropsTheLink();
    void evaporationRecords();
    void ownCrc();

private:
    // Returns nullptr if the link or the host side cannot be opened; for TCP the returned end uses
    // `socket`, so the socket must outlive it.
    std::unique_ptr<HostEnd> OpenHostEnd(StationSimulator& sim, SimStation* station, bool tcp, QTcpSocket& socket);

    FakeStationLookup m_lookup;
};

void TestStationSimulator::init()
{
    // Test functions share this member, so every test starts from a lookup holding only station
    // kStation.
    m_lookup = FakeStationLookup();
    m_lookup.AddStation(kStation);
}

std::unique_ptr<HostEnd> TestStationSimulator::OpenHostEnd(StationSimulator& sim, SimStation* station, bool tcp,
                                                           QTcpSocket& socket)
{
    if (!tcp) {
        SimPtyLink* link = sim.OpenPty({station});
        if (!link)
            return nullptr;
        auto end = std::make_unique<PtyEnd>(link->SlavePath());
        return end->IsOpen() ? std::move(end) : nullptr;
    }
    // A returned port of 0 is treated as failure to listen.
    const quint16 port = sim.ListenTcp(0, {station});
    if (port == 0)
        return nullptr;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(kWaitMs))
        return nullptr;
    return std::make_unique<SocketEnd>(&socket);
}

void TestStationSimulator::answersEveryType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("tcp");
    for (int type = 1; type <= 9; ++type) {
        QTest::addRow("type %d, pseudo-terminal", type) << type << false;
        QTest::addRow("type %d, TCP", type) << type << true;
    }
}

void TestStationSimulator::answersEveryType()
{
    QFETCH(int, type);
    QFETCH(bool, tcp);

    StationSimulator sim;
    SimStation* station = sim.AddStation(type, 0x21);
    QList<quint16> words;
    for (int k = 0; k < station->WordCount(); ++k)
        words.append(static_cast<quint16>(0x0101 * (k + 1)));
    station->SetWords(words);
    station->AddHistoryBatch(Batch(3, 0));
    station->AddHistoryBatch(Batch(2, 10));

    QTcpSocket socket;
    const auto host = OpenHostEnd(sim, station, tcp, socket);
    QVERIFY(host);

    DeviceTypeSet set(&m_lookup);
    const ICDeviceType* device = set.SelectDeviceType(type);
    QByteArray request;
    device->BuildRealtimeRequest(request, 0x121); // low eight bits: 0x21

    QByteArray reply = host->Exchange(request, device->RealtimeReplyLength());
    QCOMPARE(reply.size(), device->RealtimeReplyLength());
    QList<COneData> out;
    ParseStatus status = ParseStatus::NoLookup;
    QVERIFY(device->ParseRealtime(reply, out, kStation, &status));
    for (int k = 0; k < DecodedWords(type); ++k)
        QCOMPARE(out.first().raw[k], int(words[k]));

    // Two batches, then the empty one that ends a download.
    device->BuildHistoryRequest(request, 0x21);
    for (int records : {3, 2, 0}) {
        reply = host->Exchange(request, device->HistoryReplyLength());
        QCOMPARE(reply.size(), device->HistoryReplyLength());
        const bool decoded = device->ParseHistory(reply, out, kStation, &status);
        // The empty third batch parses as false with NoRecords and clears `out`; this is how the
        // host sees a finished download.
        QCOMPARE(decoded, records > 0);
        QCOMPARE(status, records > 0 ? ParseStatus::Decoded : ParseStatus::NoRecords);
        QCOMPARE(out.size(), records);
        for (int i = 0; i < records; ++i) {
            QCOMPARE(out[i].day, 15);
            QCOMPARE(out[i].raw[0], 100 * i + 1);
        }
    }
    // Each Exchange reaches the station exactly once: one real-time request and three history
    // requests.
    QCOMPARE(station->realtimeRequests, 1);
    QCOMPARE(station->historyRequests, 3);
    QVERIFY(host->Read(1, 50).isEmpty()); // nothing unasked
}

void TestStationSimulator::sharedSerialBus()
{
    // Two stations of different families on one line; each answers its own address.
    StationSimulator sim;
    // Type 1 at address 1 and type 2 at address 2 share one pseudo-terminal.
    SimStation* wind = sim.AddStation(1, 1);
    SimStation* station = sim.AddStation(2, 2);
    wind->SetWords({300, 370});
    SimPtyLink* link = sim.OpenPty({wind, station});
    QVERIFY(link);
    PtyEnd host(link->SlavePath());
    QVERIFY(host.IsOpen());

    // Garbage and a request for an absent address are skipped.
    QCOMPARE(host.Exchange(QByteArray::fromHex("FFEE 0901C620 0101C1E0"), 10),
             QByteArray::fromHex("01010004 2C01 7201 DCF7"));
    // A frame of the other family for the second station is not its request.
    host.Write(QByteArray::fromHex("0201C110"));
    // No byte comes back within 100 ms for that frame.
    QVERIFY(host.Read(1, 100).isEmpty());
    const QByteArray reply = host.Exchange(QByteArray::fromHex("02030000F19C"), 70);
    QCOMPARE(reply.size(), 70);
    QCOMPARE(reply.left(4), QByteArray::fromHex("02030040"));
    QCOMPARE(wind->realtimeRequests, 1);
    QCOMPARE(station->realtimeRequests, 1);
    // Requests() lists only the two frames a station accepted; the garbage, the absent address and
    // the wrong-family frame are not recorded.
    QCOMPARE(link->Requests(), (QList<QByteArray>{QByteArray::fromHex("0101C1E0"), QByteArray::fromHex("02030000F19C")}));
}

void TestStationSimulator::misbehaviour_data()
{
    QTest::addColumn<int>("heartbeat");
    QTest::addColumn<bool>("corrupt");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<QByteArray>("expected");

    // The same answer the wind station gives for words 300 and 370 in sharedSerialBus.
    const QByteArray reply = QByteArray::fromHex("01010004 2C01 7201 DCF7");
    const QByteArray hb = "heartbeat!"_ba;
    QTest::newRow("heartbeat before") << int(SimBehaviour::Heartbeat::Before) << false << 0 << hb + reply;
    // The heartbeat text is placed after the first five bytes of the reply.
    QTest::newRow("heartbeat inside") << int(SimBehaviour::Heartbeat::Inside) << false << 0
                                      << reply.left(5) + hb + reply.mid(5);
    QTest::newRow("heartbeat after") << int(SimBehaviour::Heartbeat::After) << false << 0 << reply + hb;
    QTest::newRow("bad CRC") << int(SimBehaviour::Heartbeat::None) << true << 0
                             << QByteArray::fromHex("01010004 2C01 7201 DC08");
    QTest::newRow("in pieces of 3") << int(SimBehaviour::Heartbeat::None) << false << 3 << reply;
}

void TestStationSimulator::misbehaviour()
{
    QFETCH(int, heartbeat);
    QFETCH(bool, corrupt);
    QFETCH(int, chunk);
    QFETCH(QByteArray, expected);

    StationSimulator sim;
    SimStation* station = sim.AddStation(1, 1);
    station->SetWords({300, 370});
    station->behaviour.heartbeat = static_cast<SimBehaviour::Heartbeat>(heartbeat);
    station->behaviour.corruptCrc = corrupt;
    station->behaviour.chunkSize = chunk;
    // A 100 ms gap between chunks lets the first Read(1) return exactly one chunk before the next
    // one arrives.
    station->behaviour.chunkGapMs = 100;
    station->behaviour.delayMs = 20;
    QTcpSocket socket;
    const auto host = OpenHostEnd(sim, station, true, socket);
    QVERIFY(host);

    host->Write(QByteArray::fromHex("0101C1E0"));
    const QByteArray first = host->Read(1);
    QVERIFY(!first.isEmpty());
    if (chunk > 0)
        QCOMPARE(first.size(), chunk); // the next piece is 100 ms away
    // Reads the rest up to the expected total and checks the byte stream as a whole.
    QCOMPARE(first + host->Read(expected.size() - first.size()), expected);

    if (corrupt) {
        DeviceTypeSet set(&m_lookup);
        QByteArray reply = expected;
        QList<COneData> out;
        ParseStatus status = ParseStatus::Decoded;
        // The real-time parser rejects the corrupted reply and reports CrcError.
        QVERIFY(!set.SelectDeviceType(1)->ParseRealtime(reply, out, kStation, &status));
        QCOMPARE(status, ParseStatus::CrcError);
    }
}

void TestStationSimulator::silentThenReread()
{
    // A data unit dials in to the host's port; a history request goes
    // unanswered, the host's re-read frame then gets the pending batch.
    QTcpServer hostServer;
    // Roles are reversed here: the host listens and the simulated unit dials in.
    QVERIFY(hostServer.listen(QHostAddress::LocalHost));
    StationSimulator sim;
    SimStation* station = sim.AddStation(2, 7);
    station->AddHistoryBatch(Batch(4, 0));
    SimSocketLink* link = sim.ConnectTcp(QHostAddress::LocalHost, hostServer.serverPort(), {station});
    QVERIFY(hostServer.waitForNewConnection(kWaitMs));
    QTcpSocket* socket = hostServer.nextPendingConnection();
    QTRY_VERIFY(link->IsConnected());
    SocketEnd host(socket);

    // A silent station still counts the request and keeps its batch pending, but sends nothing.
    station->behaviour.silent = true;
    host.Write(QByteArray::fromHex("07030037B086"));
    QVERIFY(host.Read(1, 100).isEmpty());
    QCOMPARE(station->historyRequests, 1);
    QCOMPARE(station->PendingBatches(), 1);

    station->behaviour.silent = false;
    // The re-read frame gets the batch the station held back while it was silent.
    QByteArray reply = host.Exchange(QByteArray::fromHex("00030038F1F6"), 1044);
    QCOMPARE(station->rereadRequests, 1);
    DeviceTypeSet set(&m_lookup);
    QList<COneData> out;
    QVERIFY(set.SelectDeviceType(2)->ParseHistory(reply, out, kStation));
    QCOMPARE(out.size(), 4);
    QCOMPARE(out[3].minute, 3);
    // Answering the re-read delivers the batch and removes it from the pending list.
    QCOMPARE(station->PendingBatches(), 0);
}

void TestStationSimulator::dropsTheLink()
{
    QTcpServer hostServer;
    QVERIFY(hostServer.listen(QHostAddress::LocalHost));
    StationSimulator sim;
    SimStation* station = sim.AddStation(3, 1);
    station->behaviour.dropLink = true;
    SimSocketLink* link = sim.ConnectTcp(QHostAddress::LocalHost, hostServer.serverPort(), {station}, 50);
    QVERIFY(hostServer.waitForNewConnection(kWaitMs));
    QTcpSocket* socket = hostServer.nextPendingConnection();
    QTRY_COMPARE(link->Connections(), 1);

    socket->write(QByteArray::fromHex("0103000000044409"));
    // With dropLink set, the station closes the connection instead of answering, and the host
    // receives no bytes.
    QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(socket->readAll(), QByteArray());

    // The unit dials in again and answers once it behaves.
    station->behaviour.dropLink = false;
    // The link dials in again on its own, and Connections counts the second connection.
    QTRY_VERIFY(hostServer.hasPendingConnections());
    socket = hostServer.nextPendingConnection();
    QTRY_COMPARE(link->Connections(), 2);
    SocketEnd host(socket);
    QCOMPARE(host.Exchange(QByteArray::fromHex("0103000000044409"), 13).size(), 13);
}

void TestStationSimulator::evaporationRecords()
{
    StationSimulator sim;
    SimStation* station = sim.AddStation(9, 1);
    // Per the check below, extras 2, 0, 1 come back as given, and flags 1, 0, 1 follow bits 0, 1
    // and 2 of 0x05.
    station->SetEvaporationExtras(2, 0, 1, 0x05);
    SimRecord packed;
    packed.year = 2004;
    packed.month = 7;
    // The status byte is decoded bit by bit, lowest bit first: 0xA5 gives 1, 0, 1, 0, 0, 1, 0, 1.
    packed.status = 0xA5;
    SimRecord plain;
    plain.year = 2024;
    plain.month = 6;
    station->AddHistoryBatch({packed, plain});

    SimPtyLink* link = sim.OpenPty({station});
    QVERIFY(link);
    PtyEnd host(link->SlavePath());
    DeviceTypeSet set(&m_lookup);
    QList<COneData> out;

    QByteArray reply = host.Exchange(QByteArray::fromHex("01030000F1D8"), 70);
    QVERIFY(set.SelectDeviceType(9)->ParseRealtime(reply, out, kStation));
    QCOMPARE((QList<int>{out[0].extra[0], out[0].extra[1], out[0].extra[2]}), (QList<int>{2, 0, 1}));
    QCOMPARE((QList<int>{out[0].flags[0], out[0].flags[1], out[0].flags[2]}), (QList<int>{1, 0, 1}));

    reply = host.Exchange(QByteArray::fromHex("01030037B00E"), 1044);
    QVERIFY(set.SelectDeviceType(9)->ParseHistory(reply, out, kStation));
    QCOMPARE(out.size(), 2);
    QCOMPARE((QList<int>{out[0].year, out[0].month}), (QList<int>{2004, 7}));
    QCOMPARE(out[0].status, (std::array<quint8, 8>{1, 0, 1, 0, 0, 1, 0, 1}));
    QCOMPARE((QList<int>{out[1].year, out[1].month}), (QList<int>{2024, 6}));
    QCOMPARE(out[1].status, (std::array<quint8, 8>{0, 0, 0, 1, 1, 0, 0, 0}));
}

void TestStationSimulator::ownCrc()
{
    // The nine ASCII digits are the usual check input for a CRC-16.
    QCOMPARE(SimCrc16("123456789"_ba), quint16(0x4B37));
    // WithSimCrc appends the two CRC bytes to the frame.
    QCOMPARE(WithSimCrc(QByteArray::fromHex("00030038")), QByteArray::fromHex("00030038F1F6"));
}

CORVANE_TEST(TestStationSimulator)
#include "tst_stationsimulator.moc"
