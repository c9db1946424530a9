#pragma once

#include "core/analysis/AnalysisIds.h"
#include "core/analysis/AnalysisDb.h"
#include "host/analysis/RainEvapSheetDlg.h"

// Daily rainfall: the rain channel of one station summed over each observation
// day (from the observation hour of one day to that of the next), one row per
// day with readings. Runs on the interface thread: a year of one-minute samples
// takes a fraction of a second.
class CDlgYuLiangTJ : public SpecialSheetDlg
{
    Q_OBJECT

public:
    static constexpr int kDialogId = AnalysisIds::kDlgRainSheet;

    explicit CDlgYuLiangTJ(QWidget* parent = nullptr);

    void RunStatistics() override;

protected:
    void BuildColumns() override;
    void OpenDatabases() override;
    TextTable::Layout TableLayout() const override { return TextTable::kRainfall; }
    QString TableTitle(qsizetype rows) const override;
    unsigned EmptyListMessage() const override;

private:
    AnalysisDb m_db;
};
