#include "core/storage/YearReader.h"

#include "core/common/CommonHelpers.h"
#include "core/storage/DbConnection.h"
#include "core/storage/DbSchema.h"
#include "core/storage/StorageLog.h"
#include "core/storage/YearPieces.h"

#include <QScopeGuard>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using YearPieces::BlockPool;
using YearPieces::Piece;
using YearPieces::PieceSource;
using YearPieces::ReadInPieces;

namespace {

QString TableName(YearReader::Table t)
{
    switch (t) {
    case YearReader::Table::Current: return u"dCurrent"_s;
    case YearReader::Table::History: return u"dHistory"_s;
    case YearReader::Table::Status: return u"dHzdzfz"_s;
    }
    return {};
}

// Days from 1970-01-01 to a proleptic Gregorian date.
qint64 DaysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

int Digits(const unsigned char* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

// "yyyy-MM-dd HH:mm:ss" as the file stores it. Rows come in time order, so the
// date of the row before is kept: a day's rows reckon their date once.
class TextSeconds
{
public:
    qint64 operator()(const unsigned char* t, int size)
    {
        if (size < 19)
            return 0;
        if (std::memcmp(t, m_date, sizeof m_date) != 0) {
            std::memcpy(m_date, t, sizeof m_date);
            m_days = DaysFromCivil(Digits(t, 4), unsigned(Digits(t + 5, 2)), unsigned(Digits(t + 8, 2)));
        }
        return m_days * 86400 + Digits(t + 11, 2) * 3600 + Digits(t + 14, 2) * 60 + Digits(t + 17, 2);
    }

private:
    unsigned char m_date[10] = {};   // never a date: the first row reckons its own
    qint64 m_days = 0;
};

// The inverse of DaysFromCivil.
void CivilFromDays(qint64 z, int& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = int(qint64(yoe) + era * 400 + (m <= 2));
}

void PutDigits(char* out, int v, int n)
{
    for (int i = n - 1; i >= 0; --i, v /= 10)
        out[i] = char('0' + v % 10);
}

// Wall seconds as the file's "yyyy-MM-dd HH:mm:ss".
void SecondsText(qint64 seconds, char (&t)[19])
{
    const qint64 days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const int rest = int(seconds - days * 86400);
    int y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    PutDigits(t, std::clamp(y, 0, 9999), 4);
    t[4] = '-';
    PutDigits(t + 5, int(m), 2);
    t[7] = '-';
    PutDigits(t + 8, int(d), 2);
    t[10] = ' ';
    PutDigits(t + 11, rest / 3600, 2);
    t[13] = ':';
    PutDigits(t + 14, rest / 60 % 60, 2);
    t[16] = ':';
    PutDigits(t + 17, rest % 60, 2);
}

// A long span is read in pieces side by side on connections of their own: one
// statement walks the rows on one core only. A piece is a day at least (less
// would not pay for handing it over) and two weeks at most (what the caller has
// not taken yet is held in memory).
constexpr qint64 kDay = 86400;
constexpr qint64 kMinPieceSeconds = kDay;
constexpr qint64 kMaxPieceSeconds = 14 * kDay;
constexpr int kMaxWorkers = 4;
// One worker buys nothing over the calling thread's own loop but the hand-over.
constexpr int kMinWorkers = 2;
// A server session takes far longer to open than a file: only spans this long
// are read on sessions of their own.
constexpr qint64 kServerPiecesFrom = 28 * kDay;

// Two pieces for each worker, within the bounds.
qint64 PieceSeconds(qint64 span, int workers)
{
    return std::clamp((span + 2 * workers - 1) / (2 * workers), kMinPieceSeconds, kMaxPieceSeconds);
}

// Steps the statement over the station's rows with from <= time < to.
template<class Sink>
bool StepSpan(sqlite3_stmt* stmt, int idfac, qint64 from, qint64 to, int channels, Sink&& sink, QString* error)
{
    char first[19];
    char last[19];
    SecondsText(from, first);
    SecondsText(to, last);
    sqlite3_reset(stmt);
    sqlite3_bind_int(stmt, 1, idfac);
    sqlite3_bind_text(stmt, 2, first, sizeof first, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 3, last, sizeof last, SQLITE_STATIC);
    double values[DbSchema::kValueColumns];
    TextSeconds toSeconds;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // One trip into the statement a column: the text, type and number are
        // then read off its value. (The value is the statement's, read on the
        // thread that steps it.)
        sqlite3_value* time = sqlite3_column_value(stmt, 0);
        const unsigned char* text = sqlite3_value_text(time);
        const qint64 seconds = toSeconds(text, sqlite3_value_bytes(time));
        for (int i = 0; i < channels; ++i) {
            sqlite3_value* v = sqlite3_column_value(stmt, i + 1);
            values[i] = sqlite3_value_type(v) == SQLITE_NULL ? kMissingValue : sqlite3_value_double(v);
        }
        sink(seconds, static_cast<const double*>(values));
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        *error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt)));
    // The bound texts live on this stack.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
}

