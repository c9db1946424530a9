/*
 * Checks that GuiThread::IsCurrent is true on the thread that runs the tests and false inside a
 * QThread started from it.
 */
#include "TestRegistry.h"

#include "core/common/GuiThread.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

// What the GUI-thread assertion of the GUI-only objects decides on.
class TestGuiThread : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheApplicationsThreadIsTheGuiThread();
};

void TestGuiThread::onlyTheApplicationsThreadIsTheGuiThread()
{
    QVERIFY(GuiThread::IsCurrent());
    // -1 marks a worker that never ran, and the 10 s wait must succeed before 0 is checked.
    std::atomic<int> onWorker{-1};
    std::unique_ptr<QThread> worker(QThread::create([&onWorker] { onWorker = GuiThread::IsCurrent() ? 1 : 0; }));
    worker->start();
    QVERIFY(worker->wait(10000));
    QCOMPARE(onWorker.load(), 0);
}

CORVANE_TEST(TestGuiThread)
#include "tst_guithread.moc"
