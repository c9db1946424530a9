#include "core/registry/StationRemoval.h"

#include "core/registry/StationRegistry.h"
#include "core/storage/DbConnection.h"
#include "core/storage/StationRows.h"
#include "core/storage/WaterAdditions.h"

#include <QSqlQuery>

#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// One database of the delete, in the order of the commits.
struct Part
{
    QString role;
    DbKind kind;
    DbConnectionSettings settings;
    DbConnection conn;
};

// How a part's statements went.
enum class Step { Done, Failed, Ended };

class Mover
{
public:
    Mover(const StationRemoval::Request& request, const std::atomic<bool>* ending, int sliceRows)
        : m_request(request), m_ending(ending), m_sliceRows(std::max(sliceRows, 1))
    {
    }

    Step Change(Part& part, qint64& own)
    {
        for (const StationRows::KeyedTable& t : StationRows::Tables(part.kind)) {
            const Step step = t.timed ? ChangeTimed(part.conn, t, own) : ChangeKeyed(part.conn, t);
            if (step != Step::Done)
                return step;
        }
        return Step::Done;
    }

private:
    bool Ending() const { return m_ending && m_ending->load(); }

    // A table of a few rows a station: a statement each for the station's own
    // rows and for all the later ones (one statement moves them all, so no
    // number is ever taken twice).
    Step ChangeKeyed(DbConnection& conn, const StationRows::KeyedTable& t)
    {
        const int n = m_request.FacIndex;
        const bool own = m_request.deleteOwnRows || t.table == u"equ";
        const QString first = own ? u"DELETE FROM %1 WHERE %2 = ?"_s.arg(t.table, t.column)
                                  : u"UPDATE %1 SET %2 = 0 WHERE %2 = ?"_s.arg(t.table, t.column);
        if (Ending())
            return Step::Ended;
        if (!conn.Exec(first, {n})
            || !conn.Exec(u"UPDATE %1 SET %2 = %2 - 1 WHERE %2 > ? AND %2 <= ?"_s.arg(t.table, t.column),
                          {n, m_request.count}))
            return Step::Failed;
        return Step::Done;
    }

    // A data table: station by station, and each station's rows in slices of
    // about m_sliceRows in time order, so that an end waits for a slice only.
    Step ChangeTimed(DbConnection& conn, const StationRows::KeyedTable& t, qint64& own)
    {
        const int n = m_request.FacIndex;
        Step step = MoveStation(conn, t, n, m_request.deleteOwnRows ? std::nullopt : std::optional<int>(0), &own);
        for (int from = n + 1; step == Step::Done && from <= m_request.count; ++from)
            step = MoveStation(conn, t, from, from - 1, nullptr);
        return step;
    }

    // Gives the rows of station `from` the number `to`, or deletes them; `moved`
    // counts them.
    Step MoveStation(DbConnection& conn, const StationRows::KeyedTable& t, int from, std::optional<int> to,
                     qint64* moved)
    {
        const QString change = to ? u"UPDATE %1 SET %2 = ? WHERE %2 = ?"_s.arg(t.table, t.column)
                                  : u"DELETE FROM %1 WHERE %2 = ?"_s.arg(t.table, t.column);
        const QVariantList head = to ? QVariantList{*to, from} : QVariantList{from};
        // The rows before `lower` have the new number already; the search for
        // the next bound starts at it, past what the index still holds of them.
        QString lower;
        for (;;) {
            if (Ending())
                return Step::Ended;
            QString bound;
            if (!NextBound(conn, t, from, lower, bound))
                return Step::Failed;
            QString sql = change;
            QVariantList values = head;
            if (!bound.isEmpty()) {
                // More rows than a slice share the time at the lower end: they go together.
                const bool same = bound == lower;
                sql += same ? u" AND \"time\" = ?"_s : u" AND \"time\" < ?"_s;
                values.append(conn.TimeValue(WallClock(bound)));
            }
            int affected = 0;
            if (!conn.Exec(sql, values, &affected))
                return Step::Failed;
            if (moved)
                *moved += affected;
            // The last statement took the rest, rows without a time too.
            if (bound.isEmpty())
                return Step::Done;
            lower = bound;
        }
    }

