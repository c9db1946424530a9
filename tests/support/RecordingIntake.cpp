/*
 * Test double of RecordIntake: each record or batch handed over goes into public lists before the
 * test's optional hook sees it. StoreHistoryBatch confirms storage at once, or parks the
 * confirmation in held until ReleaseHeld. RealtimeOf and StoredOf filter those lists by station.
 */
#include "RecordingIntake.h"

#include <utility>

void RecordingIntake::OnRealtimeRecord(int FacIndex, const COneData& record)
{
    // Appended before the hook runs, so the hook already finds the record in the list.
    realtime.append({FacIndex, record});
    if (onRealtime)
        onRealtime(FacIndex, record);
}

void RecordingIntake::StoreHistoryRecords(int FacIndex, const QList<COneData>& batch)
{
    history.append({FacIndex, batch});
    if (onHistory)
        onHistory(FacIndex, batch);
}

void RecordingIntake::StoreHistoryBatch(int FacIndex, const QList<COneData>& batch, std::function<void()> stored)
{
    // The batch is listed and its hook fires even when its confirmation is held.
    StoreHistoryRecords(FacIndex, batch);
    if (!stored)
        return;
    if (holdStored)
        held.append(std::move(stored));
    else
        stored();
}

void RecordingIntake::ReleaseHeld()
{
    // held is emptied first, so a callback that stores another batch lands in a fresh list and is
    // not run in this pass.
    for (const std::function<void()>& stored : std::exchange(held, {}))
        stored();
}

QList<COneData> RecordingIntake::RealtimeOf(int FacIndex) const
{
    QList<COneData> out;
    for (const Realtime& r : realtime) {
        if (r.FacIndex == FacIndex)
            out.append(r.record);
    }
    return out;
}

QList<COneData> RecordingIntake::StoredOf(int FacIndex) const
{
    QList<COneData> out;
    for (const History& h : history) {
        if (h.FacIndex != FacIndex)
            continue;
        for (const COneData& record : h.batch) {
            // Records with an invalid time are left out, as they would not be stored.
            if (record.IsValidTime())
                out.append(record);
        }
    }
    return out;
}
