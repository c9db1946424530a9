/*
 * Tests the analysis curves in four groups: the month sheet's day counts, texts, limits,
 * formatting, geometry, chart mapping and spline; the line chart's scale, scroll bar, slider and
 * query rules; the BMP encoder and file saving; and the readers that compute daily values and load
 * an element curve from SQLite and PostgreSQL databases. Row sets only e1 and e2 and leaves the
 * other slots at 32767, which the readers and charts treat as missing, and March builds local
 * times in March 2024. The pure-calculation classes need no database, while TestCurveData fills a
 * fresh data database, and for the daily values a separate water-additions file, before reading.
 */
#include "TempAppDir.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "core/common/Session.h"

#include "core/analysis/BmpFile.h"
#include "core/analysis/DayWave.h"
#include "core/analysis/DayWaveSheet.h"
#include "core/analysis/LineChart.h"
#include "core/analysis/TextFormat.h"
#include "core/analysis/WaveLoad.h"
#include "core/common/ResStrings.h"
#include "core/storage/DataTableWriter.h"
#include "core/storage/DbConnection.h"
#include "core/storage/WorkGuard.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace LineChart;

namespace {

DataRecord Row(int idfac, const QDateTime& time, double e1, double e2 = 32767.0)
{
    DataRecord r;
    r.idfac = idfac;
    r.time = time;
    r.values.fill(32767.0);
    r.values[0] = e1;
    r.values[1] = e2;
    return r;
}

QDateTime March(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute, second));
}

void Engines()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::newRow("sqlite") << DbEngine::Sqlite;
    QTest::newRow("postgres") << DbEngine::Postgres;
}

} // namespace

// The month sheet's numbers: days of a month, the data written into the sheet,
// its geometry and the spline through its points.
class TestDayWaveSheet : public QObject
{
    Q_OBJECT

private slots:
    // Restores language 0 because monthDataOfAThirtyDayMonth switches to language 1, and a failure
    // partway through would otherwise leave it set for later tests.
    void cleanup() { Session::Set(Session::WithLanguage(0)); }

