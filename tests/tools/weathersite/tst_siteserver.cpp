/*
 * Runs the weather site server on a loopback port over a fixture home folder of web copies, and
 * checks its pages, its CSV export and its protocol handling through raw HTTP exchanges.
 * initTestCase builds the fixture, records a digest of it and starts one server whose port the
 * later tests share; englishNames and missingCopies start their own servers. QtTest runs the slots
 * in declaration order, so databasesUnchanged, declared last, sees every earlier request and
 * checks that none of them changed the fixture. cleanupTestCase stops the server before the
 * fixture goes away.
 */
#include "TestRegistry.h"
#include "WebCopyFixture.h"

#include "tools/weathersite/SiteServer.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Small limits: the 2048-byte head bound is what the 4096-byte header in protocolLimits overruns,
// while the 1500-digit parameter in historyBounded still fits under it.
SiteServer::Limits TestLimits()
{
    SiteServer::Limits limits;
    limits.maxHeadBytes = 2048;
    limits.idleMilliseconds = 1500;
    return limits;
}

// Number of times part occurs in text, used to count the table rows and cells of a page.
int Count(const QString& text, const QString& part)
{
    return int(text.count(part));
}

} // namespace

// The site server over loopback against fixture web copies.
class TestSiteServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void infoPage();
    void englishNames();
    void onlyItsOwnPages_data();
    void onlyItsOwnPages();
    void historyPage();
    void historyBounded_data();
    void historyBounded();
    void historyCsv();
    void protocolLimits_data();
    void protocolLimits();
    void missingCopies();
    void databasesUnchanged();

private:
    std::unique_ptr<WebCopyFixture> m_fixture;
    std::unique_ptr<ServerThread> m_server;
    quint16 m_port = 0;
    // Digest of the fixture taken before any request, compared again in databasesUnchanged.
    QByteArray m_digest;
};

void TestSiteServer::initTestCase()
{
    m_fixture = std::make_unique<WebCopyFixture>();
    QVERIFY(m_fixture->isValid());
    m_digest = m_fixture->Digest();
    QVERIFY(!m_digest.isEmpty());
    // The second argument picks the language of names: 0 gives the Chinese names checked in
    // infoPage, 1 the English ones checked in englishNames.
    m_server = std::make_unique<ServerThread>(m_fixture->home(), 0, TestLimits());
    m_port = m_server->Start();
    QVERIFY(m_port != 0);
}

void TestSiteServer::cleanupTestCase()
{
    // The server goes first so it no longer reads the fixture's files when they are removed.
    m_server.reset();
    m_fixture.reset();
}

void TestSiteServer::infoPage()
{
    const HttpReply r = HttpGet(m_port, "/weather/info.asp");
    QCOMPARE(r.status, 200);
    QVERIFY(r.head.contains("Content-Type: text/html; charset=utf-8"));
    const QString page = r.text();
    // Markup from the station table arrives as text, never as markup.
    QVERIFY(page.contains(u"&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;Hill&quot;"_s));
    QVERIFY(!page.contains(u"<script"_s));
    QVERIFY(page.contains(u"&lt;i&gt;g&lt;/i&gt;"_s));
    QVERIFY(page.contains(u"&lt;b&gt;Own&lt;/b&gt;"_s));
    QVERIFY(!page.contains(u"<b>Own"_s));
    // Station 1: its newest row, names and units from the base catalogue.
    QVERIFY(page.contains(u"North field"_s));
    QVERIFY(page.contains(u"2024-03-02 10:05:00"_s));
    QVERIFY(page.contains(u"<span class=\"value\">23.4</span><span class=\"unit\">℃</span>"_s));
    QVERIFY(page.contains(u"<span class=\"value\">56.5</span>"_s));
    // 11.1 belongs to the other, older real-time row of station 1 (see historyPage), so its
    // absence shows that only the newest row is used.
    QVERIFY(!page.contains(u"11.1"_s));
    QVERIFY(page.contains(u"空气温度"_s));
    QVERIFY(page.contains(u"相对湿度"_s));
    // Station 3: the missing value shows "-"; channels without an element are left out.
    QVERIFY(page.contains(u"<span class=\"value\">-</span><span class=\"unit\">℃</span>"_s));
    QVERIFY(page.contains(u"<span class=\"value\">71.3</span>"_s));
    // Five cells in all; a channel without an element adds none.
    QCOMPARE(Count(page, u"class=\"cell\""_s), 2 + 1 + 2);
    // Station 2 has no rows yet.
    QVERIFY(page.contains(u"没有数据"_s));
}

void TestSiteServer::englishNames()
{
    // A second server on its own port over the same home, naming things in English.
    ServerThread english(m_fixture->home(), 1, TestLimits());
    const quint16 port = english.Start();
    QVERIFY(port != 0);
    const QString page = HttpGet(port, "/weather/info.asp").text();
    QVERIFY(page.contains(u"Air temperature"_s));
    QVERIFY(page.contains(u"Update time"_s));
}

