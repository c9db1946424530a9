#include "core/storage/DataFileRewrite.h"

#include "core/storage/DbSchema.h"
#include "core/storage/StorageLog.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>

#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QStringList& JournalSuffixes()
{
    static const QStringList list{u"-wal"_s, u"-shm"_s, u"-journal"_s};
    return list;
}

void RemoveWithJournals(const QString& path)
{
    QFile::remove(path);
    for (const QString& suffix : JournalSuffixes())
        QFile::remove(path + suffix);
}

// A journal belongs to the file it was written for and goes where that goes.
bool RenameWithJournals(const QString& from, const QString& to)
{
    if (!QFile::rename(from, to))
        return false;
    for (const QString& suffix : JournalSuffixes()) {
        if (QFile::exists(from + suffix)) {
            QFile::remove(to + suffix);
            QFile::rename(from + suffix, to + suffix);
        }
    }
    return true;
}

QString Quoted(const QString& name)
{
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

struct Db
{
    sqlite3* handle = nullptr;
    ~Db() { Close(); }
    bool Close()
    {
        const int rc = sqlite3_close(handle);
        if (rc == SQLITE_OK)
            handle = nullptr;
        return rc == SQLITE_OK;
    }
    QString Error() const { return QString::fromUtf8(sqlite3_errmsg(handle)); }
    bool Exec(const QString& sql) const
    {
        return sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
};

struct Statement
{
    sqlite3_stmt* handle = nullptr;
    Statement(const Db& db, const QString& sql)
    {
        sqlite3_prepare_v2(db.handle, sql.toUtf8().constData(), -1, &handle, nullptr);
    }
    ~Statement() { sqlite3_finalize(handle); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Row() { return handle && sqlite3_step(handle) == SQLITE_ROW; }
    QString ColumnText(int i) const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(handle, i)));
    }
    qint64 Int(int i) const { return sqlite3_column_int64(handle, i); }
};

bool OpenFile(Db& db, const QString& path, int flags)
{
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db.handle, flags, nullptr) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(db.handle, 5000);
    return true;
}

// One table of the old file and how it is copied.
struct TablePlan
{
    QString name;
    QString sql;             // as the old file made it
    QStringList columns;
    bool clustered = false;  // into station and time order
    bool hasIdm = false;
    bool rowidTable = false;
    qint64 rows = 0;
};