    void daysInMonth_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        // Divisible by 400 makes a leap year, divisible by 100 alone does not, and divisible by 4
        // does.
        QTest::newRow("2000-02 (divisible by 400)") << 2000 << 2 << 29;
        QTest::newRow("1900-02 (by 100)") << 1900 << 2 << 28;
        QTest::newRow("2100-02 (by 100)") << 2100 << 2 << 28;
        QTest::newRow("2024-02 (by 4)") << 2024 << 2 << 29;
        QTest::newRow("2023-02") << 2023 << 2 << 28;
        QTest::newRow("April") << 2024 << 4 << 30;
        QTest::newRow("July") << 2024 << 7 << 31;
        QTest::newRow("December") << 2024 << 12 << 31;
        // An out-of-range month 0 gives 30.
        QTest::newRow("month 0") << 0 << 0 << 30;
    }
    void daysInMonth()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, days);
        QCOMPARE(DaysInMonth(year, month), days);
    }

    void monthDataOfAThirtyDayMonth()
    {
        Session::Set(Session::WithLanguage(1));
        // Day 4 has no sample; days 5 on are not computed (a statement failed).
        const DayValues values{2.26, -1.5, 0.0, std::nullopt};
        const DayWaveMonth m = MakeDayWaveMonth(2024, 4, values, 1, u"Air temperature"_s, u"North"_s);
        QCOMPARE(m.days, 30);
        QCOMPARE(m.labels[0], u"04/01"_s);
        // Shown with one decimal, 2.26 becomes 2.3, while the upper limit below keeps 2.26.
        QCOMPARE(m.texts[0], u"2.3"_s);
        QCOMPARE(m.texts[1], u"-1.5"_s);
        QCOMPARE(m.texts[2], u"0.0"_s);    // a real 0 stays a value
        QCOMPARE(m.labels[3], u"04/04"_s); // missing: the date stays, the value is empty
        QCOMPARE(m.texts[3], QString());
        QCOMPARE(m.labels[29], u"04/30"_s);
        QCOMPARE(m.texts[29], QString());
        // After the month's end: an empty row, no "0" that reads as a value.
        QCOMPARE(m.labels[30], QString());
        QCOMPARE(m.texts[30], QString());
        // April still has a slot for day 31; it holds 0.0 with no label and no text.
        QCOMPARE(m.values[30], 0.0);
        // The limits come from the days with a value only.
        QCOMPARE(m.lower, -1.5);
        QCOMPARE(m.upper, 2.26);
        Session::Set(Session::WithLanguage(0));
        // Language 0 uses the other date label form; index 4 is the fifth day.
        QCOMPARE(MakeDayWaveMonth(2024, 2, {1.0}, 0, {}, {}).labels[4], u"02月05日"_s);
        const DayWaveMonth empty = MakeDayWaveMonth(2024, 2, DayValues(29, std::nullopt), 0, {}, {});
        // With no value on any day both limits fall back to 0.
        QCOMPARE(empty.lower, 0.0);
        QCOMPARE(empty.upper, 0.0);
        QCOMPARE(empty.labels[28], u"02月29日"_s);
        // February 2024 has 29 days, so index 29 is past the end and has no label.
        QCOMPARE(empty.labels[29], QString());
    }

    void formatText_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("text");
        QTest::newRow("%02d") << u"%02d/%02d"_s << QVariantList{2, 5} << u"02/05"_s;
        QTest::newRow("%04d") << u"%04d年%02d月"_s << QVariantList{987, 11} << u"0987年11月"_s;
        QTest::newRow("%s") << u"全日%s曲线"_s << QVariantList{u"气温"_s} << u"全日气温曲线"_s;
        QTest::newRow("%g %%") << u"%g%%"_s << QVariantList{12.5} << u"12.5%"_s;
        // Missing arguments print nothing, %03d keeps a negative sign within its width, and an
        // unknown field such as %x is left as written.
        QTest::newRow("too few") << u"%d-%d"_s << QVariantList{1} << u"1-"_s;
        QTest::newRow("negative %03d") << u"%03d"_s << QVariantList{-7} << u"-07"_s;
        QTest::newRow("unknown field") << u"%x %d"_s << QVariantList{3} << u"%x 3"_s;
    }
    void formatText()
    {
        QFETCH(QString, format);
        QFETCH(QVariantList, args);
        QFETCH(QString, text);
        QVariant a = args.value(0);
        QVariant b = args.value(1);
        // Passes one or two arguments to match the row, so the too-few row really lacks the
        // second.
        QCOMPARE(args.size() == 1 ? FormatText(format, {a}) : FormatText(format, {a, b}), text);
    }

    void geometryOfTheNominalSheet()
    {
        // An 800 × 600 client centres a 740 × 488 box: (800 − 740) / 2 = 30 and (600 − 488) / 2 =
        // 56; inner is the box inset by 4 on each side.
        const DayWaveGeometry g = DayWaveGeometry::ForClient(800, 600);
        QCOMPARE(g.box, (SheetRect{30, 56, 770, 544}));
        QCOMPARE(g.inner, (SheetRect{34, 60, 766, 540}));
        // The value column is 70 wide at the inner right edge and is split into 32 rows of 15
        // pixels, row 0 the header and rows 1 to 31 the days: 32 × 15 = 480 fills 60 to 540.
        QCOMPARE(g.rows[0], (SheetRect{696, 60, 766, 75}));
        QCOMPARE(g.rows[31], (SheetRect{696, 525, 766, 540}));
        // Dates sit in the 70-wide column just left of the values, and the chart stops 4 pixels
        // before it.
        QCOMPARE(g.DateCell(1), (SheetRect{626, 75, 696, 90}));
        QCOMPARE(g.chart, (SheetRect{34, 60, 622, 540}));
        // DayAt gives 0 for any point outside the day rows of the value column.
        QCOMPARE(g.DayAt({700, 80}), 1);
        QCOMPARE(g.DayAt({700, 70}), 0);  // the header
        QCOMPARE(g.DayAt({690, 80}), 0);  // the date column
        QCOMPARE(g.DayAt({765, 539}), 31);
        // The exported picture puts the box at (2, 2) … (742, 490).
        const DayWaveGeometry moved = g.MovedTo(2, 2);
        QCOMPARE(moved.box, (SheetRect{2, 2, 742, 490}));
        // Moving shifts every rectangle by the box's offset, here −28 and −54, so row 1 goes from
        // (696, 75) to (668, 21).
        QCOMPARE(moved.rows[1], (SheetRect{668, 21, 738, 36}));
        // An odd client size centres by integer halves.
        QCOMPARE(DayWaveGeometry::ForClient(801, 601).box, (SheetRect{30, 56, 770, 544}));
    }

    void chartPoints()
    {
        const SheetRect area{34, 60, 622, 540};
        const DayWaveChart chart(area, 0, 34);
        // The origin is at x 90, y 500; label k lies 34 × k pixels above it, so label 10, at y
        // 160, marks the upper limit 34.
        QCOMPARE(chart.Origin(), QPoint(328 - 238, 500));
        QCOMPARE(chart.LabelY(10), 160);
        // Label k reads lower + k × (upper − lower) / 10, so label 5 reads 5 × 3.4 = 17.
        QCOMPARE(chart.LabelValue(5), 17.0);
        // Days are 16 pixels apart, day d at 90 + 16 × (d − 1), so day 31 is at 570; each point
        // sits 8 pixels right of its day.
        QCOMPARE(chart.DayX(31), 90 + 480);
        // 340 pixels span 34 units, 10 per unit, so 17 lies 170 above 500.
        QCOMPARE(chart.DayPoint(1, 17), QPoint(98, 330));
        QCOMPARE(chart.DayPoint(2, 3.35), QPoint(114, 466));  // 500 − 33.5 truncated toward zero
        QCOMPARE(chart.DayPoint(3, 34), QPoint(130, 160));
        // 32767, NaN and infinity give no point.
        QVERIFY(!chart.DayPoint(4, 32767).has_value());
        QVERIFY(!chart.DayPoint(4, std::nan("")).has_value());
        QVERIFY(!chart.DayPoint(4, INFINITY).has_value());
        // Far off the scale: still an int, off the chart.
        QCOMPARE(chart.DayPoint(5, 1e300)->y(), -1000000);
        // Equal limits draw over a span of 1 instead of dividing by zero.
        const DayWaveChart flat(area, 5, 5);
        QCOMPARE(flat.DayPoint(1, 5), QPoint(98, 500));
        // The span of 1 puts label 10 at 5 + 1 = 6.
        QCOMPARE(flat.LabelValue(10), 6.0);
        // A lower limit above the upper mirrors the curve.
        QCOMPARE(DayWaveChart(area, 34, 0).DayPoint(1, 0), QPoint(98, 160));

        std::array<QString, 31> labels;
        std::array<QString, 31> texts;
        std::array<double, 31> values{};
        for (int i = 0; i < 28; ++i) {
            labels[i] = u"x"_s;
            texts[i] = u"1.0"_s;
            values[i] = 1.04;   // the point lies at the value, not at its rounded text
        }
        texts[3] = QString();      // missing
        texts[4] = u"-"_s;         // an unfilled sheet
        texts[5] = u"12abc"_s;     // a typing slip
        texts[30] = u"5"_s;        // no label: after the month's end
        // Of the 28 labelled days, day 4 (empty), day 5 (dash) and day 6 (bad text) are skipped,
        // and day 31 has text but no label, which leaves 25 points.
        const QList<QPoint> points = DayWavePoints(chart, labels, texts, values);
        QCOMPARE(points.size(), 25);
        // points[3] is day 7, the fourth kept after days 1 to 3; its y is 500 − 10.4 = 489.6,
        // truncated to 489.
        QCOMPARE(points[3], QPoint(chart.DayX(7) + 8, 489));
    }

    void yLabelsDiffer()
    {
        const SheetRect area{0, 0, 600, 480};
        // The usual one decimal where it tells the labels apart.
        const DayWaveChart wide(area, 0, 100);
        // From 0 to 100 the steps are 10, so one decimal already tells them apart.
        QCOMPARE(wide.LabelText(0), u"0.0"_s);
        QCOMPARE(wide.LabelText(3), u"30.0"_s);
        // Close limits get the decimals they need.
        for (const auto& [lower, upper] : {std::pair{26.6, 27.1}, std::pair{1000.0, 1000.02}, std::pair{-0.3, -0.2}}) {
            const DayWaveChart chart(area, lower, upper);
            QStringList labels;
            for (int k = 0; k <= 10; ++k)
                labels << chart.LabelText(k);
            QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), 11);
        }
        // 26.6 to 27.1 steps by 0.05, so label 1 needs two decimals: 26.65.
        QCOMPARE(DayWaveChart(area, 26.6, 27.1).LabelText(1), u"26.65"_s);
    }

    void splineControlPoints()
    {
        // Fewer than two points give no curve.
        QVERIFY(CardinalSplineBezier({}).isEmpty());
        QVERIFY(CardinalSplineBezier({{1, 1}}).isEmpty());
        // Two points: a straight segment with its control points a sixth of the way in.
        const QList<QPointF> two = CardinalSplineBezier({{0, 0}, {60, 0}});
        // The result is the first point followed by control, control and end point for each
        // segment, so three points give 1 + 2 × 3 = 7.
        QCOMPARE(two, (QList<QPointF>{{0, 0}, {10, 0}, {50, 0}, {60, 0}}));
        // Three points: the tangent at the middle one is 0.5 · (P2 − P0).
        const QList<QPointF> three = CardinalSplineBezier({{0, 0}, {60, 60}, {120, 0}});
        QCOMPARE(three.size(), 7);
        QCOMPARE(three[1], QPointF(10, 10));
        // The middle tangent 0.5 × (120, 0) = (60, 0) puts a third of it on each side of (60, 60):
        // (40, 60) and (80, 60). At the ends the tangent is half the neighbouring chord, which
        // gives (10, 10) and (110, 10).
        QCOMPARE(three[2], QPointF(40, 60));
        QCOMPARE(three[3], QPointF(60, 60));
        QCOMPARE(three[4], QPointF(80, 60));
        QCOMPARE(three[5], QPointF(110, 10));
        QCOMPARE(three[6], QPointF(120, 0));
    }
};

