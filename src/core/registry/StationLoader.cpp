/*
 * Loads table equ into a COperateEqu in stored-number order, rebuilding each record from its
 * columns by name. If any row's stored number differs from its position, Renumber rewrites equ and
 * elepro in one transaction, and RewriteWebCopies then rebuilds both web tables from the station
 * list and the station database. Each failure shows a message under kCaption.
 */
#include "core/registry/StationLoader.h"

#include "core/registry/OperateEqu.h"

#include "core/common/MessageBox.h"
#include "core/common/NumberText.h"
#include "core/registry/StationRecord.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace {

const QString kCaption = u"CMainFrame::InitEquInfo"_s;

QString ColumnText(const QSqlQuery& q, int column)
{
    // QSqlQuery::isNull is also true for a column index of -1, so a column missing from the table
    // reads as empty text.
    return q.isNull(column) ? QString() : q.value(column).toString();
}

CStationRecord ReadStation(const QSqlQuery& q)
{
    const QSqlRecord rec = q.record();
    // Columns are found by name, so the column order of the table does not matter.
    auto text = [&](const char* name) { return ColumnText(q, rec.indexOf(QLatin1StringView(name))); };
    auto number = [&](const char* name) { return LeadingInt(text(name)); };

    CStationRecord r;
    r.FacName = text("FacName");
    r.CommSet = text("CommSet");
    r.NetRIP = text("NetRIP");
    r.Wele = text("Wele");
    r.WeleT = text("WeleT");
    r.Remark = text("Remark");
    r.ResCmd = text("ResCmd");
    r.ResWarn = text("ResWarn");
    r.FacIndex = number("FacIndex");
    r.FacAddress = number("FacAddress");
    r.FacType = number("FacType");
    r.FacComm = number("FacComm");
    r.CommPort = number("CommPort");
    r.NetRPort = number("NetRPort");
    r.NetLPort = number("NetLPort");
    r.TimeOut = number("TimeOut");
    r.ReLoad = number("ReLoad");
    r.IntValC = number("IntValC");
    r.IntValH = number("IntValH");
    r.Expand = number("Expand");
    r.ord = number("ord");
    return r;
}

struct StoredRow
{
    qint64 idm;
    int stored;   // the number the row carries
};

// Gives every equ row its position and moves the user elements along.
bool Renumber(DbConnection& db, const QList<StoredRow>& rows)
{
    // For stored numbers 1, 3, 3 the map holds 1→1 and 3→2, so elements of station 3 follow the
    // second row.
    QHash<int, int> newNumber;   // stored number -> position; a repeated number follows its first row
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!newNumber.contains(rows[i].stored))
            newNumber.insert(rows[i].stored, int(i + 1));
    }

    QList<QPair<qint64, int>> elements;
    {
        QSqlQuery q;
        // Every element row is read before the transaction begins.
        if (!db.Prepare(q, u"SELECT idm, FacIndex FROM elepro"_s) || !db.Run(q))
            return false;
        while (q.next())
            elements.append({q.value(0).toLongLong(), LeadingInt(ColumnText(q, 1))});
    }

    if (!db.Begin())
        return false;
    bool ok = true;
    for (qsizetype i = 0; ok && i < rows.size(); ++i) {
        // Only rows whose stored number differs from their position are written; in the 1, 3, 3
        // example only the second row changes.
        if (rows[i].stored != i + 1)
            ok = db.Exec(u"UPDATE equ SET FacIndex = ? WHERE idm = ?"_s, {int(i + 1), rows[i].idm});
    }
    for (qsizetype i = 0; ok && i < elements.size(); ++i) {
        // A number that no row carries maps to 0; elements already at 0 stay there and are not
        // written.
        const int to = newNumber.value(elements[i].second, 0);
        if (to != elements[i].second)
            ok = db.Exec(u"UPDATE elepro SET FacIndex = ? WHERE idm = ?"_s, {to, elements[i].first});
    }
    if (ok)
        ok = db.Commit();
    if (!ok) {
        // The error is taken before Rollback and set back after it, so the caller shows the
        // failure that stopped the transaction.
        const QString error = db.LastError();
        db.Rollback();
        db.SetLastError(error);
    }
    return ok;
}

