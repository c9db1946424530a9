#pragma once

#include "core/common/CommonHelpers.h"
#include "core/registry/EleProInfo.h"
#include "core/registry/UserDefEle.h"

#include <QString>

class CStationRecord;

// Value = word × ratio + offset. A channel without element has ratio 0 and
// offset kMissingValue: whatever it sends is stored as missing.
struct StationScaling
{
    int codes[16];       // the station's own channel codes
    int baseCodes[16];   // the codes mapped to their base (parent) codes
    int dots[16];
    double ratio[16];
    double offset[16];
};

// Everything the device drivers need of the station list, the element catalogue
// and the frame's status line. The frame state implements it; tests use a fake.
class StationLookup
{
public:
    virtual ~StationLookup() = default;

    virtual bool GetDeviceByIndex(int FacIndex, CStationRecord& out) const = 0;
    virtual bool FindBaseElement(int code, CEleProInfo& out) const = 0;
    virtual bool FindUserElement(int code, int FacIndex, CUserDefEle& out) const = 0;
    virtual void GetElementScale(int code, int FacIndex, double& ratio, double& offset) const = 0;
    virtual void MapChannelCodesToBase(const int codes[16], int out[16], int FacIndex) const = 0;
    virtual void GetChannelDecimals(const int codes[16], int out[16], int FacIndex) const = 0;
    virtual void SetStationStatusText(const QString& text, int FacIndex) = 0;

    // Everything a decode needs of one station in one call, or null when the
    // station does not exist. The table belongs to the look-up and stays valid
    // until its next call or change, long enough for one decode: a driver reads
    // it in place rather than copying it for every reply. The default composes
    // the look-ups above into a table of its own; implementations may answer
    // from a cache.
    virtual const StationScaling* GetStationScaling(int FacIndex) const;

    // Composes a station's table from the look-ups above; false when the
    // station does not exist. What a cache is filled with.
    bool ComposeStationScaling(int FacIndex, StationScaling& out) const;

private:
    mutable StationScaling m_composed{};
};
