/*
 * Opens the station database at Data/Access/ele.db, loads the station list into m_equ and answers
 * the drivers' station and element lookups by passing them to the station list and the element
 * catalogue. It also keeps the current station, the status text and the data-database settings.
 * The constructor ties the catalogue to the frame's connection and to station removals and
 * registers the object as g_pMainFrame. LoadStations needs ConnectDB to have succeeded and
 * otherwise empties the list. Per-station scaling is cached and reset whenever either generation
 * counter moves.
 */
#include "core/registry/MainFrameState.h"

#include "core/registry/StationLoader.h"

#include "core/acquisition/CommDlg.h"

#include "core/common/AppDir.h"
#include "core/common/MessageBox.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"

#include <QMutexLocker>

using namespace Qt::StringLiterals;

MainFrameState* g_pMainFrame = nullptr;
int g_nDbType = 0;

MainFrameState::MainFrameState(QObject* parent)
    : QObject(parent)
{
    m_catalogue.SetStationDb(&m_pConn);
    // The catalogue is told the number of each station the list removes.
    m_equ.SetRemovalHandler([this](int FacIndex) { m_catalogue.StationRemoved(FacIndex); });
    // With 1000 slots reserved, the vector does not reallocate until it holds more than that, so
    // its element addresses stay put.
    m_commDlgs.reserve(1000);
    g_pMainFrame = this;
}

MainFrameState::~MainFrameState()
{
    // The communication objects go first, while everything they may reach is there.
    qDeleteAll(findChildren<CCommDlg*>(Qt::FindDirectChildrenOnly));
    // Entries may point at objects just deleted, so the vector is emptied at once.
    m_commDlgs.clear();
    // The global is cleared only while it still points here, so another frame state that took it
    // over keeps it.
    if (g_pMainFrame == this)
        g_pMainFrame = nullptr;
}

DbConnectionSettings MainFrameState::StationDbSettings()
{
    return DbConnectionSettings::SqliteFile(AppPath(u"Data/Access/ele.db"));
}

bool MainFrameState::ConnectDB()
{
    if (!m_pConn.Open(StationDbSettings(), u"frame-station", DbKind::Station)) {
        ShowMessage(m_pConn.LastError(), u"CMainFrame::ConnectDB"_s, MB_OK);
        return false;
    }
    return true;
}

bool MainFrameState::ConnectEquDb()
{
    return m_equ.OpenDb(StationDbSettings());
}

bool MainFrameState::LoadStations()
{
    // Without the frame connection the list is emptied and failure reported, so no old stations
    // remain.
    if (!m_pConn.IsOpen()) {
        m_equ.Clear();
        ShowMessage(LoadResString(9403), u"CMainFrame::InitEquInfo"_s, MB_OK);
        return false;
    }
    return StationLoader::Load(m_pConn, m_equ);
}

// --- StationLookup

bool MainFrameState::GetDeviceByIndex(int FacIndex, CStationRecord& out) const
{
    return m_equ.GetDeviceByIndex(FacIndex, out);
}

bool MainFrameState::FindBaseElement(int code, CEleProInfo& out) const
{
    return m_catalogue.FindBaseElement(code, out);
}

bool MainFrameState::FindUserElement(int code, int FacIndex, CUserDefEle& out) const
{
    return m_catalogue.FindUserElement(code, FacIndex, out);
}

void MainFrameState::GetElementScale(int code, int FacIndex, double& ratio, double& offset) const
{
    m_catalogue.GetElementScale(code, FacIndex, ratio, offset);
}

void MainFrameState::MapChannelCodesToBase(const int codes[16], int out[16], int FacIndex) const
{
    m_catalogue.MapChannelCodesToBase(codes, out, FacIndex);
}

void MainFrameState::GetChannelDecimals(const int codes[16], int out[16], int FacIndex) const
{
    m_catalogue.GetChannelDecimals(codes, out, FacIndex);
}