    // The time of the row a slice on from `lower` (from the first row without
    // one); empty when the rest is a slice or less.
    bool NextBound(DbConnection& conn, const StationRows::KeyedTable& t, int from, const QString& lower,
                   QString& bound)
    {
        // The row is read, and the statement released, outside Run's wait.
        const DbConnection::Awaiting awaiting(conn);
        QSqlQuery q;
        QString sql = u"SELECT \"time\" FROM %1 WHERE %2 = ?"_s.arg(t.table, t.column);
        if (!lower.isEmpty())
            sql += u" AND \"time\" >= ?"_s;
        sql += u" ORDER BY \"time\" LIMIT 1 OFFSET ?"_s;
        if (!conn.Prepare(q, sql))
            return false;
        int i = 0;
        q.bindValue(i++, from);
        if (!lower.isEmpty())
            q.bindValue(i++, conn.TimeValue(WallClock(lower)));
        q.bindValue(i, m_sliceRows);
        if (!conn.Run(q))
            return false;
        bound = q.next() && !q.value(0).isNull() ? DbTimeText(q.value(0)) : QString();
        return true;
    }

    static QDateTime WallClock(const QString& text)
    {
        return QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
    }

    const StationRemoval::Request& m_request;
    const std::atomic<bool>* m_ending;
    const int m_sliceRows;
};

StationRemoval::Outcome Failure(StationRemoval::Outcome out, StationRemoval::Result result, Part* part)
{
    out.result = result;
    if (part) {
        out.database = part->settings.Describe();
        out.error = part->conn.LastError();
    }
    return out;
}

} // namespace

StationRemoval::Databases StationRemoval::Databases::Of(const ProgramFolder& folder, const DbConnectionSettings& data,
                                                        const DbConnectionSettings& webData)
{
    return {data, webData, StationRegistry::StationDbSettings(folder),
            DbConnectionSettings::SqliteFile(folder.Path(u"Web/data/ele.db")), WaterAdditions::File(folder)};
}

StationRemoval::Outcome StationRemoval::Run(const Request& request, const Databases& databases,
                                            const std::atomic<bool>* ending, int sliceRows)
{
    Outcome out;
    out.request = request;
    if (request.FacIndex < 1 || request.FacIndex > request.count)
        return out;
    // The data database and its web copy first: they count the station's readings.
    std::array<Part, 5> parts{{{u"station-delete-data"_s, DbKind::Data, databases.data, {}},
                               {u"station-delete-web"_s, DbKind::WebData, databases.webData, {}},
                               {u"station-delete-station"_s, DbKind::Station, databases.station, {}},
                               {u"station-delete-webele"_s, DbKind::WebElement, databases.webElement, {}},
                               {u"station-delete-water"_s, DbKind::WaterAdditions, databases.water, {}}}};
    const auto rollBack = [&parts] {
        for (Part& p : parts)
            p.conn.Rollback();
    };
    Mover mover(request, ending, sliceRows);
    for (Part& part : parts) {
        if (ending && ending->load()) {
            rollBack();
            return Failure(out, Result::Ended, nullptr);
        }
        if (databases.watch)
            part.conn.GuardAnswers(*databases.watch, databases.answerMs, ending);
        if (!part.conn.Open(part.settings, part.role, part.kind) || !part.conn.Begin()) {
            rollBack();
            return Failure(out, Result::Refused, &part);
        }
        qint64 own = 0;
        const Step step = mover.Change(part, own);
        if (step != Step::Done) {
            rollBack();
            return Failure(out, step == Step::Ended ? Result::Ended : Result::Refused, &part);
        }
        if (part.kind == DbKind::Data || part.kind == DbKind::WebData)
            out.own.append({part.settings.Describe(), own});
    }
    // Every database took its statements. A server may still refuse the
    // commit: the data database goes first, and its refusal leaves all as it was.
    if (!parts[0].conn.Commit()) {
        for (size_t i = 1; i < parts.size(); ++i)
            parts[i].conn.Rollback();
        return Failure(out, Result::Refused, &parts[0]);
    }
    out.result = Result::Removed;
    for (size_t i = 1; i < parts.size(); ++i) {
        Part& part = parts[i];
        const bool committed = part.conn.Commit();
        if (part.kind == DbKind::Station)
            out.stationGone = committed;
        if (!committed && out.result == Result::Removed)
            out = Failure(out, Result::Partly, &part);
    }
    if (out.result == Result::Removed)
        out.stationGone = true;
    return out;
}
