/*
 * Tests the rainfall and evaporation statistics: building observation windows, pairing pan levels
 * and summing them by month. It also tests their texts and headings, the station and channel
 * selection that chooses a sheet, and the water additions store. Full runs read the history table,
 * and each repeats for SQLite and PostgreSQL through the shared engine _data slot, against a
 * freshly created database filled with DataTableWriter. Evaporation runs also need a
 * WaterAdditions store, which Pan opens beside the database. The sheet takes levels from the table
 * and added water from that store, pairs consecutive usable levels and returns its rows as text.
 */
#include "RainEvapStations.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "TimeZone.h"
#include "core/analysis/AnalysisIds.h"
#include "core/analysis/StatisticsIds.h"
#include "core/common/CountText.h"
#include "core/common/Session.h"

#include "core/analysis/AnalysisDb.h"
#include "core/analysis/EvaporationPairs.h"
#include "core/analysis/ObservationWindows.h"
#include "core/analysis/RainEvapSelection.h"
#include "core/analysis/RainEvapSheets.h"
#include "core/analysis/TextTable.h"
#include "core/common/ResStrings.h"
#include "core/storage/DataTableWriter.h"
#include "core/storage/WaterAdditions.h"
#include "core/storage/YearReader.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace ObservationHourEvaporation;

namespace {

// Expected window bounds are computed with the same WallSeconds function the code under test uses,
// so both sides agree on the clock.
qint64 At(int year, int month, int day, int hour, int minute = 0, int second = 0)
{
    return ObservationWindows::WallSeconds(QDate(year, month, day), hour, minute, second);
}

// Every value starts at 32767, the missing value, and only the given 1-based channel gets the
// reading, so the record adds nothing to any other channel.
DataRecord Reading(int idfac, const QDateTime& time, int channel, double value)
{
    DataRecord r;
    r.idfac = idfac;
    r.time = time;
    r.values.fill(32767.0);
    r.values[std::size_t(channel - 1)] = value;
    return r;
}

// An Observation is {has level, level, water added}; Level always sets has-level to true.
Observation Level(double level, double added = 0)
{
    return {true, level, added};
}

// A default Observation, used where a window has no usable level.
const Observation kNoLevel{};

// A fresh data database of the engine and a water additions file beside it.
struct Pan
{
    TempDatabases dbs;
    AnalysisDb db;
    WaterAdditions water;
    QString error;

    // Fresh may write its own text into error; a database failure appends LastError to it, while a
    // water store failure replaces it.
    bool Open(DbEngine engine)
    {
        if (!db.Open(dbs.Fresh(engine, &error), u"test-evap")) {
            error += db.LastError();
            return false;
        }
        if (!water.Open(dbs.SqliteFile(u"zfl.db"_s), u"test-evap-water")) {
            error = water.LastError();
            return false;
        }
        return true;
    }
};


} // namespace

class TestSpecialSheets : public QObject
{
    Q_OBJECT

private slots:
    // Each slot starts in language 1, whose English texts the expected strings use. numberedTexts
    // switches to language 0, and this resets it for the next slot.
    void init() { Session::Set(Session::WithLanguage(1)); }

    void dailyWindows_data();
    void dailyWindows();
    void monthlyWindowsSpanWholeMonths();
    void pairs_data();
    void pairs();
    void monthTotals_data();
    void monthTotals();
    void numberedTexts();
    void selection();
    void waterAdditionsByKey();
    void rainfallFromDatabase_data();
    void rainfallFromDatabase();
    void evaporationFromDatabase_data();
    void evaporationFromDatabase();
    void evaporationAcrossDaylightSaving_data();
    void evaporationAcrossDaylightSaving();
    void textTables();
};

void TestSpecialSheets::dailyWindows_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QStringList>("days");
    QTest::newRow("three days") << QDate(2013, 1, 1) << QDate(2013, 1, 4)
                                << QStringList{u"2013-01-02"_s, u"2013-01-03"_s, u"2013-01-04"_s};
    QTest::newRow("start = end") << QDate(2013, 1, 4) << QDate(2013, 1, 4) << QStringList{};
    QTest::newRow("start > end") << QDate(2013, 1, 5) << QDate(2013, 1, 4) << QStringList{};
    QTest::newRow("year end") << QDate(2012, 12, 31) << QDate(2013, 1, 1) << QStringList{u"2013-01-01"_s};
}

