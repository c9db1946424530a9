// The weather site as a browser meets it, over loopback.
// - The info page of 254 stations against the same bytes served from a file by
//   a minimal server in this binary (same head, same client, same loopback);
//   beside them the same page when the host has stored a row before each request.
// - Genuine visitors while one address holds 80 slowloris connections, and
//   while 60 month-long downloads are asked for at once: the share of requests
//   answered within 1 s.

#include "WebCopyFixture.h"

#include "core/storage/DbConnection.h"
#include "tools/weathersite/SiteServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void EnsureApp()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "corvane_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
}

// 254 stations with 16 channels each; the month-long station for the download load.
WebCopyFixture& Fixture()
{
    static WebCopyFixture* fixture = [] {
        EnsureApp();
        return new WebCopyFixture(251, 31);
    }();
    return *fixture;
}

// A file served as a plain static server does: read per request, sent with the
// site's own head.
class StaticFileThread : public QThread
{
public:
    explicit StaticFileThread(QString path) : m_path(std::move(path)) {}
    ~StaticFileThread() override
    {
        quit();
        wait();
    }
    quint16 Start()
    {
        start();
        m_ready.acquire();
        return m_port;
    }

protected:
    void run() override
    {
        QTcpServer server;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, this] {
                    const QByteArray head = socket->property("head").toByteArray() + socket->readAll();
                    socket->setProperty("head", head);
                    if (!head.contains("\r\n\r\n"))
                        return;
                    QFile file(m_path);
                    SiteResponse r;
                    r.contentType = "text/html; charset=utf-8";
                    r.headers.emplaceBack("Refresh", "60");
                    if (file.open(QIODevice::ReadOnly))
                        r.body = file.readAll();
                    else
                        r.status = 404;
                    socket->write(SiteServer::Serialize(r, true));
                    socket->disconnectFromHost();
                });
            }
        });
        m_port = server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
        m_ready.release();
        exec();
    }

private:
    QString m_path;
    quint16 m_port = 0;
    QSemaphore m_ready;
};

void FetchLoop(benchmark::State& state, quint16 port, qsizetype expectedBytes)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        const HttpReply r = HttpGet(port, "/weather/info.asp");
        if (r.status != 200 || r.body.size() != expectedBytes) {
            state.SkipWithError("wrong answer");
            return;
        }
        bytes += r.body.size();
    }
    state.counters["requests_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["page_bytes"] = double(expectedBytes);
    state.SetBytesProcessed(bytes);
}

// The info page of 254 stations as the site serves it, the copies unchanged.
void SiteInfoPage(benchmark::State& state)
{
    ServerThread server(Fixture().home(), 1, SiteServer::Limits{});
    const quint16 port = server.Start();
    const HttpReply first = HttpGet(port, "/weather/info.asp");
    if (port == 0 || first.status != 200) {
        state.SkipWithError("the site did not answer");
        return;
    }
    FetchLoop(state, port, first.body.size());
}

