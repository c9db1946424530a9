/*
 * Checks three shared helpers with plain data: IsValidDateTime against calendar and range rows,
 * SystemErrorText against the C library's strerror text, and DetectOs against the machine name
 * that uname reports. Each slot stands alone and needs no files.
 */
#include "TestRegistry.h"

#include "core/common/CommonHelpers.h"

#include <QTest>

#include <sys/utsname.h>

#include <cerrno>
#include <cstring>

class TestHelpers : public QObject
{
    Q_OBJECT

private slots:
    void validDateTime_data();
    void validDateTime();
    void systemErrorText();
    void detectOs();
};

void TestHelpers::validDateTime_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<bool>("valid");
    // Leap years follow the Gregorian rule: 2000 and 2024 take 29 February, while 2100 and 2023 do
    // not.
    QTest::newRow("29 Feb 2000 (divisible by 400)") << 2000 << 2 << 29 << 0 << 0 << true;
    QTest::newRow("29 Feb 2024") << 2024 << 2 << 29 << 12 << 30 << true;
    QTest::newRow("29 Feb 2100 (century)") << 2100 << 2 << 29 << 0 << 0 << false;
    QTest::newRow("29 Feb 2023") << 2023 << 2 << 29 << 0 << 0 << false;
    QTest::newRow("28 Feb 2100") << 2100 << 2 << 28 << 0 << 0 << true;
    QTest::newRow("31 April") << 2024 << 4 << 31 << 0 << 0 << false;
    QTest::newRow("30 April") << 2024 << 4 << 30 << 0 << 0 << true;
    QTest::newRow("31 December") << 2024 << 12 << 31 << 23 << 59 << true;
    // A year before 2000 is rejected even on a real date.
    QTest::newRow("1999") << 1999 << 12 << 31 << 23 << 59 << false;
    QTest::newRow("month 0") << 2024 << 0 << 1 << 0 << 0 << false;
    QTest::newRow("month 13") << 2024 << 13 << 1 << 0 << 0 << false;
    QTest::newRow("day 0") << 2024 << 1 << 0 << 0 << 0 << false;
    // Hours run from 0 to 23 and minutes from 0 to 59; one past either end fails.
    QTest::newRow("hour 24") << 2024 << 1 << 1 << 24 << 0 << false;
    QTest::newRow("hour -1") << 2024 << 1 << 1 << -1 << 0 << false;
    QTest::newRow("minute 60") << 2024 << 1 << 1 << 0 << 60 << false;
    QTest::newRow("minute -1") << 2024 << 1 << 1 << 0 << -1 << false;
}

void TestHelpers::validDateTime()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(bool, valid);
    QCOMPARE(IsValidDateTime(year, month, day, hour, minute), valid);
}

void TestHelpers::systemErrorText()
{
    // The text is the local 8-bit form of strerror, and unknown or negative codes give an empty
    // string rather than a generic message.
    QCOMPARE(SystemErrorText(ECONNREFUSED), QString::fromLocal8Bit(std::strerror(ECONNREFUSED)));
    QVERIFY(!SystemErrorText(ENOENT).isEmpty());
    QVERIFY2(SystemErrorText(987654).isEmpty(), "an unknown code has no text");
    QVERIFY(SystemErrorText(-3).isEmpty());
}

void TestHelpers::detectOs()
{
    int bitness = -1;
    int osCode = -1;
    DetectOs(bitness, osCode);
    // On this platform the test expects an OS code of 6.
    QCOMPARE(osCode, 6);
    utsname name {};
    QCOMPARE(uname(&name), 0);
    const QByteArray machine(name.machine);
    // Bitness follows the uname machine: 64 for x86_64 and aarch64, 32 for i686 and armv7l, and
    // for any other machine it need only be one of the two.
    if (machine == "x86_64" || machine == "aarch64")
        QCOMPARE(bitness, 64);
    else if (machine == "i686" || machine == "armv7l")
        QCOMPARE(bitness, 32);
    else
        QVERIFY(bitness == 32 || bitness == 64);
}

CORVANE_TEST(TestHelpers)
#include "tst_helpers.moc"
