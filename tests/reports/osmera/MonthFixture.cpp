/*
 * Builds SQLite files for the month-report tests: one opened with the month-report kind, one
 * holding only an unrelated table, and rows added to pmonth. Each function opens its own
 * DbConnection on the given file. SampleRow produces the 33 field values that InsertRow expects
 * after the id.
 */
#include "MonthFixture.h"

#include "core/storage/DbConnection.h"

using namespace Qt::StringLiterals;

namespace monthfixture {

bool CreateTable(const QString& path)
{
    DbConnection conn;
    return conn.Open(DbConnectionSettings::SqliteFile(path), u"fixture", DbKind::MonthReport);
}

bool CreateEmptyDatabase(const QString& path)
{
    DbConnection conn;
    // Opens with DbKind::None and creates only a table named other.
    return conn.Open(DbConnectionSettings::SqliteFile(path), u"fixture", DbKind::None)
        && conn.Exec(u"CREATE TABLE other (x INTEGER)"_s);
}

bool InsertRow(const QString& path, int idNum, const QVariantList& fields)
{
    DbConnection conn;
    if (!conn.Open(DbConnectionSettings::SqliteFile(path), u"fixture", DbKind::None))
        return false;
    // The column list has four leading columns, then h0 to h23, then six summary columns, 34 in
    // all.
    QString sql = u"INSERT INTO pmonth (id_num, riqi, ele_name, yy_text"_s;
    for (int h = 0; h < 24; ++h)
        sql += u", h"_s + QString::number(h);
    sql += u", tjsum24, tjavg24, tjsum4, tjavg4, tjmax, tjmin) VALUES (?"_s;
    // One placeholder for id_num plus 33 more match the 34 columns, so fields must hold exactly 33
    // values in column order.
    for (int f = 0; f < 33; ++f)
        sql += u", ?"_s;
    sql += u")"_s;
    // idNum is bound first and the fields follow in order.
    QVariantList values{idNum};
    values += fields;
    return conn.Exec(sql, values);
}

QVariantList SampleRow(int idNum)
{
    const QString id = QString::number(idNum);
    // For idNum 7 this gives "title 7", "element 7" and "7", then "7.0" to "7.23" for the hours
    // and "s7.0" to "s7.5" for the six summaries, 33 values in all.
    QVariantList row{QString(u"title "_s + id), QString(u"element "_s + id), id};
    for (int h = 0; h < 24; ++h)
        row.append(QString(id + u'.' + QString::number(h)));
    for (int k = 0; k < 6; ++k)
        row.append(QString(u"s"_s + id + u'.' + QString::number(k)));
    return row;
}

} // namespace monthfixture
