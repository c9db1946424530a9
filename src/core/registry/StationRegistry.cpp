/*
 * Holds the station list, the element catalogue and the station database connection, and answers
 * StationLookup by passing each question to the list, the catalogue or the frame status. The
 * constructor points the catalogue at the connection ConnectDB opens and routes every list removal
 * to the catalogue. Scaling tables are cached one slot per station and dropped together whenever
 * the list's or the catalogue's generation moves.
 */
#include "core/registry/StationRegistry.h"

#include "core/registry/FrameStatus.h"
#include "core/registry/StationLoader.h"
#include "core/registry/StationRecord.h"
#include "core/storage/StorageIds.h"

#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"

using namespace Qt::StringLiterals;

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
    // Both connections use this one file: ConnectDB opens the registry's own connection on it, and
    // ConnectEquDb has the list open a connection of its own.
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
    // Without an open connection the list is emptied rather than left holding old stations, and
    // the user is told.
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
    // Index n - 1 of the copy holds station n.
    for (int n = 1; n <= m_equ.count(); ++n)
        out.append(*m_equ.Station(n));
    return out;
}

int StationRegistry::GetFreeGroupId() const
{
    QList<int> used;
    m_equ.GetGroupIds(used);
    int id = 1;
    // With 2 and 3 taken, the first free id is 1.
    while (used.contains(id))
        ++id;
    return id;
}

bool StationRegistry::UpdateStation(int FacIndex, const CStationRecord& record, bool save)
{
    if (!m_equ.Update(FacIndex, record, save))
        return false;
    // The status's copy of the current station is refreshed only after a successful update of that
    // same station.
    if (m_status.IsCurrent(FacIndex))
        m_status.SetCurStation(*m_equ.Station(FacIndex));
    return true;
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
    // A moved generation resets every slot to empty and unbuilt, sized to the current count. Each
    // table is then composed on its station's first request, and pointers to the old slots stop
    // being valid at the reset.
    if (cache.stations != m_equ.Generation() || cache.elements != m_catalogue.Generation()) {
        cache.stations = m_equ.Generation();
        cache.elements = m_catalogue.Generation();
        cache.entries.assign(size_t(m_equ.count()), StationScaling{});
        cache.built.assign(size_t(m_equ.count()), false);
    }
    const size_t slot = size_t(FacIndex - 1);
    if (!cache.built[slot]) {
        // A failed composition leaves the slot unbuilt, so the next call tries again.
        if (!ComposeStationScaling(FacIndex, cache.entries[slot]))
            return nullptr;
        cache.built[slot] = true;
    }
    return &cache.entries[slot];
}
