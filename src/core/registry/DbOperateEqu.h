#pragma once

#include "core/common/ProgramFolder.h"
#include "core/storage/DbConnection.h"

#include <QString>

class CStationRecord;
struct CUserDefEle;

// The station list's database work: table equ of the station database, and the two
// copies that feed the web site (equ in Web/data/dat.db, the user elements in
// Web/data/ele.db of the program folder), for the adds and updates of the GUI
// thread; a station delete changes them together with the data rows, off the
// GUI thread (StationRemoval). Every change of the station database runs
// in one transaction. A web copy is written after the station database has
// committed, in a transaction of its own: its failure is reported in its own
// message box and never undoes or fails the change of the station database.
class CDbOperateEqu
{
public:
    explicit CDbOperateEqu(const ProgramFolder& folder);
    virtual ~CDbOperateEqu();

    // Opens the station database, then the web copies (whose failure is reported
    // by SetDBWebConn and does not fail this call).
    bool SetDBConn(const DbConnectionSettings& settings);
    bool SetDBWebConn();

    bool AddEqu(const CStationRecord& record);
    bool UpdateEqu(const CStationRecord& record);
    // The web copy of the user elements.
    bool AddUserDefEle(const CUserDefEle& element);
    bool DelAllUserDefEle(int FacIndex);

    DbConnection& MainConnection() { return m_main; }
    DbConnection& WebDataConnection() { return m_webData; }
    DbConnection& WebElementConnection() { return m_webEle; }

    // The columns of equ that a station row sets, in the order the values are bound.
    static const QStringList& EquColumns();
    // The record's values for EquColumns().
    static QVariantList EquValues(const CStationRecord& record);

private:
    // Runs the statements on one connection in one transaction; on failure rolls back
    // and reports the database's text under the caption.
    bool RunChange(DbConnection& conn, const QString& caption,
                   const QList<QPair<QString, QVariantList>>& statements);

    const ProgramFolder m_folder;
    DbConnection m_main;
    DbConnection m_webData;
    DbConnection m_webEle;
};
