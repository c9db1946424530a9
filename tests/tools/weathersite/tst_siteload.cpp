#include "TestRegistry.h"
#include "WebCopyFixture.h"
#include "channels/UnusedTcpPort.h"

#include "core/common/IniFile.h"
#include "core/storage/DbConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A plain blocking client socket from a chosen loopback address, so that the
// test decides the receive window and how fast the bytes are taken.
class RawClient
{
public:
    RawClient(const char* from, quint16 port, int receiveBuffer = 0)
        : m_fd(RawLoopbackSocket(from, port, receiveBuffer, true))
    {
    }
    ~RawClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool isValid() const { return m_fd >= 0; }
    qint64 Received() const { return m_received; }
    bool Send(const QByteArray& bytes)
    {
        return m_fd >= 0 && ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // True once the server has closed or reset the connection; unread bytes are dropped.
    bool Closed()
    {
        if (m_fd < 0)
            return true;
        char buffer[65536];
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0)
                return false;
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0)
                return true;
            m_received += n;
        }
    }
    // Up to max bytes, waiting at most waitMs for the first; empty at the end.
    QByteArray Read(int max, int waitMs, bool& ended)
    {
        ended = false;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0)
            return {};
        QByteArray out(max, Qt::Uninitialized);
        const ssize_t n = ::recv(m_fd, out.data(), size_t(max), 0);
        if (n <= 0) {
            ended = true;
            return {};
        }
        out.resize(n);
        return out;
    }

private:
    int m_fd = -1;
    qint64 m_received = 0;   // by Closed()
};

qint64 ResidentBytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// The whole month of the big station.
QByteArray BigCsvRequest()
{
    return "GET /weather/history.csv?fac=" + QByteArray::number(WebCopyFixture::kBigStation)
        + "&from=2024-03-01&to=2024-04-01 HTTP/1.1\r\nHost: x\r\n\r\n";
}

} // namespace

// The site under hostile and slow clients: connections held open, heads sent a
// byte at a time, downloads taken slowly or not at all.
class TestSiteLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void slowlorisFromOneAddress();
    void slowMovingReaderGetsWholeCsv();
    void unreadCsvsStayBounded();
    void downloadsPerAddressCapped();
    void infoPageFollowsTheCopies();
    void perAddressCapFromControlIni_data();
    void perAddressCapFromControlIni();

private:
    static constexpr int kBigDays = 31;
    std::unique_ptr<WebCopyFixture> m_fixture;
};

void TestSiteLoad::initTestCase()
{
    m_fixture = std::make_unique<WebCopyFixture>(0, kBigDays);
    QVERIFY(m_fixture->isValid());
}

void TestSiteLoad::cleanupTestCase()
{
    m_fixture.reset();
}

void TestSiteLoad::slowlorisFromOneAddress()
{
    SiteServer::Limits limits;
    limits.headMilliseconds = 1500;
    ServerThread server(m_fixture->home(), 1, limits);
    const quint16 port = server.Start();
    QVERIFY(port != 0);

    // 80 connections from one address, each with a head that never ends.
    std::vector<std::unique_ptr<RawClient>> loris;
    for (int i = 0; i < 80; ++i) {
        loris.push_back(std::make_unique<RawClient>("127.0.0.3", port));
        QVERIFY(loris.back()->isValid());
        QVERIFY(loris.back()->Send("GET /weather/info.asp HTTP/1.1\r\nX-a: "));
    }
    // Everyone else is served while they are held.
    for (int i = 0; i < 10; ++i) {
        const HttpReply r = HttpGet(port, "/weather/info.asp", u"127.0.0.2"_s);
        QCOMPARE(r.status, 200);
        QVERIFY(r.text().contains(u"North field"_s));
    }
    // Only a handful of them hold a place …
    QTest::qWait(200);
    int open = 0;
    for (auto& c : loris)
        open += c->Closed() ? 0 : 1;
    QVERIFY2(open <= limits.maxPerAddress, qPrintable(QString::number(open)));
    // … and a head that still trickles in is cut at its deadline.
    QElapsedTimer clock;
    clock.start();
    while (open > 0 && clock.elapsed() < 4000) {
        QTest::qWait(100);
        open = 0;
        for (auto& c : loris) {
            if (!c->Closed()) {
                c->Send("a");
                ++open;
            }
        }
    }
    QCOMPARE(open, 0);
}

