/*
 * Checks the pure statistics helpers without a database: the period builders, the labels in both
 * languages, the one-pass PeriodAggregator and the wind rose. builders turns each PeriodList into
 * "start .. end label" lines through Describe, compares them with the expected lines, and checks
 * that neighbouring periods touch. aggregation feeds "time=value" readings into an aggregator over
 * two day periods and flattens its stats into four numbers per period. The rose tests pin
 * RoseSector at the exact sector edges and across a full sweep, the Tally sums and percentages,
 * and how FindWindChannels picks columns from element codes.
 */
#include "TestRegistry.h"

#include "core/analysis/RoseSectors.h"
#include "core/analysis/StatAggregate.h"
#include "core/analysis/StatPeriods.h"
#include "core/registry/StationEqu.h"
#include "core/storage/YearReader.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace Statistics;

namespace {

// The text is parsed with QDateTime's default time spec, then turned into wall seconds, the unit
// the builders and the aggregator work in.
std::int64_t W(const QString& text)
{
    return YearReader::WallSeconds(QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s));
}

// Hand-made label formats, apart from LabelTexts::Load, so the builders test fixes its own
// expected strings. They differ from Load(1): for example the year here is "%d Year", while
// Load(1) gives a bare year.
LabelTexts English()
{
    LabelTexts t;
    t.year = u"%d Year"_s;
    t.quarter = {u"%d Year First quarter"_s, u"%d Year Second quarter"_s, u"%d Year Third quarter"_s,
                 u"%d Year Fourth quarter"_s};
    t.month = u"%04d/%02d"_s;
    t.day = u"%04d/%02d/%02d"_s;
    t.hour = u"%04d-%02d-%02d %02d"_s;
    t.tenMinutes = u"%04d-%02d-%02d %02d-%02d-00"_s;
    return t;
}

// "start .. end label" per period (start excluded, end included), one line each.
QStringList Describe(const PeriodList& list)
{
    QStringList out;
    for (std::size_t i = 0; i < list.size(); ++i)
        out << WallText(list.starts[i]) + u" .. "_s + WallText(list.ends[i]) + u' ' + list.labels[qsizetype(i)];
    return out;
}

} // namespace

// Period builders, the one-pass aggregation and the wind rose's sectors: pure
// functions, no database.
class TestStatPeriods : public QObject
{
    Q_OBJECT

private slots:
    void builders_data();
    void builders();
    void labelsOfBothLanguages();
    void aggregation_data();
    void aggregation();
    void roseSector_data();
    void roseSector();
    void roseSectorSweep();
    void roseTally();
    void windChannelsByBaseCode();
};

