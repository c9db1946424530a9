#include "core/analysis/ObservationWindows.h"

#include "core/storage/DbConnection.h"
#include "core/storage/YearReader.h"

#include <QSqlQuery>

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

bool RainWindowSums::Read(DbConnection& conn, const QString& table, int idfac, int channel, QString* error)
{
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (channel < 1 || channel > 16)
        return fail(u"not a value column: e"_s + QString::number(channel));
    // Table and column come from the program's own names only.
    const QString name = table == u"dCurrent"_s ? u"dCurrent"_s : u"dHistory"_s;
    const QString column = u"e"_s + QString::number(channel);
    const QString sql = u"SELECT SUM("_s + column + u"), COUNT("_s + column + u") FROM "_s + name
        + u" WHERE idfac = ? AND \"time\" > ? AND \"time\" <= ? AND "_s + column + u" <> 32767"_s;
    QSqlQuery query(conn.Db());
    if (!m_windows.isEmpty() && !conn.Prepare(query, sql))
        return fail(conn.LastError());
    for (m_current = 0; m_current < m_windows.size(); ++m_current) {
        const ObservationWindow& w = m_windows[m_current];
        query.bindValue(0, idfac);
        query.bindValue(1, conn.TimeValue(YearReader::FromWallSeconds(w.start)));
        query.bindValue(2, conn.TimeValue(YearReader::FromWallSeconds(w.end)));
        if (!conn.Run(query))
            return fail(conn.LastError());
        if (query.next() && query.value(1).toLongLong() > 0) {
            m_sums[m_current].any = true;
            m_sums[m_current].total = query.value(0).toDouble();
        }
        query.finish();
    }
    return true;
}