void TestSiteLoad::slowMovingReaderGetsWholeCsv()
{
    SiteServer::Limits limits;
    limits.headMilliseconds = 1000;
    limits.idleMilliseconds = 1000;
    ServerThread server(m_fixture->home(), 1, limits);
    const quint16 port = server.Start();
    QVERIFY(port != 0);

    // A few megabytes taken through a narrow window for several idle times.
    RawClient reader("127.0.0.4", port, 32 * 1024);
    QVERIFY(reader.isValid());
    QVERIFY(reader.Send(BigCsvRequest()));
    // The same asked for by one that then takes nothing.
    RawClient stalled("127.0.0.4", port, 4096);
    QVERIFY(stalled.isValid());
    QVERIFY(stalled.Send(BigCsvRequest()));
    QByteArray all;
    bool ended = false;
    QElapsedTimer clock;
    clock.start();
    while (!ended && clock.elapsed() < 60000) {
        all += reader.Read(32 * 1024, 3000, ended);
        QThread::msleep(30);
    }
    QVERIFY(clock.elapsed() > 3 * limits.idleMilliseconds);
    const HttpReply r = ParseHttpReply(all);
    QCOMPARE(r.status, 200);
    QVERIFY(r.complete);
    // The header line and one line a minute of the whole span.
    QCOMPARE(r.body.count("\r\n"), 1 + kBigDays * 1440);
    QVERIFY(r.body.contains("\r\n2024-03-31 23:59:00,"));
    // The system may still hand over what it had taken before the cut.
    QTRY_VERIFY_WITH_TIMEOUT(stalled.Closed(), 5000);
    QVERIFY2(stalled.Received() < all.size() / 2, qPrintable(QString::number(stalled.Received())));
}

void TestSiteLoad::unreadCsvsStayBounded()
{
    SiteServer::Limits limits;
    limits.idleMilliseconds = 30000;
    limits.maxCsvStreams = 24;
    limits.maxCsvPerAddress = 8;
    ServerThread server(m_fixture->home(), 1, limits);
    const quint16 port = server.Start();
    QVERIFY(port != 0);
    // One full download first: caches and pools are warm before the count starts.
    const HttpReply warm = HttpExchange(port, BigCsvRequest(), u"127.0.0.5"_s);
    QCOMPARE(warm.status, 200);
    QVERIFY2(warm.body.size() > 4 * 1024 * 1024, qPrintable(QString::number(warm.body.size())));
    const qint64 before = ResidentBytes();
    QVERIFY(before > 0);

    // 24 month-long downloads that are asked for and never read.
    constexpr int kClients = 24;
    const char* const from[] = {"127.0.0.6", "127.0.0.7", "127.0.0.8"};
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < kClients; ++i) {
        idle.push_back(std::make_unique<RawClient>(from[i % 3], port, 4096));
        QVERIFY(idle.back()->isValid());
        QVERIFY(idle.back()->Send(BigCsvRequest()));
    }
    qint64 peak = before;
    for (int i = 0; i < 15; ++i) {
        QTest::qWait(100);
        peak = std::max(peak, ResidentBytes());
    }
    const qint64 grown = peak - before;
    QVERIFY2(grown < kClients * 1024 * 1024, qPrintable(QString::number(grown)));
}

void TestSiteLoad::downloadsPerAddressCapped()
{
    SiteServer::Limits limits;
    ServerThread server(m_fixture->home(), 1, limits);
    const quint16 port = server.Start();
    QVERIFY(port != 0);
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < limits.maxCsvPerAddress; ++i) {
        held.push_back(std::make_unique<RawClient>("127.0.0.10", port, 4096));
        QVERIFY(held.back()->Send(BigCsvRequest()));
    }
    QTest::qWait(300);
    // One more download from that address is told to come back; pages are not.
    const HttpReply busy = HttpExchange(port, BigCsvRequest(), u"127.0.0.10"_s);
    QCOMPARE(busy.status, 503);
    QVERIFY(busy.head.contains("\r\nRetry-After: "));
    QVERIFY(busy.text().contains(u"Too many downloads at once"_s));
    QCOMPARE(HttpGet(port, "/weather/info.asp", u"127.0.0.10"_s).status, 200);
    // Another address downloads as usual.
    const HttpReply other =
        HttpGet(port, "/weather/history.csv?fac=1&from=2024-03-01&to=2024-03-02", u"127.0.0.11"_s);
    QCOMPARE(other.status, 200);
    QVERIFY(other.complete);
    QCOMPARE(other.body.count("\r\n"), 1 + 1441);
}

