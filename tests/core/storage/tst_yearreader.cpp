/*
 * Tests YearReader, which reads one station's rows of a data or status table over a half-open time
 * span and hands each row to a callback as wall-clock seconds plus a pointer to the asked
 * channels' values, in the asked order. Each test fills a fresh SQLite or PostgreSQL database from
 * TempDatabases, through DataTableWriter or plain SQL, then compares what Read or ReadAll returns
 * against rows built in the test. Further tests cover refused channel lists, the
 * WallSeconds/FromWallSeconds round trip, how ExtraThreads picks a thread count, long spans read
 * in pieces, and an open transaction on the caller's connection.
 */
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "TimeZone.h"

#include "core/storage/DataTableWriter.h"
#include "core/storage/DbConnection.h"
#include "core/storage/YearReader.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

// One station's span of a data table, read in time order on both engines.
class TestYearReader : public QObject
{
    Q_OBJECT

private slots:
    void spanOfOneStation_data();
    void spanOfOneStation();
    void channelsOutOfRange_data();
    void channelsOutOfRange();
    void wallSecondsRoundTrip();
    void extraThreads_data();
    void extraThreads();
    void longSpan_data();
    void longSpan();
    void longSpanSeesCallersOpenTransaction_data();
    void longSpanSeesCallersOpenTransaction();
};

namespace {

// Holds one callback call as owned values, so a whole read can be compared with QCOMPARE through
// the defaulted equality.
struct ReadRow
{
    // Wall-clock seconds as given to the callback, comparable with YearReader::WallSeconds of the
    // stored time.
    qint64 seconds;
    // The row's values copied out of the callback's pointer, one per asked channel, in the asked
    // order.
    QList<double> values;
    bool operator==(const ReadRow&) const = default;
};

// Opens a connection of kind Data on a new database of the given engine; false when it cannot be
// had.
bool OpenFresh(TempDatabases& dbs, DbEngine engine, DbConnection& conn)
{
    QString error;
    const DbConnectionSettings settings = dbs.Fresh(engine, &error);
    // A PostgreSQL result without a database name means Fresh could not make one, so no Open is
    // tried; Fresh's error text is not passed on.
    if (settings.engine == DbEngine::Postgres && settings.database.isEmpty())
        return false;
    return conn.Open(settings, u"test-year", DbKind::Data);
}

} // namespace

void TestYearReader::spanOfOneStation_data()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::newRow("sqlite") << DbEngine::Sqlite;
    QTest::newRow("postgres") << DbEngine::Postgres;
}

