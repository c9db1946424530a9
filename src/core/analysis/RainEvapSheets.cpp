#include "core/analysis/RainEvapSheets.h"

#include "core/analysis/CellFormat.h"
#include "core/common/ResStrings.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace SpecialSheets {

namespace {

constexpr unsigned kStrDayLabel = 252;
constexpr unsigned kStrMonthLabel = 285;
constexpr unsigned kStrDate = 334;
constexpr unsigned kStrRainTotal = 335;
constexpr unsigned kStrHour = 339;
constexpr unsigned kStrAdded = 342;
constexpr unsigned kStrEvaporation = 343;
constexpr unsigned kStrEarlierLevel = 344;
constexpr unsigned kStrLaterLevel = 345;

constexpr int kRainBaseCode = 104;

QString Number(double value, int decimals)
{
    return QString::number(value, 'f', qBound(0, decimals, 20));
}

} // namespace

QString FormatNumbers(const QString& pattern, std::initializer_list<int> numbers)
{
    static const QRegularExpression field(u"%(0?)(\\d*)d"_s);
    QString out;
    qsizetype from = 0;
    auto next = numbers.begin();
    for (auto it = field.globalMatch(pattern); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += pattern.mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        if (next == numbers.end()) {
            out += m.captured();
            continue;
        }
        const int width = m.captured(2).toInt();
        out += QString::number(*next++).rightJustified(width, m.captured(1).isEmpty() ? u' ' : u'0');
    }
    return out + pattern.mid(from);
}

QString DayLabel(const QDate& day)
{
    return FormatNumbers(LoadResString(kStrDayLabel), {day.year(), day.month(), day.day()});
}

QString MonthLabel(int year, int month)
{
    return FormatNumbers(LoadResString(kStrMonthLabel), {year, month});
}

QString HourText(int hour)
{
    return FormatNumbers(LoadResString(kStrHour), {hour});
}

QStringList RainfallHeadings(int hour)
{
    return {LoadResString(kStrDate), FormatNumbers(LoadResString(kStrRainTotal), {hour, hour})};
}

QStringList EvaporationDailyHeadings(int hour)
{
    return {LoadResString(kStrDate), FormatNumbers(LoadResString(kStrEarlierLevel), {hour}),
            FormatNumbers(LoadResString(kStrLaterLevel), {hour}), LoadResString(kStrAdded),
            LoadResString(kStrEvaporation)};
}

QStringList EvaporationMonthlyHeadings()
{
    return {LoadResString(kStrDate), LoadResString(kStrEvaporation)};
}

Run Rainfall(DbConnection& data, const QString& table, int idfac, int channel,
             const QList<ObservationWindow>& windows, int decimals)
{
    Run run;
    RainWindowSums sums(windows);
    run.ok = sums.Read(data, table, idfac, channel, &run.error);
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
    const auto pairs = ObservationHourEvaporation::PairObservations(collector.Observations());
    if (!monthly) {
        run.rows = EvaporationDailyRows(windows, pairs, decimals);
        return run;
    }
    QList<ObservationHourEvaporation::MonthTotal> months = ObservationHourEvaporation::SumByMonth(windows, pairs);
    if (!run.ok && !months.isEmpty())
        months.removeLast();
    run.rows = EvaporationMonthlyRows(months, decimals);
    return run;
}

} // namespace SpecialSheets