void TestSpecialSheets::dailyWindows()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QStringList, days);
    // Daily makes one window per day after start up to and including end, each 86400 s long and
    // ending at 20:00 of its endDay. start >= end yields none, and 2013-01-01 to 01-04 yields
    // windows ending on 02, 03 and 04.
    const QList<ObservationWindow> windows = ObservationWindows::Daily(start, end, 20);
    QStringList got;
    for (const ObservationWindow& w : windows) {
        got.append(w.endDay.toString(Qt::ISODate));
        QCOMPARE(w.end - w.start, 86400);
        QCOMPARE(w.end, ObservationWindows::WallSeconds(w.endDay, 20));
    }
    QCOMPARE(got, days);
}

void TestSpecialSheets::monthlyWindowsSpanWholeMonths()
{
    // The days of the pickers are not used: January 15 to February 3 means both months.
    const QList<ObservationWindow> windows = ObservationWindows::Monthly(QDate(2023, 1, 15), QDate(2023, 2, 3), 20);
    // Monthly covers whole months from the start's month to the end's month: January's 31 days
    // plus February's 28 give 59 windows. Each window runs from the observation hour to the last
    // second of that hour on its day.
    QCOMPARE(windows.size(), 59);
    QCOMPARE(windows.first().start, At(2023, 1, 1, 20));
    QCOMPARE(windows.last().start, At(2023, 2, 28, 20));
    QCOMPARE(windows.last().end, At(2023, 2, 28, 20, 59, 59));
    QCOMPARE(windows.last().endDay, QDate(2023, 2, 28));
    // Hour 0 in February 2024 gives 29 windows, one for each day of the leap month.
    QCOMPARE(ObservationWindows::Monthly(QDate(2024, 2, 1), QDate(2024, 2, 1), 0).size(), 29);
}

void TestSpecialSheets::pairs_data()
{
    QTest::addColumn<std::vector<Observation>>("observations");
    QTest::addColumn<QList<double>>("expected");   // per pair: later window, earlier, later, added, evaporation
    // Evaporation is the earlier level plus the water added minus the later level: 100 + 10 - 95.5
    // = 14.5.
    QTest::newRow("water added") << std::vector<Observation>{Level(100.0, 10.0), Level(95.5)}
                                 << QList<double>{1, 100.0, 95.5, 10.0, 14.5};
    // A window without a level is skipped, and the pair across it uses the earlier observation's
    // water: 48 + 2 - 45 = 5. The 7 added on the missing day is not counted.
    QTest::newRow("missing day pairs across it with the earlier water")
        << std::vector<Observation>{Level(50, 1), Level(48, 2), Observation{false, 0, 7}, Level(45)}
        << QList<double>{1, 50, 48, 1, 3, 3, 48, 45, 2, 5};
    // A pair needs two usable levels, so a single reading or none gives no pairs.
    QTest::newRow("single reading") << std::vector<Observation>{kNoLevel, Level(10, 3), kNoLevel}
                                    << QList<double>{};
    QTest::newRow("none") << std::vector<Observation>{} << QList<double>{};
}

void TestSpecialSheets::pairs()
{
    QFETCH(std::vector<Observation>, observations);
    QFETCH(QList<double>, expected);
    QList<double> got;
    for (const Pair& p : PairObservations(observations))
        got << double(p.laterWindow) << p.earlierLevel << p.laterLevel << p.added << p.evaporation;
    QCOMPARE(got, expected);
}

void TestSpecialSheets::monthTotals_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QStringList>("months");   // "yyyy-MM pairs total"
    // One observation a day, each 1 mm below the day before: every pair evaporates 1 mm.
    QTest::newRow("January and February of a non-leap year")
        << QDate(2023, 1, 1) << QDate(2023, 2, 1) << QStringList{u"2023-01 30"_s, u"2023-02 28"_s};
    QTest::newRow("December to January") << QDate(2022, 12, 1) << QDate(2023, 1, 1)
                                         << QStringList{u"2022-12 30"_s, u"2023-01 31"_s};
}

