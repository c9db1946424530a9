#include "core/shell/MainFrameState.h"

#include "core/common/MessageBox.h"
#include "core/common/ProgramConfig.h"
#include "core/registry/StationRecord.h"

using namespace Qt::StringLiterals;

MainFrameState::MainFrameState(QObject* parent)
    : QObject(parent)
{
    connect(&m_status, &FrameStatus::statusTextChanged, this, &MainFrameState::statusTextChanged);
    connect(&m_status, &FrameStatus::trayBalloonRequested, this, &MainFrameState::trayBalloonRequested);
    connect(&m_status, &FrameStatus::commStateChanged, this, &MainFrameState::commStateChanged);
    connect(&m_status, &FrameStatus::stationChanged, this, &MainFrameState::stationChanged);
    connect(&m_comms, &StationComms::realtimeData, this, &MainFrameState::realtimeData);
    connect(&m_comms, &StationComms::historyData, this, &MainFrameState::historyData);
}

MainFrameState::~MainFrameState() = default;

QList<CStationRecord> MainFrameState::StationSnapshot() const
{
    return m_registry.StationSnapshot();
}

// --- data database

void MainFrameState::ReadDbConfig()
{
    const ProgramConfig config;
    SetDbConfig(config.DbType(), config.DbServer(), config.DbDatabase(), config.DbUid(),
                config.DbPwd());
}

void MainFrameState::SetDbConfig(int dbType, const QString& server, const QString& database,
                                 const QString& uid, const QString& plainPwd)
{
    m_nDbType = dbType;
    m_strDbServer = server;
    m_strDbName = database;
    m_strDbUid = uid;
    m_strDbPwd = plainPwd;
}

DbConnectionSettings MainFrameState::GetDataDbConnectionString() const
{
    return DbConnectionSettings::DataDb(m_nDbType, m_strDbServer, m_strDbName, m_strDbUid, m_strDbPwd)
        .WithConfigTls();
}

bool MainFrameState::OpenDataDb(DbConnection& conn, QStringView role) const
{
    return conn.Open(GetDataDbConnectionString(), role, DbKind::Data);
}

void MainFrameState::OnCreateTable()
{
    if (m_nDbType != 1)
        return;
    DbConnection conn;
    if (!OpenDataDb(conn, u"frame-create-table"))
        ShowMessage(conn.LastError(), u"CMainFrame::OnCreateTable"_s, MB_OK);
}
