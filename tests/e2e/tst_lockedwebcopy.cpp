#include "HostFolder.h"
#include "OutageScenario.h"
#include "TestRegistry.h"

#include "core/storage/DbConnection.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A start that waits for the web copy: SIGTERM this long after it began.
constexpr int kTermAfterStartMs = 10000;
constexpr qint64 kStartEndBoundMs = 10000;
// A run whose writer waits for the web copy: the lock is held this long
// before the stations fall silent and the SIGTERM comes.
constexpr int kLockedMs = 3000;
constexpr qint64 kStoreEndBoundMs = 2000;

// Another program that holds the web copy's write lock, as a reader or a
// backup of the weather site may for longer than the busy time-out.
class WebCopyLock
{
public:
    bool Take(const QString& home)
    {
        return m_conn.Open(WebCopyDb(home), u"test-web-lock", DbKind::None) && m_conn.Begin()
            && m_conn.Exec(u"DELETE FROM equ WHERE FacIndex = -1"_s);
    }
    void Release()
    {
        m_conn.Rollback();
        m_conn.Close();
    }
    QString Error() const { return m_conn.LastError(); }

private:
    DbConnection m_conn;
};

} // namespace

// The real program, three simulated stations on the folder's SQLite data
// file, and a web copy another program holds locked: an end asked for while
// the program waits for that file, during its start or inside a store, is
// served at once, in order, and what was not stored is stored at the next
// start, once.
class TestLockedWebCopy : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void signalDuringAStartOnALockedWebCopy();
    void signalDuringAStoreOnALockedWebCopy();
};

void TestLockedWebCopy::init()
{
    QVERIFY2(QFile::exists(HostProgram::Program()), "the corvane program is not built");
}

// The web copy is locked across the whole start, and SIGTERM comes 10 s
// after it began: the program ends within 10 s, and nothing handed out is
// lost or doubled once it runs again without the lock.
void TestLockedWebCopy::signalDuringAStartOnALockedWebCopy()
{
    QTemporaryDir scratch;
    const QString home = scratch.filePath(u"home"_s);
    OutageScenario run(scratch.path());
    QVERIFY2(run.StartDownload(home, std::nullopt), qPrintable(run.Error()));
    QVERIFY2(run.EndQuietly(), qPrintable(run.Error()));

    WebCopyLock lock;
    QVERIFY2(lock.Take(home), qPrintable(lock.Error()));
    QVERIFY2(run.StartHost(), qPrintable(run.Error()));
    QTest::qWait(kTermAfterStartMs - OutageScenario::kQuietMs);
    qint64 endMs = -1;
    QVERIFY2(run.EndQuietly(&endMs), qPrintable(run.Error()));
    qInfo() << "SIGTERM" << kTermAfterStartMs << "ms after a start on a locked web copy: the end took" << endMs << "ms";
    QVERIFY2(endMs < kStartEndBoundMs, qPrintable(QString::number(endMs)));
    lock.Release();

    QVERIFY2(run.RestartAndDrain(), qPrintable(run.Error()));
    QVERIFY2(run.StoredOnce(), qPrintable(run.Error()));
}

// The web copy is locked during a download, so that the writer waits for it
// inside a store, and SIGTERM comes: the end does not wait out the busy
// time-out (within 2 s), and what waited for the web copy is stored once at
// the next start.
void TestLockedWebCopy::signalDuringAStoreOnALockedWebCopy()
{
    QTemporaryDir scratch;
    const QString home = scratch.filePath(u"home"_s);
    OutageScenario run(scratch.path());
    QVERIFY2(run.StartDownload(home, std::nullopt), qPrintable(run.Error()));

    WebCopyLock lock;
    QVERIFY2(lock.Take(home), qPrintable(lock.Error()));
    QTest::qWait(kLockedMs);
    qint64 endMs = -1;
    QVERIFY2(run.EndQuietly(&endMs), qPrintable(run.Error()));
    qInfo() << "SIGTERM while the writer waits for the locked web copy: the end took" << endMs << "ms";
    QVERIFY2(endMs < kStoreEndBoundMs, qPrintable(QString::number(endMs)));
    lock.Release();

    QVERIFY2(run.RestartAndDrain(), qPrintable(run.Error()));
    QVERIFY2(run.StoredOnce(), qPrintable(run.Error()));
    QVERIFY2(run.StallsWithinBound(), qPrintable(run.Error()));
}

CORVANE_TEST(TestLockedWebCopy)
#include "tst_lockedwebcopy.moc"
