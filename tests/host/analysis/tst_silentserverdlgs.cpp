#include "../shell/ShellFixture.h"
#include "OnDesktop.h"
#include "RecordingMessageBox.h"
#include "ServerProxy.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "YearFixture.h"

#include "core/analysis/AnalysisIds.h"
#include "core/analysis/StatisticsIds.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/storage/DataTableWriter.h"
#include "core/storage/DbConnection.h"
#include "core/storage/StorageIds.h"
#include "core/storage/WorkGuard.h"
#include "host/analysis/DataCountDlg.h"
#include "host/analysis/DataQueryDlg.h"
#include "ui/Office2003Button.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QSqlQuery>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kBoundMs = 2000;
// Closing a window and the work it leaves behind: each within about a second.
constexpr qint64 kCloseMs = 200;
constexpr int kLeftBehindMs = 1500;

// The longest the GUI thread was held up while it lives: how late a short
// timer fires.
class GuiStall
{
public:
    GuiStall()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.restart() - 20);
        });
        m_since.start();
        m_timer.start();
    }
    qint64 LongestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// The path falls silent, and comes back by itself after `limitMs`: a window
// that waits for the server fails the test then instead of holding it for ever.
class Silence
{
public:
    Silence(ServerProxy& proxy, qint64 limitMs) : m_proxy(proxy)
    {
        proxy.Stall(true);
        m_end = std::thread([this, limitMs] {
            std::unique_lock<std::mutex> held(m_lock);
            if (!m_wake.wait_for(held, std::chrono::milliseconds(limitMs), [this] { return m_over; })) {
                m_endedByLimit = true;
                m_proxy.Stall(false);
            }
        });
    }
    ~Silence()
    {
        {
            const std::lock_guard<std::mutex> held(m_lock);
            m_over = true;
        }
        m_wake.notify_one();
        m_end.join();
        m_proxy.Stall(false);
    }
    bool EndedByLimit() const { return m_endedByLimit; }

private:
    ServerProxy& m_proxy;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_over = false;
    std::atomic<bool> m_endedByLimit{false};
    std::thread m_end;
};

QDateTime Minute(int minutes)
{
    return YearFixture::YearStart().addSecs(qint64(minutes) * 60);
}

QString NoAnswer(int language)
{
    return LoadResString(StorageIds::kStrNoAnswer, language).arg(kBoundMs / 1000);
}

} // namespace

// The query and the statistics windows on a server whose path falls silent (a
// proxy that passes nothing any more while the kernel still acknowledges): the
// work runs on a worker, the GUI thread is never held up, the window says
// within the bound that the server gave no answer, and closing it during the
// silence neither waits for the worker nor leaves it waiting long.
class TestSilentServerDlgs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void queryWindow_data();
    void queryWindow();
    void statisticsWindow_data() { queryWindow_data(); }
    void statisticsWindow();
    void queryDelete_data();
    void queryDelete();

private:
    // A server database with 100 history minutes of the fixture station, and
    // the proxy in its path.
    bool MakeServer();

    std::unique_ptr<TempDatabases> m_dbs;
    std::unique_ptr<ServerProxy> m_proxy;
    DbConnectionSettings m_settings;
    DbConnectionSettings m_server;   // not through the proxy
};

void TestSilentServerDlgs::init()
{
    if (!TempDatabases::HasPostgres())
        QSKIP(TempDatabases::PostgresSkipReason());
    WorkGuard::SetDefaultAnswerMs(kBoundMs);
    // A session's opening may take as long as the bound, not longer.
    DbConnection::SetTimeouts(int(kBoundMs / 1000), 10000);
}

void TestSilentServerDlgs::cleanup()
{
    WorkGuard::SetDefaultAnswerMs(WorkGuard::kAnswerMs);
    DbConnection::SetTimeouts(10, 10000);
    Session::Set(Session::WithLanguage(0));
    m_proxy.reset();
    m_dbs.reset();
}

bool TestSilentServerDlgs::MakeServer()
{
    m_dbs = std::make_unique<TempDatabases>();
    QString error;
    const DbConnectionSettings server = m_dbs->CreatePostgres(&error);
    if (server.database.isEmpty())
        return false;
    DbConnection conn;
    if (!conn.Open(server, u"test-fill", DbKind::Data)
        || !YearFixture::Fill(conn, DataTableWriter::Table::History, 1, YearFixture::YearStart(), 100, 60, &error))
        return false;
    m_proxy = std::make_unique<ServerProxy>(quint16(server.port));
    m_settings = m_proxy->Through(server);
    m_server = server;
    return true;
}

