#pragma once

#include "core/acquisition/OneData.h"

#include <QList>
#include <QString>

#include <functional>

class ICDeviceType;

// What a station's communication object needs of the program around it.
// The station communications service implements it; tests use fakes.
// Every call comes on the GUI thread.
class CommHost
{
public:
    virtual ~CommHost() = default;

    // The driver of a device type (1 … 9; any other value the 16-channel one). Never null.
    virtual ICDeviceType* DeviceType(int FacType) const = 0;
    // A decoded real-time record, stamped with the PC clock: shown when the
    // station is the current one, and handed to the record intake.
    virtual void RealtimeRecord(int FacIndex, const COneData& record) = 0;
    // A parsed history batch: shown when the station is the current one, and
    // stored; `stored` runs once it is (at once or later, never when it is
    // not). False when there is nowhere to store it (nothing is shown then).
    virtual bool HistoryBatch(int FacIndex, const QList<COneData>& batch, std::function<void()> stored) = 0;
    // Whether the station may be asked for history now: the batch it answers
    // with could be kept (the logger moves past it with the request).
    virtual bool HistoryMayBeAsked(int FacIndex) = 0;
    // Shown in the status line when FacIndex is the current station.
    virtual void StatusText(const QString& text, int FacIndex) = 0;
    // A tray balloon (when they are switched on); an empty text clears it.
    virtual void Balloon(const QString& text) = 0;
    // The station tree's online mark.
    virtual void CommState(int FacIndex, bool online) = 0;
    // A line of the communication log.
    virtual void Log(const QString& line) = 0;
};