// The line chart's window, scale and labels and the element curve's slider,
// scroll bar and query rules.
class TestLineChartRules : public QObject
{
    Q_OBJECT

private slots:
    void pointsPerWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<int>("points");
        QTest::newRow("600 / 50") << 600 << 50 << 12;
        // 600 / 7 is 85.7, rounded up to 86.
        QTest::newRow("600 / 7 rounds up") << 600 << 7 << 86;
        QTest::newRow("spacing 0 counts as 1") << 600 << 0 << 600;
        QTest::newRow("negative spacing") << 600 << -5 << 600;
        QTest::newRow("no plot") << 0 << 10 << 0;
    }
    void pointsPerWindow()
    {
        QFETCH(int, width);
        QFETCH(int, spacing);
        QFETCH(int, points);
        QCOMPARE(PointsPerWindow(width, spacing), points);
    }

    void scale()
    {
        // A lower limit above the upper, or a NaN one, is refused; equal limits are accepted.
        QVERIFY(!RangeAccepted(10, 5));
        QVERIFY(RangeAccepted(5, 5));
        QVERIFY(!RangeAccepted(std::nan(""), 5));
        // A plot from 30 to 230: 50 lies 100 above the bottom, 150 100 above the top.
        QCOMPARE(ValueY(50, 0, 100, 30, 230), 130);
        QCOMPARE(ValueY(150, 0, 100, 30, 230), -70);
        QCOMPARE(ValueY(0.5, 0, 100, 30, 230), 229);  // 229.0 truncated
        QVERIFY(!ValueY(32767, 0, 100, 30, 230).has_value());
        QVERIFY(!ValueY(INFINITY, 0, 100, 30, 230).has_value());
        // Equal limits put the value on the bottom line.
        QCOMPARE(ValueY(5, 5, 5, 30, 230), 230);
        QCOMPARE(ValueY(1e308, -1e308, 1e308, 30, 230), -1000000);   // the difference overflows
    }

    void timeLabels()
    {
        // The date label drops the century and the time label keeps the seconds; text without a
        // date part gives an empty date.
        const TimeLabels t = SplitTime(u"2013-12-12 12:12:12"_s);
        QCOMPARE(t.date, u"13-12-12"_s);
        QCOMPARE(t.time, u"12:12:12"_s);
        QCOMPARE(SplitTime(u"20131212"_s).date, QString());
        // The point's time is stored as a yyyymmddhhmmss number and formatted back into text.
        QCOMPARE(WavePointTime({1.0, 20240229235959}), u"2024-02-29 23:59:59"_s);
    }

    void scrollRanges()
    {
        // At least 1 with no rows, and capped at 32767 for two million.
        QCOMPARE(ScrollMaxAfterQuery(0), 1);
        QCOMPARE(ScrollMaxAfterQuery(1000), 39);
        QCOMPARE(ScrollMaxAfterQuery(525600), 20216);
        QCOMPARE(ScrollMaxAfterQuery(2000000), 32767);
        // 1000 points at 30 per window give 33; a window of 0 leaves 1000.
        QCOMPARE(ScrollMax(1000, 30), 33);
        QCOMPARE(ScrollMax(1000, 0), 1000);
    }

    void scrollTargets_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("thumb");
        QTest::addColumn<int>("target");   // -1: nothing happens
        QTest::newRow("line left") << int(ScrollAction::LineLeft) << 5 << 0 << 4;
        QTest::newRow("line left at lo") << int(ScrollAction::LineLeft) << 0 << 0 << 0;
        QTest::newRow("line right") << int(ScrollAction::LineRight) << 5 << 0 << 6;
        QTest::newRow("line right at hi") << int(ScrollAction::LineRight) << 10 << 0 << 10;
        // Paging moves one position, the same as a line.
        QTest::newRow("page right is one window") << int(ScrollAction::PageRight) << 5 << 0 << 6;
        QTest::newRow("page left") << int(ScrollAction::PageLeft) << 5 << 0 << 4;
        QTest::newRow("thumb") << int(ScrollAction::Thumb) << 5 << 8 << 8;
        // A thumb position below the range gives no target instead of being clamped.
        QTest::newRow("thumb below lo") << int(ScrollAction::Thumb) << 5 << -1 << -1;
        QTest::newRow("left end") << int(ScrollAction::LeftEnd) << 5 << 0 << 0;
        QTest::newRow("right end") << int(ScrollAction::RightEnd) << 5 << 0 << 10;
        // The end of a scroll asks for no move.
        QTest::newRow("end of scroll") << int(ScrollAction::EndScroll) << 5 << 0 << -1;
    }
    void scrollTargets()
    {
        QFETCH(int, action);
        QFETCH(int, pos);
        QFETCH(int, thumb);
        QFETCH(int, target);
        // Every row runs on the range 0 to 10; value_or(-1) turns no target into -1.
        QCOMPARE(ScrollTarget(ScrollAction(action), pos, 0, 10, thumb).value_or(-1), target);
    }

    void sliderRules()
    {
        // Releasing at 25 clears both values and times, at 45 only times, and at 60 the times
        // stay.
        QCOMPARE(SliderRelease(25).clearValues, true);
        QCOMPARE(SliderRelease(25).clearTimes, true);
        QCOMPARE(SliderRelease(45).clearValues, false);
        QCOMPARE(SliderRelease(45).clearTimes, true);
        QCOMPARE(SliderRelease(60).clearTimes, false);
        // Switching values on with the slider at 20 moves it to 30; at 30, or when switching off,
        // it stays.
        QCOMPARE(SliderForShowValue(true, 20), 30);
        QVERIFY(!SliderForShowValue(true, 30).has_value());
        QVERIFY(!SliderForShowValue(false, 20).has_value());
        // Switching times on at 45 moves it to 60, while 55 stays put.
        QCOMPARE(SliderForShowTime(true, 45), 60);
        QVERIFY(!SliderForShowTime(true, 55).has_value());
    }

    void queryGate()
    {
        // Take lets a pair through once; the same pair is refused until SelectionChanged is called
        // or a different pair comes.
        QueryGate gate;
        QVERIFY(gate.Take(u"a"_s, u"b"_s));
        QVERIFY(!gate.Take(u"a"_s, u"b"_s));
        gate.SelectionChanged();
        QVERIFY(gate.Take(u"a"_s, u"b"_s));
        QVERIFY(!gate.Take(u"a"_s, u"b"_s));
        QVERIFY(gate.Take(u"a"_s, u"c"_s));
    }

    void windowPolylines()
    {
        std::vector<tagWavePoint> points;
        for (const double v : {10.0, 20.0, 32767.0, 40.0, 50.0, 60.0})
            points.push_back({v, 0});
        // Plot 10 … 110 wide, 100 high, spacing 50: 2 per window, 3 points drawn.
        auto lines = WindowPolylines(points, 0, 10, 50, 2, 0, 100, 0, 100);
        QCOMPARE(lines.size(), std::size_t(1));
        QCOMPARE(lines[0].size(), std::size_t(2));   // the third is 32767: no point
        // Index 1 lies one spacing right of 10, at 60, and 20 on a 0 to 100 scale over 100 pixels
        // is 80 down.
        QCOMPARE(lines[0][1].x, 60);
        QCOMPARE(lines[0][1].y, 80);
        // The missing value breaks the line into two pieces.
        lines = WindowPolylines(points, 1, 10, 25, 4, 0, 100, 0, 100);
        QCOMPARE(lines.size(), std::size_t(2));
        QCOMPARE(lines[1].front().index, std::size_t(3));
        QCOMPARE(lines[1].front().x, 60);
        QCOMPARE(lines[1].back().index, std::size_t(5));
        // A first point beyond the end draws nothing.
        QVERIFY(WindowPolylines(points, 6, 10, 25, 4, 0, 100, 0, 100).empty());
    }
};