void TestSilentServerDlgs::queryWindow_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestSilentServerDlgs::queryWindow()
{
    QFETCH(int, language);
    Session::Set(Session::WithLanguage(language));
    QVERIFY(MakeServer());
    RecordingMessageBox boxes;
    auto* dlg = new CDataQueryDlg;
    const auto gone = qScopeGuard([&dlg] { delete dlg; });
    dlg->SetConnectionString(m_settings);
    dlg->StationList() = {YearFixture::Descriptor(1)};
    dlg->SetSuperuser(true);
    dlg->OnInitDialog();
    dlg->m_comboTable->setCurrentIndex(1);
    dlg->m_timeStart->setDateTime(Minute(0));
    dlg->m_timeEnd->setDateTime(Minute(99));
    dlg->FinishReading();
    QCOMPARE(boxes.count(), 0);

    const GuiStall stall;
    {
        const Silence silence(*m_proxy, 3 * kBoundMs + 2000);
        QElapsedTimer t;
        t.start();
        dlg->RunQuery();
        QVERIFY2(t.elapsed() < kCloseMs, qPrintable(QString::number(t.elapsed())));
        QVERIFY(dlg->IsReading());
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->IsReading(), 3 * kBoundMs);
        QVERIFY2(t.elapsed() >= kBoundMs && t.elapsed() < kBoundMs + 1000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, NoAnswer(language));
        QVERIFY(dlg->m_btnQuery->isEnabled());

        // Closing the window while the next query waits: at once, and its
        // worker is cut soon after.
        dlg->RunQuery();
        QTest::qWait(300);
        QVERIFY(dlg->IsReading());
        t.restart();
        dlg->reject();
        delete std::exchange(dlg, nullptr);
        QVERIFY2(t.elapsed() < kCloseMs, qPrintable(QString::number(t.elapsed())));
        QVERIFY(QThreadPool::globalInstance()->waitForDone(kLeftBehindMs));
        QVERIFY(!silence.EndedByLimit());
    }
    QCOMPARE(boxes.count(), 1);
    qInfo() << "longest GUI stall" << stall.LongestMs() << "ms";
    QVERIFY2(stall.LongestMs() < 1000, qPrintable(QString::number(stall.LongestMs())));
}

void TestSilentServerDlgs::statisticsWindow()
{
    QFETCH(int, language);
    Session::Set(Session::WithLanguage(language));
    QVERIFY(MakeServer());
    RecordingMessageBox boxes;
    auto* dlg = new CDataCountDlg;
    const auto gone = qScopeGuard([&dlg] { delete dlg; });
    dlg->SetConnectionString(m_settings);
    dlg->StationList() = {YearFixture::Descriptor(1)};
    dlg->OnInitDialog();
    dlg->m_comboTable->setCurrentIndex(1);
    dlg->SelectKind(Statistics::kHours);
    dlg->SetSpan(Minute(0), Minute(99));

    const GuiStall stall;
    {
        const Silence silence(*m_proxy, 3 * kBoundMs + 2000);
        QElapsedTimer t;
        t.start();
        QVERIFY(dlg->OnViewResults());
        QVERIFY2(t.elapsed() < kCloseMs, qPrintable(QString::number(t.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->IsRunning(), 3 * kBoundMs);
        QVERIFY2(t.elapsed() >= kBoundMs && t.elapsed() < kBoundMs + 1000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text,
                 LoadResString(StatisticsIds::kStrStatisticsFailed, language) + u'\n' + NoAnswer(language));
        QVERIFY(dlg->m_btnView->isEnabled());

        QVERIFY(dlg->OnViewResults());
        QTest::qWait(300);
        QVERIFY(dlg->IsRunning());
        t.restart();
        dlg->reject();
        QVERIFY2(t.elapsed() < kCloseMs, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!dlg->IsRunning());
        QVERIFY(dlg->m_btnView->isEnabled());
        delete std::exchange(dlg, nullptr);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(kLeftBehindMs));
        QVERIFY(!silence.EndedByLimit());
    }
    QCOMPARE(boxes.count(), 1);
    qInfo() << "longest GUI stall" << stall.LongestMs() << "ms";
    QVERIFY2(stall.LongestMs() < 1000, qPrintable(QString::number(stall.LongestMs())));
}

void TestSilentServerDlgs::queryDelete_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("atCommit");
    QTest::addColumn<QSize>("screen");   // of a desktop with a window manager, the window maximised
    QTest::newRow("Chinese, silent once the delete is sent") << 0 << false << QSize();
    QTest::newRow("English, silent once the delete is sent") << 1 << false << QSize();
    QTest::newRow("Chinese, silent once the commit is sent") << 0 << true << QSize();
    QTest::newRow("English, silent once the commit is sent") << 1 << true << QSize();
    for (const QSize screen : {QSize(1024, 700), QSize(1920, 1080)}) {
        const QByteArray size = QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height());
        const QByteArray row = ", silent once the commit is sent, maximised at " + size;
        QTest::newRow(QByteArray("Chinese" + row).constData()) << 0 << true << screen;
        QTest::newRow(QByteArray("English" + row).constData()) << 1 << true << screen;
    }
}