// The server's rows of a prepared statement (idfac, first time, end time bound in
// that order), each one text "seconds v1 v2 …".
template<class Sink>
bool StepServer(DbConnection& conn, QSqlQuery& q, int idfac, qint64 from, qint64 to, int channels, Sink&& sink,
                QString* error)
{
    q.bindValue(0, idfac);
    q.bindValue(1, conn.TimeValue(YearReader::FromWallSeconds(from)));
    q.bindValue(2, conn.TimeValue(YearReader::FromWallSeconds(to)));
    // The rows come one by one as the server sends them: each step of the
    // way within the bound.
    const DbConnection::Awaiting awaiting(conn);
    if (!conn.Run(q)) {
        *error = conn.LastError();
        return false;
    }
    double values[DbSchema::kValueColumns];
    QByteArray text;
    unsigned rows = 0;
    while (q.next()) {
        if ((++rows & 1023u) == 0)
            awaiting.Answered();
        text = q.value(0).toString().toLatin1();
        const char* p = text.constData();
        const char* end = p + text.size();
        qint64 seconds = 0;
        auto res = std::from_chars(p, end, seconds);
        for (int i = 0; i < channels; ++i) {
            double v = kMissingValue;
            if (res.ptr < end)
                res = std::from_chars(res.ptr + 1, end, v);
            values[i] = v;
        }
        sink(seconds, static_cast<const double*>(values));
    }
    // Rows that stopped coming are a failure, not the span's end.
    if (!conn.ReadToEnd(q)) {
        *error = conn.LastError();
        return false;
    }
    q.finish();
    return true;
}

// The file, read-only.
class FileSource : public PieceSource
{
public:
    FileSource(QByteArray path, QByteArray sql) : m_path(std::move(path)), m_sql(std::move(sql)) {}
    ~FileSource() override { FileSource::Close(); }

    bool Open() override
    {
        if (m_stmt)
            return true;
        const bool opened = sqlite3_open_v2(m_path.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                            nullptr) == SQLITE_OK;
        if (opened) {
            sqlite3_busy_timeout(m_db, DbConnection::BusyTimeoutMilliseconds());
            // A piece is one forward walk that reads each page once: a larger cache
            // would hold only pages that do not come back, and is fresh memory for
            // the system to map in at every read.
            sqlite3_exec(m_db, "PRAGMA cache_size=8", nullptr, nullptr, nullptr);
        }
        if (opened && sqlite3_prepare_v2(m_db, m_sql.constData(), int(m_sql.size()), &m_stmt, nullptr) == SQLITE_OK)
            return true;
        Close();
        return false;
    }
    bool Read(int idfac, qint64 from, qint64 to, int channels, Piece& piece) override
    {
        return StepSpan(m_stmt, idfac, from, to, channels,
                        [&](qint64 s, const double* v) { piece.Take(s, v, channels); }, &piece.error);
    }
    void Close() override
    {
        sqlite3_finalize(m_stmt);
        sqlite3_close(m_db);
        m_stmt = nullptr;
        m_db = nullptr;
    }

private:
    QByteArray m_path;
    QByteArray m_sql;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// A session of its own on the server, guarded as the caller's connection is.
class ServerSource : public PieceSource
{
public:
    ServerSource(const DbConnection& caller, QString sql) : m_caller(caller), m_sql(std::move(sql)) {}

