#include "TestRegistry.h"

#include "core/monitor/FaultSummary.h"

#include <QTest>

using Tell = FaultSummary::Tell;

// A fault told without a flood: the first occurrence at once, then what
// happened meanwhile at most once a period, then the end with the whole count.
class TestFaultSummary : public QObject
{
    Q_OBJECT

private slots:
    void toldAtStartOncePerPeriodAndAtTheEnd();
};

void TestFaultSummary::toldAtStartOncePerPeriodAndAtTheEnd()
{
    FaultSummary fault(1000);
    const auto check = [](const FaultSummary::Line& line, Tell tell, qint64 count, qint64 total) {
        return line.tell == tell && line.count == count && line.total == total;
    };
    QVERIFY(check(fault.Clear(), Tell::Nothing, 0, 0));
    QVERIFY(check(fault.Add(3, 0), Tell::Start, 3, 3));
    QVERIFY(fault.On());
    // Within the period only counted; the first add past it tells what came since the last line.
    QVERIFY(check(fault.Add(2, 400), Tell::Nothing, 0, 5));
    QVERIFY(check(fault.Add(1, 999), Tell::Nothing, 0, 6));
    QVERIFY(check(fault.Add(4, 1000), Tell::Summary, 7, 10));
    // A quiet while is no line of its own: the next add after it is.
    QVERIFY(check(fault.Add(1, 1500), Tell::Nothing, 0, 11));
    QVERIFY(check(fault.Add(1, 9000), Tell::Summary, 2, 12));
    QVERIFY(check(fault.Clear(), Tell::End, 12, 12));
    QVERIFY(!fault.On());
    // A new fault starts counting afresh.
    QVERIFY(check(fault.Add(5, 9100), Tell::Start, 5, 5));
    QVERIFY(check(fault.Clear(), Tell::End, 5, 5));
}

CORVANE_TEST(TestFaultSummary)
#include "tst_faultsummary.moc"
