#include "TempDatabases.h"
#include "TestRegistry.h"

#include "core/storage/CommitMark.h"
#include "core/storage/DataTableWriter.h"
#include "core/storage/DbConnection.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Makes every later transaction that writes dCurrent fail at its commit, the
// moment a full disk refuses the log of a SQLite file or the server fails a
// commit: a deferred foreign key, or a deferred trigger that raises. Returns
// the text the failure carries.
QString FailCommits(DbConnection& conn)
{
    if (conn.Engine() == DbEngine::Sqlite) {
        const bool ok = conn.Exec(u"PRAGMA foreign_keys=ON"_s)
            && conn.Exec(u"CREATE TABLE parent (id INTEGER PRIMARY KEY)"_s)
            && conn.Exec(u"CREATE TABLE child (p INTEGER REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED)"_s)
            && conn.Exec(u"CREATE TRIGGER refuse AFTER INSERT ON dCurrent BEGIN INSERT INTO child VALUES (0); END"_s);
        return ok ? u"FOREIGN KEY constraint failed"_s : conn.LastError();
    }
    const bool ok = conn.Exec(u"CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                              "$$ BEGIN RAISE EXCEPTION 'no room at commit'; END $$"_s)
        && conn.Exec(u"CREATE CONSTRAINT TRIGGER refuse AFTER INSERT ON dCurrent DEFERRABLE INITIALLY DEFERRED "
                     "FOR EACH ROW EXECUTE FUNCTION refuse()"_s);
    return ok ? u"no room at commit"_s : conn.LastError();
}

} // namespace

// The marks by which the intake tells which of its spooled items a database
// holds: their table is part of the database from its opening, so a store
// that fails says why, whatever failed before it.
class TestCommitMark : public QObject
{
    Q_OBJECT

private slots:
    void failedStoresSayWhy_data();
    void failedStoresSayWhy();
};

void TestCommitMark::failedStoresSayWhy_data()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::newRow("sqlite") << DbEngine::Sqlite;
    QTest::newRow("postgres") << DbEngine::Postgres;
}

void TestCommitMark::failedStoresSayWhy()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    QFETCH(DbEngine, engine);
    TempDatabases dbs;
    QString error;
    const DbConnectionSettings settings = dbs.Fresh(engine, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    DbConnection conn;
    QVERIFY2(conn.Open(settings, u"test-mark", DbKind::Data), qPrintable(conn.LastError()));
    // Before any store: the table is there.
    QVERIFY2(conn.Exec(u"SELECT writer, seq FROM dIntakeMark"_s), qPrintable(conn.LastError()));

    const QString why = FailCommits(conn);
    CommitMark mark;
    DataTableWriter writer(conn);
    writer.SetCommitMark(&mark);
    DataRecord row;
    row.idfac = 1;
    row.time = QDateTime(QDate(2024, 5, 17), QTime(8, 0), Qt::UTC);
    for (int attempt = 1; attempt <= 4; ++attempt) {
        mark.Arm(u"run/r"_s, attempt);
        QVERIFY(!writer.Insert(DataTableWriter::Table::Current, {row}));
        QVERIFY2(writer.LastError().contains(why),
                 qPrintable(u"attempt %1: %2"_s.arg(attempt).arg(writer.LastError())));
    }

    QVERIFY(conn.Exec(u"DROP TRIGGER refuse"_s + (engine == DbEngine::Postgres ? u" ON dCurrent"_s : QString())));
    mark.Arm(u"run/r"_s, 5);
    QVERIFY2(writer.Insert(DataTableWriter::Table::Current, {row}), qPrintable(writer.LastError()));
    const std::optional<QHash<QString, qint64>> marks = CommitMark::Read(conn);
    QVERIFY(marks);
    QCOMPARE(*marks, (QHash<QString, qint64>{{u"run/r"_s, 5}}));
}

CORVANE_TEST(TestCommitMark)
#include "tst_commitmark.moc"