void TestSiteLoad::infoPageFollowsTheCopies()
{
    ServerThread server(m_fixture->home(), 1, SiteServer::Limits{});
    const quint16 port = server.Start();
    QVERIFY(port != 0);
    const HttpReply first = HttpGet(port, "/weather/info.asp");
    QCOMPARE(first.status, 200);
    QVERIFY(!first.text().contains(u"2030-01-01 00:00:00"_s));
    QCOMPARE(HttpGet(port, "/weather/info.asp").body, first.body);

    // The host stores a newer row and renames a station's own element.
    DbConnection data;
    QVERIFY(data.Open(DbConnectionSettings::SqliteFile(m_fixture->dataPath()), u"writer", DbKind::WebData));
    QString columns = u"idm, idfac, \"time\", e1, e2"_s;
    QVERIFY(data.Exec(u"INSERT INTO dCurrent ("_s + columns + u") VALUES (?, ?, ?, ?, ?)"_s,
                      {999999, 3, u"2030-01-01 00:00:00"_s, 42.5, 12.5}));
    const QString changed = HttpGet(port, "/weather/info.asp").text();
    QVERIFY(changed.contains(u"2030-01-01 00:00:00"_s));
    QVERIFY(changed.contains(u"<span class=\"value\">42.5</span>"_s));
    DbConnection elements;
    QVERIFY(elements.Open(DbConnectionSettings::SqliteFile(m_fixture->elementPath()), u"writer-e",
                          DbKind::WebElement));
    QVERIFY(elements.Exec(u"UPDATE elepro SET name = 'Renamed own' WHERE fac = 2"_s));
    QVERIFY(HttpGet(port, "/weather/info.asp").text().contains(u"Renamed own"_s));
    // Undone, so that the other cases see the fixture as built.
    QVERIFY(elements.Exec(u"UPDATE elepro SET name = '<b>Own</b>' WHERE fac = 2"_s));
    QVERIFY(data.Exec(u"DELETE FROM dCurrent WHERE idm = 999999"_s));
    QCOMPARE(HttpGet(port, "/weather/info.asp").body, first.body);
}

void TestSiteLoad::perAddressCapFromControlIni_data()
{
    QTest::addColumn<QString>("setting");   // [Web] PerAddress; empty: no key
    QTest::addColumn<int>("cap");
    QTest::newRow("unset") << QString() << 8;
    // Visitors behind one shared address (NAT, a proxy) need more.
    QTest::newRow("raised") << u"12"_s << 12;
    QTest::newRow("not a number") << u"many"_s << 8;
    QTest::newRow("zero") << u"0"_s << 8;
}

void TestSiteLoad::perAddressCapFromControlIni()
{
    QFETCH(QString, setting);
    QFETCH(int, cap);
    const QString site = QCoreApplication::applicationDirPath() + u"/weathersite"_s;
    if (!QFile::exists(site))
        QSKIP("the weathersite program is not built");
    QVERIFY(QDir().mkpath(m_fixture->home() + u"/Lang"_s));
    const QString control = m_fixture->home() + u"/Lang/control.ini"_s;
    QFile::remove(control);
    if (!setting.isEmpty())
        QVERIFY(IniFile(control).WriteString(u"Web", u"PerAddress", setting));
    const quint16 port = UnusedTcpPort();
    QProcess server;
    server.start(site, {u"--home"_s, m_fixture->home(), u"--bind"_s, u"127.0.0.1"_s, u"--port"_s,
                        QString::number(port)});
    QVERIFY(server.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(HttpGet(port, "/weather/info.asp", u"127.0.0.2"_s).status, 200, 10000);

    // Held connections from one address, each with a head that has not ended yet.
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < cap + 1; ++i) {
        held.push_back(std::make_unique<RawClient>("127.0.0.5", port));
        QVERIFY(held.back()->isValid());
        QVERIFY(held.back()->Send("GET /weather/info.asp HTTP/1.1\r\nX-a: "));
        QTest::qWait(20);
    }
    QTest::qWait(200);
    int open = 0;
    for (int i = 0; i < cap; ++i)
        open += held[std::size_t(i)]->Closed() ? 0 : 1;
    QCOMPARE(open, cap);
    QVERIFY(held.back()->Closed());
    server.terminate();
    QVERIFY(server.waitForFinished());
}

CORVANE_TEST(TestSiteLoad)
#include "tst_siteload.moc"
