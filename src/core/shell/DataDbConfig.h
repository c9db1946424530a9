#pragma once

#include "core/common/ProgramFolder.h"
#include "core/storage/DbConnectionSettings.h"

#include <QFuture>
#include <QString>
#include <QStringView>

class DbConnection;

// Where the data database is, as config.ini [DB] says: the kind (dbtype) and
// the server's login. The frame state keeps the one in force; the work-mode
// side reads it from the file at start-up, every component that opens the data
// database asks it for the settings.
// GUI thread only.
class DataDbConfig
{
public:
    // The config.ini and the local data file of the folder.
    explicit DataDbConfig(const ProgramFolder& folder) : m_folder(folder) {}

    // Reads dbtype and the server, database, user and (plain) password.
    void Read();
    void Set(int dbType, const QString& server, const QString& database, const QString& uid,
             const QString& plainPwd);
    // dbtype as read: 1 the server database, any other value the local file.
    int DbType() const { return m_nDbType; }
    DbConnectionSettings Settings() const;
    // Opens a connection to the data database for the calling thread (tables created
    // when missing); failures are left to the caller to report.
    bool Open(DbConnection& conn, QStringView role) const;
    // On the server, creates the data tables that are missing, on a worker
    // whose connection is bounded as every server connection is (and ends
    // with the program); reports failures under "CMainFrame::OnCreateTable"
    // without waiting for the box. The future ends with the worker.
    QFuture<void> CreateTables() const;

private:
    ProgramFolder m_folder;
    int m_nDbType = 0;
    QString m_strDbServer;
    QString m_strDbName;
    QString m_strDbUid;
    QString m_strDbPwd;   // plain
};
