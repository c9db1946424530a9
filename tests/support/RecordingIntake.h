#pragma once

#include "core/acquisition/RecordIntake.h"

#include <QList>

#include <functional>

// Stands in for the live monitoring: keeps every record handed over, in order,
// and lets a test act inside the call.
class RecordingIntake : public RecordIntake
{
public:
    struct Realtime
    {
        int FacIndex;
        COneData record;
    };
    struct History
    {
        int FacIndex;
        QList<COneData> batch;
    };

    void OnRealtimeRecord(int FacIndex, const COneData& record) override;
    void StoreHistoryRecords(int FacIndex, const QList<COneData>& batch) override;
    void StoreHistoryBatch(int FacIndex, const QList<COneData>& batch, std::function<void()> stored) override;
    bool HistoryMayBeAsked(int) override { return !historyClosed; }

    QList<Realtime> realtime;
    QList<History> history;

    // The real-time records of one station.
    QList<COneData> RealtimeOf(int FacIndex) const;
    // The history records of one station that would be stored (valid times only).
    QList<COneData> StoredOf(int FacIndex) const;

    std::function<void(int, const COneData&)> onRealtime;
    std::function<void(int, const QList<COneData>&)> onHistory;

    // With holdStored, a batch stays "not yet stored" (its download waits)
    // until the test releases it.
    bool holdStored = false;
    QList<std::function<void()>> held;
    void ReleaseHeld();
    // With historyClosed, no station may be asked for history.
    bool historyClosed = false;
};