QStringList Columns(const Db& db, const QString& table)
{
    QStringList out;
    Statement q(db, u"SELECT name FROM pragma_table_info(?)"_s);
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(q.handle, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    while (q.Row())
        out << q.ColumnText(0);
    return out;
}

bool HasColumn(const QStringList& columns, const QString& name)
{
    return std::any_of(columns.begin(), columns.end(),
                       [&name](const QString& c) { return c.compare(name, Qt::CaseInsensitive) == 0; });
}

// A data table of the earlier form that can be keyed: every row names its
// station and time (checked when checkRows). The same test the in-place move makes.
bool CanCluster(const Db& db, TablePlan& plan, bool checkRows)
{
    const int values = DbSchema::ValueCountOf(plan.name);
    if (values == 0 || plan.sql.contains(u"WITHOUT ROWID"_s, Qt::CaseInsensitive))
        return false;
    QStringList wanted{u"idfac"_s, u"time"_s};
    for (int i = 1; i <= values; ++i)
        wanted << u"e"_s + QString::number(i);
    for (const QString& c : std::as_const(wanted)) {
        if (!HasColumn(plan.columns, c))
            return false;
    }
    plan.hasIdm = HasColumn(plan.columns, u"idm"_s);
    if (!checkRows)
        return true;
    Statement nulls(db, u"SELECT 1 FROM "_s + Quoted(plan.name) + u" WHERE idfac IS NULL OR \"time\" IS NULL LIMIT 1"_s);
    return nulls.handle && !nulls.Row();
}

struct Catalogue
{
    std::vector<TablePlan> tables;
    QStringList laterSql;   // indexes, views and triggers, made once the rows are in
    bool hasSequence = false;
};

// countRows: the rows of each table are counted and those of the data tables
// checked for a station and a time; otherwise only the tables' shapes are read.
bool ReadCatalogue(const Db& db, Catalogue& out, bool countRows)
{
    Statement q(db, u"SELECT type, name, tbl_name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                    "ORDER BY type = 'table' DESC, rowid"_s);
    if (!q.handle)
        return false;
    QStringList clusteredNames;
    while (q.Row()) {
        const QString type = q.ColumnText(0);
        const QString name = q.ColumnText(1);
        if (type == u"table"_s) {
            if (name.startsWith(u"sqlite_"_s, Qt::CaseInsensitive)) {
                out.hasSequence = out.hasSequence || name.compare(u"sqlite_sequence"_s, Qt::CaseInsensitive) == 0;
                continue;
            }
            TablePlan plan;
            plan.name = name;
            plan.sql = q.ColumnText(3);
            plan.rowidTable = !plan.sql.contains(u"WITHOUT ROWID"_s, Qt::CaseInsensitive);
            out.tables.push_back(plan);
        } else {
            out.laterSql << q.ColumnText(2) + u'\n' + q.ColumnText(3);
        }
    }
    for (TablePlan& plan : out.tables) {
        plan.columns = Columns(db, plan.name);
        plan.clustered = CanCluster(db, plan, countRows);
        if (plan.clustered)
            clusteredNames << plan.name.toLower();
        if (countRows) {
            Statement count(db, u"SELECT count(*) FROM "_s + Quoted(plan.name));
            if (!count.Row())
                return false;
            plan.rows = count.Int(0);
        }
    }
    // The (idfac, time) index of a clustered table is its key now.
    QStringList later;
    for (const QString& entry : std::as_const(out.laterSql)) {
        const qsizetype cut = entry.indexOf(u'\n');
        if (clusteredNames.contains(entry.left(cut).toLower())
            && entry.contains(u"_idfac_time"_s, Qt::CaseInsensitive))
            continue;
        later << entry.mid(cut + 1);
    }
    out.laterSql = later;
    return true;
}

bool AnyToCluster(const Catalogue& catalogue)
{
    return std::any_of(catalogue.tables.begin(), catalogue.tables.end(),
                       [](const TablePlan& t) { return t.clustered; });
}

// The statements that read a table of the old file in the new file's order and
// write its rows into the new one; returns the number of columns they carry.
int CopyStatements(const TablePlan& plan, QString& select, QString& insert)
{
    int count = 0;
    if (plan.clustered) {
        const int values = DbSchema::ValueCountOf(plan.name);
        QString names = u"idfac, \"time\""_s;
        for (int i = 1; i <= values; ++i)
            names += u", e"_s + QString::number(i);
        const QString idm = plan.hasIdm ? u"idm"_s : u"rowid"_s;
        select = u"SELECT "_s + idm + u", "_s + names + u" FROM "_s + Quoted(plan.name)
            + u" ORDER BY idfac, \"time\", "_s + idm;
        insert = u"INSERT INTO "_s + Quoted(plan.name) + u" (idm, "_s + names + u") VALUES (?"_s;
        count = values + 3;
    } else {
        QStringList quoted;
        for (const QString& c : plan.columns)
            quoted << Quoted(c);
        const QString names = quoted.join(u", "_s);
        // A plain table keeps its row ids too: writers may count on them.
        const QString rowid = plan.rowidTable ? u"rowid, "_s : QString();
        select = u"SELECT "_s + rowid + names + u" FROM "_s + Quoted(plan.name);
        insert = u"INSERT INTO "_s + Quoted(plan.name) + u" ("_s + rowid + names + u") VALUES (?"_s;
        count = int(plan.columns.size()) + (plan.rowidTable ? 1 : 0);
    }
    for (int i = 1; i < count; ++i)
        insert += u", ?"_s;
    insert += u')';
    return count;
}

class Copier
{
public:
    Copier(Db& src, Db& dst, const DataFileRewrite::Options& options, qint64 total)
        : m_src(src), m_dst(dst), m_options(options), m_total(total)
    {
    }

    DataFileRewrite::Outcome Table(const TablePlan& plan)
    {
        QString select;
        QString insert;
        const int count = CopyStatements(plan, select, insert);
        Statement from(m_src, select);
        Statement to(m_dst, insert);
        if (!from.handle)
            return Fail(m_src.Error());
        if (!to.handle)
            return Fail(m_dst.Error());
        if (!m_dst.Exec(u"BEGIN"_s))
            return Fail(m_dst.Error());
        qint64 inBatch = 0;
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(from.handle)) == SQLITE_ROW) {
            for (int i = 0; i < count; ++i)
                sqlite3_bind_value(to.handle, i + 1, sqlite3_column_value(from.handle, i));
            if (sqlite3_step(to.handle) != SQLITE_DONE)
                return Fail(m_dst.Error());
            sqlite3_reset(to.handle);
            ++m_done;
            if (++inBatch >= m_options.batchRows) {
                inBatch = 0;
                if (!m_dst.Exec(u"COMMIT"_s))
                    return Fail(m_dst.Error());
                if (!Report())
                    return DataFileRewrite::Outcome::Stopped;
                if (!m_dst.Exec(u"BEGIN"_s))
                    return Fail(m_dst.Error());
            }
        }
        if (rc != SQLITE_DONE)
            return Fail(m_src.Error());
        if (!m_dst.Exec(u"COMMIT"_s))
            return Fail(m_dst.Error());
        return Report() ? DataFileRewrite::Outcome::Done : DataFileRewrite::Outcome::Stopped;
    }

    bool Report() const { return !m_options.progress || m_options.progress(m_done, m_total); }
    const QString& Error() const { return m_error; }

private:
    DataFileRewrite::Outcome Fail(const QString& error)
    {
        m_error = error;
        return DataFileRewrite::Outcome::Failed;
    }

    Db& m_src;
    Db& m_dst;
    const DataFileRewrite::Options& m_options;
    qint64 m_total;
    qint64 m_done = 0;
    QString m_error;
};

