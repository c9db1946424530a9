/*
 * Opens a connection of its own, reads dCurrent ordered by time and joins five columns of each row
 * with '|'. Any failure returns a one-line list in place of the rows.
 */
#include "CurrentRows.h"

#include "core/storage/DbConnection.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

QStringList CurrentRows(const DbConnectionSettings& settings)
{
    DbConnection conn;
    // The single line carries the connection's last error, so a failed comparison shows why the
    // rows are missing.
    if (!conn.Open(settings, u"test-rows", DbKind::None))
        return {u"cannot open: "_s + conn.LastError()};
    QSqlQuery q(conn.Db());
    if (!q.exec(u"SELECT idfac, \"time\", e1, e2, e3 FROM dCurrent ORDER BY \"time\""_s))
        return {u"cannot read"_s};
    QStringList out;
    while (q.next()) {
        // The time column goes through DbTimeText; the other columns are plain QVariant text.
        out.append(q.value(0).toString() + u'|' + DbTimeText(q.value(1)) + u'|' + q.value(2).toString() + u'|'
                   + q.value(3).toString() + u'|' + q.value(4).toString());
    }
    return out;
}
