/*
 * Derives one value per day of a month for the day-wave sheet, from one sample channel of a
 * station and, for evaporation, from a separate water additions database. ReadDays checks the
 * query, reads the month once through YearReader and folds each valid reading into its day's
 * totals. Aggregate turns those totals into averages or sums, and DataDayEvap turns them into
 * level drop plus water added, with one addw query per day. Compute picks among these by
 * DayWaveKind, and MakeDayWaveMonth turns the resulting DayValues into the sheet's labels, texts
 * and limits.
 */
#include "core/analysis/DayWave.h"

#include "core/analysis/AnalysisDb.h"
#include "core/analysis/AnalysisIds.h"
#include "core/analysis/TextFormat.h"
#include "core/common/CommonHelpers.h"
#include "core/common/NumberText.h"
#include "core/common/ResStrings.h"
#include "core/storage/DbConnection.h"
#include "core/storage/WaterAdditions.h"
#include "core/storage/YearReader.h"

#include <QDate>
#include <QFileInfo>
#include <QSqlQuery>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kDay = 86400;

// Day d of the month is (d 00:00:00, d + 1 00:00:00]: the reading stamped at
// midnight closes the day before.
QDateTime DayStart(const DayWaveQuery& q, int day)
{
    // addDays lets day count + 1 roll into the next month, which DayEnd needs for the last day.
    return QDateTime(QDate(q.year, q.month, 1).addDays(day - 1), QTime(0, 0, 0));
}

QDateTime DayEnd(const DayWaveQuery& q, int day)
{
    return DayStart(q, day + 1);
}

} // namespace

int DaysInMonth(int year, int month)
{
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 2:
        // 1900 gives 28, while 2000 and 2024 give 29.
        return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    default:
        return 30;
    }
}

DayWaveKind DayWaveKindOf(int baseCode)
{
    if (baseCode == 104)
        return DayWaveKind::Sum;
    if (baseCode == 110)
        return DayWaveKind::Evaporation;
    return DayWaveKind::Average;
}

DayWaveReader::DayWaveReader(DbConnection& data, DbConnection* water) : m_data(data), m_water(water) {}

bool DayWaveReader::CheckNames(const DayWaveQuery& query)
{
    m_error.clear();
    // The table must be one of the two sample tables, and the column one that AnalysisDb accepts.
    // The month is range-checked before QDate sees it.
    if (query.table != u"dCurrent"_s && query.table != u"dHistory"_s) {
        m_error = u"not a sample table: "_s + query.table;
        return false;
    }
    if (!AnalysisDb::IsValueColumn(query.table, query.column)) {
        m_error = u"not a value column: "_s + query.column;
        return false;
    }
    if (query.month < 1 || query.month > 12 || !QDate(query.year, query.month, 1).isValid()) {
        m_error = u"no such month"_s;
        return false;
    }
    return true;
}

bool DayWaveReader::ReadDays(const DayWaveQuery& q, std::vector<DayTotals>& days)
{
    if (!CheckNames(q))
        return false;
    const int count = DaysInMonth(q.year, q.month);
    days.assign(std::size_t(count), DayTotals());
    const YearReader::Table table = q.table == u"dCurrent"_s ? YearReader::Table::Current : YearReader::Table::History;
    const qint64 monthStart = YearReader::WallSeconds(DayStart(q, 1));
    // (month start, month end] in whole seconds is the reader's [start + 1, end + 1).
    const QDateTime from = YearReader::FromWallSeconds(monthStart + 1);
    const QDateTime to = YearReader::FromWallSeconds(monthStart + count * kDay + 1);
    YearReader reader(m_data);
    // The channel number is the column name after its first letter, so e3 reads channel 3.
    const bool ok = reader.Read(q.idfac, table, {QStringView(q.column).mid(1).toInt()}, from, to,
                                [&](qint64 seconds, const double* values) {
        const double v = values[0];
        // Subtracting one second maps each (start, end] day to an index. A reading at monthStart +
        // 86400, the midnight after day 1, gives (86400 − 1) / 86400 = 0, which is day 1; one
        // second later gives day 2.
        const qint64 day = (seconds - 1 - monthStart) / kDay;
        if (!HasValue(v) || day < 0 || day >= count)
            return;
        DayTotals& d = days[std::size_t(day)];
        if (d.count == 0)
            d.first = v;
        d.last = v;
        d.sum += v;
        ++d.count;
    });
    if (!ok) {
        m_error = reader.LastError();
        // On failure the days are cleared, so no partial totals reach a caller.
        days.clear();
    }
    return ok;
}

