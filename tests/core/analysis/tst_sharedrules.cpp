#include "TempDatabases.h"
#include "TestRegistry.h"
#include "YearFixture.h"

#include "core/analysis/AnalysisDb.h"
#include "core/analysis/DayWave.h"
#include "core/analysis/ObservationWindows.h"
#include "core/analysis/RoseSectors.h"
#include "core/analysis/StatisticsRun.h"
#include "core/common/WindText.h"
#include "core/storage/DataTableWriter.h"
#include "core/storage/YearReader.h"

#include <QHash>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

void Engines()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::newRow("sqlite") << DbEngine::Sqlite;
    QTest::newRow("postgres") << DbEngine::Postgres;
}

DataRecord Row(const QDateTime& time, double e1, double speed = 32767.0, double direction = 32767.0)
{
    DataRecord r;
    r.idfac = 1;
    r.time = time;
    r.values.fill(32767.0);
    r.values[0] = e1;
    r.values[4] = speed;
    r.values[5] = direction;
    return r;
}

QDateTime March(int day, int hour)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, 0, 0));
}

Statistics::LabelTexts English()
{
    return Statistics::LabelTexts::Load(1);
}

// Daily sums of a channel by the statistics, keyed by their day label.
QHash<QString, double> StatisticsDays(DbConnection& conn, int channel, const QDateTime& from, const QDateTime& to)
{
    Statistics::Request request;
    request.idfac = 1;
    request.table = u"dHistory"_s;
    request.channel = channel;
    request.kind = Statistics::kDays;
    request.from = YearReader::WallSeconds(from);
    request.to = YearReader::WallSeconds(to);
    request.summed = true;
    request.texts = English();
    const std::atomic<bool> cancel{false};
    const Statistics::Result result = Statistics::Run(conn, request, cancel);
    QHash<QString, double> days;
    if (!result.ok)
        return days;
    for (qsizetype i = 0; i < result.labels.size(); ++i)
        days.insert(result.labels[i], result.stats[std::size_t(i)].sum);
    return days;
}

// A fresh data database of the test row's engine, opened.
bool OpenFresh(TempDatabases& dbs, AnalysisDb& db, QString* error)
{
    QFETCH(DbEngine, engine);
    const DbConnectionSettings settings = dbs.Fresh(engine, error);
    if (engine == DbEngine::Postgres && settings.database.isEmpty())
        return false;
    if (!db.Open(settings, u"test-rules")) {
        *error = db.LastError();
        return false;
    }
    return true;
}

QString DayLabel(const QDate& day)
{
    return Statistics::FormatFields(English().day, {day.year(), day.month(), day.day()});
}

} // namespace

// Where two displays show the same figure, one rule decides it: the periods a
// reading belongs to, what counts as missing, and the compass point of a
// direction.
class TestSharedRules : public QObject
{
    Q_OBJECT

private slots:
    void dailyRainAgreesOverAYear_data() { Engines(); }
    void dailyRainAgreesOverAYear();
    void periodsAndMissingValuesAgree_data() { Engines(); }
    void periodsAndMissingValuesAgree();
    void compassPointOfListAndRose();
};

void TestSharedRules::dailyRainAgreesOverAYear()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    TempDatabases dbs;
    AnalysisDb db;
    QString error;
    QVERIFY2(OpenFresh(dbs, db, &error), qPrintable(error));
    QVERIFY2(YearFixture::FillYear(db.Connection(), DataTableWriter::Table::History, 1, &error), qPrintable(error));

    // The fixture must rain across some midnights, or the two could agree by luck.
    int wetMidnights = 0;
    for (int d = 1; d < 365; ++d) {
        const DataRecord r = YearFixture::Record(1, YearFixture::YearStart().addDays(d));
        wetMidnights += r.values[3] > 0 ? 1 : 0;
    }
    QVERIFY(wetMidnights > 0);

    const QDate first = YearFixture::YearStart().date();
    const QDate last = first.addYears(1);
    const QHash<QString, double> statistics =
        StatisticsDays(db.Connection(), 4, YearFixture::YearStart(), QDateTime(last, QTime(0, 0)));
    QVERIFY(!statistics.isEmpty());

    // The rain sheet at observation hour 0 names a window by the day it ends on;
    // the statistics name the same window by the day it starts on.
    const QList<ObservationWindow> windows = ObservationWindows::Daily(first, last, 0);
    QCOMPARE(windows.size(), 365);
    RainWindowSums sheet(windows);
    QVERIFY2(sheet.Read(db.Connection(), u"dHistory"_s, 1, 4, &error), qPrintable(error));
    int compared = 0;
    for (qsizetype k = 0; k < windows.size(); ++k) {
        const QString label = DayLabel(windows[k].endDay.addDays(-1));
        const RainWindowSums::Sum& sum = sheet.Sums()[k];
        QCOMPARE(statistics.contains(label), sum.any);
        if (!sum.any)
            continue;
        if (std::fabs(statistics.value(label) - sum.total) > 1e-6)
            QFAIL(qPrintable(u"%1: statistics %2, rain sheet %3"_s.arg(label).arg(statistics.value(label)).arg(sum.total)));
        ++compared;
    }
    QCOMPARE(compared, 365);
}

