#include "ServerProxy.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "YearFixture.h"

#include "core/analysis/AnalysisDb.h"
#include "core/analysis/DataQueryModel.h"
#include "core/analysis/SpanDelete.h"
#include "core/analysis/StatisticsRun.h"
#include "core/storage/CommitMark.h"
#include "core/storage/DataTableWriter.h"
#include "core/storage/DbConnection.h"
#include "core/storage/WorkGuard.h"
#include "core/storage/YearReader.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>

#include <chrono>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kBoundMs = 1000;

QDateTime Minute(int minutes)
{
    return YearFixture::YearStart().addSecs(qint64(minutes) * 60);
}

} // namespace

// What the analysis windows run on their workers, on a server whose path
// falls silent (a proxy that passes nothing): each gives up within the bound
// of its WorkGuard and says that the server gave no answer, or ends within a
// moment once its work is cancelled, handing out nothing more.
class TestAnalysisSilentServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void statisticsGiveUpWithinTheBound();
    void cancelledQueryEndsAtOnce();
    void deleteIsToldAsItEndedInTheServer_data();
    void deleteIsToldAsItEndedInTheServer();

private:
    std::unique_ptr<TempDatabases> m_dbs;
    std::unique_ptr<ServerProxy> m_proxy;
    DbConnectionSettings m_settings;
    DbConnectionSettings m_server;   // not through the proxy
};

void TestAnalysisSilentServer::init()
{
    if (!TempDatabases::HasPostgres())
        QSKIP(TempDatabases::PostgresSkipReason());
    DbConnection::SetTimeouts(1, 10000);
    m_dbs = std::make_unique<TempDatabases>();
    QString error;
    const DbConnectionSettings server = m_dbs->CreatePostgres(&error);
    QVERIFY2(!server.database.isEmpty(), qPrintable(error));
    DbConnection conn;
    QVERIFY(conn.Open(server, u"test-fill", DbKind::Data));
    QVERIFY2(YearFixture::Fill(conn, DataTableWriter::Table::History, 1, YearFixture::YearStart(), 100, 60, &error),
             qPrintable(error));
    m_proxy = std::make_unique<ServerProxy>(quint16(server.port));
    m_settings = m_proxy->Through(server);
    m_server = server;
}

void TestAnalysisSilentServer::cleanup()
{
    m_proxy.reset();
    m_dbs.reset();
    DbConnection::SetTimeouts(10, 10000);
}

// The path is silent before the statistics open their session, and once
// they read: either way they give up within the bound, and say so.
void TestAnalysisSilentServer::statisticsGiveUpWithinTheBound()
{
    Statistics::Request request;
    request.idfac = 1;
    request.table = u"dHistory"_s;
    request.channel = 1;
    request.kind = Statistics::kHours;
    request.from = YearReader::WallSeconds(Minute(0));
    request.to = YearReader::WallSeconds(Minute(99));
    request.texts = Statistics::LabelTexts::Load(1);
    for (const QByteArray& silentFrom : {QByteArray(), QByteArray("SELECT CAST")}) {
        WorkGuard work(1, kBoundMs);
        if (silentFrom.isEmpty())
            m_proxy->Stall(true);
        else
            m_proxy->StallOnceSent(silentFrom);
        const auto goOn = qScopeGuard([&] { m_proxy->Stall(false); });
        QElapsedTimer t;
        t.start();
        const Statistics::Result result = Statistics::Run(work, m_settings, request);
        QVERIFY2(t.elapsed() < kBoundMs + 1000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!result.ok);
        QCOMPARE(result.error, u"The server gave no answer within 1 s"_s);
    }
}

// The query is cancelled while it waits for the count: it ends within the
// grace and hands out nothing.
void TestAnalysisSilentServer::cancelledQueryEndsAtOnce()
{
    auto work = std::make_shared<WorkGuard>(1, 30000);
    AnalysisDb db;
    work->Guard(db.Connection());
    QVERIFY2(db.Open(m_settings, u"test-query"), qPrintable(db.LastError()));
    m_proxy->Stall(true);
    const auto goOn = qScopeGuard([&] { m_proxy->Stall(false); });
    std::thread cancel([work] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        work->Cancel();
    });
    int handed = 0;
    QElapsedTimer t;
    t.start();
    ReadQuery(db, YearFixture::Descriptor(1), {true, u"dHistory"_s, 1, Minute(0), Minute(99)},
              [&handed](QueryPortion) { ++handed; }, work->CancelFlag());
    const qint64 took = t.elapsed();
    cancel.join();
    QVERIFY2(took < 300 + AnswerWatch::kEndGraceMs + 500, qPrintable(QString::number(took)));
    QCOMPARE(handed, 0);
}

void TestAnalysisSilentServer::deleteIsToldAsItEndedInTheServer_data()
{
    QTest::addColumn<int>("silence");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("toldUnknown");
    // The DELETE reaches the server, which answers into the silence: the
    // transaction never commits.
    QTest::newRow("silent once the delete is sent") << 0 << false << false;
    // The COMMIT reaches the server, and its answer is lost on the way.
    QTest::newRow("commit's answer lost") << 1 << true << false;
    // The COMMIT reaches the server, and the path is silent for 3 s.
    QTest::newRow("silent 3 s once the commit is sent") << 2 << true << true;
}

// The data query's delete on a server whose answer does not come: it is told
// as it ended in the server, asked again while that is not known.
void TestAnalysisSilentServer::deleteIsToldAsItEndedInTheServer()
{
    QFETCH(int, silence);
    QFETCH(bool, deleted);
    QFETCH(bool, toldUnknown);
    WorkGuard work(1, kBoundMs);
    AnalysisDb db;
    work.Guard(db.Connection());
    QVERIFY2(db.Open(m_settings, u"test-delete"), qPrintable(db.LastError()));
    if (silence == 0)
        m_proxy->StallOnceSentAfter("DELETE FROM", "EXECUTE");
    else if (silence == 1)
        m_proxy->LoseNextCommitAnswer();
    else
        m_proxy->StallAtCommitOnceSent("span-delete/", 3000);
    const auto goOn = qScopeGuard([&] { m_proxy->Stall(false); });

    SpanDelete remove(db, u"dHistory"_s, 1, Minute(10), Minute(59));
    int unknown = 0;
    const SpanDelete::Outcome out = remove.RunSettled(work.CancelFlag(), [&unknown](const SpanDelete::Outcome& told) {
        ++unknown;
        QCOMPARE(told.result, SpanDelete::Result::Unknown);
    }, 200);
    m_proxy->Stall(false);

    QCOMPARE(out.result, deleted ? SpanDelete::Result::Deleted : SpanDelete::Result::Refused);
    QCOMPARE(out.rows, deleted ? 50 : 0);
    QCOMPARE(unknown, toldUnknown ? 1 : 0);
    if (!deleted)
        QCOMPARE(out.error, u"The server gave no answer within 1 s"_s);
    // What the server holds, asked on a path of its own once the one given
    // up is gone: as told, and no mark left.
    AnalysisDb check;
    QVERIFY2(check.Open(m_server, u"test-check"), qPrintable(check.LastError()));
    QTRY_COMPARE(check.CountRows(u"dHistory"_s, 1, Minute(0), Minute(99)), deleted ? 50 : 100);
    const std::optional<QHash<QString, qint64>> marks = CommitMark::Read(check.Connection());
    QVERIFY(marks);
    QVERIFY(!marks->contains(remove.Mark()));
}

CORVANE_TEST(TestAnalysisSilentServer)
#include "tst_silentserver.moc"
