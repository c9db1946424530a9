#include "TestRegistry.h"

#include "core/shell/SingleInstance.h"

#include <QFile>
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

CORVANE_TEST(TestSingleInstance)
#include "tst_singleinstance.moc"