void TestSpecialSheets::monthTotals()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QStringList, months);
    const QList<ObservationWindow> windows = ObservationWindows::Monthly(start, end, 20);
    std::vector<Observation> observations;
    // Levels fall by 1 per window, so every pair evaporates exactly 1 and each month's total
    // equals its number of pairs.
    for (qsizetype k = 0; k < windows.size(); ++k)
        observations.push_back(Level(1000.0 - double(k)));
    QStringList got;
    // A pair counts in the month of its later window. January 2023 has 31 windows but only 30
    // pairs end there, because the first window has nothing before it, and February gets all 28.
    // December to January gives 30 and 31 the same way.
    for (const MonthTotal& m : SumByMonth(windows, PairObservations(observations)))
        got.append(QString::asprintf("%04d-%02d %g", m.year, m.month, m.total));
    QCOMPARE(got, months);
}

void TestSpecialSheets::numberedTexts()
{
    // FormatNumbers fills printf-like specifiers in order from the list. A specifier left without
    // a number stays as literal text, as "7 and %d" shows.
    QCOMPARE(SpecialSheets::FormatNumbers(u"%04d/%02d/%02d"_s, {2013, 1, 2}), u"2013/01/02"_s);
    QCOMPARE(SpecialSheets::FormatNumbers(u"A total of %d items"_s, {0}), u"A total of 0 items"_s);
    QCOMPARE(SpecialSheets::FormatNumbers(u"%d and %d"_s, {7}), u"7 and %d"_s);
    // What a text counts, in its form for one or for more; Chinese has one.
    QCOMPARE(SpecialSheets::FormatNumbers(LoadResString(AnalysisIds::kStrRainItems), {1}), u"A total of 1 item"_s);
    QCOMPARE(SpecialSheets::FormatNumbers(LoadResString(AnalysisIds::kStrRainItems), {2}), u"A total of 2 items"_s);
    QCOMPARE(CountText(LoadResString(AnalysisIds::kStrRecordCount), 1), u"A total of 1 record."_s);
    QCOMPARE(CountText(LoadResString(StatisticsIds::kStrRecordCount), 1), u"A total of 1 record."_s);
    QCOMPARE(CountText(LoadResString(StatisticsIds::kStrRecordCount), 0), u"A total of 0 records."_s);
    QCOMPARE(CountText(LoadResString(StatisticsIds::kStrRoseRecordCount), 1), u"That period holds 1 record."_s);
    // The second argument 0 loads the language 0 text, which has one form for any count.
    QCOMPARE(CountText(LoadResString(StatisticsIds::kStrRecordCount, 0), 1), u"共1条记录。"_s);
    QCOMPARE(SpecialSheets::FormatNumbers(LoadResString(AnalysisIds::kStrEvaporationTitle, 0), {1}),
             u"蒸发统计量 - 总共1项\n"_s);
    // Heading 1 names the given observation hour, 8, as the span from 08:00 the previous day to
    // 08:00.
    QCOMPARE(SpecialSheets::RainfallHeadings(8).value(1), u"Total rainfall (mm) from 08:00 the previous day to 08:00"_s);
    // Day, month and hour labels below use the language 0 forms; init restores language 1 for the
    // next slot.
    Session::Set(Session::WithLanguage(0));
    QCOMPARE(SpecialSheets::DayLabel(QDate(2013, 6, 2)), u"2013年06月02日"_s);
    QCOMPARE(SpecialSheets::MonthLabel(2013, 6), u"2013年06月"_s);
    QCOMPARE(SpecialSheets::HourText(20), u"20时"_s);
}