bool DayWaveReader::Aggregate(bool average, const DayWaveQuery& q, DayValues& out)
{
    std::vector<DayTotals> days;
    if (!ReadDays(q, days))
        return false;
    for (const DayTotals& d : days) {
        if (d.count == 0)
            out.append(std::nullopt);
        else
            out.append(average ? d.sum / double(d.count) : d.sum);
    }
    return true;
}

bool DayWaveReader::DataDayAvg(const DayWaveQuery& query, DayValues& out)
{
    return Aggregate(true, query, out);
}

bool DayWaveReader::DataDaySum(const DayWaveQuery& query, DayValues& out)
{
    return Aggregate(false, query, out);
}

bool DayWaveReader::WaterAdded(const DayWaveQuery& q, int day, double& added)
{
    added = 0;
    // Without an open water database, the day counts as having no water added, and the call
    // succeeds.
    if (!m_water || !m_water->IsOpen())
        return true;
    QSqlQuery query(m_water->Db());
    query.setForwardOnly(true);
    if (!m_water->Prepare(query, u"SELECT SUM(AddVal) FROM addw WHERE FacIndex = ? AND Tongdao = ? "
                                  "AND AddTime > ? AND AddTime <= ?"_s)) {
        m_error = m_water->LastError();
        return false;
    }
    query.addBindValue(q.idfac);
    query.addBindValue(QStringView(q.column).mid(1).toInt());
    // The bounds repeat the (start, end] day of ReadDays, so an addition stamped at midnight
    // counts for the day before.
    query.addBindValue(m_water->TimeValue(DayStart(q, day)));
    query.addBindValue(m_water->TimeValue(DayEnd(q, day)));
    if (!m_water->Run(query)) {
        m_error = m_water->LastError();
        return false;
    }
    // SUM over no rows is NULL, which leaves added at 0.
    if (query.next() && !query.value(0).isNull())
        added = query.value(0).toDouble();
    return true;
}

bool DayWaveReader::DataDayEvap(const DayWaveQuery& q, DayValues& out)
{
    std::vector<DayTotals> days;
    if (!ReadDays(q, days))
        return false;
    for (int day = 1; day <= int(days.size()); ++day) {
        double added = 0;
        // A failed query stops at this day, and the values already appended stay in out.
        if (!WaterAdded(q, day, added))
            return false;
        const DayTotals& d = days[std::size_t(day - 1)];
        if (d.count > 0)
            out.append(*d.first - *d.last + added);
        else
            out.append(std::nullopt);
    }
    return true;
}

bool DayWaveReader::Compute(DayWaveKind kind, const DayWaveQuery& query, DayValues& out)
{
    switch (kind) {
    case DayWaveKind::Sum:
        return DataDaySum(query, out);
    case DayWaveKind::Evaporation:
        return DataDayEvap(query, out);
    case DayWaveKind::Average:
        break;
    }
    // Average, and any value outside the listed kinds, ends here as the average.
    return DataDayAvg(query, out);
}

bool OpenWaterAdditions(const ProgramFolder& folder, DbConnection& conn)
{
    const DbConnectionSettings settings = WaterAdditions::File(folder);
    // A missing file is not created; the call returns false before opening anything.
    if (!QFileInfo::exists(settings.path))
        return false;
    return conn.Open(settings, u"daywave-water", DbKind::WaterAdditions, DbConnection::MustExist);
}

DayWaveMonth MakeDayWaveMonth(int year, int month, const DayValues& values, int decimals, const QString& element,
                              const QString& station)
{
    DayWaveMonth m;
    m.year = year;
    m.month = month;
    m.days = DaysInMonth(year, month);
    m.element = element;
    m.station = station;
    const QString label = LoadResString(AnalysisIds::kStrDayWaveLabel);
    std::optional<double> lowest;
    std::optional<double> highest;
    for (int i = 0; i < 31; ++i) {
        const int day = i + 1;
        // The loop covers all 31 slots, and the slots past the month's end keep an empty label, an
        // empty text and the value 0.
        if (day > m.days)
            continue;
        m.labels[i] = FormatText(label, {month, day});
        const std::optional<double> v = i < values.size() ? values[i] : std::nullopt;
        if (!v || !std::isfinite(*v))
            continue;
        m.values[i] = *v;
        m.texts[i] = FormatFixed(*v, std::max(decimals, 0));
        if (!lowest || *v < *lowest)
            lowest = *v;
        if (!highest || *v > *highest)
            highest = *v;
    }
    // With no finite value, both limits become 0, replacing the default upper of 100.
    m.lower = lowest.value_or(0);
    m.upper = highest.value_or(0);
    return m;
}

std::optional<double> DayTextValue(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are ignored, so " 3.5 " gives 3.5. Infinity and NaN give no value.
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}
