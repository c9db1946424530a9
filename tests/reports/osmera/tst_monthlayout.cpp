/*
 * Checks the month table's layout functions against fixed numbers, then paints the table into an
 * image and probes the pixels. HourField, HourHeader, HourRect, Lines, HeaderTexts and TitleText
 * are compared value by value. drawnLinesAndCells runs DrawTable on a white 1640×920 image and
 * looks for dark or blank pixels where lines should or should not be. Both halves rely on the same
 * coordinates: the table spans x 40–1600 and y 40–880. A change to the layout constants therefore
 * has to be made in the expected lists and in the probe points together.
 */
#include "TestRegistry.h"

#include "ReportTestSupport.h"

#include "reports/osmera/MonthTable.h"
#include "reports/osmera/MonthTableLayout.h"

#include <QPainter>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using reporttest::BlankAround;
using reporttest::DarkAt;

// The table's geometry as data, and probes of what it draws.
class TestMonthLayout : public QObject
{
    Q_OBJECT

private slots:
    void hourColumns_data();
    void hourColumns();
    void lines();
    void headerTexts();
    void title_data();
    void title();
    void drawnLinesAndCells();
};

void TestMonthLayout::hourColumns_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("header");
    // Columns run from 21 o'clock round to 20 o'clock. Columns 0–2 take fields 24–26 (h21–h23),
    // and from column 3 on, column c takes field c, since field 3 is h0. Column 17, for example,
    // is 14 o'clock in field 17.
    QTest::newRow("first: 21 o'clock") << 0 << 24 << u"21时"_s;
    QTest::newRow("23 o'clock") << 2 << 26 << u"23时"_s;
    QTest::newRow("midnight") << 3 << 3 << u"00时"_s;
    QTest::newRow("05 o'clock") << 8 << 8 << u"05时"_s;
    QTest::newRow("14 o'clock") << 17 << 17 << u"14时"_s;
    QTest::newRow("last: 20 o'clock") << 23 << 23 << u"20时"_s;
}

void TestMonthLayout::hourColumns()
{
    QFETCH(int, column);
    QFETCH(int, field);
    QFETCH(QString, header);
    QCOMPARE(MonthTableLayout::HourField(column), field);
    QCOMPARE(MonthTableLayout::HourHeader(column), header);
    // Hour cells are 50 wide starting at x 100, and row 0 starts at y 120, under the header and
    // the YY row. Column 23 therefore covers x 1250–1300, the same span as its header text.
    QCOMPARE(MonthTableLayout::HourRect(0, column), QRect(100 + 50 * column, 120, 50, 20));
}

void TestMonthLayout::lines()
{
    // Both lists are sorted by their end points before comparing, so the order Lines() returns
    // them in does not matter. A duplicated or missing line still makes the comparison fail.
    const auto key = [](const QLine& l) { return std::tuple(l.x1(), l.y1(), l.x2(), l.y2()); };
    QList<QLine> actual = MonthTableLayout::Lines();
    QList<QLine> expected = {
        // header frame and its divisions
        {40, 40, 1600, 40}, {1600, 40, 1600, 100}, {40, 100, 1600, 100}, {40, 40, 40, 100},
        {100, 40, 100, 100}, {100, 60, 1600, 60},
        // body frame
        {40, 100, 40, 880}, {100, 100, 100, 880},
        // both sides of 02, 08, 14 and 20 o'clock
        {350, 60, 350, 880}, {400, 60, 400, 880}, {650, 60, 650, 880}, {700, 60, 700, 880},
        {950, 60, 950, 880}, {1000, 60, 1000, 880}, {1250, 60, 1250, 880}, {1300, 60, 1300, 880},
        // statistics
        {1300, 80, 1500, 80}, {1350, 80, 1350, 880}, {1450, 80, 1450, 880}, {1400, 60, 1400, 880},
        {1500, 60, 1500, 880}, {1550, 60, 1550, 880}, {1600, 100, 1600, 880},
        // under "YY" and under the rows 5, 10, 11, 16, 21, 22, 27, 33 ... 38
        {40, 120, 1600, 120}, {40, 220, 1600, 220}, {40, 320, 1600, 320}, {40, 340, 1600, 340},
        {40, 440, 1600, 440}, {40, 540, 1600, 540}, {40, 560, 1600, 560}, {40, 660, 1600, 660},
        {40, 780, 1600, 780}, {40, 800, 1600, 800}, {40, 820, 1600, 820}, {40, 840, 1600, 840},
        {40, 860, 1600, 860}, {40, 880, 1600, 880},
    };
    const auto byKey = [&](const QLine& a, const QLine& b) { return key(a) < key(b); };
    std::sort(actual.begin(), actual.end(), byKey);
    std::sort(expected.begin(), expected.end(), byKey);
    QCOMPARE(actual, expected);
}

