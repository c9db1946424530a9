/*
 * Checks RelayFrame on the host side. Build reads a record as local time in the current zone and
 * writes "C|station,epoch,values|C", with three decimals per value and 32767.000 for missing ones,
 * or returns an empty array when the date is invalid. Given the bytes between the markers,
 * ParseBody must return the same station and record text in several zones, including DST edges.
 * Numbers must use a point whatever the C numeric locale. Each case sets its zone through SetZone
 * before calling RelayFrame.
 */
#include "TestRegistry.h"

#include "RecordAt.h"
#include "RecordText.h"
#include "TimeZone.h"

#include "core/acquisition/workmode/RelayFrame.h"

#include <QTest>

#include <clocale>

using namespace Qt::StringLiterals;

// The host's side of the relay frame and the time it carries, with the time
// zone fixed per case.
class TestRelayFrame : public QObject
{
    Q_OBJECT

private slots:
    void build_data();
    void build();
    void datesThatSendNothing_data();
    void datesThatSendNothing();
    void timeRoundTrip_data();
    void timeRoundTrip();
    void numbersIgnoreTheLocale();

private:
    void SetZone(const QByteArray& tz) { m_zone.Set(tz); }
    ScopedTimeZone m_zone;
};

namespace {

// The fifteen missing-value fields that follow a frame's single value.
constexpr const char* kFifteenMissing = ",32767.000,32767.000,32767.000,32767.000,32767.000"
                                        ",32767.000,32767.000,32767.000,32767.000,32767.000"
                                        ",32767.000,32767.000,32767.000,32767.000,32767.000";

} // namespace

void TestRelayFrame::build_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<COneData>("record");
    QTest::addColumn<int>("FacIndex");
    QTest::addColumn<QByteArray>("expected");

    COneData r = RecordAt(2023, 11, 14, 22, 13, 20);
    r.value[0] = 12.3;
    QTest::newRow("UTC, one value") << "UTC0"_ba << r << 3 << "C|3,1700000000,12.300"_ba + kFifteenMissing + "|C";
    // CST-8 in POSIX notation is eight hours ahead of UTC, so 06:13:20 on the next day is the same
    // instant and gives the same epoch.
    r.day = 15;
    r.hour = 6;
    QTest::newRow("the same instant at UTC+8")
        << "CST-8"_ba << r << 3 << "C|3,1700000000,12.300"_ba + kFifteenMissing + "|C";

    COneData summer = RecordAt(2024, 7, 1, 12, 0, 0);
    // Values ch - 0.5 run from -0.5 to 14.5; channel 15 is then overwritten with 123456.789, which
    // is still written with three decimals.
    for (int ch = 0; ch < 16; ++ch)
        summer.value[ch] = ch - 0.5;
    summer.value[15] = 123456.789;
    // Local noon in July falls in summer time, two hours ahead of UTC, and the epoch counts from
    // that.
    QTest::newRow("central Europe in summer time, sixteen values")
        << "CET-1CEST,M3.5.0,M10.5.0/3"_ba << summer << 12
        << "C|12,1719828000,-0.500,0.500,1.500,2.500,3.500,4.500,5.500,6.500,7.500,8.500,9.500,10.500,"
           "11.500,12.500,13.500,123456.789|C"_ba;

    COneData late = RecordAt(2040, 1, 1, 0, 0, 0);
    late.value[0] = 1.0;
    // The epoch 2208988800 does not fit a signed 32-bit int, so it is written wrapped as
    // -2085978496.
    QTest::newRow("past 2038 the time is negative")
        << "UTC0"_ba << late << 1 << "C|1,-2085978496,1.000"_ba + kFifteenMissing + "|C";

    COneData leap = RecordAt(2024, 2, 29, 0, 0, 0);
    QTest::newRow("29 February of a leap year")
        << "UTC0"_ba << leap << 255 << "C|255,1709164800,32767.000"_ba + kFifteenMissing + "|C";
}

void TestRelayFrame::build()
{
    QFETCH(QByteArray, tz);
    QFETCH(COneData, record);
    QFETCH(int, FacIndex);
    QFETCH(QByteArray, expected);
    SetZone(tz);
    QCOMPARE(RelayFrame::Build(record, FacIndex), expected);
}