void TestSharedRules::periodsAndMissingValuesAgree()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    TempDatabases dbs;
    AnalysisDb db;
    QString error;
    QVERIFY2(OpenFresh(dbs, db, &error), qPrintable(error));
    DataTableWriter writer(db.Connection());
    QVERIFY(writer.Insert(DataTableWriter::Table::History, {
        // Midnight closes the day before: it belongs to 29 February.
        Row(March(1, 0), 100, 3, 90),
        Row(March(1, 1), 2, 3, 90),
        // Both within 0.001 of 32767: missing, whatever side of it they lie on.
        Row(March(1, 2), 32767.0005, 3, 11.255),
        Row(March(1, 3), 32766.9995),
        // The next midnight closes 1 March.
        Row(March(2, 0), 5, 3, 180),
        Row(March(2, 1), 1),
    }));

    // The month curve's day values.
    DayWaveReader reader(db.Connection(), nullptr);
    DayValues sums;
    QVERIFY2(reader.DataDaySum({u"dHistory"_s, 1, u"e1"_s, 2024, 3}, sums), qPrintable(reader.LastError()));
    QCOMPARE(sums.value(0), std::optional<double>(7.0));
    QCOMPARE(sums.value(1), std::optional<double>(1.0));
    DayValues averages;
    QVERIFY(reader.DataDayAvg({u"dHistory"_s, 1, u"e1"_s, 2024, 3}, averages));
    QCOMPARE(averages.value(0), std::optional<double>(3.5));
    DayValues feb;
    QVERIFY(reader.DataDaySum({u"dHistory"_s, 1, u"e1"_s, 2024, 2}, feb));
    QCOMPARE(feb.value(28), std::optional<double>(100.0));

    // The rain sheet (observation hour 0) and the statistics by day.
    const QList<ObservationWindow> windows = ObservationWindows::Daily(QDate(2024, 3, 1), QDate(2024, 3, 3), 0);
    RainWindowSums sheet(windows);
    QVERIFY2(sheet.Read(db.Connection(), u"dHistory"_s, 1, 1, &error), qPrintable(error));
    QCOMPARE(sheet.Sums().size(), 2);
    QCOMPARE(sheet.Sums()[0].total, 7.0);
    QCOMPARE(sheet.Sums()[1].total, 1.0);
    const QHash<QString, double> days = StatisticsDays(db.Connection(), 1, March(1, 0), March(3, 0));
    QCOMPARE(days.size(), 2);
    QCOMPARE(days.value(u"2024/03/01"_s), 7.0);
    QCOMPARE(days.value(u"2024/03/02"_s), 1.0);

    // The rose over a span: its start is left out, its end counted.
    Rose::Tally tally;
    QVERIFY(Rose::ReadTally(db.Connection(), 1, u"dHistory"_s, {5, 6}, YearReader::WallSeconds(March(1, 0)),
                            YearReader::WallSeconds(March(2, 0)), tally, &error));
    QCOMPARE(tally.Total(), std::int64_t(3));
    QCOMPARE(tally.counts[4], std::int64_t(1));   // E
    QCOMPARE(tally.counts[1], std::int64_t(1));   // 11.255: NNE, as the list names it
    QCOMPARE(tally.counts[8], std::int64_t(1));   // S
}

void TestSharedRules::compassPointOfListAndRose()
{
    static const QStringList kNames = {u"N"_s,  u"NNE"_s, u"NE"_s, u"ENE"_s, u"E"_s,  u"ESE"_s, u"SE"_s, u"SSE"_s,
                                       u"S"_s,  u"SSW"_s, u"SW"_s, u"WSW"_s, u"W"_s,  u"WNW"_s, u"NW"_s, u"NNW"_s};
    // Every ten-thousandth of a degree, and the edges either side of each bound.
    QList<double> directions;
    for (int k = -10000; k <= 3610000; ++k)
        directions.append(k / 10000.0);
    for (int i = 0; i < 16; ++i) {
        const double bound = 11.25 + 22.5 * i;
        directions << std::nextafter(bound, 0.0) << bound << std::nextafter(bound, 400.0) << bound + 0.005;
    }
    for (const double d : directions) {
        const int row = Rose::RoseSector(3.0, d);
        if (row < 0 || row >= 16 || kNames[row] != CompassPoint(d))
            QFAIL(qPrintable(u"%1: list %2, rose row %3"_s.arg(d, 0, 'f', 6).arg(CompassPoint(d)).arg(row)));
    }
    QCOMPARE(CompassPoint(11.255), u"NNE"_s);
    QCOMPARE(Rose::RoseSector(0.1, 90), Rose::kCalm);
}

CORVANE_TEST(TestSharedRules)
#include "tst_sharedrules.moc"
