/*
 * Checks the one-pass statistics run and the wind-rose tally against plain SQL over the same
 * fixture table, on SQLite and on PostgreSQL. Each database test gets a fresh temporary database
 * through open(), which fills stations 1 and 2 with three days of one-minute rows. The test then
 * calls Run or Rose::ReadTally and recomputes each figure with its own count, max, min and sum
 * statement over the periods from BuildPeriods. Aggregate and CountWhere both treat a range as
 * start excluded and end included, the rule the periods are built on. Only cancelledRunStops works
 * without a server, since it opens a SQLite file directly.
 */
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "YearFixture.h"

#include "core/analysis/AnalysisDb.h"
#include "core/analysis/RoseSectors.h"
#include "core/analysis/StatisticsRun.h"
#include "core/storage/DataTableWriter.h"
#include "core/storage/YearReader.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Statistics;

namespace {

// Three days of one-minute samples across the end of a month and of a quarter.
QDateTime FixtureStart()
{
    // The fixture starts at 22:00 on 30 March, so three days reach 2 April and cross both the
    // month end and the first quarter's end.
    return QDateTime(QDate(2023, 3, 30), QTime(22, 0, 0));
}
// 3 days of 1440 minutes each gives 4320 rows, one every 60 seconds as passed to
// YearFixture::Fill.
constexpr qint64 kFixtureRows = 3 * 1440;

// Bound parameters take the bounds in the same text form that WallText gives the run, so both
// sides compare the "time" column the same way.
QString WallTime(std::int64_t seconds)
{
    return WallText(seconds);
}

// Figures the database itself computes for one range; the zero defaults stay in place when no
// statement fills them.
struct Reference
{
    qint64 count = 0;
    double max = 0, min = 0, sum = 0;
};

// The figures of one period straight from the table, by a statement of its own.
bool Aggregate(DbConnection& conn, const QString& table, int idfac, int channel, std::int64_t from, std::int64_t to,
               Reference& out)
{
    // The column name is built from the channel, so channel 3 gives e3. It and the table are
    // spliced into the SQL text because identifiers cannot be bound.
    const QString col = u"e"_s + QString::number(channel);
    QSqlQuery q(conn.Db());
    // Rows holding 32767 are left out, the missing-value marker the aggregation tests show being
    // skipped. The bounds are "time" > from and "time" <= to, so a reading exactly at a period
    // start belongs to the period before.
    q.prepare(u"SELECT count(*), max(%1), min(%1), sum(%1) FROM %2 WHERE idfac = ? AND \"time\" > ? "
              "AND \"time\" <= ? AND %1 <> 32767"_s.arg(col, table));
    q.addBindValue(idfac);
    q.addBindValue(WallTime(from));
    q.addBindValue(WallTime(to));
    // count(*) returns one row even for an empty range, so a missing row can only mean the
    // statement failed.
    if (!q.exec() || !q.next())
        return false;
    out.count = q.value(0).toLongLong();
    out.max = q.value(1).toDouble();
    out.min = q.value(2).toDouble();
    out.sum = q.value(3).toDouble();
    return true;
}

// Counts station 1's rows in (from, to] where both e5 and e6 are present, plus an SQL condition
// appended verbatim. It returns -1 on failure, which can never equal a tally count.
qint64 CountWhere(DbConnection& conn, const QString& condition, std::int64_t from, std::int64_t to)
{
    QSqlQuery q(conn.Db());
    q.prepare(u"SELECT count(*) FROM dHistory WHERE idfac = 1 AND \"time\" > ? AND \"time\" <= ? "
              "AND e5 <> 32767 AND e6 <> 32767 AND "_s + condition);
    q.addBindValue(WallTime(from));
    q.addBindValue(WallTime(to));
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

bool Close(double a, double b)
{
    // The tolerance is relative but has a floor: for b = 5000 it allows 0.005, and for |b| below 1
    // it allows 1e-6. Only sums use it; counts, max and min are compared exactly.
    return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b));
}

} // namespace