void TestYearReader::spanOfOneStation()
{
    QFETCH(DbEngine, engine);
    if (engine == DbEngine::Postgres && !TempDatabases::HasPostgres())
        QSKIP(TempDatabases::PostgresSkipReason());
    TempDatabases dbs;
    DbConnection conn;
    QVERIFY2(OpenFresh(dbs, engine, conn), qPrintable(conn.LastError()));

    // Three stations a minute, arriving newest first for station 2: the reader
    // hands them out in time order all the same.
    const QDateTime t0(QDate(2023, 12, 31), QTime(23, 58));
    QList<DataRecord> rows;
    // Minutes run from 4 down to 0, so rows reach the writer newest first and rows[0] is station 1
    // at minute 4.
    for (int minute : {4, 3, 2, 1, 0}) {
        for (int station : {1, 2, 3}) {
            DataRecord r;
            r.idfac = station;
            r.time = t0.addSecs(minute * 60);
            // Value index i holds channel i+1, coded as station·1000 + minute + i/10: station 2,
            // minute 1, channel 16 gives 2000 + 1 + 1.5 = 2002.5.
            for (size_t i = 0; i < r.values.size(); ++i)
                r.values[i] = station * 1000 + minute + double(i) / 10;
            rows << r;
        }
    }
    // 32767 is the stored marker for no value, and reading it back must give 32767 unchanged.
    rows[0].values[4] = 32767;   // station 1, minute 4: channel 5 without value
    DataTableWriter writer(conn);
    QVERIFY(writer.Insert(DataTableWriter::Table::History, rows));

    // The span is half-open and crosses the new year; channels come in the asked order.
    QList<ReadRow> read;
    YearReader reader(conn);
    // The span [t0+60 s, t0+240 s) holds minutes 1, 2 and 3 but not 4, the end being excluded;
    // v[0] is channel 16 and v[1] channel 1, as asked.
    QVERIFY2(reader.Read(2, YearReader::Table::History, {16, 1}, t0.addSecs(60), t0.addSecs(240),
                         [&read](qint64 s, const double* v) { read << ReadRow{s, {v[0], v[1]}}; }),
             qPrintable(reader.LastError()));
    // Stored rows fall at base + 60·minute, which the expected seconds below are built from.
    const qint64 base = YearReader::WallSeconds(t0);
    QCOMPARE(read, (QList<ReadRow>{{base + 60, {2002.5, 2001}}, {base + 120, {2003.5, 2002}},
                                    {base + 180, {2004.5, 2003}}}));
    // The second row is minute 2, t0 + 120 s, which is midnight of the new year.
    QCOMPARE(YearReader::FromWallSeconds(read[1].seconds), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));

    read.clear();
    // Only the minute-4 row lies in [t0+240 s, t0+300 s), and its channel 5 was stored as 32767.
    QVERIFY(reader.Read(1, YearReader::Table::History, {5}, t0.addSecs(240), t0.addSecs(300),
                        [&read](qint64 s, const double* v) { read << ReadRow{s, {v[0]}}; }));
    QCOMPARE(read, (QList<ReadRow>{{base + 240, {32767}}}));
    // A value another program left NULL reads as no value too.
    QVERIFY(conn.Exec(u"UPDATE dHistory SET e5 = NULL WHERE idfac = 1 AND e5 <> 32767"_s));
    read.clear();
    QVERIFY(reader.Read(1, YearReader::Table::History, {5, 1}, t0.addSecs(180), t0.addSecs(300),
                        [&read](qint64 s, const double* v) { read << ReadRow{s, {v[0], v[1]}}; }));
    QCOMPARE(read, (QList<ReadRow>{{base + 180, {32767, 1003}}, {base + 240, {32767, 1004}}}));

    // A station without rows in the span reads nothing, without failing.
    read.clear();
    // Station 9 was never written, so a year-long span must succeed and call the callback zero
    // times.
    QVERIFY(reader.Read(9, YearReader::Table::History, {1}, t0, t0.addDays(365),
                        [&read](qint64 s, const double* v) { read << ReadRow{s, {v[0]}}; }));
    QVERIFY(read.isEmpty());

    // Status rows read the same way.
    StatusRecord st;
    // Station 4 has no data rows, so only the status row can match.
    st.idfac = 4;
    st.time = t0;
    st.status = {1, 0, 0, 0, 0, 0, 0, 1};
    QVERIFY(writer.InsertStatus({st}));
    // Status rows have channels 1 to 8, so channel 8 gives 1 and channel 2 gives 0; the one-second
    // span [t0, t0+1 s) takes exactly the row at t0.
    QVERIFY(reader.Read(4, YearReader::Table::Status, {8, 2}, t0, t0.addSecs(1),
                        [&read](qint64 s, const double* v) { read << ReadRow{s, {v[0], v[1]}}; }));
    QCOMPARE(read, (QList<ReadRow>{{base, {1, 0}}}));
}

void TestYearReader::channelsOutOfRange_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<QList<int>>("channels");
    // An empty channel list is refused, as is channel 0, since channels count from 1.
    QTest::newRow("none") << int(YearReader::Table::History) << QList<int>{};
    QTest::newRow("zero") << int(YearReader::Table::History) << QList<int>{0};
    // Data tables stop at channel 16, so 17 is refused even next to a valid channel 1.
    QTest::newRow("17") << int(YearReader::Table::Current) << QList<int>{1, 17};
    // Status tables stop at channel 8, so 9 is refused.
    QTest::newRow("status 9") << int(YearReader::Table::Status) << QList<int>{9};
}

void TestYearReader::channelsOutOfRange()
{
    QFETCH(int, table);
    QFETCH(QList<int>, channels);
    TempDatabases dbs;
    DbConnection conn;
    QVERIFY(OpenFresh(dbs, DbEngine::Sqlite, conn));
    YearReader reader(conn);
    int calls = 0;
    const QDateTime t0(QDate(2024, 1, 1), QTime(0, 0));
    // The table column is an int because of the data row, so it is cast back to the enum; a
    // refused list must fail before any callback and leave a message.
    QVERIFY(!reader.Read(1, YearReader::Table(table), channels, t0, t0.addDays(1),
                         [&calls](qint64, const double*) { ++calls; }));
    QVERIFY(!reader.LastError().isEmpty());
    QCOMPARE(calls, 0);
}

