#include "core/storage/StationRows.h"

#include "core/storage/DbConnection.h"

using namespace Qt::StringLiterals;

namespace StationRows {

QList<KeyedTable> Tables(DbKind kind)
{
    switch (kind) {
    case DbKind::Station:
        return {{u"equ"_s, u"FacIndex"_s, false}, {u"elepro"_s, u"FacIndex"_s, false}};
    case DbKind::Data:
        return {{u"dCurrent"_s, u"idfac"_s, true}, {u"dHistory"_s, u"idfac"_s, true}, {u"dHzdzfz"_s, u"idfac"_s, true}};
    case DbKind::WebData:
        return {{u"equ"_s, u"FacIndex"_s, false}, {u"dCurrent"_s, u"idfac"_s, true}, {u"dHistory"_s, u"idfac"_s, true}};
    case DbKind::WebElement:
        return {{u"elepro"_s, u"fac"_s, false}};
    case DbKind::WaterAdditions:
        return {{u"addw"_s, u"FacIndex"_s, false}};
    case DbKind::None:
    case DbKind::User:
    case DbKind::MonthReport:
    case DbKind::Backup:   // a backup keeps the stations as they were
        break;
    }
    return {};
}

Statements RemovalStatements(DbKind kind, int FacIndex, int count, bool deleteOwnRows)
{
    Statements out;
    for (const KeyedTable& t : Tables(kind)) {
        if (deleteOwnRows || t.table == u"equ")
            out.append({u"DELETE FROM "_s + t.table + u" WHERE "_s + t.column + u" = ?"_s, {FacIndex}});
        else
            out.append({u"UPDATE "_s + t.table + u" SET "_s + t.column + u" = 0 WHERE "_s + t.column + u" = ?"_s,
                        {FacIndex}});
        // One statement moves them all, so no number is ever taken twice.
        out.append({u"UPDATE "_s + t.table + u" SET "_s + t.column + u" = "_s + t.column + u" - 1 WHERE "_s
                        + t.column + u" > ? AND "_s + t.column + u" <= ?"_s,
                    {FacIndex, count}});
    }
    return out;
}

bool Remove(DbConnection& conn, DbKind kind, int FacIndex, int count, bool deleteOwnRows)
{
    return conn.ExecInTransaction(RemovalStatements(kind, FacIndex, count, deleteOwnRows));
}

} // namespace StationRows
