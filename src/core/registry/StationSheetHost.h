#pragma once

#include "core/registry/ElementListRow.h"

#include <QList>

class COperateEqu;
class CStationRecord;
class ElementCatalogue;

// What the station sheet needs of the running program: the station list and
// the element catalogue to read, the frame's station-change message to
// publish a record with, the station operation that stores a record at once,
// and the device drivers' element lists. GUI thread only.
class StationSheetHost
{
public:
    virtual ~StationSheetHost() = default;

    virtual const COperateEqu& Stations() const = 0;
    virtual ElementCatalogue& Catalogue() = 0;
    virtual int GetFreeGroupId() const = 0;
    virtual const CStationRecord& CurStation() const = 0;
    virtual void SetCurStation(const CStationRecord& record) = 0;
    // The frame adds (STATION_ADD) or changes (STATION_MODIFY) the station,
    // saves it and makes it the current one; the record is copied.
    virtual void PublishStation(const CStationRecord& record, int code) = 0;
    // Stores the record at once; the station's channel restarts when a
    // communication setting changed.
    virtual bool UpdateStation(int FacIndex, const CStationRecord& record, bool save) = 0;
    // The channel rows of the station's device type, showing what the station
    // stored; false when the type has no driver.
    virtual bool FillElementList(const CStationRecord& station, QList<ElementListRow>& rows) const = 0;
    // The rows a station of the device type starts with.
    virtual bool TypeElementList(int FacType, QList<ElementListRow>& rows) const = 0;
};
