/*
 * Tests RealtimeXml. XmlName turns any text into an XML name. MakeStation turns a station's
 * element codes and its newest row into a Station, using the Find callback and a missed text.
 * Build writes the stations under a root element as UTF-8 bytes. The tests call MakeStation before
 * Build, and a session language is in scope so that the resource strings load in English or
 * Chinese; the resulting bytes are compared exactly.
 */
#include "TestRegistry.h"
#include "core/monitor/MonitorIds.h"

#include "core/common/ResStrings.h"
#include "core/monitor/RealtimeXml.h"
#include "core/common/Session.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Code 101 "Temp" in °C, 102 "Hum" in %, user element 501 of station 2
// "Soil 1" in mm; everything else unknown.
bool Find(int code, int FacIndex, QString& name, QString& unit)
{
    // The station index matters only for 501. The same code therefore resolves for station 2 and
    // is unknown for station 3, which stationWithoutKnownElement relies on.
    switch (code) {
    case 101: name = u"Temp"_s; unit = u"°C"_s; return true;
    case 102: name = u"Hum"_s; unit = u"%"_s; return true;
    case 501:
        if (FacIndex != 2)
            return false;
        name = u"Soil 1"_s;
        unit = u"mm"_s;
        return true;
    default: return false;
    }
}

// Every code slot is first set to 100, which Find does not know, and then the listed codes
// overwrite the leading slots in order. Info(1, North, {101, 102}) thus gives 101, 102, 100, 100
// and so on.
RealtimeXml::StationInfo Info(int FacIndex, const QString& name, std::initializer_list<int> codes)
{
    RealtimeXml::StationInfo info;
    info.FacIndex = FacIndex;
    info.name = name;
    info.codes.fill(100);
    std::copy(codes.begin(), codes.end(), info.codes.begin());
    return info;
}

// Columns work like Info's codes: every column starts as "32767" and the listed values replace the
// first ones. North's second column keeps that fill, and the expected document shows its Hum as
// the missed text followed by the unit.
RealtimeXml::NewestRow Row(const QString& time, std::initializer_list<QString> columns)
{
    RealtimeXml::NewestRow row;
    row.time = time;
    row.columns.fill(u"32767"_s);
    std::copy(columns.begin(), columns.end(), row.columns.begin());
    return row;
}

} // namespace

class TestRealtimeXml : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void documentBytes_data();
    void documentBytes();
    void stationWithoutKnownElement();
};

// Each of <, >, &, colon, blank and slash becomes one underscore, so the ">&" in the markup row
// yields two. A leading digit or dash is kept behind an added underscore. Non-ASCII letters pass
// through unchanged, and an empty text gives a lone underscore.
void TestRealtimeXml::names_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << u"North"_s << u"North"_s;
    QTest::newRow("space") << u"Weather station"_s << u"Weather_station"_s;
    QTest::newRow("leading digit") << u"1st"_s << u"_1st"_s;
    QTest::newRow("leading dash") << u"-a"_s << u"_-a"_s;
    QTest::newRow("markup and colon") << u"a<b>&c:d"_s << u"a_b__c_d"_s;
    QTest::newRow("Chinese") << u"自动气象站"_s << u"自动气象站"_s;
    QTest::newRow("Chinese with blank and slash") << u"站 一/二"_s << u"站_一_二"_s;
    QTest::newRow("empty") << QString() << u"_"_s;
}

void TestRealtimeXml::names()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QCOMPARE(RealtimeXml::XmlName(text), name);
}