// The picture files: both headers, row order, padding and depth.
class TestBmpFile : public QObject
{
    Q_OBJECT

private slots:
    void headersAndPixels()
    {
        // 2 × 2: top row red, green; bottom row blue, white.
        const quint32 pixels[4] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu};
        // Passed as raw bytes with a stride of 8: two 4-byte pixels per row.
        const auto* bits = reinterpret_cast<const uchar*>(pixels);
        const QByteArray b32 = BmpFile::Encode(bits, 2, 2, 8, 32);
        QCOMPARE(b32.toHex(), QByteArray("424d46000000000000003600000028000000"
                                         "02000000020000000100200000000000100000000000000000000000"
                                         "0000000000000000"
                                         "ff000000ffffff00" "0000ff0000ff0000"));
        const QByteArray b24 = BmpFile::Encode(bits, 2, 2, 8, 24);
        // Two 24-bit pixels are 6 bytes, padded to 8, so the file is the 54-byte header plus two
        // 8-byte rows.
        QCOMPARE(b24.size(), 54 + 2 * 8);
        // Offset 28 of the header is the BMP bits-per-pixel field.
        QCOMPARE(b24.mid(28, 2).toHex(), QByteArray("1800"));
        QCOMPARE(b24.mid(54).toHex(), QByteArray("ff0000ffffff0000" "0000ff00ff000000"));
        const QByteArray b16 = BmpFile::Encode(bits, 2, 2, 8, 16);
        // The 16-bit form keeps the 54-byte header and has two 4-byte rows.
        QCOMPARE(b16.mid(54).toHex(), QByteArray("1f00ff7f" "007ce003"));
        // A zero width gives an empty result.
        QVERIFY(BmpFile::Encode(bits, 0, 2, 8, 32).isEmpty());
    }

    void sizes()
    {
        // Rows are padded to a multiple of 4 bytes: 733 × 3 = 2199 becomes 2200, 3 × 2 = 6 becomes
        // 8, and 744 × 4 = 2976 needs none.
        QCOMPARE(BmpFile::RowSize(733, 24), 2200);
        QCOMPARE(BmpFile::RowSize(744, 32), 2976);
        QCOMPARE(BmpFile::RowSize(3, 16), 8);
        std::vector<quint32> sheet(744 * 492, 0xffffffffu);
        const QByteArray file = BmpFile::Encode(reinterpret_cast<const uchar*>(sheet.data()), 744, 492, 744 * 4, 32);
        // 54 header bytes plus 492 rows of 2976: 54 + 1464192 = 1464246.
        QCOMPARE(file.size(), 1464246);
        QCOMPARE(file.mid(2, 4).toHex(), QByteArray("b6571600"));
    }

    void saveReplacesOnlyWhenComplete()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"pic.bmp"_s);
        QVERIFY(BmpFile::Save(path, "BMfirst"));
        QVERIFY(BmpFile::Save(path, "BMsecond"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("BMsecond"));
        QString error;
        // A missing folder makes Save fail and report a reason.
        QVERIFY(!BmpFile::Save(dir.filePath(u"missing/pic.bmp"_s), "BM", &error));
        QVERIFY(!error.isEmpty());
        // Only pic.bmp is left in the folder, with no temporary or partial file beside it from
        // either save.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"pic.bmp"_s});
    }

    void proposedName()
    {
        // The name is the time as yyyyMMddhhmmss with .bmp.
        QCOMPARE(BmpFile::ProposedName(QDateTime(QDate(2024, 2, 5), QTime(7, 8, 9))), u"20240205070809.bmp"_s);
    }
};