void TestYearReader::wallSecondsRoundTrip()
{
    // Calendar edges: leap days, the turn of a century, before 1970, and the
    // hour a daylight-saving zone skips (stations' clocks keep it).
    QStringList back;
    {
        ScopedTimeZone berlin("Europe/Berlin");
        // Each time is built in UTC and must come back with the same wall-clock fields while
        // Europe/Berlin is the local zone, including 02:30 on 2024-03-31, an hour that zone skips.
        for (const auto& [date, time] : {std::pair{QDate(2024, 2, 29), QTime(23, 59, 59)}, {QDate(2000, 3, 1), QTime(0, 0)},
                                         {QDate(1969, 12, 31), QTime(12, 0)}, {QDate(2100, 1, 1), QTime(6, 30, 15)},
                                         {QDate(2024, 3, 31), QTime(2, 30)}}) {
            const QDateTime t = YearReader::FromWallSeconds(YearReader::WallSeconds(QDateTime(date, time, Qt::UTC)));
            back.append(t.toString(u"yyyy-MM-dd HH:mm:ss"_s));
        }
    }
    QCOMPARE(back, QStringList({u"2024-02-29 23:59:59"_s, u"2000-03-01 00:00:00"_s, u"1969-12-31 12:00:00"_s,
                                u"2100-01-01 06:30:15"_s, u"2024-03-31 02:30:00"_s}));
    // Built in local time, yet it gives 86400 + 1 = 86401: the count is of wall-clock seconds
    // since 1970-01-01 00:00, with no zone offset applied.
    QCOMPARE(YearReader::WallSeconds(QDateTime(QDate(1970, 1, 2), QTime(0, 0, 1))), 86401);
}

void TestYearReader::extraThreads_data()
{
    QTest::addColumn<unsigned>("cores");
    QTest::addColumn<double>("load");
    QTest::addColumn<int>("threads");
    // The cores the running load leaves idle, never the caller's own, four at most.
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    // No known cores and a single core both give no extra thread.
    QTest::newRow("unknown cores") << 0U << 0.0 << 0;
    QTest::newRow("one core") << 1U << 0.0 << 0;
    QTest::newRow("quiet office PC") << 2U << 0.2 << 1;
    QTest::newRow("office PC polling") << 2U << 1.2 << 0;
    QTest::newRow("three, quiet") << 3U << 0.0 << 2;
    QTest::newRow("eight, quiet") << 8U << 0.5 << 4;
    // The rows agree with the smaller of cores − 1 and floor(cores − load), capped at 4: 8 cores
    // at load 5.0 give min(7, 3) = 3, at 5.5 min(7, 2) = 2, and 3 quiet cores give min(2, 3) = 2.
    QTest::newRow("eight, five busy") << 8U << 5.0 << 3;
    QTest::newRow("eight, half busy") << 8U << 5.5 << 2;
    QTest::newRow("eight, nearly full") << 8U << 7.2 << 0;
    QTest::newRow("eight, overloaded") << 8U << 16.0 << 0;
    QTest::newRow("many, busy") << 64U << 30.0 << 4;
    // A load that is not a number gives no extra thread.
    QTest::newRow("load unknown") << 8U << unknown << 0;
}

void TestYearReader::extraThreads()
{
    QFETCH(unsigned, cores);
    QFETCH(double, load);
    QFETCH(int, threads);
    QCOMPARE(YearReader::ExtraThreads(cores, load), threads);
}

void TestYearReader::longSpan_data()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::addColumn<int>("startHour");
    QTest::addColumn<int>("days");
    // Spans of days and more are read in pieces side by side: rows on and next to
    // the pieces' edges must come once each, in order.
    QTest::newRow("sqlite, whole pieces") << DbEngine::Sqlite << 0 << 84;
    QTest::newRow("sqlite, ragged") << DbEngine::Sqlite << 12 << 75;
    QTest::newRow("sqlite, day pieces") << DbEngine::Sqlite << 0 << 3;
    QTest::newRow("sqlite, two weeks") << DbEngine::Sqlite << 0 << 14;
    QTest::newRow("postgres") << DbEngine::Postgres << 12 << 75;
}

