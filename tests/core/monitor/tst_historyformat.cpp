/*
 * Tests how history records become table text. MakeColumns turns a station's 16 channel codes into
 * columns, using the lookup and the session language. CellText formats one value by its column's
 * code and decimals, the channel index and the station type. RowTexts joins a timestamp with the
 * texts of the shown columns. The cell cases run on columns built directly by Col, and the column
 * test uses ones from MakeColumns.
 */
#include "FakeStationLookup.h"
#include "TestRegistry.h"

#include "core/common/Session.h"
#include "core/monitor/HistoryFormat.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

CEleProInfo Element(int code, const QString& name, const QString& unit, int dots)
{
    CEleProInfo e;
    e.code = code;
    e.name = name;
    e.unit = unit;
    e.dots = dots;
    return e;
}

// Builds a shown column with an empty title; only decimals and code vary between the cell cases.
HistoryFormat::Column Col(int code, int decimals)
{
    return {decimals, true, code, QString()};
}

} // namespace

// How a history record is shown: columns from the station's elements, each
// value's text by its element and the station type.
class TestHistoryFormat : public QObject
{
    Q_OBJECT

private slots:
    void cellText_data();
    void cellText();
    void columnsFollowTheElements();
};

void TestHistoryFormat::cellText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("stationType");
    QTest::addColumn<QString>("text");

    // The value 32767 prints as "-", even when it is off by less than 1e-6, while 32766.99 is far
    // enough away to print as a number.
    QTest::newRow("missing") << 32767.0 << 101 << 1 << 0 << 2 << u"-"_s;
    QTest::newRow("missing within 1e-6") << 32767.0000004 << 101 << 1 << 0 << 2 << u"-"_s;
    QTest::newRow("near missing is a value") << 32766.99 << 101 << 2 << 0 << 2 << u"32766.99"_s;
    QTest::newRow("decimals round") << 21.46 << 101 << 1 << 0 << 2 << u"21.5"_s;
    QTest::newRow("no decimals") << 87.6 << 102 << 0 << 1 << 2 << u"88"_s;
    // On station type 2, wind speed codes 108, 143 and 129 add a force in brackets, and direction
    // codes 109 and 144 add a compass letter: 90 gives E and 350 gives N.
    QTest::newRow("wind speed force") << 5.0 << 108 << 1 << 2 << 2 << u"5.0(3)"_s;
    QTest::newRow("gust force") << 17.2 << 143 << 1 << 2 << 2 << u"17.2(8)"_s;
    QTest::newRow("calm") << 0.2 << 129 << 1 << 2 << 2 << u"0.2(0)"_s;
    QTest::newRow("direction") << 90.0 << 109 << 0 << 3 << 2 << u"90(E)"_s;
    QTest::newRow("direction 144") << 350.0 << 144 << 0 << 3 << 2 << u"350(N)"_s;
    // Channel 8 (index 7) carries the latitude, channel 9 (index 8) the longitude.
    QTest::newRow("portable latitude south") << -30.5 << 101 << 3 << 7 << 4 << u"S30°30'0.00\""_s;
    QTest::newRow("portable latitude zero") << 0.0 << 101 << 3 << 7 << 4 << u"S0°0'0.00\""_s;
    // For 120.2625, 0.2625 × 60 = 15.75, giving 15' and then 0.75 × 60 = 45.00". A negative
    // longitude takes W.
    QTest::newRow("portable longitude east") << 120.2625 << 101 << 4 << 8 << 4 << u"E120°15'45.00\""_s;
    QTest::newRow("portable longitude west") << -0.75 << 101 << 4 << 8 << 4 << u"W0°45'0.00\""_s;
    // As the real-time page shows it: 59.9999 s round into the next minute.
    QTest::newRow("portable seconds carry") << 120.0 + 1.0 / 60 - 1e-9 << 101 << 4 << 8 << 4 << u"E120°1'0.00\""_s;
    // Type 4 drops the wind suffix, but the missing marker still takes precedence over the
    // position format.
    QTest::newRow("portable has no wind suffix") << 5.0 << 108 << 1 << 2 << 4 << u"5.0"_s;
    QTest::newRow("portable missing position") << 32767.0 << 101 << 1 << 8 << 4 << u"-"_s;
    // Outside type 4, channel index 8 is an ordinary value printed with its decimals.
    QTest::newRow("channel 9 elsewhere is a number") << -30.5 << 101 << 1 << 8 << 2 << u"-30.5"_s;
}

