/*
 * Cuts a span of wall-clock seconds into consecutive windows of at most one day, each ending on
 * the observation hour. Wall seconds are built from a UTC QDateTime and turned back into dates
 * through YearReader. RainWindowSums::Read streams readings in time order into these windows with
 * a cursor that only moves forward. It adds each window's usable values and marks the windows that
 * had any.
 */
#include "core/analysis/ObservationWindows.h"

#include "core/common/CommonHelpers.h"
#include "core/storage/DbConnection.h"
#include "core/storage/YearReader.h"


using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kDay = 86400;

} // namespace

namespace ObservationWindows {

qint64 WallSeconds(const QDate& day, int hour, int minute, int second)
{
    return YearReader::WallSeconds(QDateTime(day, QTime(hour, minute, second), Qt::UTC));
}

QList<ObservationWindow> Between(qint64 start, qint64 end)
{
    QList<ObservationWindow> windows;
    for (qint64 t = start; t < end;) {
        // Every window is a day long except possibly the last, which stops at end. For example, a
        // span of two and a half days gives windows of 1, 1 and 0.5 days. endDay is the date on
        // which each window ends.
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
    // Equal days, or an end day before the start day, give no windows because the loop never runs.
    return Between(WallSeconds(startDay, hour), WallSeconds(endDay, hour));
}

QList<ObservationWindow> Monthly(const QDate& startMonth, const QDate& endMonth, int hour)
{
    if (!startMonth.isValid() || !endMonth.isValid())
        return {};
    const QDate first(startMonth.year(), startMonth.month(), 1);
    const QDate last(endMonth.year(), endMonth.month(), endMonth.daysInMonth());
    // The last start falls on the last day at the hour, so the final window runs to hour:59:59 and
    // is 3599 seconds long. With hour 8 it covers 08:00:00 to 08:59:59.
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
    // Resets the cursor so that Completed-style counts start from the first window.
    m_current = 0;
    // Channels outside 1 … 16 are refused before anything is read.
    if (channel < 1 || channel > 16)
        return fail(u"not a value column: e"_s + QString::number(channel));
    if (m_windows.isEmpty())
        return true;
    const YearReader::Table which = table == u"dCurrent"_s ? YearReader::Table::Current : YearReader::Table::History;
    // A window is (start, end]; times are whole seconds, so the reader's
    // half-open [first start + 1, last end + 1) covers exactly the windows.
    const qint64 from = m_windows.first().start + 1;
    const qint64 to = m_windows.last().end + 1;
    YearReader reader(conn);
    const bool ok = reader.Read(idfac, which, {channel}, YearReader::FromWallSeconds(from),
                                YearReader::FromWallSeconds(to), [&](qint64 t, const double* v) {
                                    // Windows are (start, end]. A reading at exactly end still
                                    // belongs to the current window, and one a second later moves
                                    // the cursor on.
                                    while (m_current < m_windows.size() && t > m_windows[m_current].end)
                                        ++m_current;
                                    // Readings after the last window, readings not inside the
                                    // current window and missing values add nothing. `any` lets a
                                    // window with only zero readings be told apart from one with
                                    // no readings.
                                    if (m_current == m_windows.size() || t <= m_windows[m_current].start
                                        || IsMissingValue(v[0]))
                                        return;
                                    Sum& sum = m_sums[m_current];
                                    sum.any = true;
                                    sum.total += v[0];
                                });
    if (!ok)
        return fail(reader.LastError());
    // After a full read every window counts as complete.
    m_current = m_windows.size();
    return true;
}