void TestSpecialSheets::selection()
{
    // With no stations, the code reads 100 and no sheet can be opened.
    SpecialSelection none;
    none.SetStations({});
    QCOMPARE(none.Code(), 100);
    QCOMPARE(none.SheetToOpen(), SpecialSelection::Sheet::None);

    SpecialSelection s;
    // The arguments are FacIndex, name, channels, element codes, names and decimals. Code 104
    // opens the rainfall sheet and code 110 the evaporation sheet.
    s.SetStations({SpecialStation(3, u"A"_s, {3, 7}, {104, 110}, {u"Rain"_s, u"Pan"_s}, 2),
                   SpecialStation(5, u"B"_s, {9}, {104}, {u"My rain"_s}, 2)});
    QCOMPARE(s.Current().FacIndex, 3);
    QCOMPARE(s.Name(), u"Rain"_s);
    QCOMPARE(s.Channel(), 3);
    QCOMPARE(s.SheetToOpen(), SpecialSelection::Sheet::Rainfall);
    QVERIFY(s.SelectElement(1));
    QCOMPARE(s.Channel(), 7);
    QCOMPARE(s.Decimals(), 2);
    QCOMPARE(s.SheetToOpen(), SpecialSelection::Sheet::Evaporation);
    // An index out of range returns false and leaves the current choice as it was.
    QVERIFY(!s.SelectElement(2));
    QCOMPARE(s.Channel(), 7);
    // Another station starts at its first channel.
    QVERIFY(s.SelectStation(1));
    QCOMPARE(s.ElementIndex(), 0);
    QCOMPARE(s.Name(), u"My rain"_s);
    QCOMPARE(s.Channel(), 9);
    QVERIFY(!s.SelectStation(2));
    QCOMPARE(s.Current().FacIndex, 5);
}

void TestSpecialSheets::waterAdditionsByKey()
{
    TempDatabases dbs;
    WaterAdditions water;
    QVERIFY2(water.Open(dbs.SqliteFile(u"zfl.db"_s), u"test-water"), qPrintable(water.LastError()));
    const QDateTime t(QDate(2015, 7, 1), QTime(8, 0));
    // Additions are keyed by station, channel and time, and one key may hold several amounts.
    QVERIFY(water.Add(2, 3, t, 0.2));
    QVERIFY(water.Add(2, 3, t, 0.5));                    // the same key twice
    QVERIFY(water.Add(2, 3, t.addDays(-1), 1.0));
    QVERIFY(water.Add(2, 4, t, 9.0));                    // another channel
    QVERIFY(water.Add(1, 3, t, 8.0));                    // another station
    QList<WaterAdditions::Addition> list;
    // List returns one station and channel ordered by time: the day-earlier amount comes first,
    // and list[1] is 0.2, the first amount added at 08:00.
    QVERIFY(water.List(2, 3, list));
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[0].time, u"2015-06-30 08:00:00"_s);
    QCOMPARE(list[1].time, u"2015-07-01 08:00:00"_s);
    QCOMPARE(list[1].amount, 0.2);
    int removed = 0;
    // Delete removes every entry with that key, here both amounts at 08:00, and reports the count
    // through removed; other channels and stations keep theirs.
    QVERIFY(water.Delete(2, 3, u"2015-07-01 08:00:00"_s, &removed));
    QCOMPARE(removed, 2);
    for (const auto& [fac, channel, count] : {std::tuple{2, 3, 1}, {2, 4, 1}, {1, 3, 1}}) {
        list.clear();
        QVERIFY(water.List(fac, channel, list));
        QCOMPARE(list.size(), count);
    }
    // A span reads from its start up to, not including, its end.
    list.clear();
    QVERIFY(water.ListSpan(2, 4, t, t.addSecs(3600), list));
    QCOMPARE(list.size(), 1);
    list.clear();
    QVERIFY(water.ListSpan(2, 4, t.addSecs(-3600), t, list));
    QCOMPARE(list.size(), 0);
}

void TestSpecialSheets::rainfallFromDatabase_data()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::newRow("SQLite") << DbEngine::Sqlite;
    QTest::newRow("PostgreSQL") << DbEngine::Postgres;
}