// The same page when the host has stored a row since the last request: the
// page is built anew (254 stations' newest rows read, the page written).
void SiteInfoPageAfterEachChange(benchmark::State& state)
{
    ServerThread server(Fixture().home(), 1, SiteServer::Limits{});
    const quint16 port = server.Start();
    DbConnection host;
    if (port == 0 || HttpGet(port, "/weather/info.asp").status != 200
        || !host.Open(DbConnectionSettings::SqliteFile(Fixture().dataPath()), u"bench-host", DbKind::WebData)) {
        state.SkipWithError("the site did not answer");
        return;
    }
    qint64 n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool stored = host.Exec(u"UPDATE dCurrent SET e1 = ? WHERE idfac = 4"_s, {double(++n % 500) / 10.0});
        state.ResumeTiming();
        const HttpReply r = HttpGet(port, "/weather/info.asp");
        if (!stored || r.status != 200) {
            state.SkipWithError("wrong answer");
            return;
        }
    }
    state.counters["requests_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Baseline: the same bytes from a file.
void SiteInfoStaticFileBaseline(benchmark::State& state)
{
    const QByteArray page = [] {
        ServerThread server(Fixture().home(), 1, SiteServer::Limits{});
        return HttpGet(server.Start(), "/weather/info.asp").body;
    }();
    const QString path = Fixture().home() + u"/info-static.html"_s;
    QFile file(path);
    if (page.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(page) != page.size()) {
        state.SkipWithError("no page to serve");
        return;
    }
    file.close();
    StaticFileThread server(path);
    FetchLoop(state, server.Start(), page.size());
}

// Hostile clients on their own thread until stopped: slowloris holds `count`
// connections from one address, each sending a head a byte a second and
// coming back when cut; a downloader asks for a month of rows from `count`
// connections over several addresses and takes 16 KiB a connection every 100 ms.
class Attack
{
public:
    enum class Kind { Slowloris, Downloads };
    Attack(Kind kind, quint16 port, int count) : m_kind(kind), m_port(port), m_fds(size_t(count), -1)
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~Attack()
    {
        m_stop = true;
        m_thread.join();
        for (int fd : m_fds) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    int Held() const { return m_held; }

private:
    void Open(size_t i)
    {
        char from[32];
        if (m_kind == Kind::Slowloris)
            std::snprintf(from, sizeof from, "127.0.0.3");
        else
            std::snprintf(from, sizeof from, "127.0.1.%d", int(i % 8) + 1);
        m_fds[i] = RawLoopbackSocket(from, m_port, 0, false);
        if (m_fds[i] < 0)
            return;
        const QByteArray first = m_kind == Kind::Slowloris
            ? QByteArray("GET /weather/info.asp HTTP/1.1\r\nX-a: ")
            : "GET /weather/history.csv?fac=" + QByteArray::number(WebCopyFixture::kBigStation)
                + "&from=2024-03-01&to=2024-04-01 HTTP/1.1\r\nHost: x\r\n\r\n";
        // Sent once the connection stands; a refused one is seen at the next poll.
        pollfd p{m_fds[i], POLLOUT, 0};
        ::poll(&p, 1, 200);
        ::send(m_fds[i], first.constData(), size_t(first.size()), MSG_NOSIGNAL);
    }

    void Run()
    {
        std::vector<char> buffer(16 * 1024);
        while (!m_stop) {
            int held = 0;
            for (size_t i = 0; i < m_fds.size() && !m_stop; ++i) {
                if (m_fds[i] < 0) {
                    Open(i);
                    continue;
                }
                bool closed = false;
                const ssize_t n = ::recv(m_fds[i], buffer.data(), buffer.size(), MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                    closed = true;
                if (m_kind == Kind::Slowloris && !closed && ::send(m_fds[i], "a", 1, MSG_NOSIGNAL) != 1)
                    closed = true;
                if (closed) {
                    ::close(m_fds[i]);
                    m_fds[i] = -1;
                } else {
                    ++held;
                }
            }
            m_held = held;
            std::this_thread::sleep_for(std::chrono::milliseconds(m_kind == Kind::Slowloris ? 1000 : 100));
        }
    }

    Kind m_kind;
    quint16 m_port;
    std::vector<int> m_fds;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_held{0};
    std::thread m_thread;
};

// One request from another address, given up after two seconds.
int TimedGet(quint16 port, const QByteArray& target, qint64& elapsedMs)
{
    QElapsedTimer clock;
    clock.start();
    QTcpSocket socket;
    socket.bind(QHostAddress(u"127.0.0.2"_s));
    socket.connectToHost(u"127.0.0.1"_s, port);
    QByteArray all;
    if (socket.waitForConnected(2000)) {
        socket.write("GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
        while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 2000
               && socket.waitForReadyRead(int(std::max<qint64>(1, 2000 - clock.elapsed()))))
            all += socket.readAll();
        all += socket.readAll();
    }
    elapsedMs = clock.elapsed();
    const HttpReply r = ParseHttpReply(all);
    return r.complete ? r.status : 0;
}

// Genuine visitors (the info page, a day's history page and a day's CSV in
// turn) while the attack runs; the server has its shipped limits.
void SiteUnderAttack(benchmark::State& state, Attack::Kind kind, int count)
{
    ServerThread server(Fixture().home(), 1, SiteServer::Limits{});
    const quint16 port = server.Start();
    if (port == 0) {
        state.SkipWithError("no server");
        return;
    }
    const QByteArray targets[] = {"/weather/info.asp", "/weather/history.asp?fac=1&from=2024-03-01&to=2024-03-02",
                                  "/weather/history.csv?fac=1&from=2024-03-01&to=2024-03-02"};
    constexpr int kRequests = 300;
    int within = 0;
    int answered = 0;
    int held = 0;
    std::vector<qint64> latencies;
    for (auto _ : state) {
        Attack attack(kind, port, count);
        QThread::msleep(1500);   // the attack in place
        held = attack.Held();
        for (int i = 0; i < kRequests; ++i) {
            qint64 ms = 0;
            const int status = TimedGet(port, targets[i % 3], ms);
            answered += status == 200 ? 1 : 0;
            within += status == 200 && ms <= 1000 ? 1 : 0;
            latencies.push_back(ms);
        }
    }
    std::sort(latencies.begin(), latencies.end());
    const double n = double(state.iterations()) * kRequests;
    state.counters["attack_connections"] = count;
    state.counters["attack_held"] = held;
    state.counters["answered_pct"] = 100.0 * answered / n;
    state.counters["within_1s_pct"] = 100.0 * within / n;
    state.counters["p50_ms"] = double(latencies[latencies.size() / 2]);
    state.counters["p99_ms"] = double(latencies[latencies.size() * 99 / 100]);
    state.counters["max_ms"] = double(latencies.back());
}

void SiteBesideSlowloris(benchmark::State& state)
{
    SiteUnderAttack(state, Attack::Kind::Slowloris, 80);
}

void SiteBesideDownloads(benchmark::State& state)
{
    SiteUnderAttack(state, Attack::Kind::Downloads, 60);
}

} // namespace

BENCHMARK(SiteInfoPage)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(SiteInfoPageAfterEachChange)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(SiteInfoStaticFileBaseline)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(SiteBesideSlowloris)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(SiteBesideDownloads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