// Periods cover whole units around the range: the first starts at the unit boundary at or before
// from, and the last ends at or after to.
void TestStatPeriods::builders_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("periods");

    // A range inside 2012 and 2013 gives both full calendar years, so the last period ends on 1
    // January 2014, past to.
    QTest::newRow("years across a new year")
        << int(kYears) << u"2012-03-05 08:00:00"_s << u"2013-02-01 00:00:00"_s
        << QStringList{u"2012-01-01 00:00:00 .. 2013-01-01 00:00:00 2012 Year"_s,
                       u"2013-01-01 00:00:00 .. 2014-01-01 00:00:00 2013 Year"_s};
    // Quarters begin at the first of the start's month, not at the calendar quarter. Inner edges
    // fall on quarter starts, and the last ends at the first of the month after to. So here the
    // third quarter runs only from July to 1 September.
    QTest::newRow("quarters start on the month of the start")
        << int(kQuarters) << u"2013-05-15 00:00:00"_s << u"2013-08-10 00:00:00"_s
        << QStringList{u"2013-05-01 00:00:00 .. 2013-07-01 00:00:00 2013 Year Second quarter"_s,
                       u"2013-07-01 00:00:00 .. 2013-09-01 00:00:00 2013 Year Third quarter"_s};
    // The fourth quarter begins in November here and runs to 1 January. The first quarter then
    // ends on 1 February, the month after to.
    QTest::newRow("quarters across a new year")
        << int(kQuarters) << u"2012-11-02 00:00:00"_s << u"2013-01-10 00:00:00"_s
        << QStringList{u"2012-11-01 00:00:00 .. 2013-01-01 00:00:00 2012 Year Fourth quarter"_s,
                       u"2013-01-01 00:00:00 .. 2013-02-01 00:00:00 2013 Year First quarter"_s};
    // 2012 is a leap year, and February still ends on 1 March, however many days it holds.
    QTest::newRow("months with a leap February")
        << int(kMonths) << u"2012-01-20 00:00:00"_s << u"2012-03-02 00:00:00"_s
        << QStringList{u"2012-01-01 00:00:00 .. 2012-02-01 00:00:00 2012/01"_s,
                       u"2012-02-01 00:00:00 .. 2012-03-01 00:00:00 2012/02"_s,
                       u"2012-03-01 00:00:00 .. 2012-04-01 00:00:00 2012/03"_s};
    QTest::newRow("days")
        << int(kDays) << u"2013-01-01 10:00:00"_s << u"2013-01-02 08:00:00"_s
        << QStringList{u"2013-01-01 00:00:00 .. 2013-01-02 00:00:00 2013/01/01"_s,
                       u"2013-01-02 00:00:00 .. 2013-01-03 00:00:00 2013/01/02"_s};
    // From 10:30 to 12:15 gives the three whole hours 10, 11 and 12.
    QTest::newRow("hours")
        << int(kHours) << u"2013-06-01 10:30:00"_s << u"2013-06-01 12:15:00"_s
        << QStringList{u"2013-06-01 10:00:00 .. 2013-06-01 11:00:00 2013-06-01 10"_s,
                       u"2013-06-01 11:00:00 .. 2013-06-01 12:00:00 2013-06-01 11"_s,
                       u"2013-06-01 12:00:00 .. 2013-06-01 13:00:00 2013-06-01 12"_s};
    QTest::newRow("ten minutes")
        << int(kTenMinutes) << u"2013-06-01 10:07:00"_s << u"2013-06-01 10:23:00"_s
        << QStringList{u"2013-06-01 10:00:00 .. 2013-06-01 10:10:00 2013-06-01 10-00-00"_s,
                       u"2013-06-01 10:10:00 .. 2013-06-01 10:20:00 2013-06-01 10-10-00"_s,
                       u"2013-06-01 10:20:00 .. 2013-06-01 10:30:00 2013-06-01 10-20-00"_s};
    // Midnight closes the slot before it: the new year's first slot is not reached.
    QTest::newRow("ten minutes ending at midnight")
        << int(kTenMinutes) << u"2013-12-31 23:55:00"_s << u"2014-01-01 00:00:00"_s
        << QStringList{u"2013-12-31 23:50:00 .. 2014-01-01 00:00:00 2013-12-31 23-50-00"_s};
    // One second past midnight is enough to add the new year's first ten-minute slot.
    QTest::newRow("ten minutes one second past midnight")
        << int(kTenMinutes) << u"2013-12-31 23:55:00"_s << u"2014-01-01 00:00:01"_s
        << QStringList{u"2013-12-31 23:50:00 .. 2014-01-01 00:00:00 2013-12-31 23-50-00"_s,
                       u"2014-01-01 00:00:00 .. 2014-01-01 00:10:00 2014-01-01 00-00-00"_s};
    // A from at midnight opens the day that starts there, since the start instant itself belongs
    // to no reading. A to at midnight closes the day before.
    QTest::newRow("days of a span from midnight to midnight")
        << int(kDays) << u"2013-01-01 00:00:00"_s << u"2013-01-03 00:00:00"_s
        << QStringList{u"2013-01-01 00:00:00 .. 2013-01-02 00:00:00 2013/01/01"_s,
                       u"2013-01-02 00:00:00 .. 2013-01-03 00:00:00 2013/01/02"_s};
    // The span is a single period from exactly from to exactly to, labelled with both times.
    QTest::newRow("span ends with its last second")
        << int(kSpan) << u"2013-06-01 10:07:00"_s << u"2013-06-01 10:23:00"_s
        << QStringList{u"2013-06-01 10:07:00 .. 2013-06-01 10:23:00 2013-06-01 10:07:00 - 2013-06-01 10:23:00"_s};
    // This loop assumes the kinds kSpan to kTenMinutes are consecutive integers. For every kind,
    // an empty or reversed range gives no periods.
    for (int kind = kSpan; kind <= kTenMinutes; ++kind) {
        QTest::addRow("start after end, kind %d", kind)
            << kind << u"2013-06-01 10:00:01"_s << u"2013-06-01 10:00:00"_s << QStringList{};
        QTest::addRow("start equal to end, kind %d", kind)
            << kind << u"2013-06-01 10:00:00"_s << u"2013-06-01 10:00:00"_s << QStringList{};
    }
}

void TestStatPeriods::builders()
{
    QFETCH(int, kind);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, periods);
    // English() is used so the expected labels stay fixed.
    const PeriodList list = BuildPeriods(kind, W(from), W(to), English());
    QCOMPARE(Describe(list), periods);
    // Each period ends where the next begins: no instant in two periods, none lost.
    for (std::size_t i = 1; i < list.size(); ++i)
        QCOMPARE(list.starts[i], list.ends[i - 1]);
}