void TestSpecialSheets::rainfallFromDatabase()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    QFETCH(DbEngine, engine);
    TempDatabases dbs;
    QString error;
    AnalysisDb db;
    QVERIFY2(db.Open(dbs.Fresh(engine, &error), u"test-rain"), qPrintable(db.LastError() + error));
    // Hourly rain on e3 of station 2 from 2013-01-01 00:00 to 01-04 23:00: 0.1 mm an
    // hour, 1.0 mm in the hour up to 2013-01-02 20:00:00, the observation day up to
    // January 3 holds only missing values; station 1 has other rain.
    QList<DataRecord> rows;
    // 96 hours cover 2013-01-01 00:00 to 01-04 23:00. Station 2's missing span starts just after
    // 01-02 20:00 and includes 01-03 20:00, exactly one observation day.
    for (int h = 0; h < 96; ++h) {
        const QDateTime t = QDateTime(QDate(2013, 1, 1), QTime(0, 0)).addSecs(h * 3600);
        const bool missing = t > QDateTime(QDate(2013, 1, 2), QTime(20, 0)) && t <= QDateTime(QDate(2013, 1, 3), QTime(20, 0));
        const bool atHour = t == QDateTime(QDate(2013, 1, 2), QTime(20, 0));
        rows.append(Reading(2, t, 3, missing ? 32767 : atHour ? 1.0 : 0.1));
        rows.append(Reading(1, t, 3, 5.0));
    }
    // This extra station 2 record at 01-04 20:00 holds only missing values, so its channel 3 entry
    // leaves that day's 2.4 total unchanged.
    rows.append(Reading(2, QDateTime(QDate(2013, 1, 4), QTime(20, 0)), 4, 32767));
    DataTableWriter writer(db.Connection());
    QVERIFY(writer.Insert(DataTableWriter::Table::History, rows));
    const auto windows = ObservationWindows::Daily(QDate(2013, 1, 1), QDate(2013, 1, 4), 20);
    // The windows end at 20:00 on 01-02, 01-03 and 01-04. Day 01-02 sums 23 readings of 0.1 from
    // 21:00 plus the 1.0 at 20:00, giving 3.3, and day 01-04 sums 24 readings of 0.1, giving 2.4.
    // Station 1's 5.0 readings are never included.
    const SpecialSheets::Run run = SpecialSheets::Rainfall(db.Connection(), u"dHistory"_s, 2, 3, windows, 1);
    QVERIFY2(run.ok, qPrintable(run.error));
    // 24 readings after 20:00 up to and including 20:00 of the day named: the reading
    // at 20:00:00 counts once, for the day that ends there, and the missing day has no row.
    QCOMPARE(run.rows, (QList<QStringList>{{u"2013/01/02"_s, u"3.3"_s}, {u"2013/01/04"_s, u"2.4"_s}}));
    // The range's first instant belongs to the day before it.
    QCOMPARE(SpecialSheets::Rainfall(db.Connection(), u"dHistory"_s, 2, 3,
                                     ObservationWindows::Daily(QDate(2013, 1, 2), QDate(2013, 1, 3), 20), 1)
                 .rows,
             (QList<QStringList>{}));
    // The real-time table holds nothing.
    QVERIFY(SpecialSheets::Rainfall(db.Connection(), u"dCurrent"_s, 2, 3, windows, 1).rows.isEmpty());
}

void TestSpecialSheets::evaporationFromDatabase_data()
{
    rainfallFromDatabase_data();
}

