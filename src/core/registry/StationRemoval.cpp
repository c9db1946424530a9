#include "core/registry/StationRemoval.h"

#include "core/registry/StationRegistry.h"
#include "core/storage/CommitMark.h"
#include "core/storage/DbConnection.h"
#include "core/storage/StationRows.h"
#include "core/storage/WaterAdditions.h"

#include <QSqlQuery>
#include <QUuid>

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

// The parts in the order of the commits: the data database first, as it may
// refuse at the commit; then its web copy, which counts the station's
// readings too.
std::array<Part, 5> Parts(const StationRemoval::Databases& databases)
{
    return {{{u"station-delete-data"_s, DbKind::Data, databases.data, {}},
             {u"station-delete-web"_s, DbKind::WebData, databases.webData, {}},
             {u"station-delete-station"_s, DbKind::Station, databases.station, {}},
             {u"station-delete-webele"_s, DbKind::WebElement, databases.webElement, {}},
             {u"station-delete-water"_s, DbKind::WaterAdditions, databases.water, {}}}};
}

QString MarkOf(const QString& id)
{
    return u"station-delete/"_s + id;
}

// The delete's mark, in its transaction: it commits with the delete or not at
// all. The receipt table of the intake serves; the station files and the
// water additions get one here, which goes too should the transaction fail.
bool WriteMark(DbConnection& conn, const StationRemoval::Request& request)
{
    if (conn.Engine() == DbEngine::Sqlite
        && !conn.Exec(u"CREATE TABLE IF NOT EXISTS dIntakeMark (writer text PRIMARY KEY, seq bigint NOT NULL)"_s))
        return false;
    return conn.Exec(u"INSERT INTO dIntakeMark (writer, seq) VALUES (?, ?)"_s, {MarkOf(request.id), request.FacIndex});
}

// Whether the database has the delete; nothing when it cannot be asked.
std::optional<bool> HasMark(DbConnection& conn, const QString& id)
{
    return CommitMark::Has(conn, MarkOf(id));
}

// Opens the part and has its transaction take every statement of the delete
// and its mark, ready to commit.
Step Prepare(Part& part, Mover& mover, const StationRemoval::Request& request,
             const StationRemoval::Databases& databases, const std::atomic<bool>* ending, qint64& own)
{
    if (databases.watch)
        part.conn.GuardAnswers(*databases.watch, databases.answerMs, ending);
    if (!part.conn.Open(part.settings, part.role, part.kind) || !part.conn.Begin())
        return Step::Failed;
    const Step step = mover.Change(part, own);
    if (step != Step::Done)
        return step;
    return WriteMark(part.conn, request) ? Step::Done : Step::Failed;
}

StationRemoval::Request RequestOf(const StationRemovalRecord& record)
{
    return {record.FacIndex, record.count, record.deleteOwnRows, record.name, record.id};
}

// A database that lacks the delete after a pass; the first one's text is the outcome's.
void Unfinished(StationRemoval::Outcome& out, Part& part)
{
    if (out.unfinished.isEmpty()) {
        out.database = part.settings.Describe();
        out.error = part.conn.LastError();
    }
    out.unfinished.append(part.settings.Describe());
}

// How long a later attempt waits for a file another connection holds: it is
// tried again soon, and meanwhile the writer has readings to store.
constexpr int kLaterBusyMs = 250;

