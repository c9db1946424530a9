/*
 * A test double that stands in for both the main frame and the record intake of the work-mode
 * channels. Its public fields set what the getters answer. Each status text, real-time record and
 * stored record it is handed is appended to statuses, shown or stored for the test to read back.
 * GetRecordIntake returns the fake itself unless hasIntake is cleared, so records given to the
 * intake end up in stored.
 */
#pragma once

#include "core/acquisition/workmode/WorkModeFrame.h"
#include "core/acquisition/RecordIntake.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <array>

// A main frame that records what the work-mode channels hand it.
class FakeWorkModeFrame : public WorkModeFrame, public RecordIntake
{
public:
    struct Status
    {
        QString text;
        int FacIndex;
    };
    struct Delivered
    {
        int FacIndex;
        COneData record;
    };

    // The work mode reported to the channels; client tests set 3, and a host test switches to 1
    // and back to 2.
    int mode = 2;
    int stations = 8;
    int current = 1;
    bool hasIntake = true;
    // Every station's channel decimals.
    std::array<int, 16> decimals {1, 1, 2, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3};
    bool decimalsKnown = true;

    QList<Status> statuses;
    QList<Delivered> shown;
    QList<Delivered> stored;

    int GetWorkMode() const override { return mode; }
    int GetStationCount() const override { return stations; }
    int GetCurrentStation() const override { return current; }
    void SetStationStatusText(const QString& text, int FacIndex) override { statuses.append({text, FacIndex}); }
    void ShowRealtimeRecord(int FacIndex, const COneData& record) override { shown.append({FacIndex, record}); }
    RecordIntake* GetRecordIntake() override { return hasIntake ? this : nullptr; }
    bool GetStationDecimals(int FacIndex, int out[16]) const override
    {
        // Fails when decimals are marked unknown or the station lies outside 1..stations;
        // otherwise all sixteen entries are copied into out.
        if (!decimalsKnown || FacIndex < 1 || FacIndex > stations)
            return false;
        std::copy(decimals.begin(), decimals.end(), out);
        return true;
    }

    void OnRealtimeRecord(int FacIndex, const COneData& record) override { stored.append({FacIndex, record}); }
    // History records are accepted and thrown away.
    void StoreHistoryRecords(int, const QList<COneData>&) override {}
};