// Load(0) gives the Chinese texts and Load(1) the English ones. The English hour and quarter
// labels differ from the test's own English() formats.
void TestStatPeriods::labelsOfBothLanguages()
{
    const LabelTexts zh = LabelTexts::Load(0);
    const LabelTexts en = LabelTexts::Load(1);
    // The span of the one second up to t.
    const std::int64_t t = W(u"2012-02-29 13:41:00"_s);
    // The range (t - 1, t] holds only t, so each builder gives exactly one period, the one
    // containing t.
    const std::int64_t s = t - 1;
    QCOMPARE(BuildMonthPeriods(s, t, zh).labels, QStringList{u"2012年02月份"_s});
    QCOMPARE(BuildMonthPeriods(s, t, en).labels, QStringList{u"2012/02"_s});
    QCOMPARE(BuildQuarterPeriods(s, t, zh).labels, QStringList{u"2012年 第1季度"_s});
    QCOMPARE(BuildHourPeriods(s, t, zh).labels, QStringList{u"2012-02-29 13时"_s});
    QCOMPARE(BuildHourPeriods(s, t, en).labels, QStringList{u"2012-02-29 13:00"_s});
    QCOMPARE(BuildTenMinutePeriods(s, t, en).labels, QStringList{u"2012-02-29 13-40-00"_s});
    QCOMPARE(BuildYearPeriods(s, t, en).labels, QStringList{u"2012"_s});
    QCOMPARE(BuildQuarterPeriods(s, t, en).labels, QStringList{u"2012 Q1"_s});
}

// The aggregator is built over two day periods, 1 and 2 January, so each row expects eight
// numbers: count, max, min and sum for each day.
void TestStatPeriods::aggregation_data()
{
    QTest::addColumn<QStringList>("readings");   // "time=value"
    QTest::addColumn<QList<double>>("expected"); // per period: count, max, min, sum

    // A reading closes the interval it measures: midnight counts for the day before.
    QTest::newRow("boundary reading counts once, in the earlier day")
        << QStringList{u"2013-01-01 23:00:00=1"_s, u"2013-01-02 00:00:00=2"_s, u"2013-01-02 05:00:00=4"_s}
        << QList<double>{2, 2, 1, 3, 1, 4, 4, 4};
    // Both 1 January readings are missing, so that day has count 0. In the flattened output its
    // max and min read 0.
    QTest::newRow("only missing values give nothing")
        << QStringList{u"2013-01-01 10:00:00=32767"_s, u"2013-01-01 11:00:00=32767"_s,
                       u"2013-01-02 10:00:00=-3.5"_s}
        << QList<double>{0, 0, 0, 0, 1, -3.5, -3.5, -3.5};
    QTest::newRow("missing value never enters max, min or sum")
        << QStringList{u"2013-01-01 10:00:00=5"_s, u"2013-01-01 11:00:00=32767"_s, u"2013-01-01 12:00:00=7"_s}
        << QList<double>{2, 7, 5, 12, 0, 0, 0, 0};
    // The midnight reading of 1 January closes 31 December, outside both periods. The one at
    // 00:00:01 on 3 January is past the last period's end.
    QTest::newRow("readings outside the periods are passed over")
        << QStringList{u"2013-01-01 00:00:00=100"_s, u"2013-01-01 00:00:01=1"_s, u"2013-01-03 00:00:00=7"_s,
                       u"2013-01-03 00:00:01=100"_s}
        << QList<double>{1, 1, 1, 1, 1, 7, 7, 7};
}

void TestStatPeriods::aggregation()
{
    QFETCH(QStringList, readings);
    QFETCH(QList<double>, expected);
    const PeriodList days = BuildDayPeriods(W(u"2013-01-01 10:00:00"_s), W(u"2013-01-02 08:00:00"_s), English());
    PeriodAggregator aggregator(days);
    for (const QString& r : readings) {
        const QStringList parts = r.split(u'=');
        // Each string is split at '=': the left part is parsed by W and the right part read as a
        // double.
        aggregator.Add(W(parts[0]), parts[1].toDouble());
    }
    QList<double> got;
    for (const PeriodStat& s : aggregator.Stats()) {
        got << double(s.count);
        // For an empty period max and min are written as 0, whatever the aggregator keeps there.
        // Only count and sum are taken as they are.
        got << (s.count ? s.max : 0) << (s.count ? s.min : 0) << s.sum;
    }
    QCOMPARE(got, expected);
    // Pins which element codes count as summed: 104 and 110 do, 101 does not.
    QVERIFY(IsSummedElement(104));
    QVERIFY(IsSummedElement(110));
    QVERIFY(!IsSummedElement(101));
}