// The databases after the data database, once it has committed: each that
// lacks the delete takes it in a transaction of its own. The record goes
// once all have it.
StationRemoval::Outcome TheOthers(const StationRemovalRecord& record, const StationRemoval::Databases& databases,
                                  StationRemoval::Outcome out, const std::atomic<bool>* ending, int sliceRows)
{
    out.result = StationRemoval::Result::Removed;
    out.unfinished.clear();
    out.database.clear();
    out.error.clear();
    std::array<Part, 5> parts = Parts(databases);
    Mover mover(out.request, ending, sliceRows);
    for (size_t i = 1; i < parts.size(); ++i) {
        Part& part = parts[i];
        if (!part.conn.Open(part.settings, part.role, part.kind)) {
            Unfinished(out, part);
            continue;
        }
        part.conn.SetBusyMilliseconds(kLaterBusyMs);
        const std::optional<bool> has = HasMark(part.conn, record.id);
        if (has && *has)
            continue;
        qint64 own = 0;
        if (!has || !part.conn.Begin() || mover.Change(part, own) != Step::Done || !WriteMark(part.conn, out.request)
            || !part.conn.Commit()) {
            Unfinished(out, part);
            part.conn.Rollback();
            continue;
        }
        if (part.kind == DbKind::WebData) {
            // Counted now, where an attempt before this one was rolled back.
            const QString described = part.settings.Describe();
            out.own.removeIf([&described](const StationRemoval::OwnRows& o) { return o.database == described; });
            out.own.append({described, own});
        }
    }
    if (out.unfinished.isEmpty())
        StationRemovalRecord::Remove(databases.record);
    return out;
}

void RollBack(std::array<Part, 5>& parts, size_t from)
{
    for (size_t i = from; i < parts.size(); ++i)
        parts[i].conn.Rollback();
}

// Every database takes the delete's statements and its mark, uncommitted.
// False, everything rolled back and `out` saying why, when one cannot or the
// program ends first.
bool TakeStatements(std::array<Part, 5>& parts, Mover& mover, const StationRemoval::Databases& databases,
                    const std::atomic<bool>* ending, StationRemoval::Outcome& out)
{
    const auto ended = [ending] { return ending && ending->load(); };
    for (Part& part : parts) {
        if (ended())
            break;
        qint64 own = 0;
        const Step step = Prepare(part, mover, out.request, databases, ending, own);
        if (step != Step::Done) {
            out = Failure(out, step == Step::Ended ? StationRemoval::Result::Ended : StationRemoval::Result::Refused,
                          &part);
            RollBack(parts, 0);
            return false;
        }
        if (part.kind == DbKind::Data || part.kind == DbKind::WebData)
            out.own.append({part.settings.Describe(), own});
    }
    if (!ended())
        return true;
    RollBack(parts, 0);
    out = Failure(out, StationRemoval::Result::Ended, nullptr);
    return false;
}

// The record could not be written: the outcome names its file and why.
StationRemoval::Outcome RecordFailure(StationRemoval::Outcome out, StationRemoval::Result result,
                                      const StationRemoval::Databases& databases, const QString& why)
{
    out.result = result;
    out.database = DbConnectionSettings::SqliteFile(databases.record).Describe();
    out.error = why;
    return out;
}

// The data database's commit failed. A file's failure changed nothing. A
// server's answer may have been lost on the way: its mark says, as soon as
// it answers; until then the delete is under way.
StationRemoval::Outcome AfterFailedCommit(Part& data, StationRemovalRecord& record,
                                          const StationRemoval::Databases& databases, StationRemoval::Outcome out,
                                          const std::atomic<bool>* ending, int sliceRows)
{
    const QString error = data.conn.LastError();
    const std::optional<bool> committed =
        data.conn.Engine() == DbEngine::Sqlite ? std::optional<bool>(false) : HasMark(data.conn, out.request.id);
    if (!committed) {
        out.result = StationRemoval::Result::Unknown;
        out.database = data.settings.Describe();
        out.error = error;
        return out;
    }
    if (!*committed) {
        StationRemovalRecord::Remove(databases.record);
        out = Failure(out, StationRemoval::Result::Refused, &data);
        out.error = error;
        return out;
    }
    // It did commit: the others take the delete afresh.
    record.dataCommitted = true;
    record.Save(databases.record);
    return TheOthers(record, databases, out, ending, sliceRows);
}

} // namespace

