/*
 * Writes station rows and user elements to the station database and to two SQLite files under
 * Web/data of the program folder. SetDBConn opens the station connection and then both web
 * connections, and must run before the change methods. AddEqu and UpdateEqu build a single
 * statement from EquColumns and EquValues. They run it on the main connection and, only when that
 * succeeded, run the same statement on the web data connection, whose result they ignore. The user
 * element methods touch only the web element file, and every change goes through RunChange, which
 * shows the database's error text in a message box.
 */
#include "core/registry/DbOperateEqu.h"

#include "core/registry/StationRecord.h"
#include "core/registry/UserDefEle.h"

#include "core/common/MessageBox.h"
#include "core/common/NumberText.h"

using namespace Qt::StringLiterals;

namespace {

QString Caption(QStringView operation)
{
    // Message box caption, e.g. operation "AddEqu" gives "CDbOperateEqu::AddEqu".
    return u"CDbOperateEqu::"_s + operation;
}

QString WebFile(const ProgramFolder& folder, QStringView name)
{
    return folder.Path(u"Web/data/") + name;
}

} // namespace

CDbOperateEqu::CDbOperateEqu(const ProgramFolder& folder)
    : m_folder(folder)
{
}

CDbOperateEqu::~CDbOperateEqu()
{
    // Closes the connections in the reverse of the order SetDBConn and SetDBWebConn open them: the
    // element file, the data file, then the station database.
    m_webEle.Close();
    m_webData.Close();
    m_main.Close();
}

const QStringList& CDbOperateEqu::EquColumns()
{
    // The order is binding: EquValues yields values in the same order, AddEqu binds them by
    // position, and UpdateEqu needs FacIndex to be first.
    static const QStringList columns{
        u"FacIndex"_s, u"FacName"_s, u"FacAddress"_s, u"FacType"_s, u"FacComm"_s, u"CommPort"_s,
        u"CommSet"_s, u"NetRIP"_s, u"NetRPort"_s, u"NetLPort"_s, u"Expand"_s, u"Remark"_s,
        u"ResCmd"_s, u"Wele"_s, u"WeleT"_s, u"ord"_s, u"IntValC"_s, u"IntValH"_s, u"TimeOut"_s,
        u"ReLoad"_s, u"ResWarn"_s};
    return columns;
}

QVariantList CDbOperateEqu::EquValues(const CStationRecord& r)
{
    // Must match EquColumns entry for entry, 21 values; a column added there without a value here
    // shifts every later binding.
    return {r.FacIndex, r.FacName, r.FacAddress, r.FacType, r.FacComm, r.CommPort,
            r.CommSet, r.NetRIP, r.NetRPort, r.NetLPort, r.Expand, r.Remark,
            r.ResCmd, r.Wele, r.WeleT, r.ord, r.IntValC, r.IntValH, r.TimeOut,
            r.ReLoad, r.ResWarn};
}

bool CDbOperateEqu::RunChange(DbConnection& conn, const QString& caption,
                              const QList<QPair<QString, QVariantList>>& statements)
{
    if (conn.ExecInTransaction(statements))
        return true;
    QString text = conn.LastError();
    // The database name is appended only for the web connections, so the operator can tell dat.db
    // from ele.db, and only while the connection is open.
    if (&conn != &m_main && conn.IsOpen())
        text += u"\n("_s + conn.Db().databaseName() + u')';
    ShowMessage(text, caption, MB_OK);
    return false;
}

bool CDbOperateEqu::SetDBConn(const DbConnectionSettings& settings)
{
    // Called before every change of the station list; a file that is still the
    // one open needs no second session.
    if (!m_main.OpenOrReuse(settings, u"equ-main", DbKind::Station)) {
        ShowMessage(m_main.LastError(), Caption(u"SetDBConn"), MB_OK);
        return false;
    }
    // Result ignored: a web file that fails to open is already reported inside SetDBWebConn, and
    // the station database stays usable.
    SetDBWebConn();
    return true;
}

bool CDbOperateEqu::SetDBWebConn()
{
    const QString dataFile = WebFile(m_folder, u"dat.db");
    // dat.db is opened first; when it fails, ele.db is not attempted in this call.
    if (!m_webData.OpenOrReuse(DbConnectionSettings::SqliteFile(dataFile), u"equ-webdata", DbKind::WebData)) {
        ShowMessage(m_webData.LastError() + u"\n("_s + dataFile + u')', Caption(u"SetDBWebConn"), MB_OK);
        return false;
    }
    const QString eleFile = WebFile(m_folder, u"ele.db");
    if (!m_webEle.OpenOrReuse(DbConnectionSettings::SqliteFile(eleFile), u"equ-webele", DbKind::WebElement)) {
        ShowMessage(m_webEle.LastError() + u"\n("_s + eleFile + u')', Caption(u"SetDBWebConn"), MB_OK);
        return false;
    }
    return true;
}

bool CDbOperateEqu::AddEqu(const CStationRecord& record)
{
    const QStringList& columns = EquColumns();
    // With 21 columns this yields "VALUES (?" followed by 20 times ", ?" and ")", one placeholder
    // per value of EquValues.
    const QString sql = u"INSERT INTO equ ("_s + columns.join(u", "_s) + u") VALUES (?"_s
        + u", ?"_s.repeated(columns.size() - 1) + u')';
    const QList<QPair<QString, QVariantList>> statements{{sql, EquValues(record)}};
    if (!RunChange(m_main, Caption(u"AddEqu"), statements))
        return false;
    // The web copy gets the identical insert, but only after the main insert committed; its
    // failure is shown yet leaves the result true.
    RunChange(m_webData, Caption(u"AddEqu"), statements);
    return true;
}

bool CDbOperateEqu::UpdateEqu(const CStationRecord& record)
{
    const QStringList& columns = EquColumns();
    QVariantList values = EquValues(record);
    QString sql = u"UPDATE equ SET "_s;
    // Starting at 1 skips FacIndex, so SET lists the other 20 columns, "FacName = ?, FacAddress =
    // ?, …", each bound in order.
    for (qsizetype i = 1; i < columns.size(); ++i)
        sql += (i > 1 ? u", "_s : QString()) + columns[i] + u" = ?"_s;
    sql += u" WHERE FacIndex = ?"_s;
    values.append(values.takeFirst());   // FacIndex goes to the WHERE clause
    // The values now match the placeholders: 20 SET values, then FacIndex for the WHERE clause.
    const QList<QPair<QString, QVariantList>> statements{{sql, values}};
    if (!RunChange(m_main, Caption(u"UpdateEqu"), statements))
        return false;
    RunChange(m_webData, Caption(u"UpdateEqu"), statements);
    return true;
}

bool CDbOperateEqu::AddUserDefEle(const CUserDefEle& element)
{
    // Uses the web element file's own column names, with index quoted because it is an SQL
    // keyword; ord and tmp are bound as 0. The station database's elepro rows are written by
    // ElementCatalogue, not here.
    return RunChange(m_webEle, Caption(u"AddUserDefEle"),
                     {{u"INSERT INTO elepro (fac, \"index\", parent, name, info, ord, tmp) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                       {element.FacIndex, element.UserEle, element.code, element.UserDefName,
                        FormatG(element.AdjustValue), 0, 0}}});
}

bool CDbOperateEqu::DelAllUserDefEle(int FacIndex)
{
    // Removes only the web copy's rows for the station; the station database's rows are deleted by
    // the caller.
    return RunChange(m_webEle, Caption(u"DelAllUserDefEle"),
                     {{u"DELETE FROM elepro WHERE fac = ?"_s, {FacIndex}}});
}