void TestRelayFrame::datesThatSendNothing_data()
{
    QTest::addColumn<COneData>("record");
    // Each row has one field out of range; Build must then produce nothing.
    QTest::newRow("month 0") << RecordAt(2024, 0, 1, 0, 0, 0);
    QTest::newRow("month 13") << RecordAt(2024, 13, 1, 0, 0, 0);
    QTest::newRow("year 1899") << RecordAt(1899, 12, 31, 23, 59, 59);
    QTest::newRow("day 0") << RecordAt(2024, 5, 0, 0, 0, 0);
    QTest::newRow("31 April") << RecordAt(2024, 4, 31, 0, 0, 0);
    QTest::newRow("29 February 2023") << RecordAt(2023, 2, 29, 0, 0, 0);
    // 2100 is not a leap year, being divisible by 100 but not by 400.
    QTest::newRow("29 February 2100") << RecordAt(2100, 2, 29, 0, 0, 0);
    QTest::newRow("hour 24") << RecordAt(2024, 5, 1, 24, 0, 0);
    QTest::newRow("minute 60") << RecordAt(2024, 5, 1, 0, 60, 0);
    QTest::newRow("second 60") << RecordAt(2024, 5, 1, 0, 0, 60);
    QTest::newRow("negative hour") << RecordAt(2024, 5, 1, -1, 0, 0);
}

void TestRelayFrame::datesThatSendNothing()
{
    QFETCH(COneData, record);
    SetZone("UTC0");
    // An invalid date makes Build return an empty frame and LocalTimeToEpoch return false.
    QVERIFY(RelayFrame::Build(record, 1).isEmpty());
    qint64 seconds = 0;
    QVERIFY(!RelayFrame::LocalTimeToEpoch(record, seconds));
}

void TestRelayFrame::timeRoundTrip_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<COneData>("record");
    // UTC, a fixed offset and two DST rules, each crossed with dates around a repeated hour and
    // the 2038 limit of a signed 32-bit time in UTC.
    const QByteArray zones[] = {"UTC0", "CST-8", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0"};
    const COneData dates[] = {
        RecordAt(2000, 1, 1, 0, 0, 0),
        RecordAt(2024, 7, 15, 13, 45, 59),
        RecordAt(2024, 10, 27, 2, 30, 0),  // the hour central Europe lives twice
        RecordAt(2038, 1, 19, 3, 14, 7),
        RecordAt(2038, 1, 19, 3, 14, 8),
        RecordAt(2099, 12, 31, 23, 59, 59),
    };
    for (const QByteArray& zone : zones) {
        for (const COneData& d : dates) {
            // Row names join the zone's first four characters, which differ between the zones,
            // with the date from RecordText for station 0, so every name is distinct.
            const QByteArray name = zone.left(4) + ' ' + RecordText(0, d).toLatin1();
            QTest::newRow(name.constData()) << zone << d;
        }
    }
}

void TestRelayFrame::timeRoundTrip()
{
    QFETCH(QByteArray, tz);
    QFETCH(COneData, record);
    SetZone(tz);
    const QByteArray frame = RelayFrame::Build(record, 7);
    QVERIFY(frame.startsWith("C|7,") && frame.endsWith("|C"));
    int FacIndex = 0;
    COneData back;
    // sliced(2, size - 4) strips "C|" and "|C" and leaves only the body that ParseBody expects.
    QVERIFY(RelayFrame::ParseBody(QByteArrayView(frame).sliced(2, frame.size() - 4), FacIndex, back));
    QCOMPARE(FacIndex, 7);
    // Comparing RecordText lines compares date, time and values together; even the repeated hour
    // must return as the same wall-clock time.
    QCOMPARE(RecordText(FacIndex, back), RecordText(7, record));
}

void TestRelayFrame::numbersIgnoreTheLocale()
{
    // Saves the current numeric locale name, or C when none is reported, so it can be restored.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const QByteArray saved = old ? QByteArray(old) : QByteArray("C");
    // de_DE writes a comma as the decimal separator, so points in the frame show that the numbers
    // do not follow LC_NUMERIC.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        QSKIP("de_DE.UTF-8 is not available (test.sh builds it into build/locale)");
    SetZone("UTC0");
    COneData r = RecordAt(2023, 11, 14, 22, 13, 20);
    r.value[0] = 1234.5;
    const QByteArray frame = RelayFrame::Build(r, 1000);
    int FacIndex = 0;
    COneData back;
    const bool parsed = RelayFrame::ParseBody(QByteArrayView(frame).sliced(2, frame.size() - 4), FacIndex, back);
    // The locale is restored before any QCOMPARE can return early, so a failure does not leave
    // de_DE set for later tests.
    std::setlocale(LC_NUMERIC, saved.constData());
    QCOMPARE(frame, "C|1000,1700000000,1234.500"_ba + kFifteenMissing + "|C");
    QVERIFY(parsed);
    QCOMPARE(back.value[0], 1234.5);
}

CORVANE_TEST(TestRelayFrame)
#include "tst_relayframe.moc"