StationRemoval::Databases StationRemoval::Databases::Of(const ProgramFolder& folder, const DbConnectionSettings& data,
                                                        const DbConnectionSettings& webData)
{
    return {data,
            webData,
            StationRegistry::StationDbSettings(folder),
            DbConnectionSettings::SqliteFile(folder.Path(u"Web/data/ele.db")),
            WaterAdditions::File(folder),
            StationRemovalRecord::Path(folder)};
}

bool StationRemoval::Outcome::WebUnfinished(const Databases& databases) const
{
    return result == Result::Unknown || unfinished.contains(databases.webData.Describe());
}

StationRemoval::Outcome StationRemoval::Run(const Request& request, const Databases& databases,
                                            const std::atomic<bool>* ending, int sliceRows)
{
    Outcome out;
    out.request = request;
    if (out.request.id.isEmpty())
        out.request.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (request.FacIndex < 1 || request.FacIndex > request.count)
        return out;
    std::array<Part, 5> parts = Parts(databases);
    Mover mover(out.request, ending, sliceRows);
    if (!TakeStatements(parts, mover, databases, ending, out))
        return out;
    // Every database took its statements. From the first commit on, the
    // delete must be finished whatever comes: its record goes first.
    StationRemovalRecord record{out.request.id,   out.request.FacIndex,       out.request.count,
                                out.request.deleteOwnRows, out.request.name, databases.data.Describe(), false};
    QString why;
    if (!record.Save(databases.record, &why)) {
        RollBack(parts, 0);
        return RecordFailure(out, Result::Refused, databases, why);
    }
    Part& data = parts[0];
    if (!data.conn.Commit()) {
        RollBack(parts, 1);
        return AfterFailedCommit(data, record, databases, out, ending, sliceRows);
    }
    // The record says so before another database commits: a record that
    // leaves it open must never stand beside databases that took it.
    record.dataCommitted = true;
    if (!record.Save(databases.record, &why)) {
        RollBack(parts, 1);
        out = RecordFailure(out, Result::Removed, databases, why);
        for (size_t i = 1; i < parts.size(); ++i)
            out.unfinished.append(parts[i].settings.Describe());
        return out;
    }
    out.result = Result::Removed;
    for (size_t i = 1; i < parts.size(); ++i) {
        if (!parts[i].conn.Commit()) {
            Unfinished(out, parts[i]);
            parts[i].conn.Rollback();
        }
    }
    if (out.unfinished.isEmpty())
        StationRemovalRecord::Remove(databases.record);
    return out;
}

std::optional<bool> StationRemoval::Has(const DbConnectionSettings& settings, DbKind kind, const QString& id)
{
    DbConnection conn;
    if (!conn.Open(settings, u"station-delete-mark", kind, DbConnection::MustExist))
        return std::nullopt;
    return HasMark(conn, id);
}

StationRemoval::Outcome StationRemoval::Carry(const StationRemovalRecord& record, const Databases& databases,
                                              DbConnection* dataConn, const std::atomic<bool>* ending, int sliceRows)
{
    Outcome out;
    out.request = RequestOf(record);
    if (record.dataCommitted)
        return TheOthers(record, databases, out, ending, sliceRows);
    out.result = Result::Unknown;
    out.database = record.data;
    // Only the database that took the statements can tell.
    if (databases.data.Describe() != record.data)
        return out;
    DbConnection own;
    DbConnection& conn = dataConn ? *dataConn : own;
    if (!dataConn && databases.watch)
        own.GuardAnswers(*databases.watch, databases.answerMs, ending);
    std::optional<bool> committed;
    if (conn.IsOpenOn(databases.data) || conn.Open(databases.data, u"station-delete-data", DbKind::Data))
        committed = HasMark(conn, record.id);
    if (!committed) {
        out.error = conn.LastError();
        return out;
    }
    if (!*committed) {
        // Nothing was changed anywhere: the data database commits first.
        StationRemovalRecord::Remove(databases.record);
        out.result = Result::Refused;
        return out;
    }
    StationRemovalRecord settled = record;
    settled.dataCommitted = true;
    settled.Save(databases.record);
    return TheOthers(settled, databases, out, ending, sliceRows);
}
