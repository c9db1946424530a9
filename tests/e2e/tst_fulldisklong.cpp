#include "AsRoot.h"
#include "DiskFullRun.h"
#include "TestRegistry.h"

#include <QTest>

// The disk stays full for 80 s during the download, long past the batches
// asked for before it filled: those are kept in the room set aside for
// history, and the download pauses until there is room again.
class TestFullDiskLong : public QObject
{
    Q_OBJECT

private slots:
    void endAfter80sWithTheDiskFull();
};

void TestFullDiskLong::endAfter80sWithTheDiskFull()
{
    CORVANE_AS_ROOT(500000);
    DiskFullRun::EndWithTheDiskFull(80000);
}

CORVANE_TEST(TestFullDiskLong)
#include "tst_fulldisklong.moc"