// The month curve's daily values and the element curve's read, on both engines.
class TestCurveData : public QObject
{
    Q_OBJECT

private slots:
    void dailyValues_data() { Engines(); }
    void dailyValues();
    void elementCurveRead_data() { Engines(); }
    void elementCurveRead();
    void namesAreTheProgramsOwn();
    void missingWaterDatabaseCountsNoWater();
};

void TestCurveData::dailyValues()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    QFETCH(DbEngine, engine);
    TempDatabases dbs;
    QString error;
    const DbConnectionSettings settings = dbs.Fresh(engine, &error);
    QVERIFY2(engine == DbEngine::Sqlite || !settings.database.isEmpty(), qPrintable(error));
    DbConnection data;
    QVERIFY2(data.Open(settings, u"test-daywave", DbKind::Data), qPrintable(data.LastError()));
    DataTableWriter writer(data);
    QVERIFY(writer.Insert(DataTableWriter::Table::History, {
        // Day 1: 20 and 10 count, the missing value does not; the month's first
        // midnight closes 29 February, the next midnight closes day 1.
        // Evaporation levels on e2.
        Row(1, March(1, 0, 0), 99, 32767), Row(1, March(1, 0, 10), 32767, 120.4),
        Row(1, March(1, 12, 0), 20, 118.0), Row(1, March(1, 23, 50), 32767, 116.9),
        Row(1, March(1, 23, 59, 59), 32767, 32767), Row(1, March(2, 0, 0), 10, 32767),
        // Day 2: only missing values. Day 3: a sum of exactly 0.
        Row(1, March(2, 12, 0), 32767, 32767), Row(1, March(3, 6, 0), -2.5), Row(1, March(3, 7, 0), 2.5),
        // Another station, and the other table.
        Row(2, March(1, 12, 0), 99, 99)}));
    QVERIFY(writer.Insert(DataTableWriter::Table::Current, {Row(1, March(1, 12, 0), 70)}));

    // The water additions are kept in a separate SQLite file; each addw row gives a station, a
    // time, an amount and a channel.
    TempDatabases water;
    DbConnection zfl;
    QVERIFY(zfl.Open(water.SqliteFile(u"zfl.db"_s), u"test-water", DbKind::WaterAdditions));
    const QString add = u"INSERT INTO addw (FacIndex, AddTime, AddVal, Tongdao) VALUES (?, ?, ?, ?)"_s;
    QVERIFY(zfl.Exec(add, {1, u"2024-03-01 08:00:00"_s, 3.0, 2}));
    QVERIFY(zfl.Exec(add, {1, u"2024-03-01 23:59:59"_s, 2.0, 2}));
    QVERIFY(zfl.Exec(add, {1, u"2024-03-02 00:00:00"_s, 7.0, 2}));   // still day 1
    QVERIFY(zfl.Exec(add, {1, u"2024-03-02 00:00:01"_s, 4.0, 2}));   // the next day
    QVERIFY(zfl.Exec(add, {1, u"2024-03-01 09:00:00"_s, 9.0, 1}));   // another channel
    QVERIFY(zfl.Exec(add, {2, u"2024-03-01 09:00:00"_s, 9.0, 2}));   // another station

    // The reader reads values through data and water added per day through zfl.
    DayWaveReader reader(data, &zfl);
    DayWaveQuery q{u"dHistory"_s, 1, u"e1"_s, 2024, 3};
    DayValues avg;
    QVERIFY2(reader.DataDayAvg(q, avg), qPrintable(reader.LastError()));
    QCOMPARE(avg.size(), 31);
    // Day 1's average is (20 + 10) / 2 = 15: the 99 at midnight belongs to 29 February and the
    // 32767 rows are left out.
    QCOMPARE(avg[0], 15.0);
    // Day 2 holds only missing values, so it has no value rather than 0.
    QVERIFY(!avg[1].has_value());
    // Day 3's −2.5 and 2.5 give a true 0, which is kept as a value.
    QCOMPARE(avg[2], 0.0);
    // Day 31 has no rows and so no value, yet March still yields 31 entries.
    QVERIFY(!avg[30].has_value());
    DayValues sum;
    QVERIFY(reader.Compute(DayWaveKindOf(104), q, sum));
    // The sum over day 1 is 20 + 10 = 30.
    QCOMPARE(sum[0], 30.0);
    QVERIFY(!sum[1].has_value());
    QCOMPARE(sum[2], 0.0);
    // 120.4 − 116.9 + 12.0
    DayValues evap;
    q.column = u"e2"_s;
    QVERIFY(reader.Compute(DayWaveKindOf(110), q, evap));
    // The level falls from the day's first reading, 120.4, to its last, 116.9, and 3 + 2 + 7 = 12
    // of station 1's channel-2 water falls in day 1; the 118.0 in between makes no difference.
    QVERIFY(std::fabs(*evap[0] - 15.5) < 1e-9);
    QVERIFY(!evap[1].has_value());   // water added, but no level: no value
    // The real-time table holds its own rows.
    DayValues current;
    QVERIFY(reader.DataDayAvg({u"dCurrent"_s, 1, u"e1"_s, 2024, 3}, current));
    // dCurrent's single 70 at noon on day 1 is that day's average.
    QCOMPARE(current[0], 70.0);
    // A failing statement stops at its day and says why.
    QVERIFY(TempDatabases::DropTable(settings, u"dHistory"_s));
    DayValues failed{1.0};
    QVERIFY(!reader.DataDaySum({u"dHistory"_s, 1, u"e1"_s, 2024, 3}, failed));
    // The failure on day 1 adds nothing, so the list keeps its one entry.
    QCOMPARE(failed.size(), 1);
    QVERIFY(!reader.LastError().isEmpty());
}

