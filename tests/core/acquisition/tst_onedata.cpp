/*
 * Checks COneData's default sample and which stamped times IsValidTime accepts. Each row of
 * validTime_data is stamped into a sample with the valid flag set, and the same sample is then
 * checked again with the flag cleared, which shows the flag alone is enough to refuse it.
 */
#include "TestRegistry.h"

#include "core/acquisition/OneData.h"

#include <QTest>

class TestOneData : public QObject
{
    Q_OBJECT

private slots:
    void defaultSample();
    void validTime_data();
    void validTime();
};

void TestOneData::defaultSample()
{
    // A default sample holds 0x7FFF in each of the sixteen raw slots and 32767.0 in each value,
    // the number the analysis tests treat as a missing reading.
    const COneData d;
    QCOMPARE(QList<int>({d.year, d.month, d.day, d.hour, d.minute, d.second}),
             QList<int>({2000, 1, 1, 0, 0, 0}));
    QCOMPARE(d.valid, quint8(0));
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(d.raw[i], 0x7FFF);
        QCOMPARE(d.value[i], 32767.0);
    }
    // The default time is acceptable in itself, so the refusal here comes from valid being 0;
    // setting it to 1 on a copy flips the result.
    QVERIFY(!d.IsValidTime());
    COneData stamped = d;
    stamped.valid = 1;
    QVERIFY(stamped.IsValidTime());
}

void TestOneData::validTime_data()
{
    QTest::addColumn<QList<int>>("time"); // year month day hour minute second
    QTest::addColumn<bool>("valid");
    // Day counts are checked against the month only in February: 31 April, 31 June and even day 40
    // of May pass.
    QTest::newRow("31 April") << QList<int>{2024, 4, 31, 12, 0, 0} << true;
    QTest::newRow("31 June") << QList<int>{2024, 6, 31, 0, 0, 0} << true;
    QTest::newRow("day 40 of May") << QList<int>{2024, 5, 40, 0, 0, 0} << true;
    QTest::newRow("29 Feb 2000") << QList<int>{2000, 2, 29, 0, 0, 0} << true;
    QTest::newRow("29 Feb 2024") << QList<int>{2024, 2, 29, 23, 59, 59} << true;
    QTest::newRow("29 Feb 2023") << QList<int>{2023, 2, 29, 0, 0, 0} << false;
    // 2100 is divisible by 100 but not by 400, so it has no 29 February; 2000, divisible by 400,
    // has one.
    QTest::newRow("29 Feb 2100") << QList<int>{2100, 2, 29, 0, 0, 0} << false;
    QTest::newRow("30 Feb 2024") << QList<int>{2024, 2, 30, 0, 0, 0} << false;
    QTest::newRow("28 Feb 2023") << QList<int>{2023, 2, 28, 0, 0, 0} << true;
    // Years before 2000 are refused.
    QTest::newRow("year 1999") << QList<int>{1999, 12, 31, 23, 59, 59} << false;
    QTest::newRow("month 0") << QList<int>{2024, 0, 1, 0, 0, 0} << false;
    QTest::newRow("month 13") << QList<int>{2024, 13, 1, 0, 0, 0} << false;
    QTest::newRow("day 0") << QList<int>{2024, 1, 0, 0, 0, 0} << false;
    // Both ends of the hour, minute and second ranges are probed, including negative values.
    QTest::newRow("hour 24") << QList<int>{2024, 1, 1, 24, 0, 0} << false;
    QTest::newRow("hour -1") << QList<int>{2024, 1, 1, -1, 0, 0} << false;
    QTest::newRow("minute 60") << QList<int>{2024, 1, 1, 0, 60, 0} << false;
    QTest::newRow("second 60") << QList<int>{2024, 1, 1, 0, 0, 60} << false;
    QTest::newRow("second -1") << QList<int>{2024, 1, 1, 0, 0, -1} << false;
}

void TestOneData::validTime()
{
    QFETCH(QList<int>, time);
    QFETCH(bool, valid);
    COneData d;
    d.valid = 1;
    d.year = time[0];
    d.month = time[1];
    d.day = time[2];
    d.hour = time[3];
    d.minute = time[4];
    d.second = time[5];
    QCOMPARE(d.IsValidTime(), valid);
    // With the flag cleared every row is refused, even one whose fields are all in range.
    d.valid = 0;
    QVERIFY(!d.IsValidTime());
}

CORVANE_TEST(TestOneData)
#include "tst_onedata.moc"