bool FlushToDisk(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && ::fsync(file.handle()) == 0;
}

qint64 FileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

// The tables of the catalogue in the new file, empty, with no journal and no
// syncing: the new file counts only once complete, and a start finding it
// unfinished removes it.
bool CreateTables(Db& dst, const Catalogue& catalogue)
{
    dst.Exec(u"PRAGMA page_size=16384"_s);
    dst.Exec(u"PRAGMA journal_mode=OFF"_s);
    dst.Exec(u"PRAGMA synchronous=OFF"_s);
    for (const TablePlan& plan : catalogue.tables) {
        const QStringList create = plan.clustered ? QStringList{DbSchema::ClusteredTableSql(plan.name).first()}
                                                  : QStringList{plan.sql};
        for (const QString& sql : create) {
            if (!dst.Exec(sql))
                return false;
        }
    }
    return true;
}

// Indexes are built over the rows in one pass each; the file goes to the
// disk as its packed copy (Pack).
bool FinishNewFile(Db& src, Db& dst, const QString& path, const Catalogue& catalogue)
{
    QStringList last;
    for (const TablePlan& plan : catalogue.tables) {
        if (plan.clustered)
            last << DbSchema::ClusteredTableSql(plan.name).mid(1);
    }
    last << catalogue.laterSql;
    Statement version(src, u"PRAGMA user_version"_s);
    const qint64 userVersion = version.Row() ? version.Int(0) : 0;
    sqlite3_finalize(std::exchange(version.handle, nullptr));
    last << u"PRAGMA user_version="_s + QString::number(userVersion);
    bool ok = !catalogue.hasSequence
        || dst.Exec(u"ATTACH DATABASE '"_s + QString(path).replace(u'\'', u"''"_s) + u"' AS old"_s);
    ok = ok && dst.Exec(u"BEGIN"_s);
    for (const QString& sql : std::as_const(last))
        ok = ok && dst.Exec(sql);
    if (ok && catalogue.hasSequence) {
        ok = dst.Exec(u"DELETE FROM main.sqlite_sequence"_s)
            && dst.Exec(u"INSERT INTO main.sqlite_sequence SELECT * FROM old.sqlite_sequence"_s);
    }
    return ok && dst.Exec(u"COMMIT"_s) && (!catalogue.hasSequence || dst.Exec(u"DETACH DATABASE old"_s));
}

// Writes every table of the old file into the new one; Done once the new file
// is complete and on the disk.
DataFileRewrite::Outcome WriteNewFile(const QString& path, const QString& work,
                                      const DataFileRewrite::Options& options, QString& error)
{
    using DataFileRewrite::Outcome;
    Db src;
    Db dst;
    if (!OpenFile(src, path, SQLITE_OPEN_READWRITE)) {
        error = src.Error();
        return Outcome::Failed;
    }
    Catalogue catalogue;
    if (!ReadCatalogue(src, catalogue, true)) {
        error = src.Error();
        return Outcome::Failed;
    }
    if (!AnyToCluster(catalogue))
        return Outcome::NotNeeded;
    if (!OpenFile(dst, work, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) || !CreateTables(dst, catalogue)) {
        error = dst.Error();
        return Outcome::Failed;
    }
    qint64 total = 0;
    for (const TablePlan& plan : catalogue.tables)
        total += plan.rows;
    Copier copier(src, dst, options, total);
    if (!copier.Report())
        return Outcome::Stopped;
    for (const TablePlan& plan : catalogue.tables) {
        const Outcome copied = copier.Table(plan);
        if (copied != Outcome::Done) {
            error = copier.Error();
            return copied;
        }
    }
    if (!FinishNewFile(src, dst, path, catalogue)) {
        error = dst.Error();
        return Outcome::Failed;
    }
    // Both closed before any rename: the old file's connection, as its last,
    // folds its write-ahead log into it.
    if (!dst.Close() || !src.Close()) {
        error = u"the files could not be closed"_s;
        return Outcome::Failed;
    }
    return Outcome::Done;
}

