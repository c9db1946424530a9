#include "TestRegistry.h"

#include "TempAppDir.h"

#include "core/shell/SingleInstance.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace Qt::StringLiterals;

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondFindsTheFirst();
    void raiseOnlyOnceListening();
    void lockGoesWithTheFirst();
    void lockLivesInTheProgramFolder();
    void closingInstanceIsNotRaised();
};

void TestSingleInstance::secondFindsTheFirst()
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QVERIFY(first.Acquire());
    SingleInstance second(dir.path());
    QVERIFY(!second.Acquire());
    // Another name is another program.
    SingleInstance other(dir.path(), u"other"_s);
    QVERIFY(other.Acquire());
}

void TestSingleInstance::raiseOnlyOnceListening()
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QVERIFY(first.Acquire());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    SingleInstance second(dir.path());
    QVERIFY(!second.Acquire());
    // The first is still at its login: nothing to raise, the second just ends.
    QVERIFY(!second.AskRunningToRaise(200));

    QVERIFY(first.Listen());
    QVERIFY(QFile::exists(first.SocketPath()));
    bool reached = false;
    std::thread later([&] {
        SingleInstance third(dir.path());
        reached = third.AskRunningToRaise(3000);
    });
    QTRY_COMPARE(raised.count(), 1);
    later.join();
    QVERIFY(reached);
}

void TestSingleInstance::lockGoesWithTheFirst()
{
    QTemporaryDir dir;
    {
        SingleInstance first(dir.path());
        QVERIFY(first.Acquire());
        QVERIFY(first.Listen());
    }
    // A socket file left behind does not stop the next first instance.
    SingleInstance next(dir.path());
    QVERIFY(next.Acquire());
    QVERIFY(next.Listen());
}

void TestSingleInstance::lockLivesInTheProgramFolder()
{
    TempAppDir app(TempAppDir::Contents::Empty);
    QVERIFY(app.isValid());
    QTemporaryDir desktopRuntime;
    QTemporaryDir cronRuntime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(desktopRuntime.path()));
    SingleInstance desktop(app.path());
    QVERIFY(desktop.Acquire());
    QCOMPARE(QFileInfo(desktop.LockPath()).path(), app.path());
    // A start from cron or su has a runtime folder of its own, or none at all:
    // the same program folder still refuses it.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(cronRuntime.path()));
    SingleInstance cron(app.path());
    const bool cronAcquired = cron.Acquire();
    qunsetenv("XDG_RUNTIME_DIR");
    SingleInstance service(app.path());
    const bool serviceAcquired = service.Acquire();
    qputenv("XDG_RUNTIME_DIR", saved);
    QVERIFY(!cronAcquired);
    QVERIFY(!serviceAcquired);
    // Another program folder is another installation.
    QTemporaryDir other;
    SingleInstance second(other.path());
    QVERIFY(second.Acquire());
}

void TestSingleInstance::closingInstanceIsNotRaised()
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QVERIFY(first.Acquire());
    QVERIFY(first.Listen());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    bool reached = true;
    // A first instance that has begun to close answers no more: the later
    // start is not told that its request was taken.
    first.StopListening();
    std::thread later([&] {
        SingleInstance second(dir.path());
        reached = second.AskRunningToRaise(300);
    });
    QTest::qWait(400);
    later.join();
    QVERIFY(!reached);
    QCOMPARE(raised.count(), 0);
}

CORVANE_TEST(TestSingleInstance)
#include "tst_singleinstance.moc"