void TestSpecialSheets::evaporationFromDatabase()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    QFETCH(DbEngine, engine);
    Pan pan;
    QVERIFY2(pan.Open(engine), qPrintable(pan.error));
    AnalysisDb& db = pan.db;
    WaterAdditions& water = pan.water;
    // The pan on e7 of station 4, a reading every hour from June 1 to June 5, 2013;
    // the level drops 0.1 mm an hour. Nothing usable in the 20 o'clock hour of June 3.
    QList<DataRecord> rows;
    // 120 readings at one minute past each hour from June 1 00:01, with the level at hour h equal
    // to 100 - 0.1h. So June 1 20:01 reads 98.0, June 2 20:01 reads 95.6 and June 4 20:01 reads
    // 90.8.
    for (int h = 0; h < 5 * 24; ++h) {
        const QDateTime t = QDateTime(QDate(2013, 6, 1), QTime(0, 0)).addSecs(h * 3600 + 60);
        const bool gap = t.date() == QDate(2013, 6, 3) && t.time().hour() == 20;
        rows.append(Reading(4, t, 7, gap ? 32767 : 100.0 - h * 0.1));
    }
    QVERIFY(DataTableWriter(db.Connection()).Insert(DataTableWriter::Table::History, rows));
    // Water counts toward an observation when it is added within the 20 o'clock hour of that day,
    // up to 20:59:59.
    const QDateTime june1(QDate(2013, 6, 1), QTime(20, 30));
    QVERIFY(water.Add(4, 7, june1, 2.0));
    QVERIFY(water.Add(4, 7, june1.addSecs(29 * 60 + 59), 0.5));   // 20:59:59 still counts
    QVERIFY(water.Add(4, 7, june1.addSecs(30 * 60), 9.0));        // 21:00:00 does not
    QVERIFY(water.Add(4, 7, june1.addDays(1), 1.0));              // June 2
    QVERIFY(water.Add(4, 7, june1.addDays(2), 5.0));              // June 3: no level, not used
    QVERIFY(water.Add(4, 8, june1, 7.0));                         // another channel
    const auto windows = ObservationWindows::Daily(QDate(2013, 6, 1), QDate(2013, 6, 5), 20);
    // Row one is 98.0 + 2.0 + 0.5 - 95.6 = 4.9. June 3 has no level, so row two pairs June 2 with
    // June 4 using June 2's 1.0: 95.6 + 1.0 - 90.8 = 5.8. June 3's 5.0 and channel 8's 7.0 are
    // never used.
    const SpecialSheets::Run daily =
        SpecialSheets::Evaporation(db.Connection(), water, u"dHistory"_s, 4, 7, windows, false, 1);
    QVERIFY2(daily.ok, qPrintable(daily.error));
    QCOMPARE(daily.rows, (QList<QStringList>{
                             {u"2013/06/02"_s, u"98.0"_s, u"95.6"_s, u"2.5"_s, u"4.9"_s},
                             {u"2013/06/04"_s, u"95.6"_s, u"90.8"_s, u"1.0"_s, u"5.8"_s},
                         }));
    // Monthly windows over June with the flag set to true give one summed row per month.
    const SpecialSheets::Run monthly = SpecialSheets::Evaporation(
        db.Connection(), water, u"dHistory"_s, 4, 7, ObservationWindows::Monthly(QDate(2013, 6, 1), QDate(2013, 6, 1), 20),
        true, 1);
    QVERIFY2(monthly.ok, qPrintable(monthly.error));
    // June 1 … 4 observed (June 3 not): 4.9 + 5.8 + the pair June 4 → June 5 (2.4).
    QCOMPARE(monthly.rows, (QList<QStringList>{{u"2013/06"_s, u"13.1"_s}}));
}

void TestSpecialSheets::evaporationAcrossDaylightSaving_data()
{
    rainfallFromDatabase_data();
}

void TestSpecialSheets::evaporationAcrossDaylightSaving()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    QFETCH(DbEngine, engine);
    // The station's clock keeps no daylight saving: the hour Berlin skips in spring
    // and the one it repeats in autumn are ordinary hours of its readings and of
    // the observer's water additions.
    ScopedTimeZone berlin("Europe/Berlin");
    struct Season
    {
        QDate start;
        QDate end;
        QList<std::pair<QDateTime, double>> water;
        QList<QStringList> rows;
    };
    // Times are built in UTC, so Berlin's skipped or repeated local hours cannot move or reject
    // them.
    const auto at = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2024, month, day), QTime(hour, minute), Qt::UTC);
    };
    // Spring gives 99.8 + 1.0 - 97.4 = 3.4, then 97.4 + 25.0 - 95.0 = 27.4, which counts the water
    // at 02:30 on March 31. Autumn's 02:30 water on October 27 adds 3.0 to the second pair, while
    // 03:15 falls outside the 2 o'clock hour and is left out, so the first pair is 2.4 with
    // nothing added.
    const QList<Season> seasons{
        {QDate(2024, 3, 30), QDate(2024, 4, 2), {{at(3, 30, 2, 15), 1.0}, {at(3, 31, 2, 30), 25.0}},
         {{u"2024/03/31"_s, u"99.8"_s, u"97.4"_s, u"1.0"_s, u"3.4"_s},
          {u"2024/04/01"_s, u"97.4"_s, u"95.0"_s, u"25.0"_s, u"27.4"_s}}},
        {QDate(2024, 10, 26), QDate(2024, 10, 29), {{at(10, 27, 2, 30), 3.0}, {at(10, 27, 3, 15), 8.0}},
         {{u"2024/10/27"_s, u"99.8"_s, u"97.4"_s, u"0.0"_s, u"2.4"_s},
          {u"2024/10/28"_s, u"97.4"_s, u"95.0"_s, u"3.0"_s, u"5.4"_s}}},
    };
    // Each season gets its own fresh database and water store, so additions from one season never
    // reach the other.
    for (const Season& season : seasons) {
        Pan pan;
        QVERIFY2(pan.Open(engine), qPrintable(pan.error));
        // A reading a minute past every hour; the level drops 0.1 mm an hour.
        QList<DataRecord> rows;
        for (int h = 0; h < 3 * 24; ++h) {
            // Hour h reads 100 - 0.1h, so 02:01 on the three days reads 99.8, 97.4 and 95.0.
            const QDateTime t = QDateTime(season.start, QTime(0, 1), Qt::UTC).addSecs(h * 3600);
            rows.append(Reading(4, t, 7, 100.0 - h * 0.1));
        }
        QVERIFY(DataTableWriter(pan.db.Connection()).Insert(DataTableWriter::Table::History, rows));
        for (const auto& [time, amount] : season.water)
            QVERIFY(pan.water.Add(4, 7, time, amount));
        // Observation hour 2 puts each level reading at 02:01, inside the hour Berlin skips or
        // repeats on the switch days.
        const SpecialSheets::Run daily = SpecialSheets::Evaporation(
            pan.db.Connection(), pan.water, u"dHistory"_s, 4, 7, ObservationWindows::Daily(season.start, season.end, 2), false, 1);
        QVERIFY2(daily.ok, qPrintable(daily.error));
        QCOMPARE(daily.rows, season.rows);
    }
}