    bool Open() override
    {
        m_conn = std::make_unique<DbConnection>();
        m_conn->GuardAs(m_caller);
        if (!m_conn->Open(m_caller.Settings(), u"year-piece", DbKind::None))
            return false;
        m_query = std::make_unique<QSqlQuery>(m_conn->Db());
        m_query->setForwardOnly(true);
        return m_conn->Prepare(*m_query, m_sql);
    }
    bool Read(int idfac, qint64 from, qint64 to, int channels, Piece& piece) override
    {
        return StepServer(*m_conn, *m_query, idfac, from, to, channels,
                          [&](qint64 s, const double* v) { piece.Take(s, v, channels); }, &piece.error);
    }
    void Close() override
    {
        if (m_conn) {
            // Releasing the statement asks the server too.
            const DbConnection::Awaiting awaiting(*m_conn);
            m_query.reset();
        }
        m_conn.reset();
    }

private:
    const DbConnection& m_caller;
    QString m_sql;
    std::unique_ptr<DbConnection> m_conn;
    std::unique_ptr<QSqlQuery> m_query;
};

// Whether the session's open transaction has written rows other sessions cannot
// see yet (outside a transaction each statement is one of its own, without).
bool HasUncommittedWrites(DbConnection& conn)
{
    const DbConnection::Awaiting awaiting(conn);
    QSqlQuery q(conn.Db());
    return !q.exec(u"SELECT txid_current_if_assigned() IS NOT NULL"_s) || !q.next() || q.value(0).toBool();
}

// The blocks of every reader of the process: a fresh set for each read would be
// fresh memory for the system to map in again. (Readers of other widths at the
// same time only cost each other fresh blocks.)
BlockPool& SharedBlocks()
{
    static BlockPool pool;
    return pool;
}

} // namespace

struct YearReader::FileReaders
{
    QByteArray path;
    QByteArray sql;
    std::vector<std::unique_ptr<PieceSource>> sources;
};

YearReader::YearReader(DbConnection& conn, int extraThreads)
    : m_conn(conn), m_extraThreads(extraThreads)
{
}

int YearReader::Workers() const
{
    const int workers = std::min(m_extraThreads == kByLoad ? ExtraThreadsNow() : m_extraThreads, kMaxWorkers);
    return workers >= kMinWorkers ? workers : 0;
}

YearReader::~YearReader() = default;

int YearReader::ExtraThreads(unsigned cores, double load)
{
    // The calling thread keeps one core busy; of the others, those the machine's
    // other work leaves idle. An unknown load counts as a busy machine.
    const int most = std::min(int(cores) - 1, kMaxWorkers);
    if (most <= 0 || !(load >= 0))
        return 0;
    const double idle = double(cores) - load;
    return idle < 1 ? 0 : std::min(int(idle), most);
}

int YearReader::ExtraThreadsNow()
{
    double load = std::numeric_limits<double>::quiet_NaN();
    if (getloadavg(&load, 1) != 1)
        load = std::numeric_limits<double>::quiet_NaN();
    return ExtraThreads(std::thread::hardware_concurrency(), load);
}

qint64 YearReader::WallSeconds(const QDateTime& wallClock)
{
    const QDate d = wallClock.date();
    const QTime t = wallClock.time();
    return DaysFromCivil(d.year(), unsigned(d.month()), unsigned(d.day())) * 86400 + t.hour() * 3600
        + t.minute() * 60 + t.second();
}

QDateTime YearReader::FromWallSeconds(qint64 seconds)
{
    const qint64 days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const qint64 rest = seconds - days * 86400;
    // Free of a time zone: a local time would not hold the hour a
    // daylight-saving change skips, which a station's clock still reads.
    return QDateTime(QDate(1970, 1, 1).addDays(days), QTime(0, 0).addSecs(int(rest)), Qt::UTC);
}

bool YearReader::Read(int idfac, Table table, const QList<int>& channels, const QDateTime& from,
                      const QDateTime& to, const Row& row)
{
    m_lastError.clear();
    const int limit = table == Table::Status ? DbSchema::kStatusColumns : DbSchema::kValueColumns;
    if (channels.isEmpty()) {
        m_lastError = u"no channel asked"_s;
        return false;
    }
    for (int c : channels) {
        if (c < 1 || c > limit) {
            m_lastError = u"channel "_s + QString::number(c) + u" does not exist in "_s + TableName(table);
            return false;
        }
    }
    const bool server = m_conn.Engine() == DbEngine::Postgres;
    QString sql;
    if (server) {
        // One text per row carries the time and the values: the driver then makes
        // one QVariant a row, not one a value. date_part gives the seconds as a double,
        // far cheaper than EXTRACT's numeric.
        sql = u"SELECT CAST(date_part('epoch', \"time\") AS bigint) || ' ' || concat_ws(' '"_s;
        for (int c : channels)
            sql += u", coalesce(e"_s + QString::number(c) + u", "_s + MissingValueText() + u')';
        sql += u')';
    } else {
        // A NULL is told by its type as the row is read: a function in the
        // statement would cost more for every value.
        sql = u"SELECT \"time\""_s;
        for (int c : channels)
            sql += u", e"_s + QString::number(c);
    }
    sql += u" FROM "_s + TableName(table) + u" WHERE idfac = ? AND \"time\" >= ? AND \"time\" < ? ORDER BY \"time\""_s;
    const qint64 first = WallSeconds(from);
    const qint64 end = WallSeconds(to);
    const int width = int(channels.size());
    const bool ok = server ? ReadServer(sql, idfac, first, end, width, row)
                           : ReadFile(sql.toUtf8(), idfac, first, end, width, row);
    if (!ok)
        qCWarning(lcStorage) << "reading" << TableName(table) << "of station" << idfac << "failed:" << m_lastError;
    return ok;
}

