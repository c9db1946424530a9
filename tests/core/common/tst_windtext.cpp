/*
 * Data-driven checks of two wind texts: BeaufortForce turns a speed into a force from 0 to 18, and
 * CompassPoint turns a bearing into one of sixteen point names. Each _data slot lists input and
 * expected output on both sides of band edges, plus out-of-range and NaN inputs, and QTest runs
 * the matching slot once per row.
 */
#include "TestRegistry.h"

#include "core/common/WindText.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

class TestWindText : public QObject
{
    Q_OBJECT

private slots:
    void beaufort_data();
    void beaufort();
    void compass_data();
    void compass();
};

void TestWindText::beaufort_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("force");
    // Each pair of rows straddles one band edge: 0.29 is still force 0, while 0.3 is already force
    // 1.
    QTest::newRow("0.29") << 0.29 << 0;
    QTest::newRow("0.3") << 0.3 << 1;
    QTest::newRow("1.59") << 1.59 << 1;
    QTest::newRow("1.6") << 1.6 << 2;
    QTest::newRow("10.79") << 10.79 << 5;
    QTest::newRow("10.8") << 10.8 << 6;
    QTest::newRow("13.9") << 13.9 << 7;
    QTest::newRow("24.5") << 24.5 << 10;
    QTest::newRow("61.29") << 61.29 << 17;
    QTest::newRow("61.3") << 61.3 << 18;
    QTest::newRow("100") << 100.0 << 18;
    // Zero, negative and NaN speeds all give force 0. Infinity, like 100, gives the top force 18.
    QTest::newRow("0") << 0.0 << 0;
    QTest::newRow("-5") << -5.0 << 0;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 18;
}

void TestWindText::beaufort()
{
    QFETCH(double, speed);
    QFETCH(int, force);
    QCOMPARE(BeaufortForce(speed), force);
}

void TestWindText::compass_data()
{
    QTest::addColumn<double>("direction");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0.0 << u"N"_s;
    QTest::newRow("11.25") << 11.25 << u"N"_s;
    // A sector's upper edge belongs to that sector: 11.25 is still N, but anything above it, even
    // 11.255, is NNE. The same holds at 33.75 and at 348.75.
    QTest::newRow("11.255 (between listed bounds)") << 11.255 << u"NNE"_s;
    QTest::newRow("11.26") << 11.26 << u"NNE"_s;
    QTest::newRow("33.75") << 33.75 << u"NNE"_s;
    QTest::newRow("33.755") << 33.755 << u"NE"_s;
    QTest::newRow("45") << 45.0 << u"NE"_s;
    QTest::newRow("90") << 90.0 << u"E"_s;
    QTest::newRow("101.25") << 101.25 << u"E"_s;
    QTest::newRow("101.26") << 101.26 << u"ESE"_s;
    QTest::newRow("146.25") << 146.25 << u"SE"_s;
    QTest::newRow("168.76") << 168.76 << u"S"_s;
    QTest::newRow("180") << 180.0 << u"S"_s;
    QTest::newRow("191.2501") << 191.2501 << u"SSW"_s;
    QTest::newRow("225") << 225.0 << u"SW"_s;
    QTest::newRow("258.75") << 258.75 << u"WSW"_s;
    QTest::newRow("270") << 270.0 << u"W"_s;
    QTest::newRow("303.76") << 303.76 << u"NW"_s;
    QTest::newRow("326.255") << 326.255 << u"NNW"_s;
    QTest::newRow("348.75") << 348.75 << u"NNW"_s;
    QTest::newRow("348.755") << 348.755 << u"N"_s;
    QTest::newRow("348.76") << 348.76 << u"N"_s;
    // Bearings of 360 or more, negative bearings and NaN all come out as N.
    QTest::newRow("360") << 360.0 << u"N"_s;
    QTest::newRow("360.5") << 360.5 << u"N"_s;
    QTest::newRow("-1") << -1.0 << u"N"_s;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << u"N"_s;
}

void TestWindText::compass()
{
    QFETCH(double, direction);
    QFETCH(QString, name);
    QCOMPARE(CompassPoint(direction), name);
}

CORVANE_TEST(TestWindText)
#include "tst_windtext.moc"
