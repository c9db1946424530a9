/*
 * Builds the rows of the rainfall and pan evaporation sheets from database reads, and fills their
 * labels and headings from resource strings through FormatNumbers. Rainfall sums readings per
 * window with RainWindowSums and keeps one row per completed window that had a reading.
 * Evaporation collects observations, pairs them, and yields either one row per pair or one row per
 * month total. Both return the rows gathered so far even when the read fails, with the failure in
 * the Run.
 */
#include "core/analysis/RainEvapSheets.h"

#include "core/analysis/AnalysisIds.h"
#include "core/analysis/CellFormat.h"
#include "core/analysis/StatisticsIds.h"
#include "core/common/CountText.h"
#include "core/common/ResStrings.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace SpecialSheets {

namespace {

constexpr int kRainBaseCode = 104;

QString Number(double value, int decimals)
{
    // qBound keeps the decimals within 0…20, so a negative or very large count from a descriptor
    // still gives a valid format.
    return QString::number(value, 'f', qBound(0, decimals, 20));
}

} // namespace

QString FormatNumbers(const QString& text, std::initializer_list<int> numbers)
{
    // Matches %d, %2d, %02d and %04d: group 1 holds the optional zero flag and group 2 the width.
    static const QRegularExpression field(u"%(0?)(\\d*)d"_s);
    // The count forms are chosen from the numbers before any field is filled, so the pattern
    // scanned below already holds the right wording.
    const QString pattern = ChooseCountForms(text, QList<qint64>(numbers.begin(), numbers.end()));
    QString out;
    qsizetype from = 0;
    auto next = numbers.begin();
    for (auto it = field.globalMatch(pattern); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += pattern.mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        // Fields beyond the last number stay as written; for example, "%d-%d" with {5} gives
        // "5-%d".
        if (next == numbers.end()) {
            out += m.captured();
            continue;
        }
        const int width = m.captured(2).toInt();
        // For example, "%02d" with 7 gives width 2 and fill '0', so "07"; "%3d" gives "  7". A
        // number wider than its field is not cut.
        out += QString::number(*next++).rightJustified(width, m.captured(1).isEmpty() ? u' ' : u'0');
    }
    return out + pattern.mid(from);
}

QString DayLabel(const QDate& day)
{
    return FormatNumbers(LoadResString(StatisticsIds::kStrDayLabel), {day.year(), day.month(), day.day()});
}

QString MonthLabel(int year, int month)
{
    return FormatNumbers(LoadResString(AnalysisIds::kStrMonthTitle), {year, month});
}

QString HourText(int hour)
{
    return FormatNumbers(LoadResString(AnalysisIds::kStrHourHeading), {hour});
}

QStringList RainfallHeadings(int hour)
{
    // The rain heading takes the observation hour twice, once for each end of the window.
    return {LoadResString(AnalysisIds::kStrSheetDate), FormatNumbers(LoadResString(AnalysisIds::kStrRainTotalHeading), {hour, hour})};
}

QStringList EvaporationDailyHeadings(int hour)
{
    return {LoadResString(AnalysisIds::kStrSheetDate), FormatNumbers(LoadResString(AnalysisIds::kStrEarlierLevelHeading), {hour}),
            FormatNumbers(LoadResString(AnalysisIds::kStrLaterLevelHeading), {hour}), LoadResString(AnalysisIds::kStrWaterAddedHeading),
            LoadResString(AnalysisIds::kStrEvaporationHeading)};
}

QStringList EvaporationMonthlyHeadings()
{
    return {LoadResString(AnalysisIds::kStrSheetDate), LoadResString(AnalysisIds::kStrEvaporationHeading)};
}

Run Rainfall(DbConnection& data, const QString& table, int idfac, int channel,
             const QList<ObservationWindow>& windows, int decimals)
{
    Run run;
    RainWindowSums sums(windows);
    run.ok = sums.Read(data, table, idfac, channel, &run.error);
    // Only windows up to Completed are looked at, so after a failed read the window in progress
    // and all later ones give no row. A window without a usable reading is left out rather than
    // shown as zero.
    for (qsizetype k = 0; k < sums.Completed(); ++k) {
        const RainWindowSums::Sum& sum = sums.Sums()[k];
        if (sum.any)
            run.rows.append({DayLabel(windows[k].endDay), FormatCell(sum.total, decimals, kRainBaseCode)});
    }
    return run;
}

QList<QStringList> EvaporationDailyRows(const QList<ObservationWindow>& windows,
                                        const QList<ObservationHourEvaporation::Pair>& pairs, int decimals)
{
    QList<QStringList> rows;
    for (const ObservationHourEvaporation::Pair& p : pairs)
        rows.append({DayLabel(ObservationHourEvaporation::PairDay(windows, p)), Number(p.earlierLevel, decimals),
                     Number(p.laterLevel, decimals), Number(p.added, decimals), Number(p.evaporation, decimals)});
    return rows;
}

QList<QStringList> EvaporationMonthlyRows(const QList<ObservationHourEvaporation::MonthTotal>& months,
                                          int decimals)
{
    QList<QStringList> rows;
    for (const ObservationHourEvaporation::MonthTotal& m : months)
        rows.append({MonthLabel(m.year, m.month), Number(m.total, decimals)});
    return rows;
}

Run Evaporation(DbConnection& data, WaterAdditions& water, const QString& table, int idfac, int channel,
                const QList<ObservationWindow>& windows, bool monthly, int decimals)
{
    Run run;
    ObservationHourEvaporation::Collector collector(windows);
    run.ok = collector.Read(data, table, idfac, channel, water, &run.error);
    // Pairs are built from whatever the collector gathered, even after a failed read.
    const auto pairs = ObservationHourEvaporation::PairObservations(collector.Observations());
    if (!monthly) {
        run.rows = EvaporationDailyRows(windows, pairs, decimals);
        return run;
    }
    QList<ObservationHourEvaporation::MonthTotal> months = ObservationHourEvaporation::SumByMonth(windows, pairs);
    // After a failure the last month may be only partly summed, so it is dropped; the months
    // before it stay.
    if (!run.ok && !months.isEmpty())
        months.removeLast();
    run.rows = EvaporationMonthlyRows(months, decimals);
    return run;
}

} // namespace SpecialSheets
