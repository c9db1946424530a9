#include "TestRegistry.h"

#include "core/common/StallWatch.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

qint64 ReadFigure(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 ms = file.readAll().trimmed().toLongLong(&ok);
    return ok ? ms : -1;
}

} // namespace

// The diagnostic of the end-to-end tests: the event loop's longest stall, in
// a file the environment names.
class TestStallWatch : public QObject
{
    Q_OBJECT

private slots:
    void offUnlessTheEnvironmentNamesAFile();
    void keepsTheLongestStallInItsFile();
};

void TestStallWatch::offUnlessTheEnvironmentNamesAFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"stall"_s);
    qunsetenv("CORVANE_STALL_FILE");
    QVERIFY(!StallWatch::FromEnvironment());
    QVERIFY(!QFile::exists(path));
    qputenv("CORVANE_STALL_FILE", QFile::encodeName(path));
    const std::unique_ptr<StallWatch> watch = StallWatch::FromEnvironment();
    qunsetenv("CORVANE_STALL_FILE");
    QVERIFY(watch);
    QCOMPARE(ReadFigure(path), 0);
}

void TestStallWatch::keepsTheLongestStallInItsFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"stall"_s);
    StallWatch watch(path, 10);
    QTest::qWait(50);
    QCOMPARE(ReadFigure(path), watch.LongestMs());

    // The loop held for 400 ms: the next expiry is that late, less its period.
    QThread::msleep(400);
    QTest::qWait(50);
    QVERIFY2(watch.LongestMs() >= 390, qPrintable(QString::number(watch.LongestMs())));
    QCOMPARE(ReadFigure(path), watch.LongestMs());

    // A shorter stall later leaves the longest as it was.
    const qint64 longest = watch.LongestMs();
    QThread::msleep(100);
    QTest::qWait(50);
    QCOMPARE(watch.LongestMs(), longest);
    QCOMPARE(ReadFigure(path), longest);
}

CORVANE_TEST(TestStallWatch)
#include "tst_stallwatch.moc"