void TestSiteServer::onlyItsOwnPages_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("data folder") << QByteArray("/weather/data/dat.db");
    QTest::newRow("element copy") << QByteArray("/weather/data/ele.db");
    QTest::newRow("program folder path") << QByteArray("/Web/data/dat.db");
    QTest::newRow("dot-dot") << QByteArray("/weather/../Web/data/dat.db");
    QTest::newRow("dot-dot above root") << QByteArray("/../../../etc/passwd");
    // Every path outside the site's own pages gets 404, however it is encoded and wherever it
    // climbs.
    QTest::newRow("encoded dot-dot") << QByteArray("/weather/%2e%2e/Lang/config.ini");
    QTest::newRow("encoded slash") << QByteArray("/weather%2fdata%2fdat.db");
    QTest::newRow("behind a page") << QByteArray("/weather/info.asp/../data/dat.db");
    QTest::newRow("nul byte") << QByteArray("/weather/info.asp%00.db");
    QTest::newRow("config") << QByteArray("/Lang/config.ini");
    QTest::newRow("backslash") << QByteArray("/weather\\data\\dat.db");
}

void TestSiteServer::onlyItsOwnPages()
{
    QFETCH(QByteArray, target);
    const HttpReply r = HttpGet(m_port, target);
    QCOMPARE(r.status, 404);
    // Neither an SQLite file header nor the "[DB]" text may appear in the body of the 404.
    QVERIFY(!r.body.contains("SQLite format"));
    QVERIFY(!r.body.contains("[DB]"));
}

void TestSiteServer::historyPage()
{
    // Ten minutes of the minute rows, asked the way the page's own form asks.
    const HttpReply r = HttpGet(m_port, "/weather/history.asp?fac=1&kind=his&from=2024-03-01+00%3A00%3A00"
                                        "&to=2024-03-01+00%3A09%3A00");
    QCOMPARE(r.status, 200);
    const QString page = r.text();
    // Both ends are inclusive: 00:00 to 00:09 of minute rows is ten rows. The + and %3A are a
    // form's encodings of space and colon.
    QCOMPARE(Count(page, u"<tr><td>"_s), 10);
    QVERIFY(page.contains(u"<tr><td>2024-03-01 00:00:00</td><td>0.0</td><td>50.0</td></tr>"_s));
    QVERIFY(page.contains(u"<tr><td>2024-03-01 00:09:00</td><td>0.9</td><td>50.0</td></tr>"_s));
    // The station picker keeps the asked station selected.
    QVERIFY(page.contains(u"<option value=\"1\" selected>"_s));

    // The real-time table of the same station.
    const QString current = HttpGet(m_port, "/weather/history.asp?fac=1&kind=cur&from=2024-03-02&to=2024-03-03").text();
    // kind=cur reads the real-time table, where station 1 has two rows on this day.
    QCOMPARE(Count(current, u"<tr><td>"_s), 2);
    QVERIFY(current.contains(u"<td>11.1</td>"_s));
}

void TestSiteServer::historyBounded_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<QString>("mustContain");
    // Rows stop at kMaxPageRows, and the page must carry the text 2000.
    QTest::newRow("whole fixture: row cap")
        << QByteArray("/weather/history.asp?fac=1&from=2024-03-01&to=2024-03-03") << 200
        << HistoryQuery::kMaxPageRows << u"2000"_s;
    // The cut span lies in year 9999, where the fixture has no rows; the page shows the start the
    // cut produced.
    QTest::newRow("centuries: span cut")
        << QByteArray("/weather/history.asp?fac=1&from=0001-01-01&to=9999-12-31+23:59:59") << 200 << 0
        << u"9999-11-30 23:59:59"_s;
    // The injected text parses to station 0, as in the historyQuery tests, which gets a 200 page
    // with no rows, whereas the well-formed unknown number 77 gets 404.
    QTest::newRow("injection as station")
        << QByteArray("/weather/history.asp?fac=1%27%3B%20DROP%20TABLE%20dHistory%3B--") << 200 << 0 << u""_s;
    QTest::newRow("unknown station") << QByteArray("/weather/history.asp?fac=77") << 404 << 0 << u""_s;
    // An unreadable start falls back to the default span, and the markup in it never reaches the
    // page raw.
    QTest::newRow("markup in the span")
        << QByteArray("/weather/history.asp?fac=1&from=%22%3E%3Cscript%3Ex%3C/script%3E") << 200
        << HistoryQuery::kMaxPageRows << u""_s;
    // A kind the parser does not know reads the history table; 00:00 to 00:01 holds at most two
    // rows.
    QTest::newRow("table name as kind")
        << QByteArray("/weather/history.asp?fac=1&kind=equ&from=2024-03-01&to=2024-03-01+00:01") << 200 << 2
        << u""_s;
    // 1500 digits stay under the head limit, so the request is served, and the number out of range
    // becomes station 0.
    QTest::newRow("huge parameter") << QByteArray("/weather/history.asp?fac=") + QByteArray(1500, '9') << 200 << 0
                                    << u""_s;
}