// The one-pass statistics and the wind rose against the table read period by
// period, on both engines.
class TestStatistics : public QObject
{
    Q_OBJECT

private slots:
    void matchesPerPeriodStatements_data();
    void matchesPerPeriodStatements();
    // These tests vary only by engine, so their data functions reuse engines().
    void rawValuesSkipMissing_data() { engines(); }
    void rawValuesSkipMissing();
    void roseMatchesCounts_data() { engines(); }
    void roseMatchesCounts();
    // No data function: this test runs on SQLite only.
    void cancelledRunStops();

private:
    void engines();
    bool open(TempDatabases& dbs, AnalysisDb& db, DbConnectionSettings* settings = nullptr);
};

// One row per engine. open() reads this "engine" column, so any test calling open() needs it in
// its data.
void TestStatistics::engines()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::newRow("sqlite") << DbEngine::Sqlite;
    QTest::newRow("postgres") << DbEngine::Postgres;
}

// QFETCH here takes the engine from the current data row. The connection settings go to
// settingsOut only when a pointer is given. The && in the return stops at the first fixture fill
// that fails.
bool TestStatistics::open(TempDatabases& dbs, AnalysisDb& db, DbConnectionSettings* settingsOut)
{
    QFETCH(DbEngine, engine);
    QString error;
    const DbConnectionSettings settings = dbs.Fresh(engine, &error);
    // An empty database name is treated as failure only for PostgreSQL, where it means no server
    // could give a database. The error text is printed as a warning.
    if (settings.database.isEmpty() && engine == DbEngine::Postgres) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    if (settingsOut)
        *settingsOut = settings;
    if (!db.Open(settings, u"test-statistics")) {
        qWarning("%s", qPrintable(db.LastError()));
        return false;
    }
    // Station 2 shares every time: it must never count for station 1.
    return YearFixture::Fill(db.Connection(), DataTableWriter::Table::History, 1, FixtureStart(), kFixtureRows, 60,
                             &error)
        && YearFixture::Fill(db.Connection(), DataTableWriter::Table::History, 2, FixtureStart(), kFixtureRows, 60,
                             &error);
}

// Seven cases, each added once per engine, give 14 rows. summed is true only for the rain channel
// 4.
void TestStatistics::matchesPerPeriodStatements_data()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("summed");
    // kind holds one of the period-kind constants that BuildPeriods accepts.
    struct Case { const char* name; int kind; int channel; bool summed; };
    const Case cases[] = {
        {"span, temperature", kSpan, 1, false},     {"quarters, temperature", kQuarters, 1, false},
        {"months, pressure", kMonths, 3, false},    {"days, rain", kDays, 4, true},
        {"hours, temperature", kHours, 1, false},   {"ten minutes, rain", kTenMinutes, 4, true},
        {"ten minutes, pressure", kTenMinutes, 3, false},
    };
    for (const Case& c : cases) {
        QTest::addRow("sqlite: %s", c.name) << DbEngine::Sqlite << c.kind << c.channel << c.summed;
        QTest::addRow("postgres: %s", c.name) << DbEngine::Postgres << c.kind << c.channel << c.summed;
    }
}