void TestMonthLayout::headerTexts()
{
    const QList<MonthTableLayout::Text> texts = MonthTableLayout::HeaderTexts(u"气温"_s);
    const auto find = [&](const QRect& rect) {
        for (const auto& t : texts) {
            if (t.rect == rect)
                return t.text;
        }
        // No header uses this string, so a rectangle with no text shows up as a readable mismatch
        // rather than an empty string.
        return u"<none>"_s;
    };
    QCOMPARE(find(QRect(40, 40, 60, 60)), u"日 期"_s);
    QCOMPARE(find(QRect(100, 40, 1500, 20)), u"气温"_s);
    QCOMPARE(find(QRect(100, 60, 50, 40)), u"21时"_s);
    QCOMPARE(find(QRect(1250, 60, 50, 40)), u"20时"_s);
    // The statistics block has 24 次 over x 1300–1400 and 4 次 over x 1400–1500, each split into
    // 50-wide sub-columns on the row at y 80.
    QCOMPARE(find(QRect(1300, 60, 100, 20)), u"24 次"_s);
    QCOMPARE(find(QRect(1400, 60, 100, 20)), u"4 次"_s);
    QCOMPARE(find(QRect(1350, 80, 50, 20)), u"平均"_s);
    QCOMPARE(find(QRect(1400, 80, 50, 20)), u"合计"_s);
    QCOMPARE(find(QRect(1450, 100, 50, 20)), u"-"_s);
    QCOMPARE(find(QRect(1500, 60, 50, 40)), u"最高"_s);
    QCOMPARE(find(QRect(1550, 60, 50, 40)), u"最低"_s);
    QCOMPARE(find(QRect(40, 100, 60, 20)), u"YY"_s);
    // Counting the texts catches extra or duplicated entries that the rectangle lookups above
    // cannot see.
    QCOMPARE(texts.size(), 2 + 24 + 2 + 8 + 2 + 1);
}

void TestMonthLayout::title_data()
{
    QTest::addColumn<QString>("riqi");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("title");
    // A non-empty riqi is used verbatim, whatever year and month are passed. Only an empty one
    // falls back to the formatted date, with year and month zero-padded to four and two digits, so
    // 0 and 0 give 0000 年 00 月.
    QTest::newRow("from the first row") << u"2024年8月 青岛"_s << 2026 << 3 << u"2024年8月 青岛"_s;
    QTest::newRow("fallback") << QString() << 2026 << 3 << u"2026 年 03 月"_s;
    QTest::newRow("no date") << QString() << 0 << 0 << u"0000 年 00 月"_s;
}

void TestMonthLayout::title()
{
    QFETCH(QString, riqi);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QString, title);
    QCOMPARE(MonthTableLayout::TitleText(riqi, year, month), title);
}

void TestMonthLayout::drawnLinesAndCells()
{
    MonthCells cells;
    cells.cells[0][2] = u"1"_s;
    // The image is the table's full size: the table's extent plus a 40 margin on each side. The
    // blank probes at x 1620 and y 900 therefore test the margins.
    QImage image(1640, 920, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        MonthTableLayout::DrawTable(painter, cells, 2026, 3);
    }
    // Lines of the main observations' columns, none between the other hours.
    for (int x : {350, 400, 650, 700, 950, 1000, 1250, 1300, 1350, 1400, 1450, 1500, 1550, 1600, 40, 100})
        QVERIFY2(DarkAt(image, QPoint(x, 500), 1), qPrintable(QString::number(x)));
    // x 150 to 300 and x 450 are hour boundaries inside groups, e.g. 150 lies between 21 and 22
    // o'clock. x 1200 lies between 18 and 19 o'clock. Only the sides of the 02, 08, 14 and 20
    // o'clock columns are ruled.
    for (int x : {150, 200, 250, 300, 450, 1200})
        QVERIFY2(BlankAround(image, QPoint(x, 500), 2), qPrintable(QString::number(x)));
    // Row lines after row 5, 10, 11, ... none after row 6.
    for (int y : {120, 220, 320, 340, 440, 540, 560, 660, 780, 880})
        QVERIFY2(DarkAt(image, QPoint(800, y), 1), qPrintable(QString::number(y)));
    // Rows are 20 high from y 120, so the line under row n would be at 120 + 20n. That puts y 240
    // under row 6, 260 under row 7, 360 under row 12 and 760 under row 32, and none of these is
    // drawn.
    for (int y : {240, 260, 360, 760})
        QVERIFY2(BlankAround(image, QPoint(800, y), 2), qPrintable(QString::number(y)));
    // Header: the division under the element name stops at the date column.
    QVERIFY(DarkAt(image, QPoint(120, 60), 1));
    // x 48 lies inside the date column, which runs from y 40 to 100 without a division.
    QVERIFY(BlankAround(image, QPoint(48, 60), 1));
    // The statistics' sub-header line stops at the highest value's column.
    QVERIFY(DarkAt(image, QPoint(1490, 80), 1));
    // The sub-header line at y 80 runs from x 1300 to 1500, so 1490 is on it and 1505 is past its
    // end, in the highest value's column.
    QVERIFY(BlankAround(image, QPoint(1505, 80), 1));
    // Nothing right of or below the table.
    QVERIFY(BlankAround(image, QPoint(1620, 500), 5));
    QVERIFY(BlankAround(image, QPoint(800, 900), 5));
    // The title stands above the table's left end, the rest of that band is empty.
    QVERIFY(reporttest::NotBlank(image.copy(40, 20, 120, 16)));
    // Point (200, 12) of this copy is (600, 22) in the image, the middle of the title band, well
    // right of the title.
    QVERIFY(BlankAround(image.copy(400, 10, 400, 25), QPoint(200, 12), 10));
}

CORVANE_TEST(TestMonthLayout)
#include "tst_monthlayout.moc"
