/*
 * Reads the osmera month report from an SQLite file into a fixed grid of strings. Read checks the
 * file, opens it without creating anything and checks for pmonth. It then copies rows field by
 * field in the select order, and MonthRead reports which step ended the read.
 */
#include "reports/osmera/MonthTable.h"

#include "core/common/ProgramFolder.h"
#include "core/storage/DbConnection.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace {

QString SelectStatement()
{
    // The column order is the field order: 3 text fields, then h0 to h23 at fields 3 to 26, then
    // six statistics at fields 27 to 32, 33 fields in all.
    QString sql = u"SELECT riqi, ele_name, yy_text"_s;
    for (int h = 0; h < 24; ++h)
        sql += u", h"_s + QString::number(h);
    return sql + u", tjsum24, tjavg24, tjsum4, tjavg4, tjmax, tjmin FROM pmonth ORDER BY id_num"_s;
}

bool HasTable(QSqlDatabase& db, QStringView name)
{
    const QStringList tables = db.tables();
    for (const QString& table : tables) {
        // The match ignores case, so a table named PMONTH also counts.
        if (table.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

namespace MonthTable {

QString DatabasePath(const ProgramFolder& folder)
{
    return folder.Path(u"Tools/baobiao/drm.db");
}

MonthRead Read(const QString& databasePath, MonthCells& cells)
{
    MonthRead result;
    if (!QFileInfo(databasePath).isFile()) {
        result.status = MonthReadStatus::MissingFile;
        return result;
    }
    DbConnection conn;
    // The report database is only read: nothing is created in it.
    if (!conn.Open(DbConnectionSettings::SqliteFile(databasePath), u"osmera", DbKind::None,
                   DbConnection::MustExist)) {
        result.status = MonthReadStatus::DbError;
        result.error = conn.LastError();
        return result;
    }
    if (!HasTable(conn.Db(), u"pmonth")) {
        result.status = MonthReadStatus::MissingTable;
        return result;
    }
    QSqlQuery query(conn.Db());
    query.setForwardOnly(true);
    if (!conn.Prepare(query, SelectStatement()) || !conn.Run(query)) {
        result.status = MonthReadStatus::DbError;
        result.error = conn.LastError();
        return result;
    }
    // Rows past the 38th are never read.
    while (result.rows < MonthCells::kRows && query.next()) {
        auto& row = cells.cells[static_cast<size_t>(result.rows)];
        for (int f = 0; f < MonthCells::kFields; ++f) {
            const QVariant value = query.value(f);
            row[static_cast<size_t>(f)] = value.isNull() ? QString() : value.toString();
        }
        ++result.rows;
    }
    // A step error ends the loop just as the last row does, so it is told apart here.
    if (query.lastError().isValid()) {
        result.status = MonthReadStatus::DbError;
        result.error = DbConnection::ErrorText(query.lastError());
        return result;
    }
    // Zero rows is not an error; it gives the status Empty.
    if (result.rows == 0)
        result.status = MonthReadStatus::Empty;
    return result;
}

} // namespace MonthTable
