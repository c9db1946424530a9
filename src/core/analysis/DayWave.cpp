#include "core/analysis/DayWave.h"

#include "core/analysis/AnalysisDb.h"
#include "core/analysis/TextFormat.h"
#include "core/common/AppDir.h"
#include "core/common/NumberText.h"
#include "core/common/ResStrings.h"
#include "core/storage/DbConnection.h"

#include <QDate>
#include <QFileInfo>
#include <QSqlQuery>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr unsigned kStrDayLabel = 287;

QDateTime DayStart(const DayWaveQuery& q, int day)
{
    return QDateTime(QDate(q.year, q.month, day), QTime(0, 0, 0));
}

QDateTime DayEnd(const DayWaveQuery& q, int day)
{
    return QDateTime(QDate(q.year, q.month, day), QTime(23, 59, 59));
}

} // namespace

int DaysInMonth(int year, int month)
{
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 2:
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

bool DayWaveReader::Aggregate(const char* function, const DayWaveQuery& q, DayValues& out)
{
    if (!CheckNames(q))
        return false;
    // COUNT tells a day without valid samples from a day whose values sum to 0.
    const QString sql = u"SELECT "_s + QLatin1StringView(function) + u"("_s + q.column + u"), COUNT("_s + q.column
        + u") FROM "_s + q.table + u" WHERE idfac = ? AND "_s + q.column
        + u" <> 32767 AND \"time\" BETWEEN ? AND ?"_s;
    QSqlQuery query(m_data.Db());
    query.setForwardOnly(true);
    if (!m_data.Prepare(query, sql)) {
        m_error = m_data.LastError();
        return false;
    }
    const int days = DaysInMonth(q.year, q.month);
    for (int day = 1; day <= days; ++day) {
        query.bindValue(0, q.idfac);
        query.bindValue(1, m_data.TimeValue(DayStart(q, day)));
        query.bindValue(2, m_data.TimeValue(DayEnd(q, day)));
        if (!m_data.Run(query)) {
            m_error = m_data.LastError();
            return false;
        }
        std::optional<double> value;
        if (query.next() && query.value(1).toLongLong() > 0)
            value = query.value(0).toDouble();
        query.finish();
        out.append(value);
    }
    return true;
}

bool DayWaveReader::DataDayAvg(const DayWaveQuery& query, DayValues& out)
{
    return Aggregate("AVG", query, out);
}

bool DayWaveReader::DataDaySum(const DayWaveQuery& query, DayValues& out)
{
    return Aggregate("SUM", query, out);
}

bool DayWaveReader::Level(const DayWaveQuery& q, int day, bool first, std::optional<double>& level)
{
    QSqlQuery query(m_data.Db());
    query.setForwardOnly(true);
    const QString sql = u"SELECT "_s + q.column + u" FROM "_s + q.table + u" WHERE idfac = ? AND "_s + q.column
        + u" <> 32767 AND "_s + q.column + u" IS NOT NULL AND \"time\" BETWEEN ? AND ? ORDER BY \"time\" "_s
        + (first ? u"ASC"_s : u"DESC"_s) + u" LIMIT 1"_s;
    if (!m_data.Prepare(query, sql)) {
        m_error = m_data.LastError();
        return false;
    }
    query.addBindValue(q.idfac);
    query.addBindValue(m_data.TimeValue(DayStart(q, day)));
    query.addBindValue(m_data.TimeValue(DayEnd(q, day)));
    if (!m_data.Run(query)) {
        m_error = m_data.LastError();
        return false;
    }
    level.reset();
    if (query.next())
        level = query.value(0).toDouble();
    return true;
}

bool DayWaveReader::WaterAdded(const DayWaveQuery& q, int day, double& added)
{
    added = 0;
    if (!m_water || !m_water->IsOpen())
        return true;
    QSqlQuery query(m_water->Db());
    query.setForwardOnly(true);
    if (!m_water->Prepare(query, u"SELECT SUM(AddVal) FROM addw WHERE FacIndex = ? AND Tongdao = ? "
                                  "AND AddTime BETWEEN ? AND ?"_s)) {
        m_error = m_water->LastError();
        return false;
    }
    query.addBindValue(q.idfac);
    query.addBindValue(QStringView(q.column).mid(1).toInt());
    query.addBindValue(m_water->TimeValue(DayStart(q, day)));
    query.addBindValue(m_water->TimeValue(DayEnd(q, day)));
    if (!m_water->Run(query)) {
        m_error = m_water->LastError();
        return false;
    }
    if (query.next() && !query.value(0).isNull())
        added = query.value(0).toDouble();
    return true;
}

bool DayWaveReader::DataDayEvap(const DayWaveQuery& q, DayValues& out)
{
    if (!CheckNames(q))
        return false;
    const int days = DaysInMonth(q.year, q.month);
    for (int day = 1; day <= days; ++day) {
        double added = 0;
        std::optional<double> first;
        std::optional<double> last;
        if (!WaterAdded(q, day, added) || !Level(q, day, true, first) || !Level(q, day, false, last))
            return false;
        if (first && last)
            out.append(*first - *last + added);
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
    return DataDayAvg(query, out);
}

bool OpenWaterAdditions(DbConnection& conn)
{
    const QString path = AppPath(u"Tools/zfl/zfl.db");
    if (!QFileInfo::exists(path))
        return false;
    return conn.Open(DbConnectionSettings::SqliteFile(path), u"daywave-water", DbKind::WaterAdditions,
                     DbConnection::MustExist);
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
    const QString label = LoadResString(kStrDayLabel);
    std::optional<double> lowest;
    std::optional<double> highest;
    for (int i = 0; i < 31; ++i) {
        const int day = i + 1;
        if (day > m.days) {
            m.texts[i] = u"0"_s;
            m.values[i] = 0;
            continue;
        }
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
    m.lower = lowest.value_or(0);
    m.upper = highest.value_or(0);
    return m;
}

std::optional<double> DayTextValue(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}