void TestYearReader::longSpan()
{
    QFETCH(DbEngine, engine);
    QFETCH(int, startHour);
    QFETCH(int, days);
    if (engine == DbEngine::Postgres && !TempDatabases::HasPostgres())
        QSKIP(TempDatabases::PostgresSkipReason());
    TempDatabases dbs;
    DbConnection conn;
    QVERIFY2(OpenFresh(dbs, engine, conn), qPrintable(conn.LastError()));

    // Two stations, a row at each day's first second, its noon and its last second.
    const QDateTime start(QDate(2023, 1, 1), QTime(0, 0));
    QList<DataRecord> rows;
    // Days −1 to 90 go past both ends of every span, so rows just outside it exist and must stay
    // out.
    for (int day = -1; day <= 90; ++day) {
        for (int second : {0, 43200, 86399}) {
            for (int station : {7, 8}) {
                DataRecord r;
                r.idfac = station;
                r.time = start.addDays(day).addSecs(second);
                r.values.fill(32767);
                // e1 holds the day and e3 the second plus the station, so a row of station 8 read
                // by mistake would show up in the comparison.
                r.values[0] = day;
                r.values[2] = second + station;
                rows << r;
            }
        }
    }
    DataTableWriter writer(conn);
    QVERIFY2(writer.Insert(DataTableWriter::Table::History, rows), qPrintable(writer.LastError()));

    const QDateTime from = start.addSecs(startHour * 3600);
    const QDateTime to = from.addDays(days);
    QList<ReadRow> expected;
    for (const DataRecord& r : std::as_const(rows)) {
        // Only station 7 in [from, to); channels {3, 1} map to value indexes 2 and 0.
        if (r.idfac == 7 && r.time >= from && r.time < to)
            expected << ReadRow{YearReader::WallSeconds(r.time), {r.values[2], r.values[0]}};
    }
    // In pieces on four threads and on the calling thread alone, whatever the
    // machine's load: the same rows.
    YearReader reader(conn, 4);
    YearReader alone(conn, 0);
    for (YearReader* r : {&reader, &alone}) {
        QList<ReadRow> read;
        QVERIFY2(r->Read(7, YearReader::Table::History, {3, 1}, from, to,
                         [&read](qint64 s, const double* v) { read << ReadRow{s, {v[0], v[1]}}; }),
                 qPrintable(r->LastError()));
        QCOMPARE(read, expected);

        // ReadAll fills one flat array row by row, two values per row here, so row i is values[2i]
        // and values[2i+1].
        YearReader::Rows all;
        QVERIFY2(r->ReadAll(7, YearReader::Table::History, {3, 1}, from, to, all), qPrintable(r->LastError()));
        QList<ReadRow> flat;
        for (size_t i = 0; i < all.seconds.size(); ++i)
            flat << ReadRow{all.seconds[i], {all.values[2 * i], all.values[2 * i + 1]}};
        QCOMPARE(flat, expected);
    }

    // The same reader again, later rows stored meanwhile: its connections see them.
    DataRecord late = rows.first();
    late.time = from.addSecs(90);
    late.values[2] = -1;
    QVERIFY(writer.Insert(DataTableWriter::Table::History, {late}));
    QList<ReadRow> read;
    QVERIFY2(reader.Read(7, YearReader::Table::History, {3, 1}, from, to,
                         [&read](qint64 s, const double* v) { read << ReadRow{s, {v[0], v[1]}}; }),
             qPrintable(reader.LastError()));
    // Exactly one extra row, and it carries the −1 marker, so the reused reader's connections see
    // the write made after its first reads.
    QCOMPARE(read.size(), expected.size() + 1);
    QVERIFY(read.contains(ReadRow{YearReader::WallSeconds(late.time), {-1, late.values[0]}}));
}

void TestYearReader::longSpanSeesCallersOpenTransaction_data()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::newRow("sqlite") << DbEngine::Sqlite;
    QTest::newRow("postgres") << DbEngine::Postgres;
}

void TestYearReader::longSpanSeesCallersOpenTransaction()
{
    QFETCH(DbEngine, engine);
    if (engine == DbEngine::Postgres && !TempDatabases::HasPostgres())
        QSKIP(TempDatabases::PostgresSkipReason());
    TempDatabases dbs;
    DbConnection conn;
    QVERIFY2(OpenFresh(dbs, engine, conn), qPrintable(conn.LastError()));
    const QDateTime from(QDate(2023, 1, 1), QTime(0, 0));
    const QDateTime stored(QDate(2023, 2, 20), QTime(10, 0));
    // The row is inserted inside a transaction that is still open when the read runs.
    QVERIFY(conn.Begin());
    QVERIFY2(conn.Exec(engine == DbEngine::Sqlite
                           ? u"INSERT INTO dHistory (idm, idfac, \"time\", e1) VALUES (1, 3, ?, 4.5)"_s
                           : u"INSERT INTO dHistory (idfac, \"time\", e1) VALUES (3, ?, 4.5)"_s,
                       {conn.TimeValue(stored)}),
             qPrintable(conn.LastError()));
    // Threads of its own asked for: the open transaction must keep them out.
    YearReader reader(conn, 4);
    QList<ReadRow> read;
    // A 90-day span on a reader allowed four threads would normally be read in pieces, yet the
    // uncommitted row must still come back.
    QVERIFY(reader.Read(3, YearReader::Table::History, {1}, from, from.addDays(90),
                        [&read](qint64 s, const double* v) { read << ReadRow{s, {v[0]}}; }));
    // Rolled back only after the read, so the row is never committed, and seeing it proves the
    // read ran inside the caller's transaction.
    conn.Rollback();
    QCOMPARE(read, (QList<ReadRow>{{YearReader::WallSeconds(stored), {4.5}}}));
}

CORVANE_TEST(TestYearReader)
#include "tst_yearreader.moc"
