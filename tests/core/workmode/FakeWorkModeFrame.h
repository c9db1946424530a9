#pragma once

#include "core/acquisition/workmode/WorkModeFrame.h"
#include "core/acquisition/RecordIntake.h"

#include <QList>
#include <QString>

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

    int mode = 2;
    int stations = 8;
    int current = 1;
    bool hasIntake = true;

    QList<Status> statuses;
    QList<Delivered> shown;
    QList<Delivered> stored;

    int GetWorkMode() const override { return mode; }
    int GetStationCount() const override { return stations; }
    int GetCurrentStation() const override { return current; }
    void SetStationStatusText(const QString& text, int FacIndex) override { statuses.append({text, FacIndex}); }
    void ShowRealtimeRecord(int FacIndex, const COneData& record) override { shown.append({FacIndex, record}); }
    RecordIntake* GetRecordIntake() override { return hasIntake ? this : nullptr; }

    void OnRealtimeRecord(int FacIndex, const COneData& record) override { stored.append({FacIndex, record}); }
    void StoreHistoryRecords(int, const QList<COneData>&) override {}
};
