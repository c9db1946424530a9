#pragma once

#include "core/registry/DbOperateEqu.h"

#include <QList>

#include <functional>
#include <vector>

class CStationRecord;

// The station list: the stations in memory, numbered by position (FacIndex = 1-based
// position, no gaps), kept in step with table equ by every change made with save.
// Used on the GUI thread only.
class COperateEqu
{
public:
    // The web copies are those of the folder.
    explicit COperateEqu(const ProgramFolder& folder);
    virtual ~COperateEqu();

    bool OpenDb(const DbConnectionSettings& settings);

    // Appends the station as number count + 1; a station joining an existing group
    // (same ord) takes the group's Wele. With save the row is inserted first, and a
    // failed insert leaves the list unchanged.
    bool Add(CStationRecord& record, bool save);
    // Takes the station out of the list and moves the later ones down by one,
    // once the databases have taken the delete: that runs off the GUI thread
    // (StationRemoval, on the intake's writer), with every row keyed by the
    // station numbers.
    bool Remove(int FacIndex);
    // Replaces the stored record (all members, FacIndex included).
    bool Update(int FacIndex, const CStationRecord& record, bool save);
    bool GetDeviceByIndex(int FacIndex, CStationRecord& out) const;
    QString GetGroupName(int ord) const;
    void GetGroupIds(QList<int>& out) const;
    int count() const;

    // Empties the list (the loader does so before it loads).
    void Clear();
    // Sets the display ranges of a station's channels (memory only).
    bool SetChannelRanges(int FacIndex, const double rangeMin[16], const double rangeMax[16]);
    // The station itself, for readers that must not copy (GUI thread only).
    const CStationRecord* Station(int FacIndex) const;

    // Counts every change of the list, so that caches built from it can tell they are stale.
    quint64 Generation() const { return m_generation; }

    CDbOperateEqu& Db() { return m_db; }

    // Called after every removal with the removed number, for lists keyed by it.
    void SetRemovalHandler(std::function<void(int)> handler) { m_onRemoved = std::move(handler); }

private:
    std::vector<CStationRecord> m_stations;
    CDbOperateEqu m_db;
    quint64 m_generation = 0;
    std::function<void(int)> m_onRemoved;
};
