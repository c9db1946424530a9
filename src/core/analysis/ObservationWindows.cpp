#include "core/analysis/ObservationWindows.h"

#include "core/analysis/CellFormat.h"
#include "core/storage/YearReader.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kDay = 86400;

} // namespace

namespace ObservationWindows {

qint64 WallSeconds(const QDate& day, int hour, int minute, int second)
{
    return YearReader::WallSeconds(QDateTime(day, QTime(hour, minute, second)));
}

QList<ObservationWindow> Between(qint64 start, qint64 end)
{
    QList<ObservationWindow> windows;
    for (qint64 t = start; t < end;) {
        const qint64 w = std::min(t + kDay, end);
        windows.append({t, w, YearReader::FromWallSeconds(w).date()});
        t = w;
    }
    return windows;
}

QList<ObservationWindow> Daily(const QDate& startDay, const QDate& endDay, int hour)
{
    if (!startDay.isValid() || !endDay.isValid())
        return {};
    return Between(WallSeconds(startDay, hour), WallSeconds(endDay, hour));
}

QList<ObservationWindow> Monthly(const QDate& startMonth, const QDate& endMonth, int hour)
{
    if (!startMonth.isValid() || !endMonth.isValid())
        return {};
    const QDate first(startMonth.year(), startMonth.month(), 1);
    const QDate last(endMonth.year(), endMonth.month(), endMonth.daysInMonth());
    return Between(WallSeconds(first, hour), WallSeconds(last, hour, 59, 59));
}

} // namespace ObservationWindows

RainWindowSums::RainWindowSums(const QList<ObservationWindow>& windows)
    : m_windows(windows), m_sums(windows.size())
{
}

void RainWindowSums::Add(qint64 wallSeconds, double value)
{
    while (m_current < m_windows.size() && wallSeconds > m_windows[m_current].end)
        ++m_current;
    if (m_current >= m_windows.size() || wallSeconds <= m_windows[m_current].start || IsMissingValue(value))
        return;
    Sum& sum = m_sums[m_current];
    sum.any = true;
    sum.total += value;
}

bool RainWindowSums::Read(DbConnection& conn, const QString& table, int idfac, int channel, QString* error)
{
    if (m_windows.isEmpty()) {
        Finish();
        return true;
    }
    YearReader reader(conn);
    const YearReader::Table which =
        table == u"dCurrent"_s ? YearReader::Table::Current : YearReader::Table::History;
    // Readings after the first start up to and including the last end.
    const bool ok = reader.Read(idfac, which, {channel}, YearReader::FromWallSeconds(m_windows.first().start + 1),
                                YearReader::FromWallSeconds(m_windows.last().end + 1),
                                [this](qint64 seconds, const double* values) { Add(seconds, values[0]); });
    if (!ok) {
        if (error)
            *error = reader.LastError();
        return false;
    }
    Finish();
    return true;
}