// Row 16 is calm and rows 0 to 15 are the compass sectors, with north as 0. Each sector's upper
// edge belongs to it: 78.75 is still row 3 and 78.76 is row 4.
void TestStatPeriods::roseSector_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("direction");
    QTest::addColumn<int>("row");
    QTest::newRow("calm whatever the direction") << 0.1 << 90.0 << 16;
    QTest::newRow("0.2 is not calm") << 0.2 << 90.0 << 4;
    QTest::newRow("78.75 ENE") << 3.0 << 78.75 << 3;
    QTest::newRow("78.76 E") << 3.0 << 78.76 << 4;
    QTest::newRow("168.75 SSE") << 3.0 << 168.75 << 7;
    QTest::newRow("168.76 S") << 3.0 << 168.76 << 8;
    QTest::newRow("348.75 NNW") << 3.0 << 348.75 << 15;
    QTest::newRow("348.76 N") << 3.0 << 348.76 << 0;
    QTest::newRow("0 N") << 3.0 << 0.0 << 0;
    // 360 and negative directions both fall in north. The sweep below confirms this for every
    // value outside 11.25 to 348.75.
    QTest::newRow("360 N") << 3.0 << 360.0 << 0;
    QTest::newRow("11.255 NNE, as the lists name it") << 3.0 << 11.255 << 1;
    QTest::newRow("11.26 NNE") << 3.0 << 11.26 << 1;
    QTest::newRow("negative N") << 3.0 << -5.0 << 0;
    QTest::newRow("236.25 SW") << 3.0 << 236.25 << 10;
}

void TestStatPeriods::roseSector()
{
    QFETCH(double, speed);
    QFETCH(double, direction);
    QFETCH(int, row);
    QCOMPARE(Rose::RoseSector(speed, direction), row);
}

// 362001 directions at 3.0 m/s, all above the calm threshold. i from 0 to 14 names sectors 1 to
// 15, and anything outside their ranges must be 0.
void TestStatPeriods::roseSectorSweep()
{
    // Every thousandth of a degree from -1 to 361 against the plain reading of
    // the compass points: 11.25 + 22.5 i < direction <= 33.75 + 22.5 i.
    for (int milli = -1000; milli <= 361000; ++milli) {
        const double direction = milli / 1000.0;
        int expected = 0;
        for (int i = 0; i < 15; ++i) {
            if (direction > 11.25 + 22.5 * i && direction <= 33.75 + 22.5 * i)
                expected = i + 1;
        }
        if (Rose::RoseSector(3.0, direction) != expected)
            QFAIL(qPrintable(QString::number(direction, 'f', 3)));
    }
}

// Three readings at 90 degrees with speeds 1, 2 and 3 fall in sector 4, and speed 0 is calm. So
// the frequencies are 3/4 = 75% and 1/4 = 25%, sector 4's mean speed is 6/3 = 2, and the overall
// mean is 6/4 = 1.5.
void TestStatPeriods::roseTally()
{
    Rose::Tally tally;
    for (double speed : {1.0, 2.0, 3.0})
        tally.Add(speed, 90);
    tally.Add(0, 200);
    QCOMPARE(tally.Total(), std::int64_t(4));
    QCOMPARE(tally.counts[4], std::int64_t(3));
    QCOMPARE(tally.counts[16], std::int64_t(1));
    QCOMPARE(tally.Frequencies()[4], 75.0);
    QCOMPARE(tally.Frequencies()[16], 25.0);
    QCOMPARE(tally.MeanSpeeds()[4], 2.0);
    // Calm and empty sectors report a mean speed of 0. An empty tally reports frequencies of 0,
    // not a division by zero.
    QCOMPARE(tally.MeanSpeeds()[16], 0.0);
    QCOMPARE(tally.MeanSpeeds()[0], 0.0);
    QCOMPARE(tally.SpeedSum() / double(tally.Total()), 1.5);
    QCOMPARE(Rose::Tally().Frequencies()[0], 0.0);
}

// The channel number is the column's numeral: e2 gives 2. As the results show, code 108 selects
// speed and code 109 direction. Once both are found, the later 108 column e7 leaves speed at 2.
void TestStatPeriods::windChannelsByBaseCode()
{
    CStationEqu s;
    s.EleColumns = {u"e1"_s, u"e2"_s, u"e5"_s, u"e7"_s};
    s.EleCodes = {101, 108, 109, 108};
    Rose::WindChannels c = Rose::FindWindChannels(s);
    QCOMPARE(c.speed, 2);
    QCOMPARE(c.direction, 5);
    // A later channel of a code already seen replaces it while the other is missing.
    s.EleColumns = {u"e3"_s, u"e4"_s, u"e9"_s};
    s.EleCodes = {108, 108, 109};
    c = Rose::FindWindChannels(s);
    QCOMPARE(c.speed, 4);
    QCOMPARE(c.direction, 9);
    // A speed column alone is not a pair: Found() is false and direction stays 0.
    s.EleColumns = {u"e3"_s};
    s.EleCodes = {108};
    c = Rose::FindWindChannels(s);
    QVERIFY(!c.Found());
    QCOMPARE(c.direction, 0);
}

CORVANE_TEST(TestStatPeriods)
#include "tst_statperiods.moc"
