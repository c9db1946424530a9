#include "AsRoot.h"
#include "DiskFullRun.h"
#include "TestRegistry.h"

#include <QTest>

namespace {

constexpr int kWholeMs = 400000;
// Long enough for a few history ticks and real-time polls on the full disk.
constexpr int kFullMs = 6000;

} // namespace

// The real program on the SQLite default, its program folder on a small file
// system of its own, three simulated stations. The disk fills up while the
// stations' loggers are being downloaded; the program is ended by SIGTERM,
// room is made, and the program starts again and finishes the download. Every
// history record the stations handed out must then be stored once: what could
// be neither stored nor kept had to stay in the station's logger. Real-time
// readings may be lost to a full disk, but none may be stored twice. The
// program's event loop, which polls the stations, is never held up longer
// than the bound.
class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void endWithTheDiskFull();
};

void TestFullDisk::endWithTheDiskFull()
{
    CORVANE_AS_ROOT(kWholeMs);
    DiskFullRun::EndWithTheDiskFull(kFullMs);
}

CORVANE_TEST(TestFullDisk)
#include "tst_fulldisk.moc"