void TestHistoryFormat::cellText()
{
    QFETCH(double, value);
    QFETCH(int, code);
    QFETCH(int, decimals);
    QFETCH(int, channel);
    QFETCH(int, stationType);
    QFETCH(QString, text);
    QCOMPARE(HistoryFormat::CellText(value, Col(code, decimals), channel, stationType), text);
}

void TestHistoryFormat::columnsFollowTheElements()
{
    FakeStationLookup lookup;
    lookup.AddBaseElement(Element(101, u"Air temperature"_s, u"℃"_s, 1));
    lookup.AddBaseElement(Element(109, u"Wind direction"_s, u"°"_s, 0));
    CUserDefEle vane;
    // The vane copies the base fields of code 109 but with its own unit and two decimals, then is
    // tied to station 3 under user code 502.
    static_cast<CEleProInfo&>(vane) = Element(109, u"Wind direction"_s, u"deg"_s, 2);
    vane.FacIndex = 3;
    vane.UserEle = 502;
    vane.UserDefName = u"Mast vane"_s;
    lookup.AddUserElement(vane);

    // Channels: catalogue element, none, user element of this station, user
    // code of another station, unknown catalogue code.
    int codes[16];
    std::fill(std::begin(codes), std::end(codes), 100);
    codes[0] = 101;
    codes[2] = 502;
    codes[3] = 503;
    codes[4] = 188;
    const Session::Scope english(Session::WithLanguage(1));
    // Station 3 is passed so that code 502 finds the vane; 503 has no element in this lookup.
    const HistoryFormat::Columns columns = HistoryFormat::MakeColumns(codes, 3, lookup);
    QVERIFY(columns[0].shown);
    // Headed as the query heads the same element.
    QCOMPARE(columns[0].title, u"Air temperature (℃)"_s);
    QCOMPARE(columns[0].decimals, 1);
    QVERIFY(!columns[1].shown);
    // A user element shows by the element it derives from.
    QVERIFY(columns[2].shown);
    // The column takes the code it derives from, 109, so direction text applies, along with the
    // vane's decimals and name.
    QCOMPARE(columns[2].code, 109);
    QCOMPARE(columns[2].decimals, 2);
    QCOMPARE(columns[2].title, u"Mast vane (deg)"_s);
    {
        const Session::Scope chinese(Session::WithLanguage(0));
        QCOMPARE(HistoryFormat::MakeColumns(codes, 3, lookup)[0].title, u"Air temperature ℃"_s);
    }
    QVERIFY(!columns[3].shown);
    QVERIFY(!columns[4].shown);
    // Unknown catalogue code 188 is not shown, and its column falls back to code 100.
    QCOMPARE(columns[4].code, 100);

    COneData r;
    r.year = 2024; r.month = 2; r.day = 29; r.hour = 23; r.minute = 5; r.second = 9;
    r.value[0] = 12.34;
    r.value[1] = 99;        // no column
    r.value[2] = 90;
    // Only shown columns give a cell, so the row is the zero-padded timestamp plus channels 1 and
    // 3. The value 90 prints with the vane's two decimals and the E of code 109.
    const QStringList row = HistoryFormat::RowTexts(r, columns, 2);
    QCOMPARE(row, QStringList({u"2024-02-29 23:05:09"_s, u"12.3"_s, u"90.00(E)"_s}));
}

CORVANE_TEST(TestHistoryFormat)
#include "tst_historyformat.moc"
