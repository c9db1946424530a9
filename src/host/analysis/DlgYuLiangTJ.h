#pragma once

#include "core/analysis/AnalysisIds.h"
#include "host/analysis/RainEvapSheetDlg.h"

// Daily rainfall: the rain channel of one station summed over each observation
// day (from the observation hour of one day to that of the next), one row per
// day with readings, counted on a worker.
class CDlgYuLiangTJ : public SpecialSheetDlg
{
    Q_OBJECT

public:
    static constexpr int kDialogId = AnalysisIds::kDlgRainSheet;

    explicit CDlgYuLiangTJ(QWidget* parent = nullptr);

    void RunStatistics() override;

protected:
    void BuildColumns() override;
    Check DatabaseCheck() const override;
    TextTable::Layout TableLayout() const override { return TextTable::kRainfall; }
    QString TableTitle(qsizetype rows) const override;
    unsigned EmptyListMessage() const override;
};
