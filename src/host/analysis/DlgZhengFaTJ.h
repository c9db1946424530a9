#pragma once

#include "core/analysis/AnalysisIds.h"
#include "core/analysis/RainEvapSheets.h"
#include "core/common/ProgramFolder.h"
#include "host/analysis/RainEvapSheetDlg.h"

#include <QSize>

class QRadioButton;

// Pan evaporation from the pan's level at the daily observation hour and the
// water the observer added in that hour: a daily sheet (one row per pair of
// observations) or a monthly one (the months' totals), counted on a worker.
class CDlgZhengFaTJ : public SpecialSheetDlg
{
    Q_OBJECT

public:
    // Its size where the screen has room for it.
    static constexpr QSize kUsualSize{1080, 560};
    static constexpr int kDialogId = AnalysisIds::kDlgEvaporationSheet;

    // The water additions are those of the folder.
    explicit CDlgZhengFaTJ(const ProgramFolder& folder, QWidget* parent = nullptr);

    void RunStatistics() override;

    void SetMonthly(bool monthly);
    bool IsMonthly() const;

    QRadioButton* m_radioDaily;
    QRadioButton* m_radioMonthly;

protected:
    void BuildColumns() override;
    Check DatabaseCheck() const override;
    void EnableInputs(bool on) override;
    TextTable::Layout TableLayout() const override { return TextTable::kEvaporation; }
    QString TableTitle(qsizetype rows) const override;
    unsigned EmptyListMessage() const override;

private:
    // The sheet on the worker, on connections `guard` guards.
    static SpecialSheets::Run Count(WorkGuard& guard, const DbConnectionSettings& settings,
                                    const DbConnectionSettings& water, const QString& table, int FacIndex,
                                    int channel, const QList<ObservationWindow>& windows, bool monthly, int decimals);

    const ProgramFolder m_folder;
};