void TestCurveData::elementCurveRead()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    QFETCH(DbEngine, engine);
    TempDatabases dbs;
    QString error;
    const DbConnectionSettings settings = dbs.Fresh(engine, &error);
    QVERIFY2(engine == DbEngine::Sqlite || !settings.database.isEmpty(), qPrintable(error));
    {
        // This connection is destroyed at the end of the block, before LoadWave reaches the
        // database through the settings.
        DbConnection data;
        QVERIFY(data.Open(settings, u"test-wave-fill", DbKind::Data));
        DataTableWriter writer(data);
        QVERIFY(writer.Insert(DataTableWriter::Table::Current,
                              {Row(1, March(1, 10, 0, 0), 1), Row(1, March(1, 10, 0, 1), 32767),
                               Row(1, March(1, 10, 0, 2), 3), Row(1, March(1, 10, 0, 3), 4),
                               Row(2, March(1, 10, 0, 1), 9)}));
    }
    std::vector<tagWavePoint> points;
    // Both ends included; the missing value is read like the others.
    WorkGuard work(1);
    QVERIFY2(LoadWave(work, settings, {u"dCurrent"_s, 1, u"e1"_s, March(1, 10, 0, 0), March(1, 10, 0, 2)}, points,
                      error),
             qPrintable(error));
    // 10:00:00 to 10:00:02 inclusive gives three of station 1's rows, and station 2's row at
    // 10:00:01 is left out.
    QCOMPARE(points.size(), std::size_t(3));
    QCOMPARE(points[1].value, 32767.0);
    QCOMPARE(WavePointTime(points[2]), u"2024-03-01 10:00:02"_s);
    // Start equal to end is one second.
    QVERIFY(LoadWave(work, settings, {u"dCurrent"_s, 1, u"e1"_s, March(1, 10, 0, 3), March(1, 10, 0, 3)}, points,
                     error));
    QCOMPARE(points.size(), std::size_t(1));
    QCOMPARE(points[0].value, 4.0);
    // A cancelled read ends with an error.
    work.Cancel();
    // Cancelled before the call, so even a span of one day ends in failure.
    QVERIFY(!LoadWave(work, settings, {u"dCurrent"_s, 1, u"e1"_s, March(1, 0, 0), March(2, 0, 0)}, points, error));
}

