#pragma once

#include "core/acquisition/OneData.h"

#include <QList>

// Where every decoded record goes: the live monitoring implements it; tests
// use a recording fake. Both calls run on the GUI thread and keep no reference
// to their arguments.
class RecordIntake
{
public:
    virtual ~RecordIntake() = default;

    // One real-time record, already stamped with its time.
    virtual void OnRealtimeRecord(int FacIndex, const COneData& record) = 0;
    // One parsed history batch; only records with IsValidTime() are stored.
    virtual void StoreHistoryRecords(int FacIndex, const QList<COneData>& batch) = 0;
};
