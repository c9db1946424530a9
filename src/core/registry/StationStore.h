#pragma once

#include <QList>

class CStationRecord;
class StationLookup;

// The station list as the windows read and change it: the records by number
// and the store of a changed record, which also brings the station's channel in
// line with it. The frame state implements it; windows take it in place of the
// whole frame.
class StationStore
{
public:
    virtual ~StationStore() = default;

    virtual int GetStationCount() const = 0;
    virtual bool GetDeviceByIndex(int FacIndex, CStationRecord& out) const = 0;
    // A copy of every station record, in station order, for workers.
    virtual QList<CStationRecord> StationSnapshot() const = 0;
    // Stores the record of station FacIndex (written to the database with save)
    // and restarts its channel when a communication setting changed.
    virtual bool UpdateStation(int FacIndex, const CStationRecord& record, bool save) = 0;
    // The element catalogue and scaling that go with the stations.
    virtual const StationLookup& Lookup() const = 0;
};