// The web copies mirror the station database: equ row for row, elepro in its web form.
void RewriteWebCopies(DbConnection& stationDb, COperateEqu& list)
{
    CDbOperateEqu& dbEqu = list.Db();
    DbConnection& webData = dbEqu.WebDataConnection();
    DbConnection& webEle = dbEqu.WebElementConnection();

    auto fail = [](DbConnection& conn, const QString& error) {
        conn.Rollback();
        ShowMessage(error + u"\n("_s + conn.Db().databaseName() + u')', kCaption, MB_OK);
    };

    if (webData.IsOpen()) {
        const QStringList& columns = CDbOperateEqu::EquColumns();
        // The statement has one placeholder per column of EquColumns().
        const QString insert = u"INSERT INTO equ ("_s + columns.join(u", "_s) + u") VALUES (?"_s
            + u", ?"_s.repeated(columns.size() - 1) + u')';
        bool ok = webData.Begin() && webData.Exec(u"DELETE FROM equ"_s);
        CStationRecord station;
        // The loop ends after the last station, when GetDeviceByIndex returns false, or at the
        // first failed insert.
        for (int n = 1; ok && list.GetDeviceByIndex(n, station); ++n)
            ok = webData.Exec(insert, CDbOperateEqu::EquValues(station));
        if (ok && !webData.Commit())
            ok = false;
        if (!ok)
            fail(webData, webData.LastError());
    }

    if (webEle.IsOpen()) {
        QSqlQuery q;
        // Elements moved to 0 by Renumber match no station and are left out of the web copy.
        bool ok = stationDb.Prepare(q, u"SELECT FacIndex, UserEle, ParentEle, UserDefName, AdjustValue "
                                        "FROM elepro WHERE FacIndex >= 1 ORDER BY FacIndex, idm"_s)
            && stationDb.Run(q);
        if (!ok) {
            ShowMessage(stationDb.LastError(), kCaption, MB_OK);
            return;
        }
        ok = webEle.Begin() && webEle.Exec(u"DELETE FROM elepro"_s);
        while (ok && q.next()) {
            // AdjustValue is rewritten as formatted number text in the info column; ord and tmp
            // are always 0.
            ok = webEle.Exec(u"INSERT INTO elepro (fac, \"index\", parent, name, info, ord, tmp) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                             {LeadingInt(ColumnText(q, 0)), LeadingInt(ColumnText(q, 1)), LeadingInt(ColumnText(q, 2)),
                              ColumnText(q, 3), FormatG(LeadingNumber(ColumnText(q, 4))), 0, 0});
        }
        if (ok && !webEle.Commit())
            ok = false;
        if (!ok)
            fail(webEle, webEle.LastError());
    }
}

} // namespace

bool StationLoader::Load(DbConnection& stationDb, COperateEqu& list)
{
    // Stations read before a failure stay in the list.
    list.Clear();
    QSqlQuery q;
    if (!stationDb.Prepare(q, u"SELECT * FROM equ ORDER BY FacIndex, idm"_s) || !stationDb.Run(q)) {
        ShowMessage(stationDb.LastError(), kCaption, MB_OK);
        return false;
    }
    const int idmColumn = q.record().indexOf(u"idm"_s);
    QList<StoredRow> rows;
    bool inOrder = true;
    while (q.next()) {
        CStationRecord record = ReadStation(q);
        // Without an idm column each row gets -1, so Renumber's updates match no row.
        const StoredRow row{idmColumn >= 0 ? q.value(idmColumn).toLongLong() : -1, record.FacIndex};
        // Add overwrites record.FacIndex with the list position and can replace Wele with the
        // group's name, which is why the stored number was taken first. Without save the call
        // cannot fail.
        list.Add(record, false);
        rows.append(row);
        // Stored numbers 1, 2, 4 give positions 1, 2, 3, so the third row marks the table out of
        // order.
        if (row.stored != record.FacIndex)
            inOrder = false;
    }
    // A table already numbered 1 … n is left untouched, and so are its web copies.
    if (inOrder)
        return true;
    // On failure the database keeps its old numbers while the list in memory is already numbered
    // by position.
    if (!Renumber(stationDb, rows)) {
        ShowMessage(stationDb.LastError(), kCaption, MB_OK);
        return false;
    }
    // Web copy failures are shown in their own messages but do not change the result.
    RewriteWebCopies(stationDb, list);
    return true;
}
