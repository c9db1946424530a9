/*
 * Builds the column lists that a backup carries. The data columns follow each DataTable's count of
 * values, while the station tables have fixed lists built once and returned by reference.
 */
#include "core/storage/backup/BackupTables.h"

using namespace Qt::StringLiterals;

namespace BackupSql {

QString DataColumns(const DataTable& table)
{
    // "time" is quoted in the SQL; with values = 3 this gives idfac, "time", e1, e2, e3.
    QString out = u"idfac, \"time\""_s;
    for (int i = 1; i <= table.values; ++i)
        out += u", e"_s + QString::number(i);
    return out;
}

const QStringList& EquColumns()
{
    // A function-local static, built once on first use and shared by every caller.
    static const QStringList cols = {
        u"FacIndex"_s, u"FacName"_s, u"FacAddress"_s, u"FacType"_s, u"FacComm"_s, u"CommPort"_s,
        u"CommSet"_s, u"NetRIP"_s, u"NetRPort"_s, u"NetLPort"_s, u"TimeOut"_s, u"ReLoad"_s,
        u"IntValC"_s, u"IntValH"_s, u"Expand"_s, u"Wele"_s, u"WeleT"_s, u"Remark"_s,
        u"ResCmd"_s, u"ord"_s, u"ResWarn"_s};
    return cols;
}

const QStringList& EleproColumns()
{
    static const QStringList cols = {u"FacIndex"_s, u"UserEle"_s, u"ParentEle"_s, u"UserDefName"_s,
                                     u"AdjustValue"_s, u"ord"_s, u"tmp"_s};
    return cols;
}

QString EleproSelect(QStringView schema)
{
    // round before the cast turns 2.5 into 3 rather than truncating it to 2.
    return u"SELECT FacIndex, UserEle, ParentEle, UserDefName, CAST(round(AdjustValue) AS INTEGER), ord, tmp FROM "_s
        + schema + u".elepro ORDER BY FacIndex"_s;
}

} // namespace BackupSql