// One run is checked period by period. Empty periods must be missing from the result, and every
// reading of the range must be counted exactly once.
void TestStatistics::matchesPerPeriodStatements()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    QFETCH(int, kind);
    QFETCH(int, channel);
    QFETCH(bool, summed);
    TempDatabases dbs;
    AnalysisDb db;
    QVERIFY(open(dbs, db));

    Request request;
    request.idfac = 1;
    request.table = u"dHistory"_s;
    request.channel = channel;
    request.kind = kind;
    // Starts and ends inside the fixture, off any boundary.
    request.from = YearReader::WallSeconds(FixtureStart().addSecs(3 * 3600 + 7 * 60));
    // from is 01:07 on 31 March and to is 03:33 on 2 April. So the first and last periods of every
    // kind are partial, and the month and quarter change on 1 April lies inside the range.
    request.to = YearReader::WallSeconds(FixtureStart().addSecs(2 * 86400 + 5 * 3600 + 33 * 60));
    request.summed = summed;
    // The result labels are compared with BuildPeriods using these same texts, so the language
    // chosen does not affect the outcome.
    request.texts = LabelTexts::Load(1);
    const std::atomic<bool> cancel{false};
    // Run takes the flag by reference; with false it has to finish and report ok.
    const Result result = Run(db.Connection(), request, cancel);
    QVERIFY2(result.ok, qPrintable(result.error));

    // The periods are rebuilt here on their own, so the test compares against the boundaries and
    // labels the builders give for this range.
    const PeriodList periods = BuildPeriods(kind, request.from, request.to, request.texts);
    // row walks the result while i walks every period. Only periods with readings move row
    // forward, so the result must hold exactly the non-empty periods, in order.
    qsizetype row = 0;
    qint64 readings = 0;
    for (std::size_t i = 0; i < periods.size(); ++i) {
        Reference ref;
        QVERIFY(Aggregate(db.Connection(), u"dHistory"_s, 1, channel, periods.starts[i], periods.ends[i], ref));
        if (ref.count == 0)
            continue;
        readings += ref.count;
        // The bound is checked before indexing, and the message names the period that has no
        // result row.
        QVERIFY2(row < result.Rows(), qPrintable(periods.labels[qsizetype(i)]));
        QCOMPARE(result.labels[row], periods.labels[qsizetype(i)]);
        const PeriodStat& s = result.stats[std::size_t(row)];
        QCOMPARE(s.count, ref.count);
        QCOMPARE(s.max, ref.max);
        QCOMPARE(s.min, ref.min);
        // Sums use a tolerance, unlike the other figures.
        QVERIFY2(Close(s.sum, ref.sum), qPrintable(u"%1 %2"_s.arg(s.sum).arg(ref.sum)));
        ++row;
    }
    // The result must have no rows beyond the non-empty periods.
    QCOMPARE(result.Rows(), row);
    QVERIFY(row > 0);
    // Periods meet without overlap: every reading of the whole range counted once.
    Reference all;
    // From the first start to the last end: because each period ends where the next begins, the
    // per-period counts must add up to this total.
    QVERIFY(Aggregate(db.Connection(), u"dHistory"_s, 1, channel, periods.starts.front(), periods.ends.back(), all));
    QCOMPARE(readings, all.count);
}

// Raw values return one row per present reading, with its time and value, and skip the missing
// ones.
void TestStatistics::rawValuesSkipMissing()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    TempDatabases dbs;
    AnalysisDb db;
    QVERIFY(open(dbs, db));
    Request request;
    request.idfac = 1;
    request.table = u"dHistory"_s;
    request.channel = 3;
    request.kind = kRawValues;
    request.from = YearReader::WallSeconds(FixtureStart());
    request.to = request.from + 86400;   // both ends belong to the span
    const std::atomic<bool> cancel{false};
    const Result result = Run(db.Connection(), request, cancel);
    QVERIFY2(result.ok, qPrintable(result.error));
    Reference ref;
    // from - 1 is used because Aggregate leaves out its lower bound. This way the reading at from
    // is counted, so a full day can give up to 1441 rows.
    QVERIFY(Aggregate(db.Connection(), u"dHistory"_s, 1, 3, request.from - 1, request.to, ref));
    QCOMPARE(qint64(result.Rows()), ref.count);
    QVERIFY(ref.count < 1441);   // the fixture's pressure is missing now and then
    // Both ends of the range must appear as readings. This also relies on the fixture having
    // pressure at exactly these two instants.
    QCOMPARE(result.times.front(), request.from);
    QCOMPARE(result.times.back(), request.to);
    // No row may carry the missing-value marker.
    for (double v : result.values)
        QVERIFY(v != 32767.0);

    // The model's first list cell is the recording time as wall text. The pressure cell is the
    // value with one decimal.
    ResultModel model;
    model.SetColumns({u"Recording time"_s, u"Air pressurehPa"_s});
    model.SetResult(result, 1);
    QCOMPARE(model.ListCell(0, 0), u"2023-03-30 22:00:00"_s);
    QCOMPARE(model.ListCell(0, 1), QString::number(result.values[0], 'f', 1));
}