// The query's delete meets a silence once its statement, or its commit,
// reached the server: the window tells what the server then holds, never
// "unchanged" for rows that went, and while the server has not said, it says
// so and asks again.
void TestSilentServerDlgs::queryDelete()
{
    QFETCH(int, language);
    QFETCH(bool, atCommit);
    QFETCH(QSize, screen);
    if (screen.isValid())
        CORVANE_ON_DESKTOP(screen.width(), screen.height(), 120000);
    Session::Set(Session::WithLanguage(language));
    QVERIFY(MakeServer());
    RecordingMessageBox boxes;
    CDataQueryDlg dlg;
    dlg.SetConnectionString(m_settings);
    dlg.StationList() = {YearFixture::Descriptor(1)};
    dlg.SetSuperuser(true);
    dlg.OnInitDialog();
    dlg.m_comboTable->setCurrentIndex(1);
    dlg.m_timeStart->setDateTime(Minute(0));
    dlg.m_timeEnd->setDateTime(Minute(99));
    dlg.RunQuery();
    dlg.FinishReading();
    QCOMPARE(dlg.Model().ListRowCount(), 100);

    const GuiStall stall;
    const qint64 silentMs = 2 * kBoundMs + 1000;
    if (atCommit)
        m_proxy->StallAtCommitOnceSent("span-delete/", int(silentMs));
    else
        m_proxy->StallOnceSentAfter("DELETE FROM", "EXECUTE");
    const auto goOn = qScopeGuard([&] { m_proxy->Stall(false); });
    boxes.clear();
    QVERIFY(dlg.DeleteData());
    QCOMPARE(boxes.count(), 1);   // the question
    if (atCommit) {
        const QString unknown = LoadResString(AnalysisIds::kStrDeleteUnknown, language);
        QTRY_COMPARE_WITH_TIMEOUT(dlg.StatusText(), unknown, 2 * kBoundMs);
        QVERIFY(!dlg.m_btnQuery->isEnabled());
        const QString suffix = language == 0 ? u"_zh"_s : u"_en"_s;
        if (screen.isValid()) {
            // Maximising is the window manager's, and comes a while later.
            dlg.showMaximized();
            QTRY_VERIFY(dlg.isMaximized() && dlg.frameGeometry().width() >= screen.width() - 10);
            QTest::qWait(300);
            QVERIFY(SaveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                   u"desktop_dataquery_deleteunknown_%1"_s.arg(screen.width()) + suffix));
        } else {
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QVERIFY(SaveScreenshot(&dlg, u"dataquery_deleteunknown"_s + suffix));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.IsDeleting(), silentMs + 3 * kBoundMs);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(dlg.StatusText(), LoadResString(AnalysisIds::kStrDeleteDone, language));
        QCOMPARE(dlg.Model().ListRowCount(), 0);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.IsDeleting(), 2 * kBoundMs);
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.last().text, LoadResString(AnalysisIds::kStrDeleteFailed, language) + u'\n'
                                        + NoAnswer(language));
        m_proxy->Stall(false);
    }
    QVERIFY(dlg.m_btnQuery->isEnabled());
    DbConnection check;
    QVERIFY(check.Open(m_server, u"test-check", DbKind::Data));
    QSqlQuery q;
    QVERIFY(check.Prepare(q, u"SELECT count(*) FROM dHistory"_s) && check.Run(q) && q.next());
    QCOMPARE(q.value(0).toInt(), atCommit ? 0 : 100);
    qInfo() << "longest GUI stall" << stall.LongestMs() << "ms";
    QVERIFY2(stall.LongestMs() < 1000, qPrintable(QString::number(stall.LongestMs())));
}

CORVANE_TEST(TestSilentServerDlgs)
#include "tst_silentserverdlgs.moc"
