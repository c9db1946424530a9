#include "core/registry/StationRegistry.h"

#include "core/registry/FrameStatus.h"
#include "core/registry/StationLoader.h"
#include "core/registry/StationRecord.h"
#include "core/storage/StorageIds.h"

#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/storage/StationRows.h"
#include "core/storage/WaterAdditions.h"

using namespace Qt::StringLiterals;

namespace {

const QString kDeleteCaption = u"CMainFrame::DeleteStation"_s;

void ReportRowFailure(DbConnection& conn)
{
    QString text = conn.LastError();
    if (conn.IsOpen())
        text += u"\n("_s + conn.Db().databaseName() + u')';
    ShowMessage(text, kDeleteCaption, MB_OK);
}

} // namespace

StationRegistry::StationRegistry(FrameStatus& status, const ProgramFolder& folder)
    : m_status(status)
    , m_folder(folder)
{
    m_catalogue.SetStationDb(&m_pConn);
    m_equ.SetRemovalHandler([this](int FacIndex) { m_catalogue.StationRemoved(FacIndex); });
}

StationRegistry::~StationRegistry() = default;

DbConnectionSettings StationRegistry::StationDbSettings(const ProgramFolder& folder)
{
    return DbConnectionSettings::SqliteFile(folder.Path(u"Data/Access/ele.db"));
}

bool StationRegistry::ConnectDB()
{
    if (!m_pConn.Open(StationDbSettings(m_folder), u"frame-station", DbKind::Station)) {
        ShowMessage(m_pConn.LastError(), u"CMainFrame::ConnectDB"_s, MB_OK);
        return false;
    }
    return true;
}

bool StationRegistry::ConnectEquDb()
{
    return m_equ.OpenDb(StationDbSettings(m_folder));
}

bool StationRegistry::LoadStations()
{
    if (!m_pConn.IsOpen()) {
        m_equ.Clear();
        ShowMessage(LoadResString(StorageIds::kStrDbNotOpen), u"CMainFrame::InitEquInfo"_s, MB_OK);
        return false;
    }
    return StationLoader::Load(m_pConn, m_equ);
}

QList<CStationRecord> StationRegistry::StationSnapshot() const
{
    QList<CStationRecord> out;
    out.reserve(m_equ.count());
    for (int n = 1; n <= m_equ.count(); ++n)
        out.append(*m_equ.Station(n));
    return out;
}

int StationRegistry::GetFreeGroupId() const
{
    QList<int> used;
    m_equ.GetGroupIds(used);
    int id = 1;
    while (used.contains(id))
        ++id;
    return id;
}

// --- removal

bool StationRegistry::UpdateStation(int FacIndex, const CStationRecord& record, bool save)
{
    if (!m_equ.Update(FacIndex, record, save))
        return false;
    if (m_status.IsCurrent(FacIndex))
        m_status.SetCurStation(*m_equ.Station(FacIndex));
    return true;
}

bool StationRegistry::BeginRowRemoval(DbConnection& data, DbConnection& water, const DbConnectionSettings& dataDb,
                                      int FacIndex, int count, bool deleteOwnRows) const
{
    if (!data.Open(dataDb, u"frame-delete-data", DbKind::Data)) {
        ReportRowFailure(data);
        return false;
    }
    if (!water.Open(WaterAdditions::File(m_folder), u"frame-delete-water", DbKind::WaterAdditions)) {
        ReportRowFailure(water);
        return false;
    }
    for (auto [conn, kind] : {std::pair{&data, DbKind::Data}, std::pair{&water, DbKind::WaterAdditions}}) {
        bool ok = conn->Begin();
        const StationRows::Statements statements =
            StationRows::RemovalStatements(kind, FacIndex, count, deleteOwnRows);
        for (qsizetype i = 0; ok && i < statements.size(); ++i)
            ok = conn->Exec(statements[i].first, statements[i].second);
        if (!ok) {
            const QString error = conn->LastError();
            data.Rollback();
            water.Rollback();
            conn->SetLastError(error);
            ReportRowFailure(*conn);
            return false;
        }
    }
    return true;
}

StationRegistry::Removal StationRegistry::RemoveStation(int FacIndex, bool deleteOwnRows,
                                                        const DbConnectionSettings& dataDb)
{
    ConnectEquDb();
    const int count = m_equ.count();
    if (FacIndex < 1 || FacIndex > count)
        return Removal::Refused;

    // The data rows move in transactions that stay open until the station
    // database has taken the change, so that a refusal there leaves them as
    // they were.
    DbConnection data;
    DbConnection water;
    if (!BeginRowRemoval(data, water, dataDb, FacIndex, count, deleteOwnRows))
        return Removal::Refused;
    if (!m_equ.Remove(FacIndex, deleteOwnRows)) {
        data.Rollback();
        water.Rollback();
        return Removal::Refused;
    }
    // The station is gone from here on; a database that fails to commit keeps
    // its rows under the old numbers, which the caller must hear of.
    Removal result = Removal::Removed;
    for (DbConnection* conn : {&data, &water}) {
        if (!conn->Commit()) {
            const QString error = conn->LastError();
            conn->Rollback();
            conn->SetLastError(error);
            ReportRowFailure(*conn);
            result = Removal::RowsNotStored;
        }
    }
    return result;
}

// --- StationLookup

bool StationRegistry::GetDeviceByIndex(int FacIndex, CStationRecord& out) const
{
    return m_equ.GetDeviceByIndex(FacIndex, out);
}

bool StationRegistry::FindBaseElement(int code, CEleProInfo& out) const
{
    return m_catalogue.FindBaseElement(code, out);
}

bool StationRegistry::FindUserElement(int code, int FacIndex, CUserDefEle& out) const
{
    return m_catalogue.FindUserElement(code, FacIndex, out);
}

void StationRegistry::GetElementScale(int code, int FacIndex, double& ratio, double& offset) const
{
    m_catalogue.GetElementScale(code, FacIndex, ratio, offset);
}

void StationRegistry::MapChannelCodesToBase(const int codes[16], int out[16], int FacIndex) const
{
    m_catalogue.MapChannelCodesToBase(codes, out, FacIndex);
}

void StationRegistry::GetChannelDecimals(const int codes[16], int out[16], int FacIndex) const
{
    m_catalogue.GetChannelDecimals(codes, out, FacIndex);
}

void StationRegistry::SetStationStatusText(const QString& text, int FacIndex)
{
    m_status.SetStationStatusText(text, FacIndex);
}

const StationScaling* StationRegistry::GetStationScaling(int FacIndex) const
{
    if (FacIndex < 1 || FacIndex > m_equ.count())
        return nullptr;
    ScalingCache& cache = m_scaling;
    if (cache.stations != m_equ.Generation() || cache.elements != m_catalogue.Generation()) {
        cache.stations = m_equ.Generation();
        cache.elements = m_catalogue.Generation();
        cache.entries.assign(size_t(m_equ.count()), StationScaling{});
        cache.built.assign(size_t(m_equ.count()), false);
    }
    const size_t slot = size_t(FacIndex - 1);
    if (!cache.built[slot]) {
        if (!ComposeStationScaling(FacIndex, cache.entries[slot]))
            return nullptr;
        cache.built[slot] = true;
    }
    return &cache.entries[slot];
}
