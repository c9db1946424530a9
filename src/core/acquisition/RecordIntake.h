#pragma once

#include "core/acquisition/OneData.h"

#include <QList>

#include <functional>

// Where every decoded record goes: the live monitoring implements it; tests
// use a recording fake. Every call runs on the GUI thread and keeps no
// reference to its arguments.
class RecordIntake
{
public:
    virtual ~RecordIntake() = default;

    // One real-time record, already stamped with its time.
    virtual void OnRealtimeRecord(int FacIndex, const COneData& record) = 0;
    // One parsed history batch; only records with IsValidTime() are stored.
    virtual void StoreHistoryRecords(int FacIndex, const QList<COneData>& batch) = 0;
    // The same, and `kept` is called (on the GUI thread, at once or later)
    // once the batch is stored, or written where it outlives the program
    // until it can be: the station's logger moves on with every request, so
    // its download asks for the next batch only then, and a database that
    // fails never lets the logger be emptied into nothing. An intake that
    // stores at once calls it at once.
    virtual void StoreHistoryBatch(int FacIndex, const QList<COneData>& batch, std::function<void()> kept)
    {
        StoreHistoryRecords(FacIndex, batch);
        if (kept)
            kept();
    }
    // Whether station FacIndex may be asked for a history batch now: only
    // when the batch it answers with is sure to be kept. An intake that
    // stores at once always may.
    virtual bool HistoryMayBeAsked(int FacIndex)
    {
        Q_UNUSED(FacIndex);
        return true;
    }
};