void TestSpecialSheets::textTables()
{
    // Build joins a title line, a dash rule, the padded headings, another rule, the rows, a
    // closing rule and the compile time, with CRLF line ends, and returns UTF-8 bytes.
    StatisticsList list;
    list.headings = {u"Date"_s, u"Rain"_s};
    list.rows = {{u"2013/01/02"_s, u"2.4"_s}, {u"2013/01/04"_s, u"-"_s}};
    const QDateTime now(QDate(2013, 1, 5), QTime(9, 8, 7));
    // Rule lengths depend on the kind: rainfall uses 41 dashes under the title and 50 around the
    // rows, while evaporation uses 90 for every rule.
    const QString dashes41(41, u'-');
    const QString dashes50(50, u'-');
    // Rainfall headings are padded to 16 characters, while each row cell is followed by two spaces
    // whatever its width.
    const QString rain = u"Daily rainfall totals - Total 2 items \r\n"_s + dashes41 + u"\r\n"
                         u"Date            Rain            \r\n"_s + dashes50 + u"\r\n"
                         u"2013/01/02  2.4  \r\n"
                         u"2013/01/04  -  \r\n"_s + dashes50 + u"\r\nCompiled on 2013-01-05 09:08:07"_s;
    QCOMPARE(TextTable::Build(TextTable::kRainfall, SpecialSheets::FormatNumbers(LoadResString(AnalysisIds::kStrRainTitle), {2}), list,
                              LoadResString(AnalysisIds::kStrStatistically), now),
             rain.toUtf8());
    list.headings = {u"Date"_s, u"A"_s, u"B"_s};
    list.rows = {{u"2013/06"_s, u"1"_s, u"2"_s}};
    const QString dashes90(90, u'-');
    // Evaporation pads the Date heading to 12 characters and each other heading to its text plus
    // two spaces.
    const QString evaporation = u"Evaporation statistics - Total 1 item \r\n"_s + dashes90 + u"\r\n"
                                u"Date        A  B  \r\n"_s + dashes90 + u"\r\n"
                                u"2013/06  1  2  \r\n"_s + dashes90 + u"\r\nCompiled on 2013-01-05 09:08:07"_s;
    QCOMPARE(TextTable::Build(TextTable::kEvaporation, SpecialSheets::FormatNumbers(LoadResString(AnalysisIds::kStrEvaporationTitle), {1}), list,
                              LoadResString(AnalysisIds::kStrStatistically), now),
             evaporation.toUtf8());
}

CORVANE_TEST(TestSpecialSheets)
#include "tst_rainevapsheets.moc"