const StationScaling* MainFrameState::GetStationScaling(int FacIndex) const
{
    // Station numbers run from 1 to count; any other number gets null instead of a cache slot.
    if (FacIndex < 1 || FacIndex > m_equ.count())
        return nullptr;
    ScalingCache& cache = m_scaling;
    // Either generation differing from the one stored resets every slot to unbuilt, sized to the
    // current station count. Example: a cache built at generations 4 and 6 is reset when the
    // elements reach 7. The all-ones start values make the first call reset.
    if (cache.stations != m_equ.Generation() || cache.elements != m_catalogue.Generation()) {
        cache.stations = m_equ.Generation();
        cache.elements = m_catalogue.Generation();
        cache.entries.assign(size_t(m_equ.count()), StationScaling{});
        cache.built.assign(size_t(m_equ.count()), false);
    }
    const size_t slot = size_t(FacIndex - 1);
    // Each slot is composed on its first request. A failed compose returns null and leaves the
    // slot unbuilt, so the next call tries again.
    if (!cache.built[slot]) {
        if (!ComposeStationScaling(FacIndex, cache.entries[slot]))
            return nullptr;
        cache.built[slot] = true;
    }
    // The pointer must not be used after a later reset, because assign replaces the vector's
    // elements.
    return &cache.entries[slot];
}

// --- current station, status text, balloons

void MainFrameState::SetCurStation(const CStationRecord& station)
{
    m_curStation = station;
    // The number is also kept in an atomic so that SetStationStatusText, which any thread may
    // call, compares without reading the record.
    m_curFacIndex = station.FacIndex;
}

void MainFrameState::SetStationStatusText(const QString& text, int FacIndex)
{
    // Text for any other station is dropped.
    if (FacIndex != m_curFacIndex)
        return;
    SetStatusText(text);
}

void MainFrameState::SetStatusText(const QString& text)
{
    {
        // The lock covers only the string; the signal goes out after it is released, on the
        // caller's thread.
        QMutexLocker lock(&m_statusLock);
        m_strStatus = text;
    }
    emit statusTextChanged(text);
}

QString MainFrameState::StatusText() const
{
    QMutexLocker lock(&m_statusLock);
    return m_strStatus;
}

void MainFrameState::ShowTrayBalloon(const QString& text)
{
    if (!m_bShowPrompt)
        return;
    emit trayBalloonRequested(LoadResString(158).left(63), text.left(255));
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
    // The type goes into the global g_nDbType, which GetDataDbConnectionString and OnCreateTable
    // read.
    g_nDbType = dbType;
    m_strDbServer = server;
    m_strDbName = database;
    m_strDbUid = uid;
    m_strDbPwd = plainPwd;
}

DbConnectionSettings MainFrameState::GetDataDbConnectionString() const
{
    return DbConnectionSettings::DataDb(g_nDbType, m_strDbServer, m_strDbName, m_strDbUid, m_strDbPwd);
}

bool MainFrameState::OpenDataDb(DbConnection& conn, QStringView role) const
{
    return conn.Open(GetDataDbConnectionString(), role, DbKind::Data);
}

void MainFrameState::OnCreateTable()
{
    // Only dbtype 1 does anything here; opening a connection is what creates the missing tables,
    // as OpenDataDb does.
    if (g_nDbType != 1)
        return;
    DbConnection conn;
    if (!OpenDataDb(conn, u"frame-create-table"))
        ShowMessage(conn.LastError(), u"CMainFrame::OnCreateTable"_s, MB_OK);
}

// --- communication objects

CCommDlg* MainFrameState::GetCommDlg(int FacIndex) const
{
    // Station FacIndex lives in slot FacIndex - 1; for example, 3 reads m_commDlgs[2]. A number of
    // 0 or below, or past the vector's end, gives null.
    if (FacIndex < 1 || size_t(FacIndex) > m_commDlgs.size())
        return nullptr;
    return m_commDlgs[size_t(FacIndex - 1)];
}