bool YearReader::ReadFile(const QByteArray& sql, int idfac, qint64 from, qint64 to, int channels, const Row& row)
{
    sqlite3_stmt* stmt = m_conn.SqliteStatement(sql);
    sqlite3* db = m_conn.SqliteHandle();
    if (!stmt || !db) {
        m_lastError = m_conn.LastError();
        return false;
    }
    const auto own = [&](qint64 start, qint64 end, Piece& piece) {
        return StepSpan(stmt, idfac, start, end, channels,
                        [&](qint64 s, const double* v) { piece.Take(s, v, channels); }, &piece.error);
    };
    // Other connections see only what is committed: while the caller's own
    // transaction is open, its connection reads alone.
    const char* path = sqlite3_db_filename(db, "main");
    const int workers = Workers();
    if (workers > 0 && to - from >= 2 * kMinPieceSeconds && sqlite3_get_autocommit(db) && path && *path) {
        if (!m_fileReaders || m_fileReaders->path != path || m_fileReaders->sql != sql) {
            m_fileReaders = std::make_unique<FileReaders>();
            m_fileReaders->path = path;
            m_fileReaders->sql = sql;
        }
        // As many connections as the load now allows threads.
        auto& sources = m_fileReaders->sources;
        sources.resize(std::min(sources.size(), size_t(workers)));
        while (sources.size() < size_t(workers))
            sources.push_back(std::make_unique<FileSource>(QByteArray(path), sql));
        return ReadInPieces(m_fileReaders->sources, SharedBlocks(), true, PieceSeconds(to - from, workers), idfac, from, to,
                            channels, own, row, &m_lastError);
    }
    return StepSpan(stmt, idfac, from, to, channels, row, &m_lastError);
}

bool YearReader::ReadAll(int idfac, Table table, const QList<int>& channels, const QDateTime& from,
                         const QDateTime& to, Rows& out)
{
    out.seconds.clear();
    out.values.clear();
    const size_t width = size_t(channels.size());
    return Read(idfac, table, channels, from, to, [&](qint64 seconds, const double* values) {
        out.seconds.push_back(seconds);
        out.values.insert(out.values.end(), values, values + width);
    });
}

bool YearReader::ReadServer(const QString& sql, int idfac, qint64 from, qint64 to, int channels, const Row& row)
{
    QSqlQuery q(m_conn.Db());
    // Releasing the statement waits for the server's answer: within the bound
    // too (not the read as a whole, which may wait for pieces read elsewhere).
    const auto release = qScopeGuard([&] {
        const DbConnection::Awaiting awaiting(m_conn);
        q = QSqlQuery();
    });
    q.setForwardOnly(true);
    if (!m_conn.Prepare(q, sql)) {
        m_lastError = m_conn.LastError();
        return false;
    }
    const int workers = Workers();
    if (workers > 0 && to - from >= kServerPiecesFrom && !HasUncommittedWrites(m_conn)) {
        std::vector<std::unique_ptr<PieceSource>> sources;
        for (int i = 0; i < workers; ++i)
            sources.push_back(std::make_unique<ServerSource>(m_conn, sql));
        const auto own = [&](qint64 start, qint64 end, Piece& piece) {
            return StepServer(m_conn, q, idfac, start, end, channels,
                              [&](qint64 s, const double* v) { piece.Take(s, v, channels); }, &piece.error);
        };
        return ReadInPieces(sources, SharedBlocks(), false, PieceSeconds(to - from, workers), idfac, from, to, channels, own, row,
                            &m_lastError);
    }
    return StepServer(m_conn, q, idfac, from, to, channels, row, &m_lastError);
}