// Rows appended in key order leave a keyed table's pages about seven eighths
// full; the copy VACUUM makes of the file packs them. The packed copy takes the
// work file's place once it is on the disk.
bool Pack(const QString& work, const QString& packed, QString& error)
{
    RemoveWithJournals(packed);
    Db db;
    const bool ok = OpenFile(db, work, SQLITE_OPEN_READWRITE)
        && db.Exec(u"VACUUM INTO '"_s + QString(packed).replace(u'\'', u"''"_s) + u'\'');
    if (!ok)
        error = db.Error();
    if (!db.Close() || !ok)
        return false;
    RemoveWithJournals(work);
    if (!FlushToDisk(packed) || !QFile::rename(packed, work)) {
        error = u"cannot write "_s + packed;
        return false;
    }
    return true;
}

} // namespace

namespace DataFileRewrite {

QString WorkPath(const QString& path)
{
    return path + u".rewrite"_s;
}

QString AsidePath(const QString& path)
{
    return path + u".old"_s;
}

QString PackedPath(const QString& path)
{
    return WorkPath(path) + u".packed"_s;
}

void Recover(const QString& path)
{
    RemoveWithJournals(WorkPath(path));
    RemoveWithJournals(PackedPath(path));
    const QString aside = AsidePath(path);
    if (!QFile::exists(aside))
        return;
    // The old file is set aside only once the new one is complete, and the new one
    // takes its place next: when it is there, the old one has served its time.
    if (QFile::exists(path))
        RemoveWithJournals(aside);
    else
        RenameWithJournals(aside, path);
}

bool Needed(const QString& path, Check check)
{
    if (!QFileInfo(path).isFile())
        return false;
    Db db;
    if (!OpenFile(db, path, SQLITE_OPEN_READONLY))
        return false;
    Catalogue catalogue;
    return ReadCatalogue(db, catalogue, check == Check::Rows) && AnyToCluster(catalogue);
}

qint64 BytesNeeded(const QString& path)
{
    // Keyed tables fill their pages less tightly than tables appended by row id,
    // and carry an index of row ids besides: the new file comes out up to about a
    // fifth larger than the old one, and its packed copy is made beside it.
    const qint64 size = FileSize(path) + FileSize(path + u"-wal"_s);
    return 2 * (size + size / 4) + (qint64(16) << 20);
}

Result Run(const QString& path, const Options& options)
{
    Result result;
    Recover(path);
    if (!Needed(path))
        return result;
    const QFileInfo info(path);
    result.folder = info.absolutePath();
    result.bytesNeeded = BytesNeeded(path);
    result.bytesFree = options.freeBytes ? *options.freeBytes : QStorageInfo(result.folder).bytesAvailable();
    // A folder whose free space cannot be told is tried: a full disk fails the
    // new file, never the old one.
    if (result.bytesFree >= 0 && result.bytesFree < result.bytesNeeded) {
        result.outcome = Outcome::NoSpace;
        qCWarning(lcStorage) << path << "keeps its old form: the rewrite needs" << result.bytesNeeded
                             << "bytes free in" << result.folder << "and has" << result.bytesFree;
        return result;
    }
    const QString work = WorkPath(path);
    result.outcome = WriteNewFile(path, work, options, result.error);
    if (result.outcome == Outcome::Done && !Pack(work, PackedPath(path), result.error))
        result.outcome = Outcome::Failed;
    if (result.outcome != Outcome::Done) {
        RemoveWithJournals(work);
        RemoveWithJournals(PackedPath(path));
        if (result.outcome == Outcome::Stopped)
            qCInfo(lcStorage) << path << "keeps its old form: the rewrite was stopped";
        else if (result.outcome == Outcome::Failed)
            qCWarning(lcStorage) << path << "keeps its old form:" << result.error;
        return result;
    }
    // Until the second rename the old file lies beside the complete new one
    // under another name, and Recover() finishes either way.
    const QString aside = AsidePath(path);
    if (!RenameWithJournals(path, aside)) {
        RemoveWithJournals(work);
        result.outcome = Outcome::Failed;
        result.error = u"cannot rename "_s + path;
        return result;
    }
    if (!QFile::rename(work, path)) {
        RenameWithJournals(aside, path);
        RemoveWithJournals(work);
        result.outcome = Outcome::Failed;
        result.error = u"cannot rename "_s + work;
        return result;
    }
    RemoveWithJournals(aside);
    qCInfo(lcStorage) << path << "rewritten in station and time order";
    return result;
}

} // namespace DataFileRewrite