// Compares the rose tally with CountWhere's counts, which use the same e5/e6 columns, calm
// threshold and sector edges.
void TestStatistics::roseMatchesCounts()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    TempDatabases dbs;
    AnalysisDb db;
    QVERIFY(open(dbs, db));
    // The fixture's descriptor must give speed in e5 and direction in e6, the columns CountWhere
    // filters on.
    const Rose::WindChannels channels = Rose::FindWindChannels(YearFixture::Descriptor());
    QCOMPARE(channels.speed, 5);
    QCOMPARE(channels.direction, 6);
    // The range runs from 22:10 on 30 March to 22:00 on 1 April.
    const std::int64_t from = YearReader::WallSeconds(FixtureStart().addSecs(600));
    const std::int64_t to = YearReader::WallSeconds(FixtureStart().addSecs(2 * 86400));
    Rose::Tally tally;
    QString error;
    QVERIFY2(Rose::ReadTally(db.Connection(), 1, u"dHistory"_s, channels, from, to, tally, &error), qPrintable(error));
    // The total counts each row where both wind values are present.
    QCOMPARE(tally.Total(), CountWhere(db.Connection(), u"1 = 1"_s, from, to));
    // Calm is decided by speed alone: every row below 0.2 counts here, whatever its direction.
    QCOMPARE(tally.counts[Rose::kCalm], CountWhere(db.Connection(), u"e5 < 0.2"_s, from, to));
    // Sector 4 covers 78.75 < direction <= 101.25, with the upper edge included.
    QCOMPARE(tally.counts[4], CountWhere(db.Connection(), u"e5 >= 0.2 AND e6 > 78.75 AND e6 <= 101.25"_s, from, to));
    // Sector 0 wraps round north: 348.75 < direction, or direction <= 11.25.
    QCOMPARE(tally.counts[0], CountWhere(db.Connection(), u"e5 >= 0.2 AND (e6 <= 11.25 OR e6 > 348.75)"_s, from, to));
    QVERIFY(tally.Total() > 0);
}

// Runs on a SQLite file with no server check, so it runs everywhere.
void TestStatistics::cancelledRunStops()
{
    TempDatabases dbs;
    AnalysisDb db;
    QVERIFY(db.Open(dbs.SqliteFile(), u"test-statistics"));
    // One day of rows for station 1 only. No interval argument is given here.
    QVERIFY(YearFixture::Fill(db.Connection(), DataTableWriter::Table::History, 1, FixtureStart(), 1440));
    Request request;
    request.idfac = 1;
    request.table = u"dHistory"_s;
    request.channel = 1;
    request.kind = kDays;
    request.from = YearReader::WallSeconds(FixtureStart());
    request.to = request.from + 86400;
    // The flag is already set before Run starts: the result must say cancelled and have no rows.
    const std::atomic<bool> cancel{true};
    const Result result = Run(db.Connection(), request, cancel);
    QVERIFY(result.cancelled);
    QCOMPARE(result.Rows(), 0);
    // A table not of the samples is refused before any statement.
    request.table = u"users; --"_s;
    // With go false, the refusal that follows can only come from the table name, not from
    // cancellation.
    const std::atomic<bool> go{false};
    const Result refused = Run(db.Connection(), request, go);
    QVERIFY(!refused.ok);
}

CORVANE_TEST(TestStatistics)
#include "tst_statistics.moc"
