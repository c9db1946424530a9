#pragma once

#include "core/acquisition/OneData.h"

#include <QString>

class RecordIntake;

// What the host and client channels need of the main frame. The frame state
// implements it; tests use a fake. Every call comes on the GUI thread.
class WorkModeFrame
{
public:
    virtual ~WorkModeFrame() = default;

    // [WorkMode] mode in force: 1 acquisition, 2 host, 3 client.
    virtual int GetWorkMode() const = 0;
    // Number of stations; a valid station number lies in 1 ... this count.
    virtual int GetStationCount() const = 0;
    // FacIndex of the current station.
    virtual int GetCurrentStation() const = 0;
    // Shown only when FacIndex is the current station.
    virtual void SetStationStatusText(const QString& text, int FacIndex) = 0;
    // Hands a record of the current station to the real-time view (when it exists).
    virtual void ShowRealtimeRecord(int FacIndex, const COneData& record) = 0;
    // The record intake; null while the real-time view does not exist.
    virtual RecordIntake* GetRecordIntake() = 0;
    // The decimals of the station's sixteen channels, as its elements give
    // them; false when the station is unknown.
    virtual bool GetStationDecimals(int FacIndex, int out[16]) const = 0;
};
