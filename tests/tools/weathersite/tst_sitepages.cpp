/*
 * Checks the site's text helpers and its history query parser with data-driven QtTest rows. The
 * escape, CSV and value rows each pass one string or number through HtmlEscape, CsvField or
 * SiteValueText and compare the exact output. The history rows parse a query against a fixed now
 * of 2024-03-10 12:00 UTC inside a Berlin time zone. They then compare the station index, the
 * table, both ends of the span and whether the span was cut.
 */
#include "TestRegistry.h"
#include "TimeZone.h"

#include "tools/weathersite/SitePages.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The text rules of the site's pages and the bounds of a history query.
class TestSitePages : public QObject
{
    Q_OBJECT

private slots:
    void escape_data();
    void escape();
    void csvField_data();
    void csvField();
    void valueText_data();
    void valueText();
    void historyQuery_data();
    void historyQuery();
};

void TestSitePages::escape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << u"North 北站"_s << u"North 北站"_s;
    QTest::newRow("markup") << u"<script>alert('x')</script>"_s
                            << u"&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"_s;
    QTest::newRow("attribute breaker") << u"\" onmouseover=\"x"_s << u"&quot; onmouseover=&quot;x"_s;
    // Escaping is applied again to an existing entity: its ampersand is escaped, so the page shows
    // the literal text "&amp;" rather than an ampersand.
    QTest::newRow("already escaped stays visible") << u"&amp;"_s << u"&amp;amp;"_s;
}

void TestSitePages::escape()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(HtmlEscape(text), expected);
}

void TestSitePages::csvField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << u"Air temperature (℃)"_s << u"Air temperature (℃)"_s;
    QTest::newRow("separator") << u"a,b"_s << u"\"a,b\""_s;
    QTest::newRow("quote") << u"say \"hi\""_s << u"\"say \"\"hi\"\"\""_s;
    // A leading = or @ gets a single quote in front so a spreadsheet reads the field as text; a
    // leading minus on a number is left alone, as the next row shows.
    QTest::newRow("formula") << u"=HYPERLINK(1)"_s << u"'=HYPERLINK(1)"_s;
    QTest::newRow("negative number") << u"-3.5"_s << u"-3.5"_s;
    QTest::newRow("at") << u"@cmd"_s << u"'@cmd"_s;
}

void TestSitePages::csvField()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(CsvField(text), expected);
}

void TestSitePages::valueText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("dots");
    QTest::addColumn<QString>("expected");
    // 32767 is the value shown as "-". The next rows pin the tolerance: 0.0000005 and 0.0005 above
    // it still give "-", while 0.01 above it prints as a number.
    QTest::newRow("missing") << 32767.0 << 1 << u"-"_s;
    QTest::newRow("missing within 1e-6") << 32767.0000005 << 2 << u"-"_s;
    QTest::newRow("missing within 0.001") << 32767.0005 << 2 << u"-"_s;
    QTest::newRow("near missing") << 32767.01 << 2 << u"32767.01"_s;
    QTest::newRow("decimals") << 23.4 << 1 << u"23.4"_s;
    QTest::newRow("negative") << -5.25 << 2 << u"-5.25"_s;
    QTest::newRow("whole") << 56.6 << 0 << u"57"_s;
    // An exact half goes down to 56 here, as printf's rounding does, not up to 57.
    QTest::newRow("half as printf rounds it") << 56.5 << 0 << u"56"_s;
}

void TestSitePages::valueText()
{
    QFETCH(double, value);
    QFETCH(int, dots);
    QFETCH(QString, expected);
    QCOMPARE(SiteValueText(value, dots), expected);
}

