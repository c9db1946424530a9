#include "AsRoot.h"
#include "DiskFullRun.h"
#include "TestRegistry.h"

#include <QTest>

// The disk stays full for five minutes during the download, as it may over a
// weekend: a class of its own, so that it runs beside the others.
class TestFullDiskFiveMinutes : public QObject
{
    Q_OBJECT

private slots:
    void endAfterFiveMinutesWithTheDiskFull();
};

void TestFullDiskFiveMinutes::endAfterFiveMinutesWithTheDiskFull()
{
    CORVANE_AS_ROOT(590000);
    DiskFullRun::EndWithTheDiskFull(5 * 60000);
}

CORVANE_TEST(TestFullDiskFiveMinutes)
#include "tst_fulldiskfiveminutes.moc"