void TestCurveData::namesAreTheProgramsOwn()
{
    TempDatabases dbs;
    DbConnection data;
    QVERIFY(data.Open(dbs.SqliteFile(), u"test-names", DbKind::Data));
    DayWaveReader reader(data, nullptr);
    DayValues out;
    // A non-data table, a column name carrying SQL, an unknown table name and e17 are each
    // refused, and out stays empty.
    QVERIFY(!reader.DataDayAvg({u"equ"_s, 1, u"e1"_s, 2024, 3}, out));
    QVERIFY(!reader.DataDayAvg({u"dHistory"_s, 1, u"e1; DROP TABLE dHistory"_s, 2024, 3}, out));
    QVERIFY(!reader.DataDayEvap({u"dHzdzfz"_s, 1, u"e1"_s, 2024, 3}, out));
    QVERIFY(!reader.DataDayAvg({u"dHistory"_s, 1, u"e17"_s, 2024, 3}, out));
    QVERIFY(out.isEmpty());
    std::vector<tagWavePoint> points;
    QString error;
    // The form of LoadWave that takes an open connection refuses the column x and the unknown
    // table name in the same way.
    QVERIFY(!LoadWave(data, {u"dHistory"_s, 1, u"x"_s, {}, {}}, points, error));
    QVERIFY(!LoadWave(data, {u"dHzdzfz"_s, 1, u"e1"_s, {}, {}}, points, error));
}

