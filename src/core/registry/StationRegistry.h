#pragma once

#include "core/registry/ElementCatalogue.h"
#include "core/registry/OperateEqu.h"
#include "core/registry/StationLookup.h"
#include "core/registry/StationNumberKeepers.h"
#include "core/storage/DbConnection.h"

#include <QList>

#include <vector>

class CStationRecord;
class FrameStatus;

// The stations and what describes them: the station list with its database,
// the element catalogue, and the decode scaling of every station, cached for
// the drivers. GUI thread only; a worker takes StationSnapshot() and opens its
// own connections.
class StationRegistry : public StationLookup
{
public:
    // Station status texts from the drivers go to `status`; the databases are
    // those of the folder.
    StationRegistry(FrameStatus& status, const ProgramFolder& folder);
    ~StationRegistry() override;
    StationRegistry(const StationRegistry&) = delete;
    StationRegistry& operator=(const StationRegistry&) = delete;

    COperateEqu& Stations() { return m_equ; }
    const COperateEqu& Stations() const { return m_equ; }
    ElementCatalogue& Catalogue() { return m_catalogue; }
    const ElementCatalogue& Catalogue() const { return m_catalogue; }
    DbConnection& StationDb() { return m_pConn; }
    // The folder's station database, Data/Access/ele.db.
    static DbConnectionSettings StationDbSettings(const ProgramFolder& folder);
    const ProgramFolder& Folder() const { return m_folder; }
    // Whatever keeps something by station number registers here to follow a
    // delete (told by MainFrameState::StationRemoved).
    StationNumberKeepers& NumberKeepers() { return m_keepers; }

    // Opens the registry's own connection to Data/Access/ele.db.
    bool ConnectDB();
    // Opens the station list's connections (station database and web copies).
    bool ConnectEquDb();
    // Loads the station list from equ (see StationLoader).
    bool LoadStations();
    int GetStationCount() const { return m_equ.count(); }
    // A copy of every station record, in station order.
    QList<CStationRecord> StationSnapshot() const;
    // The smallest positive group id that no station uses.
    int GetFreeGroupId() const;

    // Stores the record of station FacIndex (written to the database with save).
    // Every store goes through here, and the frame's copy of the current station
    // is refreshed with it, so a window that later starts from that copy never
    // writes an older state of the station back.
    bool UpdateStation(int FacIndex, const CStationRecord& record, bool save);

    // --- StationLookup
    bool GetDeviceByIndex(int FacIndex, CStationRecord& out) const override;
    bool FindBaseElement(int code, CEleProInfo& out) const override;
    bool FindUserElement(int code, int FacIndex, CUserDefEle& out) const override;
    void GetElementScale(int code, int FacIndex, double& ratio, double& offset) const override;
    void MapChannelCodesToBase(const int codes[16], int out[16], int FacIndex) const override;
    void GetChannelDecimals(const int codes[16], int out[16], int FacIndex) const override;
    void SetStationStatusText(const QString& text, int FacIndex) override;
    // Answered from a cache that is rebuilt when the stations or user elements change.
    const StationScaling* GetStationScaling(int FacIndex) const override;

private:
    FrameStatus& m_status;
    const ProgramFolder m_folder;
    COperateEqu m_equ{m_folder};
    ElementCatalogue m_catalogue{m_equ};
    DbConnection m_pConn;
    StationNumberKeepers m_keepers;

    // Scaling of each station, valid while the generations match.
    struct ScalingCache {
        quint64 stations = ~quint64(0);
        quint64 elements = ~quint64(0);
        std::vector<StationScaling> entries;
        std::vector<bool> built;
    };
    mutable ScalingCache m_scaling;
};