// Language 1 selects the English resource texts and 0 the Chinese ones. The expected documents are
// written in hex so that every byte is fixed, non-ASCII text and whitespace included.
void TestRealtimeXml::documentBytes_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QByteArray>("expected");
    // <?xml version="1.0" encoding="UTF-8"?>
    // <Weather_station>
    //     <North Time="2024-05-17 08:30:00" Temp="12.5°C" Hum="Missed%"/>
    //     <_2_West Time="2024-05-17 08:31:00" Temp="-3°C" Soil_1="Missedmm"/>
    // </Weather_station>
    QTest::newRow("English") << 1 << QByteArray::fromHex(
        "3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e0a"
        "3c576561746865725f73746174696f6e3e0a"
        "202020203c4e6f7274682054696d653d22323032342d30352d31372030383a33303a3030222054656d703d2231322e35c2b043222048756d3d224d697373656425222f3e0a"
        "202020203c5f325f576573742054696d653d22323032342d30352d31372030383a33313a3030222054656d703d222d33c2b0432220536f696c5f313d224d69737365646d6d222f3e0a"
        "3c2f576561746865725f73746174696f6e3e0a");
    // The same with 自动气象站, 时间 and 未接.
    QTest::newRow("Chinese") << 0 << QByteArray::fromHex(
        "3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e0a"
        "3ce887aae58aa8e6b094e8b1a1e7ab993e0a"
        "202020203c4e6f72746820e697b6e997b43d22323032342d30352d31372030383a33303a3030222054656d703d2231322e35c2b043222048756d3d22e69caae68ea525222f3e0a"
        "202020203c5f325f5765737420e697b6e997b43d22323032342d30352d31372030383a33313a3030222054656d703d222d33c2b0432220536f696c5f313d22e69caae68ea56d6d222f3e0a"
        "3c2fe887aae58aa8e6b094e8b1a1e7ab993e0a");
}

void TestRealtimeXml::documentBytes()
{
    QFETCH(int, language);
    QFETCH(QByteArray, expected);
    // The scope is created before any resource string is loaded, so the missed text and both names
    // passed to Build below come from the row's language.
    const Session::Scope session(Session::WithLanguage(language));
    const QString missed = LoadResString(MonitorIds::kStrMissed);
    // Sized to two up front because MakeStation fills an existing Station through its last
    // argument.
    QList<RealtimeXml::Station> stations(2);
    QVERIFY(RealtimeXml::MakeStation(Info(1, u"North"_s, {101, 102}), Row(u"2024-05-17 08:30:00"_s, {u"12.5"_s}),
                                     Find, missed, stations[0]));
    // Column e2 NULL reads as missing, never as another station's value.
    RealtimeXml::NewestRow west = Row(u"2024-05-17 08:31:00"_s, {u"-3"_s, QString(), u"32767"_s});
    // Code 500 is unknown to Find, so the NULL column under it adds no attribute. 501 resolves for
    // station 2, and its "32767" column is expected as the missed text plus mm. The name "2 West"
    // appears as _2_West, as the leading-digit and space rows of names_data would give.
    QVERIFY(RealtimeXml::MakeStation(Info(2, u"2 West"_s, {101, 500, 501}), west, Find, missed, stations[1]));
    // The root element name and the time attribute name both come from resources, so they change
    // with the language, while the attribute names from Find stay the same.
    const QByteArray bytes = RealtimeXml::Build(LoadResString(MonitorIds::kStrWeatherStation), LoadResString(MonitorIds::kStrTime), stations);
    // Comparing as text first gives a readable failure message; the hex comparison then pins the
    // exact bytes, encoding included.
    QCOMPARE(QString::fromUtf8(bytes), QString::fromUtf8(expected));
    QCOMPARE(bytes.toHex(), expected.toHex());
}

void TestRealtimeXml::stationWithoutKnownElement()
{
    RealtimeXml::Station out;
    // For station 3 every listed code is unknown: 100, 500 and 777 always, and 501 because it
    // resolves only for station 2. MakeStation therefore reports false.
    QVERIFY(!RealtimeXml::MakeStation(Info(3, u"Empty"_s, {100, 500, 501, 777}),
                                      Row(u"2024-05-17 08:30:00"_s, {u"1"_s, u"2"_s}), Find, u"M"_s, out));
    // Two channels of one element: the attribute keeps the later value.
    QVERIFY(RealtimeXml::MakeStation(Info(1, u"Twice"_s, {101, 101}), Row(u"t"_s, {u"1"_s, u"2"_s}), Find,
                                     u"M"_s, out));
    // One station whose two channels both carry 101 yields a single Temp attribute with the second
    // column's value. The root and time names appear exactly as passed.
    QCOMPARE(RealtimeXml::Build(u"R"_s, u"T"_s, {out}),
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<R>\n    <Twice T=\"t\" Temp=\"2°C\"/>\n</R>\n"));
}

CORVANE_TEST(TestRealtimeXml)
#include "tst_realtimexml.moc"
