#pragma once

#include "core/analysis/AnalysisIds.h"
#include "core/analysis/RainEvapSheets.h"
#include "core/common/ProgramFolder.h"
#include "host/analysis/RainEvapSheetDlg.h"

#include <QFutureWatcher>
#include <QSize>

class QRadioButton;

// Pan evaporation from the pan's level at the daily observation hour and the
// water the observer added in that hour: a daily sheet (one row per pair of
// observations) or a monthly one (the months' totals). The statistics run on a
// worker with connections of its own; while it runs every input is disabled, its
// result carries the run's number and is dropped when the list was rebuilt
// meanwhile, and closing the dialog waits for it.
class CDlgZhengFaTJ : public SpecialSheetDlg
{
    Q_OBJECT

public:
    // Its size where the screen has room for it.
    static constexpr QSize kUsualSize{1080, 560};
    static constexpr int kDialogId = AnalysisIds::kDlgEvaporationSheet;

    // The water additions are those of the folder.
    explicit CDlgZhengFaTJ(const ProgramFolder& folder, QWidget* parent = nullptr);
    ~CDlgZhengFaTJ() override;

    void RunStatistics() override;
    bool IsRunning() const { return m_running; }
    // Waits for the worker and takes its result.
    void WaitForRun();

    void SetMonthly(bool monthly);
    bool IsMonthly() const;

    void done(int result) override;

    QRadioButton* m_radioDaily;
    QRadioButton* m_radioMonthly;

protected:
    void BuildColumns() override;
    void OpenDatabases() override;
    TextTable::Layout TableLayout() const override { return TextTable::kEvaporation; }
    QString TableTitle(qsizetype rows) const override;
    unsigned EmptyListMessage() const override;

    // The two sheets on the worker.
    static SpecialSheets::Run DataDayCount(const DbConnectionSettings& settings, const DbConnectionSettings& water,
                                           const QString& table, int FacIndex, int channel,
                                           const QList<ObservationWindow>& windows, int decimals);
    static SpecialSheets::Run DataMonthCount(const DbConnectionSettings& settings, const DbConnectionSettings& water,
                                             const QString& table, int FacIndex, int channel,
                                             const QList<ObservationWindow>& windows, int decimals);

private:
    static SpecialSheets::Run Count(const DbConnectionSettings& settings, const DbConnectionSettings& water,
                                    const QString& table, int FacIndex, int channel,
                                    const QList<ObservationWindow>& windows, bool monthly, int decimals);
    void OnRunDone(quint64 runId, const SpecialSheets::Run& run);
    void OnFinished();
    void EnableInputs(bool on);
    void Join();

    const ProgramFolder m_folder;
    QFutureWatcher<SpecialSheets::Run> m_watcher;
    quint64 m_watchedRunId = 0;   // the run the watcher watches
    quint64 m_runId = 0;
    bool m_running = false;
};