void TestCurveData::missingWaterDatabaseCountsNoWater()
{
    TempAppDir app(TempAppDir::Contents::Empty);
    DbConnection water;
    // OpenWaterAdditions fails when Tools/zfl/zfl.db is absent and does not create the file.
    QVERIFY(!OpenWaterAdditions(app.folder(), water));
    QVERIFY(!QFile::exists(app.filePath(u"Tools/zfl/zfl.db")));
    TempDatabases dbs;
    DbConnection data;
    QVERIFY(data.Open(dbs.SqliteFile(), u"test-nowater", DbKind::Data));
    DataTableWriter writer(data);
    QVERIFY(writer.Insert(DataTableWriter::Table::History,
                          {Row(1, March(1, 1, 0), 10), Row(1, March(1, 2, 0), 32767), Row(1, March(1, 3, 0), 7.5)}));
    // The reader gets the connection that failed to open.
    DayWaveReader reader(data, &water);
    DayValues evap;
    QVERIFY(reader.DataDayEvap({u"dHistory"_s, 1, u"e1"_s, 2024, 3}, evap));
    // With no water database the evaporation is just the fall in level, 10 − 7.5 = 2.5, and the
    // missing 02:00 reading is skipped.
    QCOMPARE(evap[0], 2.5);
}

CORVANE_TEST(TestDayWaveSheet)
CORVANE_TEST(TestLineChartRules)
CORVANE_TEST(TestBmpFile)
CORVANE_TEST(TestCurveData)

#include "tst_curves.moc"