void TestSiteServer::historyBounded()
{
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(int, maxRows);
    QFETCH(QString, mustContain);
    const HttpReply r = HttpGet(m_port, target);
    QCOMPARE(r.status, status);
    const QString page = r.text();
    // maxRows is an upper bound, so 0 means the page has no data rows.
    QVERIFY(Count(page, u"<tr><td>"_s) <= maxRows);
    QVERIFY(!page.contains(u"<script"_s));
    // An empty mustContain is found in any page, so those rows check nothing here.
    QVERIFY(page.contains(mustContain));
}

void TestSiteServer::historyCsv()
{
    const HttpReply r = HttpGet(m_port, "/weather/history.csv?fac=1&from=2024-03-01&to=2024-03-01+00:02");
    QCOMPARE(r.status, 200);
    QVERIFY(r.head.contains("Content-Type: text/csv; charset=utf-8"));
    QVERIFY(r.head.contains("filename=\"station-1.csv\""));
    // The CSV starts with a UTF-8 byte order mark and a header row of names with units, and ends
    // every line with CRLF.
    QCOMPARE(r.body, QByteArray("\xEF\xBB\xBF" "时间,空气温度 (℃),相对湿度 (%RH)\r\n"
                                "2024-03-01 00:00:00,0.0,50.0\r\n"
                                "2024-03-01 00:01:00,0.1,50.0\r\n"
                                "2024-03-01 00:02:00,0.2,50.0\r\n"));
    QVERIFY(r.complete);
    // A client of the older protocol version gets the same bytes, closed at the end.
    const HttpReply older = HttpExchange(
        m_port, "GET /weather/history.csv?fac=1&from=2024-03-01&to=2024-03-01+00:02 HTTP/1.0\r\n\r\n");
    QCOMPARE(older.status, 200);
    QCOMPARE(older.body, r.body);
    // HTTP/1.0 has no chunked encoding, so the body must come plainly, ended by the close.
    QVERIFY(!older.head.toLower().contains("chunked"));
    // The whole fixture fits under the CSV cap; a span is still at most 31 days.
    const HttpReply all = HttpGet(m_port, "/weather/history.csv?fac=1&from=2024-02-01&to=2024-04-01");
    QCOMPARE(all.status, 200);
    // At most one header line plus every history row of the fixture.
    QVERIFY(all.body.count("\r\n") <= 1 + WebCopyFixture::kHistoryRows);
    // Unlike the HTML page, the CSV answers a station that does not parse with 404.
    QCOMPARE(HttpGet(m_port, "/weather/history.csv?fac=x").status, 404);
}

void TestSiteServer::protocolLimits_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("body");
    // The root answers with a redirect that carries a body.
    QTest::newRow("root goes to the page") << QByteArray("GET / HTTP/1.1\r\n\r\n") << 302 << true;
    // HEAD gets the status a GET would, with no body.
    QTest::newRow("head") << QByteArray("HEAD /weather/info.asp HTTP/1.1\r\n\r\n") << 200 << false;
    QTest::newRow("post") << QByteArray("POST /weather/info.asp HTTP/1.1\r\nContent-Length: 0\r\n\r\n") << 405
                          << true;
    QTest::newRow("no slash") << QByteArray("GET weather/info.asp HTTP/1.1\r\n\r\n") << 400 << true;
    QTest::newRow("not http") << QByteArray("HELLO\r\n\r\n") << 400 << true;
    // The head is never ended with a blank line, so the 431 comes from its size alone.
    QTest::newRow("head too large") << QByteArray("GET /weather/info.asp HTTP/1.1\r\nX: ") + QByteArray(4096, 'a')
                                    << 431 << true;
}

void TestSiteServer::protocolLimits()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(bool, body);
    const HttpReply r = HttpExchange(m_port, request);
    QCOMPARE(r.status, status);
    QCOMPARE(!r.body.isEmpty(), body);
    // Every reply, errors included, names the server.
    QVERIFY(r.head.contains("Server: corvane-weathersite"));
}

void TestSiteServer::missingCopies()
{
    TempAppDir empty;
    QVERIFY(empty.isValid());
    ServerThread server(empty.path(), 0, TestLimits());
    const quint16 port = server.Start();
    // With no web copies under the home folder the page answers 503.
    QCOMPARE(HttpGet(port, "/weather/info.asp").status, 503);
    // Reading never creates the files it lacks.
    QVERIFY(!QFile::exists(empty.filePath(u"Web/data/dat.db")));
}

void TestSiteServer::databasesUnchanged()
{
    // Every request of the other tests ran before this one.
    QCOMPARE(m_fixture->Digest(), m_digest);
}

CORVANE_TEST(TestSiteServer)
#include "tst_siteserver.moc"