void TestSitePages::historyQuery_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("fac");
    QTest::addColumn<bool>("current");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("cut");
    // now = 2024-03-10 12:00:00
    QTest::newRow("nothing: the last day") << u""_s << 0 << false << u"2024-03-09 12:00:00"_s
                                           << u"2024-03-10 12:00:00"_s << false;
    // Seconds left out of a time read as zero and a date alone reads as midnight; kind=cur picks
    // the real-time table.
    QTest::newRow("a station and a span")
        << u"fac=2&kind=cur&from=2024-03-01%2008:00&to=2024-03-02"_s << 2 << true << u"2024-03-01 08:00:00"_s
        << u"2024-03-02 00:00:00"_s << false;
    // With only a start, the end is one day later: 08:00 on 03-01 gives 08:00 on 03-02. The T
    // separator of a browser date-time field is accepted like a space.
    QTest::newRow("browser form with T") << u"fac=1&from=2024-03-01T08:00"_s << 1 << false
                                         << u"2024-03-01 08:00:00"_s << u"2024-03-02 08:00:00"_s << false;
    // A start after the end is swapped rather than refused.
    QTest::newRow("reversed span") << u"fac=1&from=2024-03-05&to=2024-03-01"_s << 1 << false
                                   << u"2024-03-01 00:00:00"_s << u"2024-03-05 00:00:00"_s << false;
    // A span over the limit keeps its end and moves its start back: 9999-12-31 23:59:59 less 31
    // days is 9999-11-30 23:59:59, and spanCut reports it.
    QTest::newRow("centuries cut back from the end")
        << u"fac=1&from=1900-01-01&to=9999-12-31%2023:59:59"_s << 1 << false << u"9999-11-30 23:59:59"_s
        << u"9999-12-31 23:59:59"_s << true;
    // One second over is enough to cut: the start moves from 00:00:00 to 00:00:01, so the span is
    // exactly 31 days.
    QTest::newRow("31 days and a second")
        << u"fac=1&from=2024-01-01%2000:00:00&to=2024-02-01%2000:00:01"_s << 1 << false
        << u"2024-01-01 00:00:01"_s << u"2024-02-01 00:00:01"_s << true;
    // In Berlin, 02:00-03:00 of 2024-03-31 is skipped and of 2024-10-27 repeated;
    // a station's clock reads both.
    QTest::newRow("hour skipped in spring")
        << u"fac=1&from=2024-03-31%2002:30&to=2024-03-31T02:59:59"_s << 1 << false << u"2024-03-31 02:30:00"_s
        << u"2024-03-31 02:59:59"_s << false;
    // The day added to a lone start is a day on the clock, ending at 04-01 00:00 though this
    // Berlin day has a skipped hour; the autumn row likewise starts 24 clock hours before its end.
    QTest::newRow("spring day") << u"fac=1&from=2024-03-31"_s << 1 << false << u"2024-03-31 00:00:00"_s
                                << u"2024-04-01 00:00:00"_s << false;
    QTest::newRow("hour repeated in autumn")
        << u"fac=1&to=2024-10-27%2002:30:00"_s << 1 << false << u"2024-10-26 02:30:00"_s
        << u"2024-10-27 02:30:00"_s << false;
    // An impossible date in either end drops the whole span back to the default last day, while
    // the station index still parses.
    QTest::newRow("impossible dates fall back") << u"fac=1&from=2024-02-30&to=2024-13-01"_s << 1 << false
                                                << u"2024-03-09 12:00:00"_s << u"2024-03-10 12:00:00"_s << false;
    // These three rows expect any station value that is not a plain in-range number to become 0,
    // with the rest of the query at its defaults; an unknown kind leaves the history table.
    QTest::newRow("injection in station") << u"fac=1%27%20OR%20%271%27=%271"_s << 0 << false
                                          << u"2024-03-09 12:00:00"_s << u"2024-03-10 12:00:00"_s << false;
    QTest::newRow("station out of range") << u"fac=99999999999&kind=dHistory;DROP"_s << 0 << false
                                          << u"2024-03-09 12:00:00"_s << u"2024-03-10 12:00:00"_s << false;
    QTest::newRow("negative station") << u"fac=-1"_s << 0 << false << u"2024-03-09 12:00:00"_s
                                      << u"2024-03-10 12:00:00"_s << false;
}

void TestSitePages::historyQuery()
{
    QFETCH(QString, query);
    QFETCH(int, fac);
    QFETCH(bool, current);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, cut);
    // Berlin is set for the test's scope so the daylight-saving rows meet a real skipped and
    // repeated hour.
    ScopedTimeZone berlin("Europe/Berlin");
    const QDateTime now(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);
    const HistoryQuery q = HistoryQuery::Parse(QUrlQuery(query), now);
    QCOMPARE(q.FacIndex, fac);
    QCOMPARE(q.table == WebCopies::Table::Current, current);
    QCOMPARE(q.from.toString(u"yyyy-MM-dd HH:mm:ss"_s), from);
    QCOMPARE(q.to.toString(u"yyyy-MM-dd HH:mm:ss"_s), to);
    QCOMPARE(q.spanCut, cut);
    // Whatever a row expects, no parsed span may exceed kMaxSpanDays days.
    QVERIFY(q.from.secsTo(q.to) <= qint64(HistoryQuery::kMaxSpanDays) * 86400);
}

CORVANE_TEST(TestSitePages)
#include "tst_sitepages.moc"
