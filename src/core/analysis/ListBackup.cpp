/*
 * Copies a displayed list into a new SQLite file. Write first refuses an existing path, a column
 * name that is not a value column, or repeated times. It then builds the CREATE and INSERT text
 * from the validated column names and stores every row in one transaction. Every later failure
 * goes through Fail, which deletes the file together with its -wal and -shm companions. CellNumber
 * decides for each cell whether a number or NULL is stored.
 */
#include "core/analysis/ListBackup.h"

#include "core/analysis/AnalysisDb.h"
#include "core/analysis/ListSource.h"
#include "core/common/NumberText.h"
#include "core/storage/DbConnection.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace ListBackup {

std::optional<double> CellNumber(QStringView cell)
{
    qsizetype i = 0;
    // Skips blanks and at most one sign, then requires a digit, or a point followed by a digit. So
    // "-", "+" or "." alone give none. LeadingNumber then parses the whole cell.
    while (i < cell.size() && (cell[i] == u' ' || cell[i] == u'\t'))
        ++i;
    if (i < cell.size() && (cell[i] == u'+' || cell[i] == u'-'))
        ++i;
    auto digit = [&cell](qsizetype at) { return at < cell.size() && cell[at] >= u'0' && cell[at] <= u'9'; };
    if (!digit(i) && !(i < cell.size() && cell[i] == u'.' && digit(i + 1)))
        return std::nullopt;
    return LeadingNumber(cell);
}

namespace {

Result Fail(const QString& path, const QString& text, QString* error)
{
    if (error)
        *error = text;
    // Removes the database file along with the -wal and -shm files that SQLite may have created
    // beside it.
    QFile::remove(path);
    QFile::remove(path + u"-wal"_s);
    QFile::remove(path + u"-shm"_s);
    return Result::Failed;
}

// The list is in time order, so repeats are neighbours.
bool HasRepeatedTimes(const ListSource& list)
{
    for (qsizetype r = 1; r < list.ListRowCount(); ++r) {
        // Only neighbouring rows are compared.
        if (list.ListCell(r, 0) == list.ListCell(r - 1, 0))
            return true;
    }
    return false;
}

// The backup table (the time and the first valueColumns columns, as text) and
// the statement that fills it.
void BackupStatements(const QStringList& dataColumns, int valueColumns, QString& create, QString& insert)
{
    // The column names are pasted into the SQL text. Write checks each of them with IsValueColumn
    // before this is called. With e1 and e2, for example, the INSERT reads "INSERT INTO backup
    // (save_time, e1, e2) VALUES (?, ?, ?)".
    create = u"CREATE TABLE backup (save_time varchar(30) NOT NULL PRIMARY KEY"_s;
    insert = u"INSERT INTO backup (save_time"_s;
    QString marks = u"?"_s;
    for (int i = 0; i < valueColumns; ++i) {
        create += u", "_s + dataColumns[i] + u" varchar(20)"_s;
        insert += u", "_s + dataColumns[i];
        marks += u", ?"_s;
    }
    create += u')';
    insert += u") VALUES ("_s + marks + u')';
}

} // namespace

Result Write(const QString& path, const ListSource& list, const QStringList& dataColumns, QString* error)
{
    if (QFileInfo::exists(path)) {
        if (error)
            error->clear();
        return Result::FileExists;
    }
    for (const QString& column : dataColumns) {
        if (!AnalysisDb::IsValueColumn(u"dCurrent"_s, column))
            return Fail(path, u"not a value column: "_s + column, error);
    }
    // The number of stored columns is the smaller of the list's non-time columns and the data
    // columns. For example, a list of 5 columns with 6 data columns stores 4.
    const int valueColumns = qMin(list.ListColumnCount() - 1, int(dataColumns.size()));
    // The time is the table's key: a repeat would fail half-way with the
    // database's words.
    if (HasRepeatedTimes(list)) {
        if (error)
            error->clear();
        return Result::DuplicateTimes;
    }
    {
        // The inner scope ends the connection before Done is returned.
        DbConnection conn;
        if (!conn.Open(DbConnectionSettings::SqliteFile(path), u"backup", DbKind::None, DbConnection::CreateIfMissing))
            return Fail(path, conn.LastError(), error);
        QString create;
        QString insert;
        BackupStatements(dataColumns, valueColumns, create, insert);
        if (!conn.Exec(create) || !conn.Begin())
            return Fail(path, conn.LastError(), error);
        QSqlQuery query(conn.Db());
        if (!conn.Prepare(query, insert)) {
            conn.Rollback();
            return Fail(path, conn.LastError(), error);
        }
        const qsizetype rows = list.ListRowCount();
        for (qsizetype r = 0; r < rows; ++r) {
            query.bindValue(0, list.ListCell(r, 0));
            for (int i = 0; i < valueColumns; ++i) {
                const std::optional<double> number = CellNumber(list.ListCell(r, i + 1));
                // A number is stored as its FormatG text. A cell with no number binds a null
                // string, which stores NULL.
                query.bindValue(i + 1, number ? QVariant(FormatG(*number)) : QVariant(QMetaType(QMetaType::QString)));
            }
            if (!conn.Run(query)) {
                const QString text = conn.LastError();
                // Releases the statement before the rollback and close, so the file is no longer
                // in use when Fail removes it.
                query.finish();
                conn.Rollback();
                conn.Close();
                return Fail(path, text, error);
            }
        }
        // A failed commit also removes the file.
        if (!conn.Commit())
            return Fail(path, conn.LastError(), error);
        conn.Close();
    }
    return Result::Done;
}

} // namespace ListBackup
