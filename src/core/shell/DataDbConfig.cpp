/*
 * Holds the data database's kind and login, filled from the folder's config.ini by Read or given
 * by Set. The settings built from them serve both Open, on the calling thread, and CreateTables,
 * which opens a bounded connection on a worker only when the kind is the server.
 */
#include "core/shell/DataDbConfig.h"

#include "core/common/MessageBox.h"
#include "core/common/ProgramConfig.h"
#include "core/common/Session.h"
#include "core/storage/AnswerWatch.h"
#include "core/storage/DbConnection.h"
#include "core/storage/WorkGuard.h"

#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

void DataDbConfig::Read()
{
    const ProgramConfig config(m_folder);
    // The password is stored exactly as ProgramConfig returns it, without further processing.
    Set(config.DbType(), config.DbServer(), config.DbDatabase(), config.DbUid(), config.DbPwd());
}

void DataDbConfig::Set(int dbType, const QString& server, const QString& database, const QString& uid,
                       const QString& plainPwd)
{
    m_nDbType = dbType;
    m_strDbServer = server;
    m_strDbName = database;
    m_strDbUid = uid;
    m_strDbPwd = plainPwd;
}

DbConnectionSettings DataDbConfig::Settings() const
{
    // The TLS options come from config.ini anew on each call, not from members.
    return DbConnectionSettings::DataDb(m_folder, m_nDbType, m_strDbServer, m_strDbName, m_strDbUid, m_strDbPwd)
        .WithConfigTls(ProgramConfig(m_folder));
}

bool DataDbConfig::Open(DbConnection& conn, QStringView role) const
{
    return conn.Open(Settings(), role, DbKind::Data);
}

QFuture<void> DataDbConfig::CreateTables() const
{
    // Only kind 1 has work to do; any other kind gets a future that is already finished.
    if (m_nDbType != 1)
        return QtFuture::makeReadyFuture();
    // Not on the GUI thread, which a server that gives no answer would hold.
    return QtConcurrent::run([settings = Settings(), language = Session::Current().language] {
        AnswerWatch watch;
        DbConnection conn;
        conn.SetTextLanguage(language);
        // Answers are bounded by kAnswerMs, and the wait also ends on the connection's end flag.
        conn.GuardAnswers(watch, WorkGuard::kAnswerMs, DbConnection::EndFlag());
        if (!conn.Open(settings, u"frame-create-table", DbKind::Data))
            PostMessageBox(conn.LastError(), u"CMainFrame::OnCreateTable"_s, MB_OK);
    });
}
