/*
 * Maps each database kind to the tables whose rows carry a station number, naming that column and
 * whether the table holds timed data rows.
 */
#include "core/storage/StationRows.h"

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
    // None, User, MonthReport and Backup fall through to the empty list, so a station deletion
    // changes no rows in them.
    case DbKind::None:
    case DbKind::User:
    case DbKind::MonthReport:
    case DbKind::Backup:   // a backup keeps the stations as they were
        break;
    }
    return {};
}

} // namespace StationRows
